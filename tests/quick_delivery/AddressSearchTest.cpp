#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZRequestEngine.h"
#include "app/AppDelegate_iPhone.h"
#include "common/AlertView_iPhone.h"
#include "common/BaseViewController_iPhone.h"
#include "common/CLLocation+Addition.h"
#include "platform/device/CLGeocoder.h"
#include "platform/device/CLPlacemark.h"
#include "platform/foundation/NSBundle.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/CATransition.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "quick_delivery/TavioSearchLocationTableViewCell_iPhone.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIWindow.h"
#include "quick_delivery/NearByAddressListViewController_iPhone.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/Settings.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITextField.h"
#include "quick_delivery/AddressSearchViewController_iPhone.h"
#include "quick_delivery/AddressSearchViewController_iPhoneDelegate.h"
#include "quick_delivery/CityListViewController_iPhone.h"
#include "quick_delivery/TavioAddressTableViewCell_iPhone.h"
#include "tests/core/SavedScreen.h"
#include "tests/support/ServiceStandIn.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UIDriver.h"

namespace {

// The empty showLogin keeps a test from being led to a login screen, and placeAt lets a test set
// the coordinate without any location update.
class LocatedAppDelegate : public AppDelegate_iPhone {
public:
    void showLogin() override {}
    void placeAt(CLLocationCoordinate2D coordinate) { setCurrentCoordinate(coordinate); }
};

// Keeps picks and cancels apart, so a test can prove that closing after a pick is not counted as a
// cancel as well. The fixture holds one of these for the whole test, so its counts run on over
// several open() calls.
class AddressPicks : public AddressSearchViewController_iPhoneDelegate {
public:
    void didSelectCityWithInfo(UIViewController&, const Value& info) override { picks.push_back(info); }
    void addressSearchViewControllerDidCancel(UIViewController&) override { ++cancels; }
    std::vector<Value> picks;
    int cancels = 0;
};

constexpr const char* kMatchPrefix = "/v2.1/plumora/match/merchant/rang/";
// One city_code is a number and the other a string, and both have to end up as plain digits in the
// request path. The position in this array is the index that open() and selectedIndex() speak of:
// 0 is 上海市, 1 is 深圳市.
const char* const kCities =
    R"([{"city":"上海市","city_code":310100,"province_code":"31"},{"city":"深圳市","city_code":"440300","province_code":"44"}])";

class AddressSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        standIn.start();
        Settings::shared().set("service_base_url", Value(standIn.baseURL() + "/v2.1"));
        Settings::shared().set("server_public_key", Value(standIn.publicKeyHex()));
        Class::registerClass<AddressSearchViewController_iPhone>("AddressSearchViewController_iPhone");
        // The reply strings are read through this when a request comes in, not when the handler is
        // set, so assigning matchReply later changes the next answer. A path that is none of the
        // three known ones gets a body with code 404. Handlers that a test adds with on() answer
        // for their own path instead.
        standIn.setFallback([this](const StandInRequest& request) {
            if (request.path == "/v2.1/plumora/merchant/rang/near") return Reply::json(nearReply);
            if (request.path == "/v2.1/member/fetch/address") {
                savedAsked.push_back(request.parameters["address_type"]);
                return Reply::json(savedReply);
            }
            return Reply::json(request.path.rfind(kMatchPrefix, 0) == 0 ? matchReply : std::string(R"({"code":404})"));
        });
    }
    // The screens go first, then the queue is cancelled and run until it is empty, and the service
    // stops last. The service's handler uses this fixture, so no request may still be under way
    // when the fixture is destroyed. The geocoder's places are shared by the process and are
    // cleared for the next test.
    void TearDown() override {
        stack.reset();
        screen.reset();
        KZRequestEngine::sharedRequestQueue().cancelAllOperations();
        driver.runUntil([] { return KZRequestEngine::sharedRequestQueue().operationCount() == 0; });
        CLGeocoder::reset();
        standIn.stop();
    }

    // Each call builds a new root, stack and screen, so a test can call it in a loop and start
    // from a fresh search. The picks object and the reply strings carry over and must be reset by
    // the test where that matters. Cities and index are set before the push, so the screen has
    // them when it appears.
    void open(NSInteger index = 0) {
        root = make<BaseViewController_iPhone>();
        stack = make<UINavigationController>(&UINavigationController::initWithRootViewController, root);
        driver.showController(stack);
        screen = make<AddressSearchViewController_iPhone>();
        screen->setDelegate(picks);
        screen->setAvailableCities(Value::JSONObjectWithData(kCities));
        screen->setSelectedIndex(index);
        stack->pushViewController(screen, false);
        settle();
    }
    // The order matters: first the requests finish, then the work they left on the main loop runs,
    // then the clock moves on by 1.0, which is longer than the 0.5 a city list transition lasts. A
    // check made earlier could see old rows or a screen still moving.
    void settle() {
        EXPECT_TRUE(driver.runUntil([] { return KZRequestEngine::sharedRequestQueue().operationCount() == 0; }));
        driver.runUntilIdle();
        driver.pump(1.0);
    }
    // Sets the text and calls the change handler directly, without a keyboard, so no composing
    // state is involved. The composition test uses driver.type for that reason.
    void type(const std::string& text) {
        screen->searchTextField()->setText(text);
        screen->searchTextDidChange();
        settle();
    }
    // The match requests so far, as sent.
    std::vector<std::string> matches() const {
        // Requests are selected by path but returned as targets, because the tests compare the
        // percent escapes, such as %2F for a slash inside a keyword.
        std::vector<std::string> targets;
        for (const auto& request : standIn.requests())
            if (request.path.rfind(kMatchPrefix, 0) == 0) targets.push_back(request.target);
        return targets;
    }
    // Plays the focus and keyboard callbacks without making the field first responder. On a screen
    // without results this sends one match with an empty keyword, so tests that count requests
    // start from 1. The keyboard covers 168 points from y 400, down to 568.
    void enterSearchMode() {
        screen->textFieldShouldBeginEditing(*screen->searchTextField());
        screen->keyboardWillShowFromRect(CGRectZero, CGRectMake(0, 400, 320, 168), 0, 0);
        settle();
    }

    // Members are built in this order and destroyed in reverse: the home directory and the manual
    // clock exist before the driver and the service, and outlast them.
    TestHome home;
    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
    UIDriver driver;
    ServiceStandIn standIn;
    std::string matchReply = R"({"code":200,"matches":[]})";
    std::string nearReply = R"({"code":200,"rang":[]})";
    std::string savedReply = R"({"code":200,"address":[]})";
    std::vector<std::string> savedAsked;
    std::shared_ptr<AddressPicks> picks = std::make_shared<AddressPicks>();
    std::shared_ptr<BaseViewController_iPhone> root;
    std::shared_ptr<UINavigationController> stack;
    std::shared_ptr<AddressSearchViewController_iPhone> screen;
};

