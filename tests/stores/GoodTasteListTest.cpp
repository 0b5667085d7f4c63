#include "stores/GoodTasteListViewController_iPhone.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "app/PageManager.h"
#include "common/CLLocation+Addition.h"
#include "platform/device/CLGeocoder.h"
#include "platform/device/CLPlacemark.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "stores/GoodTasteCityListViewController_iPhone.h"
#include "stores/GoodTasteListTableViewCell_iPhone.h"
#include "stores/MyQueueViewController_iPhone.h"
#include "stores/RatingStarsView.h"
#include "tests/core/SavedScreen.h"
#include "tests/stores/StoresScreenFixture.h"

namespace {

// Doubles as the phone's position and the point where a city is registered. In a request it
// appears with six decimals, 31.230400 and 121.473700, which the tests compare as text.
constexpr CLLocationCoordinate2D kPeoplesSquare{31.2304, 121.4737};

// A page of restaurants named "<prefix> <n>", the first numbered from.
std::string shopsPage(int count, const std::string& prefix = "Shop", int from = 1) {
    // The answer is a success (errno 0) even for a count of 0, which then carries an empty list.
    // Numbering from a given start lets a test tell pages apart: 20 rows from 21 are the second
    // page.
    Value shops = Value::mutableArray();
    for (int i = 0; i < count; ++i) {
        shops.addObject(Value::dictionary({{"sid", Value(std::to_string(from + i))},
                                           {"name", Value(prefix + " " + std::to_string(from + i))},
                                           {"queues", Value::array({Value::dictionary({{"wait", Value(1)}})})}}));
    }
    return Value::dictionary({{"errno", Value(0)}, {"result", Value::dictionary({{"shops", shops}})}}).JSONString();
}

// Holds what the tests share: opening the section, waiting for an answer, reading rows and
// scrolling. openSection must run before section is read.
class GoodTasteListTest : public StoresScreenFixture {
protected:
    // The queueing section as the link router opens it, its restaurant list shown.
    std::shared_ptr<GoodTasteListViewController_iPhone> openSection() {
        signInMember();
        PageManager::sharedManager()->enterQueueSystem();
        driver.pump(1.0);
        section = std::dynamic_pointer_cast<UITabbarController_iPhone>(stack->topViewController());
        // The cast gives null when another screen is on top, and null is then returned instead of
        // reading tabs of a missing section. Otherwise the list is the root of the navigation
        // controller in tab 0.
        if (!section) return nullptr;
        const auto tab = std::dynamic_pointer_cast<UINavigationController>(section->viewControllers().at(0));
        return std::dynamic_pointer_cast<GoodTasteListViewController_iPhone>(tab->viewControllers().at(0));
    }
    // The answer has arrived and the pull-down header has gone back (it holds touches meanwhile).
    bool answered(const std::shared_ptr<GoodTasteListViewController_iPhone>& list) {
        // Both conditions are needed: no request under way, and the table shown again. The result
        // tells whether that happened in time; the half second after it is pumped either way and
        // does not change the result.
        const bool arrived = waitUntil([&] { return !list->isAwaitingAnswer() && !list->tableView()->isHidden(); });
        driver.pump(0.5);
        return arrived;
    }
    // Reads the names from the data rather than from cells, so rows scrolled out of view are
    // included and the order is that of the list.
    std::vector<std::string> rowNames(const std::shared_ptr<GoodTasteListViewController_iPhone>& list) {
        std::vector<std::string> names;
        const Value rows = list->dataSource();
        for (NSUInteger i = 0; i < rows.count(); ++i) names.push_back(rows[i]["name"].stringValue());
        return names;
    }
    // Scrolls the list near its end, where the next page is asked for.
    void scrollToEnd(const std::shared_ptr<GoodTasteListViewController_iPhone>& list) {
        const auto& table = list->tableView();
        // Going to the top first makes the next call a real move even when the table already stood
        // at its end.
        table->setContentOffset(CGPointZero);
        // Rows that do not fill the table give a negative difference, for example 300 - 500 =
        // -200; the floor of 1 still leaves a small move down.
        table->setContentOffset(CGPointMake(0, std::max<CGFloat>(table->contentSize().height - table->bounds().size.height, 1)));
    }
    // The tests give positions in BD09 while the place is registered in WGS84, so the point is
    // converted first. Without this the city would lie at a shifted point, beside the phone's
    // position.
    static void placeCity(CLLocationCoordinate2D bd09, const std::string& city) {
        const CLLocationCoordinate2D wgs84 = Addition::transformBD09ToWGS84(bd09);
        CLGeocoder::addPlace(CLPlacemark(Value::dictionary({{"City", Value(city)}}), CLLocation(wgs84)));
    }
    std::shared_ptr<GoodTasteListTableViewCell_iPhone> cellAt(const std::shared_ptr<GoodTasteListViewController_iPhone>& list,
                                                              NSInteger row) {
        // Null when there is no cell for the row or it is of another class, so a test should check
        // the first cell it takes before reading its labels.
        return std::dynamic_pointer_cast<GoodTasteListTableViewCell_iPhone>(
            list->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0)));
    }

    // Set anew by each openSection, and null when the router showed something else. Tests use it
    // to reach the tabs beside or above the list.
    std::shared_ptr<UITabbarController_iPhone> section;
};

}  // namespace

