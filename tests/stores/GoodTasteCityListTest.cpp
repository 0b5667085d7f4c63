#include "stores/GoodTasteCityListViewController_iPhone.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/PageManager.h"
#include "common/CLLocation+Addition.h"
#include "platform/device/CLError.h"
#include "platform/device/CLGeocoder.h"
#include "platform/device/CLPlacemark.h"
#include "platform/foundation/NSBundle.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "stores/GoodTasteCityListViewController_iPhoneDelegate.h"
#include "stores/GoodTasteListViewController_iPhone.h"
#include "tests/core/SavedScreen.h"
#include "tests/stores/StoresScreenFixture.h"

namespace {

namespace fs = std::filesystem;

// An area document of one province holding the cities.
std::string areaWith(const std::vector<std::string>& cities) {
    // Besides the cities asked for, the document gets a city without a name, a town, and a city
    // outside the province, which must not turn up in a picker. Names go in as they are, so they
    // must hold no quote, ampersand or angle bracket.
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<areas><province name=\"P\">";
    for (const auto& city : cities) xml += "<city name=\"" + city + "\"/>";
    return xml + "<city/><town name=\"Not a city\"/></province><city name=\"Outside\"/></areas>";
}

// Records what the picker hands over.
class CityChoices : public GoodTasteCityListViewController_iPhoneDelegate {
public:
    // Both lists grow together, so one index gives the city and the coordinate of the same choice.
    void didSelectCity(GoodTasteCityListViewController_iPhone&, const std::string& city, CLLocationCoordinate2D coordinate) override {
        cities.push_back(city);
        coordinates.push_back(coordinate);
    }
    // Turned to false, this plays a host that takes no choices.
    bool answersDidSelectCity() const override { return answers; }
    bool answers = true;
    std::vector<std::string> cities;
    std::vector<CLLocationCoordinate2D> coordinates;
};

class GoodTasteCityListTest : public StoresScreenFixture {
protected:
    void SetUp() override {
        StoresScreenFixture::SetUp();
        // Kept before a test can swap the folder: useAreaList links from the real resources each
        // time, also when it is called again in the same test.
        realResources = NSBundle::mainBundle()->resourcePath();
    }

    // The app's resources with an area list of our own in place of the real one (none for nothing).
    void useAreaList(const std::optional<std::string>& xml) {
        // The counter gives each call a folder of its own, resources-1, then resources-2, because
        // a link cannot be made where an earlier call left one of the same name.
        const fs::path folder = fs::path(home.path()) / ("resources-" + std::to_string(++folders));
        fs::create_directories(folder);
        // The other resources are linked, so pictures and words still load and only the area list
        // differs.
        for (const auto& entry : fs::directory_iterator(realResources)) {
            if (entry.path().filename() == "area.xml") continue;
            fs::create_symlink(entry.path(), folder / entry.path().filename());
        }
        // The temporary stream closes at the end of this statement, so the file is complete before
        // a picker can read it.
        if (xml) std::ofstream(folder / "area.xml") << *xml;
        NSBundle::setMainResourcePath(folder.string());
    }
    std::string writeFile(const std::string& name, const std::string& text) {
        const std::string path = home.path() + "/" + name;
        std::ofstream(path) << text;
        return path;
    }
    std::shared_ptr<GoodTasteCityListViewController_iPhone> showPicker() {
        auto picker = make<GoodTasteCityListViewController_iPhone>();
        // The fixture holds the recorder itself, so a test can still read it when the picker is
        // gone.
        picker->setDelegate(choices);
        push(picker);
        return picker;
    }
    static std::vector<std::string> stripTitles(const std::shared_ptr<GoodTasteCityListViewController_iPhone>& picker) {
        std::vector<std::string> titles;
        // Titles come in the order of the subviews. A button without a title gives an empty
        // string, which shows up as a mismatch instead of being passed over.
        for (const auto& view : picker->indexView()->subviews())
            if (auto button = std::dynamic_pointer_cast<UIButton>(view)) titles.push_back(button->titleForState(UIControlStateNormal).value_or(""));
        return titles;
    }
    // Tag 0 is the top button and the letters count from 1, so tag n jumps to section n - 1. Gives
    // null when no button has the tag.
    std::shared_ptr<UIButton> stripButton(const std::shared_ptr<GoodTasteCityListViewController_iPhone>& picker, NSInteger tag) {
        for (const auto& view : picker->indexView()->subviews())
            if (auto button = std::dynamic_pointer_cast<UIButton>(view); button && button->tag() == tag) return button;
        return nullptr;
    }
    // A finger on the strip over the button, as the strip's own tap takes it.
    bool tapStrip(const std::shared_ptr<GoodTasteCityListViewController_iPhone>& picker, NSInteger tag) {
        const auto button = stripButton(picker, tag);
        if (!button) return false;
        // The driver taps at a point of the screen, so the button's bounds are turned into window
        // coordinates first. The touch then finds its own way to the strip instead of being sent
        // to the button.
        const CGRect frame = button->convertRectToView(button->bounds(), nullptr);
        return driver.tapAt(CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame)));
    }

    std::string realResources;
    int folders = 0;
    std::shared_ptr<CityChoices> choices = std::make_shared<CityChoices>();
};

}  // namespace