// The path is province code, city code, keyword: 31/310100/ when the keyword is empty. A slash in
// the keyword is sent as %2F, otherwise it would split the keyword into two path segments. Two
// matches remain after typing the same text twice: the one from focusing and one for the keyword.
TEST_F(AddressSearchTest, KeywordsGoIntoThePathOnceEachInTheCurrentCity) {
    open();
    enterSearchMode();
    ASSERT_EQ(matches().size(), 1u);
    EXPECT_EQ(matches()[0], "/v2.1/plumora/match/merchant/rang/31/310100/");
    type("a/b c");
    type("a/b c");
    ASSERT_EQ(matches().size(), 2u) << "the same keyword again sends nothing";
    EXPECT_EQ(matches()[1], "/v2.1/plumora/match/merchant/rang/31/310100/a%2Fb%20c");
}

TEST_F(AddressSearchTest, ResultsComeFromMatchesElseRangAndShowTheirRows) {
    // An empty matches array falls back to rang, giving 2 rows. A filled one wins, so 1 row
    // although rang has two. When neither is an array there are 0 rows and no failure.
    struct Case {
        const char* reply;
        size_t rows;
    } cases[] = {
        {R"({"code":200,"matches":[],"rang":[{"area":"金桥","merchant_name":"金桥店","province":"上海市","city":"上海市","county":"浦东新区","street":"碧波路"},{"area":"张江"}]})", 2},
        {R"({"code":200,"matches":[{"area":"陆家嘴"}],"rang":[{"area":"x"},{"area":"y"}]})", 1},
        {R"({"code":200,"matches":"x","rang":{"a":1}})", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        matchReply = c.reply;
        open();
        enterSearchMode();
        EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), static_cast<NSInteger>(c.rows));
        // Just the first case yields two rows, and its first record has the fields that the label
        // and pixel checks need.
        if (c.rows == 2) {
            auto cell = std::dynamic_pointer_cast<TavioAddressTableViewCell_iPhone>(
                screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
            ASSERT_TRUE(cell);
            // Province and city are both 上海市, so the name appears once, followed by county and
            // street.
            EXPECT_EQ(cell->areaLabel()->text(), "上海市浦东新区碧波路") << "a municipality is written once";
            EXPECT_EQ(cell->storeLabel()->text(), "金桥店");
            const SavedScreen shot(driver.savePNG("quick_delivery_address_search_results"));
            ASSERT_TRUE(shot.loaded());
            const auto isRed = [](const Pixel& p) { return p.red > 200 && p.green < 110 && p.blue < 110; };
            const CGRect row = SavedScreen::frameOf(cell);
            // The store's name is looked for in the last 90 points of the row and the address in
            // the first 120. The pixel limits are low enough to allow for differences in how
            // glyphs are drawn.
            EXPECT_GT(shot.count(CGRectMake(CGRectGetMaxX(row) - 90, row.origin.y, 90, row.size.height), isRed), 40)
                << "the store's name in red at the right";
            EXPECT_GT(shot.count(CGRectMake(row.origin.x, row.origin.y, 120, row.size.height), isDarkTextPixel), 40);
        }
    }
}