TEST_F(GoodTasteListTest, TheRouterOpensTheRealQueueAndMineTabs) {
    onQueue("near", shopsPage(1));
    onQueue("user", R"({"errno":0,"result":{"queues":[]}})");
    const auto list = openSection();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(section->titleList(), (std::vector<std::string>{localized("Queue"), localized("Mine")}));
    const auto mine = std::dynamic_pointer_cast<UINavigationController>(section->viewControllers().at(1));
    EXPECT_NE(std::dynamic_pointer_cast<MyQueueViewController_iPhone>(mine->viewControllers().at(0)), nullptr);
    ASSERT_TRUE(answered(list));
    // Exactly one request: opening the section must not ask for the list twice.
    ASSERT_EQ(queueRequestCount("near"), 1u);
    EXPECT_TRUE(queueRequests("near")[0].signedRight);

    // Back leaves the whole section.
    ASSERT_TRUE(list->backButtonAction(nullptr));
    driver.pump(1.0);
    EXPECT_EQ(stack->topViewController(), rootScreen);
}

// The first request leaves before the geocoder has named the city, so it has a position but no
// cname. The search that follows carries both the city and the cleaned word.
TEST_F(GoodTasteListTest, AKnownPositionAsksAtOnceAndItsCityGoesWithTheNextRequests) {
    storesDelegate->placeAt(kPeoplesSquare);
    placeCity(kPeoplesSquare, "上海市");
    onQueue("near", shopsPage(3));
    const auto list = openSection();
    ASSERT_TRUE(answered(list));
    // The city comes from the geocoder, apart from the list's answer, so it needs its own wait.
    // Without it the search below could leave before the city is known.
    ASSERT_TRUE(waitUntil([&] { return list->cityString().has_value(); }));
    EXPECT_EQ(list->cityButton()->titleForState(UIControlStateNormal), "上海");

    auto first = queueRequests("near").at(0).fields;
    EXPECT_EQ(first["lat"], "31.230400");
    EXPECT_EQ(first["lng"], "121.473700");
    EXPECT_EQ(first["page"], "0");
    EXPECT_EQ(first["pageSize"], "20");
    EXPECT_FALSE(first.contains("cname"));

    // A search asks again, now in the city; "/" is dropped and the text around it joined.
    ASSERT_TRUE(driver.tap(list->searchTextField()));
    ASSERT_TRUE(driver.type(" noodle/bar "));
    ASSERT_TRUE(driver.pressReturn());
    ASSERT_TRUE(answered(list));
    const auto second = queueRequests("near").at(1).fields;
    EXPECT_EQ(second["cname"], "上海");
    // Typed as " noodle/bar ": the blanks at the ends go as well as the slash, leaving one word.
    EXPECT_EQ(second["search"], "noodlebar");
    EXPECT_EQ(second["page"], "0");

    // Slashes and blanks alone search nothing and keep the keyboard.
    list->searchTextField()->setText("");
    ASSERT_TRUE(driver.tap(list->searchTextField()));
    ASSERT_TRUE(driver.type("/ /"));
    ASSERT_TRUE(driver.pressReturn());
    // No answer can be waited for here, since no request is expected; the app is run until nothing
    // is left to do, and then the count is compared.
    driver.runUntilQuiet();
    EXPECT_EQ(queueRequestCount("near"), 2u);
    EXPECT_TRUE(list->searchTextField()->isFirstResponder());
}