TEST_F(GoodTasteCityListTest, CitiesFileUnderTheirLettersAndTheStripHasALetterForEachGroup) {
    // The seven cities under B make the list long enough that a jump to X has to scroll. "(x)"
    // belongs to no group and so appears nowhere.
    useAreaList(areaWith({"北京", "长沙", "重庆", "厦门", "3号城", "(x)", "abc", "白城", "宝鸡", "保定", "包头", "本溪", "滨州"}));
    const auto picker = showPicker();
    const Value groups = picker->dataSource();
    ASSERT_EQ(groups.count(), 5u);
    const std::vector<std::pair<std::string, std::vector<std::string>>> expected{
        {"A", {"abc"}}, {"B", {"北京", "白城", "宝鸡", "保定", "包头", "本溪", "滨州"}}, {"C", {"长沙", "重庆"}}, {"X", {"厦门"}}, {"#", {"3号城"}}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(groups[i]["title"].stringValue(), expected[i].first);
        std::vector<std::string> cities;
        // Within a group the cities keep the order of the document.
        for (NSUInteger c = 0; c < groups[i]["city"].count(); ++c) cities.push_back(groups[i]["city"][c].stringValue());
        EXPECT_EQ(cities, expected[i].second);
    }
    EXPECT_EQ(stripTitles(picker), (std::vector<std::string>{localized("LocateCity"), "A", "B", "C", "X", "#"}));
    const CGFloat stripHeight = picker->indexView()->bounds().size.height;
    // The top button takes 38 points and the five letters share the rest in whole points. A strip
    // of 400 would give floor(362 / 5) = 72, and the third letter would start at 38 + 2 * 72 =
    // 182.
    const CGFloat step = std::floor((stripHeight - 38) / 5);
    EXPECT_EQ(stripButton(picker, 0)->frame(), CGRectMake(0, 0, 28, 38));
    EXPECT_EQ(stripButton(picker, 3)->frame(), CGRectMake(0, 38 + 2 * step, 28, step));
    // The table leaves the strip's 28 points free, so the two do not overlap.
    EXPECT_EQ(picker->tableView()->frame().size.width, 320 - 28);

    // Jumps: the top button goes up without a tip; a letter shows its tip for 2 s, a second jump
    // starts the 2 s again.
    ASSERT_TRUE(tapStrip(picker, 4));
    EXPECT_FALSE(picker->tipLabel()->isHidden());
    EXPECT_EQ(picker->tipLabel()->text(), "X");
    const auto& table = picker->tableView();
    // Tag 4 stands for section 3. A section near the end has too little below it to reach the top,
    // so the expected offset is the smaller of the section's start and the furthest the table can
    // scroll.
    EXPECT_EQ(table->contentOffset().y,
              std::min(table->rectForSection(3).origin.y, table->contentSize().height - table->bounds().size.height))
        << "row 0 of X at the top, as far as the list goes";
    EXPECT_GT(table->contentOffset().y, 0);
    EXPECT_TRUE(stripButton(picker, 4)->isSelected());
    driver.savePNG("stores-city-picker");
    driver.pump(1.5);
    ASSERT_TRUE(tapStrip(picker, 2));
    EXPECT_EQ(picker->tipLabel()->text(), "B");
    // The choice moves with the jump, so the earlier letter must lose it.
    EXPECT_FALSE(stripButton(picker, 4)->isSelected());
    driver.pump(1.5);
    EXPECT_FALSE(picker->tipLabel()->isHidden()) << "3 s after the first jump, 1.5 s after the second";
    // This makes 2.1 s since the second jump, just past the time its tip may stay.
    driver.pump(0.6);
    EXPECT_TRUE(picker->tipLabel()->isHidden());
    ASSERT_TRUE(tapStrip(picker, 0));
    EXPECT_EQ(picker->tableView()->contentOffset().y, 0);
    EXPECT_TRUE(picker->tipLabel()->isHidden());

    // The picture: strip on the right, the letter's tip in the middle.
    ASSERT_TRUE(tapStrip(picker, 3));
    const SavedScreen screen(driver.savePNG("stores-city-picker-tip"));
    ASSERT_TRUE(screen.loaded());
    const CGRect tip = SavedScreen::frameOf(picker->tipLabel());
    // 160 is the middle of the whole 320 points, not of the 292 the table has.
    EXPECT_NEAR(CGRectGetMidX(tip), 160, 1);
    // The inset leaves the tip's edge out of the count. Counting dark pixels shows that the tip
    // was really drawn, which its frame alone would not.
    EXPECT_GT(screen.count(CGRectInset(tip, 4, 4), [](const Pixel& p) { return p.red < 110 && p.green < 110 && p.blue < 110; }), 500);
    const CGRect letterC = SavedScreen::frameOf(stripButton(picker, 3));
    // A single letter covers few pixels, hence the low count.
    EXPECT_GT(screen.count(letterC, [](const Pixel& p) { return p.blue > 180 && p.red < 120; }), 5) << "the chosen letter in blue";
}