TEST_F(AddressSearchTest, AnotherCodeOrABodyThatIsNoObjectKeepsTheResults) {
    matchReply = R"({"code":200,"rang":[{"area":"金桥"}]})";
    open();
    enterSearchMode();
    ASSERT_EQ(screen->searchList().count(), 1u);
    // A different code, an array and a body that is not JSON each leave the one earlier result
    // standing.
    for (const char* reply : {R"({"code":500,"matches":[{"area":"x"},{"area":"y"}]})", "[1,2]", "not json"}) {
        SCOPED_TRACE(reply);
        matchReply = reply;
        // The reply is made part of the keyword so that each round has a new one; a repeated
        // keyword would send nothing and the reply would never be read.
        type(std::string("k") + reply);
        EXPECT_EQ(screen->searchList().count(), 1u);
    }
    // With results present, focusing the field again asks for nothing.
    const size_t asked = matches().size();
    screen->textFieldShouldBeginEditing(*screen->searchTextField());
    settle();
    EXPECT_EQ(matches().size(), asked);
}

TEST_F(AddressSearchTest, NothingFoundForAKeywordShowsTheNotice) {
    open();
    enterSearchMode();
    type("无此地址");
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 0);
    // The notice takes its room from the section's footer. value_or(0) turns a missing height into
    // a failed check.
    EXPECT_GT(screen->heightForFooterInSection(*screen->tableView(), 0).value_or(0), 100);
    driver.savePNG("quick_delivery_address_search_empty");
}