// Asked without a position, the list has more pages, and a second is shown; then the position comes:
// the restaurants near it are asked from their first page.
TEST_F(GoodTasteListTest, WithoutAPositionItAsksWithZerosAndAgainOnceBothCoordinatesArrive) {
    // The prefix shows which kind of request a row came from: zeros give "Anywhere", a real
    // latitude "Near". Page 1 starts at 1 * 20 + 1 = 21.
    onQueue("near", [](const QueueRequest& r) {
        const int page = std::stoi(r.fields["page"]);
        return shopsPage(20, r.fields["lat"] == "0.000000" ? "Anywhere" : "Near", page * 20 + 1);
    });
    const auto list = openSection();
    ASSERT_TRUE(answered(list));
    ASSERT_EQ(queueRequestCount("near"), 1u);
    auto first = queueRequests("near")[0].fields;
    EXPECT_EQ(first["lat"], "0.000000");
    EXPECT_EQ(first["lng"], "0.000000");
    EXPECT_FALSE(first.contains("cname"));
    EXPECT_TRUE(storesDelegate->locationEnabled());
    scrollToEnd(list);
    ASSERT_TRUE(answered(list));
    ASSERT_EQ(queueRequestCount("near"), 2u);
    ASSERT_EQ(list->dataSource().count(), 40u);

    // Stands for the moment a position becomes usable: placeAt sets the coordinates beforehand,
    // and this writes the nearest store to the defaults and lets the app react to it.
    const auto storeArrives = [this] {
        defaults()->setPersistentDomain(Value::dictionary({{"mall_id", Value("S1")}}), "nearest_store");
        defaults()->synchronize();
        driver.runUntilIdle();
    };
    // Half a position is no position when it arrives.
    storesDelegate->placeAt(CLLocationCoordinate2DMake(31.2, 0));
    storeArrives();
    EXPECT_EQ(queueRequestCount("near"), 2u);

    storesDelegate->placeAt(kPeoplesSquare);
    storeArrives();
    ASSERT_TRUE(waitUntil([&] { return queueRequestCount("near") == 3u; }));
    ASSERT_TRUE(answered(list));
    EXPECT_EQ(queueRequests("near")[2].fields["lat"], "31.230400");
    EXPECT_EQ(queueRequests("near")[2].fields["page"], "0");
    // 20 and not 60: the rows near the phone replace the 40 shown before instead of being added to
    // them.
    ASSERT_EQ(list->dataSource().count(), 20u);
    EXPECT_EQ(list->dataSource()[0]["name"].stringValue(), "Near 1");
    // Once only.
    storeArrives();
    EXPECT_EQ(queueRequestCount("near"), 3u);
}