TEST_F(GoodTasteCityListTest, OneCityGivesTwoStripButtonsAndAnUnreadableListOnlyTheTopOne) {
    useAreaList(areaWith({"长沙"}));
    auto picker = showPicker();
    EXPECT_EQ(stripTitles(picker), (std::vector<std::string>{localized("LocateCity"), "C"}));

    // No file at all, a document cut off in the middle, and text that is no XML. Each must leave
    // an empty list with the top button still there.
    for (const std::optional<std::string>& broken : {std::optional<std::string>(), std::optional<std::string>("<areas><province"),
                                                     std::optional<std::string>("not xml at all")}) {
        // The earlier picker goes first, so each round starts from the root screen with a picker
        // made on the new list.
        stack->popToRootViewControllerAnimated(false);
        useAreaList(broken);
        picker = showPicker();
        EXPECT_EQ(picker->dataSource().count(), 0u);
        EXPECT_EQ(stripTitles(picker), (std::vector<std::string>{localized("LocateCity")}));
    }
}

TEST_F(GoodTasteCityListTest, TheAreaReaderTakesOnlyCityNamesAndNeverReachesOut) {
    // Missing from the result are the empty name given here and the three extra entries that
    // areaWith adds.
    EXPECT_EQ(GoodTasteCityListViewController_iPhone::areaCityNames(writeFile("a.xml", areaWith({"北京", "", "厦门"}))),
              (std::vector<std::string>{"北京", "厦门"}));
    EXPECT_TRUE(GoodTasteCityListViewController_iPhone::areaCityNames(home.path() + "/none.xml").empty());

    // A document that names outside entities gets neither fetched nor expanded.
    standIn.on("/evil.dtd", [](const StandInRequest&) { return Reply::text("<!ENTITY city \"Evil\">"); });
    // The outside document would define an entity holding the word Evil, so that word in a name
    // would show that it had been read.
    const std::string xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE areas SYSTEM \"" + standIn.url("/evil.dtd") +
                            "\" [<!ENTITY file SYSTEM \"file:///etc/hostname\">]>\n"
                            "<areas><province><city name=\"&file;\"/><city name=\"北京\"/></province></areas>";
    const auto names = GoodTasteCityListViewController_iPhone::areaCityNames(writeFile("b.xml", xml));
    for (const auto& name : names) EXPECT_EQ(name.find("Evil"), std::string::npos);
    EXPECT_EQ(standIn.requestsTo("/evil.dtd").size(), 0u);

    // The app's own list has the cities the restaurants are in.
    const auto path = NSBundle::mainBundle()->pathForResource("area", "xml");
    ASSERT_TRUE(path.has_value());
    // This test swaps no resources, so the path leads to the list the app ships with.
    const auto cities = GoodTasteCityListViewController_iPhone::areaCityNames(*path);
    for (const char* city : {"长沙市", "重庆市", "厦门市", "上海市", "北京市", "大兴安岭地区"})
        EXPECT_NE(std::find(cities.begin(), cities.end(), city), cities.end()) << city;
}