TEST_F(AddressSearchTest, APickIsReportedAndClosesWithoutACancelWhileBackReportsTheCancel) {
    matchReply = R"({"code":200,"matches":[{"area":"金桥","mall_id":12}]})";
    open();
    enterSearchMode();
    // Row 0 is the single match. The pick has to reach the delegate with its whole record, here
    // read back by mall_id 12, and the stack has to return to the root with no cancel counted.
    screen->didSelectRowAtIndexPath(*screen->tableView(), NSIndexPath::indexPathForRow(0, 0));
    settle();
    ASSERT_EQ(picks->picks.size(), 1u);
    EXPECT_EQ(picks->picks[0]["mall_id"].integerValue(), 12);
    EXPECT_EQ(picks->cancels, 0);
    EXPECT_EQ(stack->viewControllers().back(), root);

    // A second screen with the same recorder: the pick count staying at 1 shows that going back
    // reports a cancel and nothing else.
    open();
    screen->backButtonAction(nullptr);
    EXPECT_EQ(picks->cancels, 1);
    EXPECT_EQ(picks->picks.size(), 1u);
}

TEST_F(AddressSearchTest, ACityChangeForgetsTheKeywordAndMatchesTheNewCity) {
    open();
    enterSearchMode();
    type("金桥");
    screen->cityButtonAction();
    settle();
    auto list = std::dynamic_pointer_cast<CityListViewController_iPhone>(stack->viewControllers().back());
    ASSERT_TRUE(list);
    // Row 1 of the list is 深圳市, so the index becomes 1 and the path changes from 31/310100 to
    // 44/440300. It ends in a slash because the keyword 金桥 was dropped along with the old city.
    ASSERT_TRUE(driver.tap(list->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0))));
    settle();
    EXPECT_EQ(screen->selectedIndex(), 1);
    EXPECT_EQ(screen->searchTextField()->text(), "");
    EXPECT_EQ(matches().back(), "/v2.1/plumora/match/merchant/rang/44/440300/");
    EXPECT_EQ(screen->cityButton()->titleForState(UIControlStateNormal).value_or(""), "深圳市");

    // A city that is not in the list means none: nothing is asked.
    const size_t before = matches().size();
    // The delegate method is called directly because the list has no such row to tap. No entry of
    // kCities has the code 330100, so the index becomes -1, and with no city there are no codes to
    // build a path from.
    screen->didSelectCityWithInfo(*list, Value::JSONObjectWithData(R"({"city":"杭州市","city_code":"330100"})"));
    type("西湖");
    EXPECT_EQ(screen->selectedIndex(), -1);
    EXPECT_EQ(matches().size(), before);
}

TEST_F(AddressSearchTest, CityButtonIsItsTitleWidthCappedPlusTheArrow) {
    // Index 5 lies outside the two cities and stands for no selection: the title is empty, its
    // width 0, and the button is just the 24 points beside the title.
    for (NSInteger index : {0, 1, 5}) {
        SCOPED_TRACE(index);
        open(index);
        const auto button = screen->cityButton();
        const std::string title = button->titleForState(UIControlStateNormal).value_or("");
        // The title's width is capped at 150 before it is rounded up, so the button is at most 174
        // wide. Rounding to whole points keeps the title from being cut off by a fraction.
        const CGFloat expected = std::ceil(std::min<CGFloat>(sizeWithFont(title, button->titleLabel()->font()).width, 150)) + 24;
        EXPECT_DOUBLE_EQ(button->frame().size.width, expected);
        if (index == 5) {
            EXPECT_EQ(title, "");
        }
    }

    // On screen: the title, then the arrow pointing down in the button's last 15 points.
    open(0);
    const SavedScreen shot(driver.savePNG("quick_delivery_address_search_city"));
    ASSERT_TRUE(shot.loaded());
    const CGRect button = SavedScreen::frameOf(screen->cityButton());
    // The arrow's box is 15 wide and 20 high, starting 12 below the button's top. It is split into
    // two halves of 10, and more dark pixels in the upper half than in the lower mean that the
    // arrow points down.
    const CGRect arrow = CGRectMake(CGRectGetMaxX(button) - 15, button.origin.y + 12, 15, 20);
    const CGRect arrowTop = CGRectMake(arrow.origin.x, arrow.origin.y, 15, 10);
    const CGRect arrowBottom = CGRectMake(arrow.origin.x, arrow.origin.y + 10, 15, 10);
    EXPECT_GT(shot.count(CGRectMake(button.origin.x, button.origin.y, button.size.width - 15, button.size.height), isDarkTextPixel), 60)
        << "the city's name";
    EXPECT_GT(shot.count(arrow, isDarkTextPixel), 20) << "the arrow";
    EXPECT_GT(shot.count(arrowTop, isDarkTextPixel), shot.count(arrowBottom, isDarkTextPixel)) << "wide at the top: it points down";
}