// The list is told no total, so a full page of 20 is its sign that more may follow. Exactly 20
// restaurants therefore cost one more request, whose empty answer turns show-more off.
TEST_F(GoodTasteListTest, ShowMoreStaysOnOnlyWhileFullPagesArrive) {
    struct Case {
        const char* name;
        std::vector<int> pages;     // restaurants of each page asked, in order
        std::vector<bool> showMore; // show-more after each answer
    };
    const Case cases[] = {
        {"20, then none", {20, 0}, {true, false}},
        {"19 at once", {19}, {false}},
        {"20, 20, then 5", {20, 20, 5}, {true, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storesDelegate->placeAt(kPeoplesSquare);
        onQueue("near", [&c](const QueueRequest& r) {
            const size_t page = std::stoul(r.fields["page"]);
            // Pages beyond the scripted ones come back empty, so an unexpected extra request gets
            // an answer instead of an out-of-range read. In the last case page 2 holds Shop 41 to
            // Shop 45.
            return shopsPage(page < c.pages.size() ? c.pages[page] : 0, "Shop", static_cast<int>(page) * 20 + 1);
        });
        const auto list = openSection();
        ASSERT_TRUE(answered(list));
        for (size_t i = 0; i < c.pages.size(); ++i) {
            // Page 0 was already fetched by the opening, so scrolling starts with the second
            // entry.
            if (i > 0) {
                scrollToEnd(list);
                ASSERT_TRUE(answered(list));
                EXPECT_EQ(queueRequests("near").back().fields["page"], std::to_string(i));
            }
            EXPECT_EQ(KZLibraries::pullUpShowMoreEnabled(*list->tableView()), c.showMore[i]) << "after page " << i;
        }
        // Leaves the section and forgets its requests, so that the next case starts from page 0
        // and reads its own requests.
        stack->popToRootViewControllerAnimated(false);
        driver.runUntilIdle();
        clearQueueRequests();
    }
}

TEST_F(GoodTasteListTest, AFailedLaterPageIsAskedAgainAndAnOvertakenAnswerIsDropped) {
    storesDelegate->placeAt(kPeoplesSquare);
    // Refuses page 1 once. The count is touched just when page 1 is asked: the first time 1 > 0
    // refuses and leaves 0, the second time 0 > 0 fails and the rows are sent.
    int refusals = 1;
    onQueue("near", [&refusals](const QueueRequest& r) {
        if (r.fields["cname"] == "杭州") return shopsPage(3, "Hangzhou");
        if (r.fields["page"] == "1" && refusals-- > 0) return std::string(R"({"errno":3,"errmsg":"busy"})");
        return shopsPage(20, "Shop", std::stoi(r.fields["page"]) * 20 + 1);
    });
    const auto list = openSection();
    ASSERT_TRUE(answered(list));
    scrollToEnd(list);
    ASSERT_TRUE(answered(list));
    EXPECT_EQ(list->dataSource().count(), 20u) << "a refused page keeps the rows";
    // The index moves on with a successful answer, not with the request. Had it become 1 here, the
    // next scroll would ask page 2 and rows 21 to 40 would be skipped.
    EXPECT_EQ(list->pageIndex(), 0u);
    scrollToEnd(list);
    ASSERT_TRUE(answered(list));
    EXPECT_EQ(queueRequests("near").back().fields["page"], "1") << "the same page again";
    EXPECT_EQ(list->dataSource().count(), 40u);

    // A show-more still on its way when a city is chosen: only the city's rows remain.
    standIn.on("/api/queue/near/", [this](const StandInRequest& r) {
        const auto fields = StandInParameters::parse(r.body);
        if (fields["cname"] == "杭州") return Reply::text(percentEncoded(shopsPage(3, "Hangzhou")));
        return Reply::text(percentEncoded(shopsPage(20, "Late", 41))).delayedOnClock(5);
    });
    scrollToEnd(list);
    // Makes sure the show-more request has really reached the server before the city changes;
    // otherwise there would be no late answer to drop.
    ASSERT_TRUE(waitUntil([&] { return standIn.heldReplies() == 1; }));
    // Calls the list as the city screen would after a choice. The screen passed is newly made and
    // never shown.
    list->didSelectCity(*make<GoodTasteCityListViewController_iPhone>(), "杭州市", CLLocationCoordinate2DMake(30.27, 120.15));
    ASSERT_TRUE(answered(list));
    // Lets the held answer go out, and the wait after it confirms that it did. Without this the
    // row check could pass simply because the late rows had not come yet.
    driver.pump(5);
    ASSERT_TRUE(waitUntil([&] { return standIn.heldReplies() == 0; }));
    driver.runUntilQuiet();
    EXPECT_EQ(rowNames(list), (std::vector<std::string>{"Hangzhou 1", "Hangzhou 2", "Hangzhou 3"}));
    EXPECT_EQ(list->cityButton()->titleForState(UIControlStateNormal), "杭州");
    EXPECT_EQ(standIn.lastRequest().path, "/api/queue/near/");
}

// "noodle" is searched and listed, in the phone's city (上海, found by the geocoder) or in one chosen
// (杭州, after the list opened, or before the phone knew its position, which then came); then "rice"
// is typed and left, or searched and its answer lost (the field then shows noodle again). Or nothing is
// searched: the rows are those the list opened with, asked before the geocoder found 上海. The next page
// is that of the rows shown, the one after them, in the city of their first page and asked where it
// was: at the phone, not at the chosen city's centre. A city chosen stays on the button.
TEST_F(GoodTasteListTest, TheNextPageKeepsTheSearchAndTheCityOfTheRowsShown) {
    // Tells whose city the search runs in, and for a chosen one whether the phone's position was
    // known before the choice or came after it.
    enum class City { phones, chosen, chosenBeforeTheFirstFix };
    struct Row {
        const char* name;
        City city;
        bool searched;
        // Has an effect just together with searched, since "rice" is entered after "noodle".
        bool riceSearchedAndLost;
    };
    const Row rows[] = {
        {"rice typed and left", City::phones, true, false},
        {"rice searched, its answer lost", City::phones, true, true},
        {"a city chosen, then noodle searched and rice typed", City::chosen, true, false},
        {"a city chosen before the first fix, then noodle searched and rice typed", City::chosenBeforeTheFirstFix, true, false},
        {"the opening's rows, the phone's city found after their first page", City::phones, false, false},
    };
    const CLLocationCoordinate2D hangzhou = CLLocationCoordinate2DMake(30.27, 120.15);
    placeCity(kPeoplesSquare, "上海市");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const bool fixFirst = row.city != City::chosenBeforeTheFirstFix;
        // Zero coordinates mean that the phone has no position yet.
        storesDelegate->placeAt(fixFirst ? kPeoplesSquare : CLLocationCoordinate2D{});
        standIn.on("/api/queue/near/", [this](const StandInRequest& r) {
            const auto fields = StandInParameters::parse(r.body);
            const std::string search = fields["search"];
            // Closing the connection loses the answer to "rice" without any reply, so the list
            // must fall back to the search its rows belong to.
            if (search == "rice") return Reply::closeConnection();
            const int page = std::stoi(fields["page"]);
            return Reply::text(percentEncoded(shopsPage(20, search.empty() ? "Near" : search, page * 20 + 1)));
        });
        const auto list = openSection();
        ASSERT_TRUE(answered(list));
        if (row.city != City::phones) {
            list->didSelectCity(*make<GoodTasteCityListViewController_iPhone>(), "杭州市", hangzhou);
            ASSERT_TRUE(answered(list));
            // The first page after a choice is asked at the city's own centre. The searches after
            // it are asked at the phone, which is what the checks at the end tell apart.
            EXPECT_EQ(StandInParameters::parse(standIn.requestsTo("/api/queue/near/").back().body)["lat"], "30.270000");
        }
        // The position arrives after the city was chosen. It must not put the phone's city in
        // place of the chosen one, neither on the button nor in later requests.
        if (!fixFirst) {
            storesDelegate->placeAt(kPeoplesSquare);
            defaults()->setPersistentDomain(Value::dictionary({{"mall_id", Value("S1")}}), "nearest_store");
            defaults()->synchronize();
            driver.runUntilQuiet();
            ASSERT_TRUE(answered(list));
        }
        // Gives the geocoder time to answer, so the button is checked with the phone's city known.
        driver.runUntilQuiet();
        EXPECT_EQ(list->cityButton()->titleForState(UIControlStateNormal), row.city == City::phones ? "上海" : "杭州");

        // An assertion that fails in here ends this lambda and not the test, which goes on with
        // the failure recorded.
        const auto enter = [&](const std::string& word, bool search) {
            ASSERT_TRUE(driver.tap(list->searchTextField()));
            list->searchTextField()->setText("");
            ASSERT_TRUE(driver.type(word));
            if (search) {
                ASSERT_TRUE(driver.pressReturn());
            } else {
                // Gives up the keyboard without pressing return: the word stays in the field but
                // is not searched.
                list->searchTextField()->resignFirstResponder();
            }
            driver.pump(0.5);
            ASSERT_TRUE(answered(list));
        };
        const std::string word = row.searched ? "noodle" : "";
        if (row.searched) enter(word, true);
        // Taken now, while the last request is still the one for the first page of the rows shown;
        // later pages are compared with its city and position.
        const auto firstPage = StandInParameters::parse(standIn.requestsTo("/api/queue/near/").back().body);
        // Counts the pages shown and so is also the index of the next one, as pages start at 0.
        size_t pages = 1;
        // Loads a second page before "rice" is searched. After the loss the list has to go on with
        // page 2 of "noodle", which shows that the page index was kept along with the word.
        if (row.riceSearchedAndLost) {
            scrollToEnd(list);
            ASSERT_TRUE(answered(list));
            ++pages;
        }
        if (row.searched) {
            enter("rice", row.riceSearchedAndLost);
            EXPECT_EQ(list->searchTextField()->text(), row.riceSearchedAndLost ? "noodle" : "rice");
        }
        scrollToEnd(list);
        ASSERT_TRUE(answered(list));
        const auto asked = standIn.requestsTo("/api/queue/near/").back();
        const auto fields = StandInParameters::parse(asked.body);
        EXPECT_EQ(fields["search"], word);
        EXPECT_EQ(fields["page"], std::to_string(pages));
        EXPECT_EQ(fields["cname"], firstPage["cname"]);
        EXPECT_EQ(fields["lat"], firstPage["lat"]);
        EXPECT_EQ(fields["lng"], firstPage["lng"]);
        if (row.city != City::phones) {
            EXPECT_EQ(fields["cname"], "杭州");
            EXPECT_EQ(fields["lat"], "31.230400") << "the phone's position, as noodle's first page";
        } else {
            // In the unsearched case the button already says 上海, yet the next page must go without
            // a city, because its first page did. Adding one would mix two different lists.
            EXPECT_EQ(fields.contains("cname"), row.searched) << "上海 once the geocoder found it, before it none";
        }
        std::vector<std::string> names;
        const std::string prefix = row.searched ? word : "Near";
        // Checks the whole run of rows for gaps and repeats: 40 names after one further page, 60
        // when a page had been loaded before "rice".
        for (size_t i = 1; i <= (pages + 1) * 20; ++i) names.push_back(prefix + " " + std::to_string(i));
        EXPECT_EQ(rowNames(list), names);
        stack->popToRootViewControllerAnimated(false);
        driver.runUntilIdle();
        standIn.clearRequests();
    }
}

// Shanghai's restaurants are listed, with more pages; 杭州 is chosen and its first page refused or
// lost. Shanghai's rows go as the city is chosen (nothing is said of 杭州 before its answer), and
// after the failure no show-more is offered; the pull-down asks 杭州's first page, whose
// restaurants then come.
TEST_F(GoodTasteListTest, AChosenCityWhosePageFailsLeavesNoRestaurantOfTheLastCity) {
    for (const bool lost : {false, true}) {
        SCOPED_TRACE(lost ? "the page lost" : "the page refused");
        storesDelegate->placeAt(kPeoplesSquare);
        // Read by the handler at each request, so the same handler first fails for 杭州 and later
        // answers it.
        bool failing = true;
        standIn.on("/api/queue/near/", [this, &failing, lost](const StandInRequest& r) {
            const auto fields = StandInParameters::parse(r.body);
            const int page = std::stoi(fields["page"]);
            if (fields["cname"] != "杭州") return Reply::text(percentEncoded(shopsPage(20, "Shanghai", page * 20 + 1)));
            if (!failing) return Reply::text(percentEncoded(shopsPage(20, "Hangzhou", page * 20 + 1)));
            // Both kinds of failure are held for five seconds, which leaves time to look at the
            // list between the choice and its outcome.
            return (lost ? Reply::closeConnection() : Reply::text(percentEncoded(R"({"errno":3,"errmsg":"busy"})"))).delayedOnClock(5);
        });
        const auto list = openSection();
        ASSERT_TRUE(answered(list));
        ASSERT_EQ(list->dataSource().count(), 20u);
        ASSERT_TRUE(KZLibraries::pullUpShowMoreEnabled(*list->tableView()));

        list->didSelectCity(*make<GoodTasteCityListViewController_iPhone>(), "杭州市", CLLocationCoordinate2DMake(30.27, 120.15));
        ASSERT_TRUE(waitUntil([&] { return standIn.heldReplies() == 1; })) << "杭州 is asked";
        driver.runUntilIdle();
        EXPECT_EQ(list->cityButton()->titleForState(UIControlStateNormal), "杭州");
        EXPECT_TRUE(rowNames(list).empty()) << "Shanghai's rows under 杭州 while its page is on its way";
        EXPECT_FALSE(KZLibraries::pullUpShowMoreEnabled(*list->tableView()));
        // The text for an area without restaurants would be a statement about 杭州 that no answer
        // has made yet.
        EXPECT_EQ(driver.findText(localized("NoQueueAreaTips")), nullptr);

        driver.pump(5);
        ASSERT_TRUE(answered(list));
        EXPECT_TRUE(rowNames(list).empty()) << "Shanghai's rows under 杭州 after the failure";
        EXPECT_FALSE(KZLibraries::pullUpShowMoreEnabled(*list->tableView()));
        // The table is empty, so this moves it by the least offset; a list that still believed in
        // a next page would start a request now.
        scrollToEnd(list);
        driver.runUntilIdle();
        EXPECT_FALSE(list->isAwaitingAnswer()) << "no next page under no rows";

        failing = false;
        // Called directly in place of a pull on the header. The request must be for page 0 of 杭州,
        // as no page of that city has arrived so far.
        list->scrollViewDidRefresh(*list->tableView());
        ASSERT_TRUE(answered(list));
        const auto fields = StandInParameters::parse(standIn.requestsTo("/api/queue/near/").back().body);
        EXPECT_EQ(fields["cname"], "杭州");
        EXPECT_EQ(fields["page"], "0");
        ASSERT_FALSE(rowNames(list).empty());
        EXPECT_EQ(rowNames(list).front(), "Hangzhou 1");
        EXPECT_TRUE(KZLibraries::pullUpShowMoreEnabled(*list->tableView()));
        stack->popToRootViewControllerAnimated(false);
        driver.runUntilIdle();
        standIn.clearRequests();
    }
}

TEST_F(GoodTasteListTest, TheCityButtonShortensItsTitleWithinItsWidths) {
    onQueue("near", shopsPage(0));
    const auto list = openSection();
    ASSERT_TRUE(answered(list));
    struct Case {
        std::optional<std::string> title;
        std::string shown;
    };
    // The endings 市 and 地区 are cut, one after the other if both are there: 喀什地区市 loses 市, then 地区.
    // 自治州 stays, as does a name without such an ending, and no title gives two spaces.
    const Case cases[] = {{"上海市", "上海"}, {"大兴安岭地区", "大兴安岭"}, {"喀什地区市", "喀什"}, {std::nullopt, "  "},
                          {"Zurich", "Zurich"}, {"乌鲁木齐哈萨克维吾尔自治州", "乌鲁木齐哈萨克维吾尔自治州"}};
    for (const Case& c : cases) {
        list->setupRightItemWithTitle(c.title);
        EXPECT_EQ(list->cityButton()->titleForState(UIControlStateNormal), c.shown);
        const CGFloat width = list->cityButton()->frame().size.width;
        // The width follows the title but is held between 25 and 66, while the height stays 40.
        // The two calls after the loop check that both limits are reached.
        EXPECT_GE(width, 25);
        EXPECT_LE(width, 66);
        EXPECT_EQ(list->cityButton()->frame().size.height, 40);
    }
    list->setupRightItemWithTitle(std::nullopt);
    EXPECT_EQ(list->cityButton()->frame().size.width, 25) << "two spaces and the arrow are narrow";
    list->setupRightItemWithTitle("乌鲁木齐哈萨克维吾尔自治州");
    EXPECT_EQ(list->cityButton()->frame().size.width, 66);
}

TEST_F(GoodTasteListTest, RowsShowTheirRestaurantsAndTheirWaitingTables) {
    storesDelegate->placeAt(kPeoplesSquare);
    // The rows mix what the server may send: numbers as text, an id under another key, a negative
    // wait, absent fields, and an entry that is no dictionary.
    const Value shops = Value::array({
        Value::dictionary({{"sid", "1"}, {"name", "小杨生煎(南京东路店)"}, {"style", "Snacks"}, {"score", 7}, {"avg", 35},
                           {"distant", 1234},
                           {"queues", Value::array({Value::dictionary({{"wait", 2}}), Value::dictionary({{"wait", -1}}),
                                                    Value::dictionary({{"wait", "3"}})})}}),
        Value::dictionary({{"id", "2"}, {"name", "Noodle Bar"}, {"score", "2.5"}, {"distant", 999}, {"notice", "Closed today"}}),
        Value::dictionary({{"sid", "3"}, {"name", "Tea House"}, {"distant", 0}, {"queues", Value::array()}}),
        Value("not a restaurant"),
    });
    onQueue("near", Value::dictionary({{"errno", 0}, {"result", Value::dictionary({{"shops", shops}})}}).JSONString());
    const auto list = openSection();
    ASSERT_TRUE(answered(list));
    // Four entries were sent; the plain string is left out instead of becoming an empty row.
    ASSERT_EQ(list->dataSource().count(), 3u);

    const auto busy = cellAt(list, 0);
    ASSERT_NE(busy, nullptr);
    // 2 + 3 = 5: the wait of -1 is not counted, which would give 4, and the "3" sent as text is.
    EXPECT_EQ(busy->waitingLabel()->text(), "5");
    EXPECT_FALSE(busy->waitingLabel()->isHidden());
    EXPECT_EQ(busy->promptLabel()->text(), localized("Desk") + localized("InWaiting"));
    // From a thousand metres on the distance is in kilometres with two decimals, 1234 giving
    // 1.23km; 999 in the next row stays in metres.
    EXPECT_EQ(busy->distanceLabel()->text(), "1.23km");
    // The score is taken out of 5 and capped: 7 fills the stars completely, and 2.5 in the next
    // row fills half.
    EXPECT_DOUBLE_EQ(busy->starsView()->fraction(), 1.0);
    EXPECT_EQ(busy->priceLabel()->text(), "￥35/" + localized("People"));

    const auto closed = cellAt(list, 1);
    EXPECT_TRUE(closed->waitingLabel()->isHidden());
    // The restaurant's notice takes the place of the waiting text, and with no queues there is no
    // count beside it.
    EXPECT_EQ(closed->promptLabel()->text(), "Closed today");
    EXPECT_EQ(closed->distanceLabel()->text(), "999m");
    EXPECT_DOUBLE_EQ(closed->starsView()->fraction(), 0.5);
    // Without kind and price the stars and the distance move up to where those would start.
    EXPECT_EQ(closed->starsView()->frame().origin.x, 94);
    EXPECT_EQ(closed->distanceLabel()->frame().origin.x, 94);
    EXPECT_GT(busy->starsView()->frame().origin.x, 94);
    // A distance of 0 is shown as nothing rather than as 0m.
    EXPECT_EQ(cellAt(list, 2)->distanceLabel()->text(), "");
    EXPECT_TRUE(cellAt(list, 2)->waitingLabel()->isHidden());

    // The picture: the count in red at the row's right, half the stars of the second row full.
    const SavedScreen screen(driver.savePNG("stores-restaurant-rows"));
    ASSERT_TRUE(screen.loaded());
    const CGRect count = SavedScreen::frameOf(busy->waitingLabel());
    // Looks for strongly red pixels and asks for more than 20 of them, so the check does not
    // depend on the exact shape of the digit.
    EXPECT_GT(screen.count(count, [](const Pixel& p) { return p.red > 200 && p.green < 100 && p.blue < 100; }), 20);
    const CGRect stars = SavedScreen::frameOf(closed->starsView());
    const auto orange = [](const Pixel& p) { return p.red > 200 && p.green > 120 && p.green < 200 && p.blue < 80; };
    // Both halves stop one point short of the middle, so pixels on the dividing line count for
    // neither side.
    const CGRect left = CGRectMake(stars.origin.x, stars.origin.y, stars.size.width / 2 - 1, stars.size.height);
    const CGRect right = CGRectMake(stars.origin.x + stars.size.width / 2 + 1, stars.origin.y, stars.size.width / 2 - 1,
                                    stars.size.height);
    EXPECT_GT(screen.count(left, orange), 20);
    EXPECT_EQ(screen.count(right, orange), 0);

    // A row opens its restaurant.
    ASSERT_TRUE(driver.tap(busy));
    driver.pump(1.0);
    const auto tab = std::dynamic_pointer_cast<UINavigationController>(section->viewControllers().at(0));
    EXPECT_EQ(tab->topViewController()->title(), localized("QueueDetail"));
}

TEST_F(GoodTasteListTest, RefusalsAndFailuresShowTheEmptyStates) {
    storesDelegate->placeAt(kPeoplesSquare);
    // A refusal is still an answer: the list shows the text for an area without queues and offers
    // no reload, unlike the failure below.
    onQueue("near", R"({"errno":1,"errmsg":"no"})");
    const auto list = openSection();
    ASSERT_TRUE(answered(list));
    EXPECT_EQ(list->dataSource().count(), 0u);
    EXPECT_NE(driver.findText(localized("NoQueueAreaTips")), nullptr);
    EXPECT_EQ(driver.findText(localized("Reload")), nullptr);

    // Offline and failing: the reload offer, which asks again.
    storesDelegate->setNetworkStatus(0);
    standIn.on("/api/queue/near/", [](const StandInRequest&) { return Reply::status(503); });
    list->refreshData();
    ASSERT_TRUE(answered(list));
    const auto reload = driver.findText(localized("Reload"));
    ASSERT_NE(reload, nullptr);
    driver.savePNG("stores-restaurant-list-offline");
    // Taken after the refresh, whose own requests are already recorded, so that one more request
    // can come from the tap alone.
    const size_t before = standIn.requestsTo("/api/queue/near/").size();
    ASSERT_TRUE(driver.tap(reload));
    ASSERT_TRUE(waitUntil([&] { return standIn.requestsTo("/api/queue/near/").size() == before + 1; }));
}