TEST_F(GoodTasteCityListTest, AChosenCityIsLookedUpWithTouchesHeldAndHandedOver) {
    useAreaList(areaWith({"北京", "长沙"}));
    const auto picker = showPicker();
    // Each of the two cities has a letter of its own, so row 0 of section 0 is 北京 and row 0 of
    // section 1 is 长沙.
    const auto row = [&](NSInteger section) {
        return picker->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, section));
    };

    // Not found: the picker stays, touches come back, the delegate hears nothing.
    CLGeocoder::setFailure(NSError(kCLErrorDomain, kCLErrorGeocodeFoundNoResult));
    // Calls the table's delegate directly, without a simulated touch, so the held touches can be
    // seen before the run loop delivers the answer.
    const auto choose = [&](NSInteger section) {
        picker->tableView()->delegate()->didSelectRowAtIndexPath(*picker->tableView(), NSIndexPath::indexPathForRow(0, section));
    };
    choose(0);
    EXPECT_TRUE(ignoring()) << "touches held while the city is looked up";
    driver.runUntilIdle();
    EXPECT_FALSE(ignoring());
    EXPECT_TRUE(choices->cities.empty());
    EXPECT_EQ(stack->topViewController(), picker);

    // The failure has to be cleared before the next choice, which is meant to find its place.
    CLGeocoder::setFailure(std::nullopt);
    CLGeocoder::addPlace(CLPlacemark(Value::dictionary({{"City", "长沙"}}), CLLocation(28.2282, 112.9388)));
    ASSERT_TRUE(driver.tap(row(1)));
    driver.runUntilIdle();
    EXPECT_FALSE(ignoring());
    ASSERT_EQ(choices->cities, (std::vector<std::string>{"长沙"}));
    // The delegate gets the coordinate of the place that was found; the area list has names only.
    EXPECT_DOUBLE_EQ(choices->coordinates[0].latitude, 28.2282);

    // A host that takes no choices keeps the picker from looking anything up.
    choices->answers = false;
    ASSERT_TRUE(driver.tap(row(1)));
    // Looked at before the run loop is run until idle: touches that were never held mean that no
    // lookup began.
    EXPECT_FALSE(ignoring());
    driver.runUntilIdle();
    EXPECT_EQ(choices->cities.size(), 1u);
}

TEST_F(GoodTasteCityListTest, ThePickerGoingWhileALookupRunsLetsTheTouchesGo) {
    useAreaList(areaWith({"长沙"}));
    CLGeocoder::addPlace(CLPlacemark(Value::dictionary({{"City", "长沙"}}), CLLocation(28.2282, 112.9388)));
    {
        // The inner block ends the test's own hold on the picker, so after the pop nothing here
        // keeps it alive while the lookup is still under way.
        auto picker = showPicker();
        picker->tableView()->delegate()->didSelectRowAtIndexPath(*picker->tableView(), NSIndexPath::indexPathForRow(0, 0));
        EXPECT_TRUE(ignoring());
        stack->popToRootViewControllerAnimated(false);
    }
    // Checked before the run loop turns again, so the touches must be freed by the picker's going
    // and not by the answer.
    EXPECT_FALSE(ignoring());
    driver.runUntilIdle();
    // The late answer has been delivered by now and must not reach the delegate.
    EXPECT_TRUE(choices->cities.empty());
}