TEST_F(AddressSearchTest, TheLocatedRowTakesTheNearestAddressOnlyWithin500) {
    auto located = make<LocatedAppDelegate>();
    UIApplication::sharedApplication()->setDelegate(located);
    // The located row works from the application delegate's coordinate, so delegate, window and
    // position are in place before the screen opens.
    located->setWindow(driver.window());
    located->placeAt(CLLocationCoordinate2D{31.2397, 121.4998});
    // The limit includes 500 itself: a distance of 500 is picked and one of 500.1 is not. An empty
    // rang leaves nothing to pick.
    struct Case {
        const char* reply;
        bool picked;
    } cases[] = {
        {R"({"code":200,"rang":[{"area":"金桥","distance":500,"mall_id":12}]})", true},
        {R"({"code":200,"rang":[{"area":"金桥","distance":500.1,"mall_id":12}]})", false},
        {R"({"code":200,"rang":[]})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        nearReply = c.reply;
        // The recorder lives through the loop, so a pick from an earlier case would otherwise be
        // counted here.
        picks->picks.clear();
        open();
        // Section 0, row 0 is the located row, shown as long as search mode has not been entered.
        screen->didSelectRowAtIndexPath(*screen->tableView(), NSIndexPath::indexPathForRow(0, 0));
        settle();
        if (c.picked) {
            ASSERT_EQ(picks->picks.size(), 1u);
            EXPECT_EQ(picks->picks[0]["mall_id"].integerValue(), 12);
            EXPECT_EQ(stack->viewControllers().back(), root);
        } else {
            EXPECT_TRUE(picks->picks.empty());
            EXPECT_EQ(stack->viewControllers().back(), screen) << "the screen stays";
            driver.savePNG("quick_delivery_address_search_located");
        }
    }

    // A pick in the nearby list closes the list and the search together.
    nearReply = R"({"code":200,"rang":[{"area":"张江","distance":900}]})";
    picks->picks.clear();
    open();
    // This address is 900 away, past the limit of the located row, and is still taken, since here
    // the user chooses it from the list by hand.
    screen->locationButtonAction();
    settle();
    ASSERT_EQ(stack->viewControllers().back(), screen->nearByController());
    screen->nearByController()->didSelectRowAtIndexPath(*screen->nearByController()->tableView(), NSIndexPath::indexPathForRow(0, 0));
    settle();
    ASSERT_EQ(picks->picks.size(), 1u);
    EXPECT_EQ(stack->viewControllers().back(), root);
    // The application object is shared by the process, so the delegate set by this test is taken
    // off again and its location updates are stopped before the next test.
    UIApplication::sharedApplication()->setDelegate(nullptr);
    located->setLocationEnabled(false);
}

TEST_F(AddressSearchTest, SavedAddressesOfTheSignedInUserFollowTheLocatedRow) {
    auto located = make<LocatedAppDelegate>();
    UIApplication::sharedApplication()->setDelegate(located);
    located->setWindow(driver.window());
    // The user is stored before open(), because the saved addresses are asked for when the screen
    // appears. The id is 2^32 + 1, which a 32-bit integer would cut down to 1.
    NSUserDefaults::standardUserDefaults()->setPersistentDomain(
        Value::dictionary({{"user_id", Value(static_cast<long long>(4294967297LL))}, {"access_token", Value("t")}}), "user");
    savedReply = R"({"code":200,"address":[{"name":"王","phone":"139","province":"上海市","city":"上海市","area":"浦东","street":"碧波路","detail":"1 号","mall_id":12},{"name":"李"}]})";
    open();
    // One request with address_type 2 is expected, not one for each layout or appearance.
    EXPECT_EQ(savedAsked, std::vector<std::string>{"2"});
    auto& table = *screen->tableView();
    ASSERT_EQ(screen->numberOfSectionsInTableView(table), 2);
    // The section has a title row and two addresses, so three rows, and the address at index n of
    // the reply is in row n + 1.
    EXPECT_EQ(screen->numberOfRowsInSection(table, 1), 3);
    EXPECT_GE(screen->heightForRowAtIndexPath(table, NSIndexPath::indexPathForRow(1, 1)).value_or(0), 40);
    const SavedScreen shot(driver.savePNG("quick_delivery_address_search_saved"));
    ASSERT_TRUE(shot.loaded());
    const auto isRed = [](const Pixel& p) { return p.red > 200 && p.green < 110 && p.blue < 110; };
    // Both red items are in the located row: the icon in its first 40 points and the button in its
    // last 90, so each is counted in its own strip.
    const CGRect locatedRow = SavedScreen::frameOf(table.cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
    EXPECT_GT(shot.count(CGRectMake(locatedRow.origin.x, locatedRow.origin.y, 40, locatedRow.size.height), isRed), 30) << "the target icon";
    EXPECT_GT(shot.count(CGRectMake(CGRectGetMaxX(locatedRow) - 90, locatedRow.origin.y, 90, locatedRow.size.height), isRed), 40)
        << "the relocation button";
    EXPECT_GT(shot.count(SavedScreen::frameOf(table.cellForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 1))), isDarkTextPixel), 60)
        << "the first saved address";
    screen->didSelectRowAtIndexPath(table, NSIndexPath::indexPathForRow(0, 1));
    EXPECT_TRUE(picks->picks.empty()) << "the title row picks nothing";
    // Row 1 is the first address of the reply, the one with mall_id 12. Taking the row number as
    // the index would give the second, which has no mall_id.
    screen->didSelectRowAtIndexPath(table, NSIndexPath::indexPathForRow(1, 1));
    settle();
    ASSERT_EQ(picks->picks.size(), 1u);
    EXPECT_EQ(picks->picks[0]["mall_id"].integerValue(), 12);
    UIApplication::sharedApplication()->setDelegate(nullptr);
    located->setLocationEnabled(false);
}

TEST_F(AddressSearchTest, ACompositionIsMatchedOnlyOnceCommittedAndTheBackSwipeWaitsForTheField) {
    open();
    const auto pan = std::make_shared<UIPanGestureRecognizer>();
    EXPECT_TRUE(screen->gestureRecognizerShouldBegin(*pan));
    // A real tap is needed here, because the back swipe depends on the field being first
    // responder, which enterSearchMode does not bring about.
    ASSERT_TRUE(driver.tap(screen->searchTextField()));
    settle();
    ASSERT_TRUE(screen->searchTextField()->isFirstResponder());
    EXPECT_FALSE(screen->gestureRecognizerShouldBegin(*pan)) << "no back swipe while typing";
    ASSERT_TRUE(driver.type("碧波路", NSMakeRange(0, 3)));
    settle();
    // The first target comes from focusing with an empty keyword. The second holds the three
    // committed characters as UTF-8, three bytes each: 碧 is %E7%A2%A7. A request sent in
    // mid-composition would show up as an extra entry.
    EXPECT_EQ(matches(), (std::vector<std::string>{"/v2.1/plumora/match/merchant/rang/31/310100/",
                                                   "/v2.1/plumora/match/merchant/rang/31/310100/%E7%A2%A7%E6%B3%A2%E8%B7%AF"}))
        << "no match for the characters still being composed";
    screen->searchTextField()->resignFirstResponder();
    settle();
    EXPECT_TRUE(screen->gestureRecognizerShouldBegin(*pan));
}