TEST_F(GoodTasteCityListTest, TheRestaurantListTakesTheChosenCityAndComesBackOnTop) {
    // Position, answer and member are in place before the queue section opens, because the
    // restaurant list asks for its shops without any further touch.
    storesDelegate->placeAt(CLLocationCoordinate2DMake(31.2304, 121.4737));
    onQueue("near", R"({"errno":0,"result":{"shops":[]}})");
    signInMember();
    PageManager::sharedManager()->enterQueueSystem();
    driver.pump(1.0);
    const auto section = std::dynamic_pointer_cast<UITabbarController_iPhone>(stack->topViewController());
    ASSERT_NE(section, nullptr);
    // The tab has a navigation controller of its own, and the picker is pushed there, not on the
    // outer stack.
    const auto tab = std::dynamic_pointer_cast<UINavigationController>(section->viewControllers().at(0));
    const auto list = std::dynamic_pointer_cast<GoodTasteListViewController_iPhone>(tab->viewControllers().at(0));
    ASSERT_TRUE(waitUntil([&] { return !list->isAwaitingAnswer(); }));
    driver.pump(0.5);

    // The picker shows the city of the member's position.
    CLGeocoder::addPlace(CLPlacemark(Value::dictionary({{"City", "上海市"}}),
                                     CLLocation(Addition::transformBD09ToWGS84(storesDelegate->currentCoordinate()))));
    // The place registered above stands at the member's position turned from BD-09 into WGS-84. It
    // has to be known before this tap opens the picker.
    ASSERT_TRUE(driver.tap(list->cityButton()));
    driver.pump(1.0);
    const auto picker = std::dynamic_pointer_cast<GoodTasteCityListViewController_iPhone>(tab->topViewController());
    ASSERT_NE(picker, nullptr);
    driver.runUntilIdle();
    EXPECT_EQ(picker->locationLabel()->text(), "上海市");

    CLGeocoder::addPlace(CLPlacemark(Value::dictionary({{"City", "厦门市"}}), CLLocation(24.4798, 118.0894)));
    // The city is searched for by name, since the app's own list decides its section and row.
    std::optional<NSIndexPath> xiamen;
    for (NSUInteger i = 0; i < picker->dataSource().count(); ++i) {
        const Value cities = picker->dataSource()[i]["city"];
        for (NSUInteger row = 0; row < cities.count(); ++row)
            if (cities[row].stringValue() == "厦门市") xiamen = NSIndexPath::indexPathForRow(static_cast<NSInteger>(row), static_cast<NSInteger>(i));
    }
    ASSERT_TRUE(xiamen.has_value());
    // Forgets the request made on opening, so that a count of one below means the request caused
    // by the choice.
    clearQueueRequests();
    // A table gives a cell only for a row in view, so the row has to be scrolled there before it
    // can be tapped.
    picker->tableView()->scrollToRowAtIndexPath(*xiamen, UITableViewScrollPosition::Top, false);
    driver.runUntilIdle();
    ASSERT_TRUE(driver.tap(picker->tableView()->cellForRowAtIndexPath(*xiamen)));
    ASSERT_TRUE(waitUntil([&] { return queueRequestCount("near") == 1 && !list->isAwaitingAnswer(); }));
    driver.pump(1.0);
    EXPECT_EQ(tab->topViewController(), list);
    const auto asked = queueRequests("near")[0].fields;
    // The city is chosen as 厦门市, but both the request and the button carry it without the last
    // character.
    EXPECT_EQ(asked["cname"], "厦门");
    // The looked-up coordinate goes out as it is, written with six decimals: 24.4798 becomes
    // 24.479800.
    EXPECT_EQ(asked["lat"], "24.479800");
    EXPECT_EQ(asked["lng"], "118.089400");
    // A new city starts again at the first page, which is 0.
    EXPECT_EQ(asked["page"], "0");
    EXPECT_EQ(list->cityButton()->titleForState(UIControlStateNormal), "厦门");
}