TEST_F(AddressSearchTest, ANewKeywordDropsTheMatchInFlight) {
    // The old reply has two records and the new one has one, so the count alone tells whose answer
    // is on the screen.
    standIn.on("/v2.1/plumora/match/merchant/rang/31/310100/a", [](const StandInRequest&) {
        return Reply::json(R"({"code":200,"matches":[{"area":"旧"},{"area":"旧"}]})");
    });
    standIn.on("/v2.1/plumora/match/merchant/rang/31/310100/b", [](const StandInRequest&) {
        return Reply::json(R"({"code":200,"matches":[{"area":"新"}]})");
    });
    open();
    enterSearchMode();
    screen->searchTextField()->setText("a");
    screen->searchTextDidChange();
    // There is no settle() between the two keywords: the match for a is still outstanding when b
    // replaces it. Waiting here would let the first finish and test nothing.
    screen->searchTextField()->setText("b");
    screen->searchTextDidChange();
    settle();
    ASSERT_EQ(screen->searchList().count(), 1u);
    EXPECT_EQ(screen->searchList()[0]["area"].stringValue(), "新");
}

TEST_F(AddressSearchTest, TheLocatedRowNamesTheStreetTheGeocoderFinds) {
    auto located = make<LocatedAppDelegate>();
    UIApplication::sharedApplication()->setDelegate(located);
    located->setWindow(driver.window());
    const CLLocationCoordinate2D device{31.2397, 121.4998};
    located->placeAt(device);
    const auto localized = [](const char* key) { return NSBundle::mainBundle()->localizedStringForKey(key, ""); };
    // The name is the first filled field in the order Street, Thoroughfare, Name. An empty Street
    // is passed over, so the third case shows 张江. A place with none of the three gives the
    // LocatingFaild text, and no place at all leaves the OnLocating text.
    struct Case {
        const char* address;   // nullptr: the geocoder finds no place
        std::string name;
    } cases[] = {
        {R"({"Street":"碧波路 690 号","Thoroughfare":"碧波路","Name":"张江"})", "碧波路 690 号"},
        {R"({"Thoroughfare":"碧波路","Name":"张江"})", "碧波路"},
        {R"({"Street":"","Name":"张江"})", "张江"},
        {R"({"City":"上海市"})", localized("LocatingFaild")},
        {nullptr, localized("OnLocating")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address ? c.address : "no place");
        // Places stay registered until they are cleared. Without this the last case would still
        // find the place of an earlier one.
        CLGeocoder::reset();
        // The device's coordinate is taken as BD09 while the geocoder works in WGS84, so the place
        // is registered at the converted position, where the screen's lookup is expected.
        if (c.address)
            CLGeocoder::addPlace(CLPlacemark(Value::JSONObjectWithData(c.address), CLLocation(Addition::transformBD09ToWGS84(device))));
        open();
        auto cell = std::dynamic_pointer_cast<TavioSearchLocationTableViewCell_iPhone>(
            screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->nameLabel()->text(), c.name);
    }
    UIApplication::sharedApplication()->setDelegate(nullptr);
    located->setLocationEnabled(false);
}

TEST_F(AddressSearchTest, TheCityListMovesInFromTheTop) {
    open();
    // Opening the screen may have left animations on this layer. They are removed so that the one
    // key found after the tap belongs to the city list's transition.
    stack->view()->layer()->removeAllAnimations();
    ASSERT_TRUE(driver.tap(screen->cityButton()));
    ASSERT_TRUE(std::dynamic_pointer_cast<CityListViewController_iPhone>(stack->viewControllers().back()));
    // Read right after the tap: settle() moves the clock by 1.0, past the transition's 0.5, so it
    // comes after these checks.
    const auto keys = stack->view()->layer()->animationKeys();
    ASSERT_EQ(keys.size(), 1u);
    auto moveIn = std::dynamic_pointer_cast<CATransition>(stack->view()->layer()->animationForKey(keys[0]));
    ASSERT_TRUE(moveIn);
    EXPECT_EQ(moveIn->type(), kCATransitionMoveIn);
    EXPECT_EQ(moveIn->subtype(), kCATransitionFromTop);
    EXPECT_DOUBLE_EQ(moveIn->duration(), 0.5);
    settle();
    driver.savePNG("quick_delivery_city_list_over_search");
}

}  // namespace
