/*
 * Tests the city list as it is pushed onto a navigation stack: its title and rows, and the two
 * ways it closes. A tapped row goes to the delegate as the city's record while the list is still
 * on top, and then the list leaves with a reveal transition; the close button leaves without a
 * report. open() builds the stack and lets the push finish, so that a test begins with a list at
 * rest.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/BaseViewController_iPhone.h"
#include "platform/foundation/Clock.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/CATransition.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "quick_delivery/CityListViewController_iPhone.h"
#include "tests/core/SavedScreen.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UIDriver.h"

namespace {

// Records each pick with whether the list was still on the stack at that moment.
class CityPicks : public CityListViewController_iPhoneDelegate {
public:
    void didSelectCityWithInfo(CityListViewController_iPhone& cityList, const Value& info) override {
        picks.push_back(info);
        // The null check comes first because a list already taken off its stack may have no
        // navigation controller. The addresses are compared, so it must be this very list on top.
        listStillShown.push_back(cityList.navigationController() != nullptr &&
                                 cityList.navigationController()->viewControllers().back().get() == &cityList);
    }
    std::vector<Value> picks;
    std::vector<bool> listStillShown;
};

class CityListTest : public ::testing::Test {
protected:
    // Name, cities and delegate are set before the push, so they are there when the list's view is
    // first shown. A second call replaces root, stack and list but keeps the recorder.
    void open(const std::string& name, const Value& cities) {
        root = make<BaseViewController_iPhone>();
        stack = make<UINavigationController>(&UINavigationController::initWithRootViewController, root);
        driver.showController(stack);
        list = make<CityListViewController_iPhone>();
        list->setCityName(name);
        list->setDataSource(cities);
        list->setDelegate(picks);
        stack->pushViewController(list, false);
        driver.runUntilIdle();
        driver.pump(1.0);
    }

    // The clock is installed before the driver is built, and members are destroyed in the reverse
    // order.
    TestHome home;
    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
    UIDriver driver;
    std::shared_ptr<CityPicks> picks = std::make_shared<CityPicks>();
    std::shared_ptr<BaseViewController_iPhone> root;
    std::shared_ptr<UINavigationController> stack;
    std::shared_ptr<CityListViewController_iPhone> list;
};

// The codes come as a string, a number and a string, and the third record has no city name.
const char* const kCityListCities = R"([{"city":"上海市","city_code":"310100"},{"city":"深圳市","city_code":440300},{"city_code":"1"}])";

TEST_F(CityListTest, TitleRowsAndTheirHeight) {
    struct Case {
        const char* name;
        // With an empty name the title reads 深圳市; a name that was set is shown as it is.
        const char* title;
    } cases[] = {{"", "深圳市"}, {"上海市", "上海市"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.name, Value::JSONObjectWithData(kCityListCities));
        EXPECT_EQ(list->title(), c.title);
        auto& table = *list->tableView();
        ASSERT_EQ(table.numberOfRowsInSection(0), 3);
        EXPECT_DOUBLE_EQ(table.rectForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)).size.height, 50);
        const auto first = table.cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0));
        ASSERT_TRUE(first);
        EXPECT_EQ(first->textLabel()->text(), "上海市");
        // A record without a name still has its row, with empty text, so row numbers and positions
        // in the data stay the same.
        const auto nameless = table.cellForRowAtIndexPath(NSIndexPath::indexPathForRow(2, 0));
        ASSERT_TRUE(nameless);
        EXPECT_EQ(nameless->textLabel()->text(), "");
    }
    // The rows' names in dark text, the red close cross on the left of the bar.
    const SavedScreen shot(driver.savePNG("quick_delivery_city_list"));
    ASSERT_TRUE(shot.loaded());
    auto& shown = *list->tableView();
    const auto isRed = [](const Pixel& p) { return p.red > 200 && p.green < 110 && p.blue < 110; };
    EXPECT_GT(shot.count(SavedScreen::frameOf(shown.cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0))->textLabel()),
                         isDarkTextPixel),
              40);
    // The list on the screenshot is that of the last case. The cross is the bar item's custom
    // view, so its own frame is searched for red.
    EXPECT_GT(shot.count(SavedScreen::frameOf(list->navigationItem()->leftBarButtonItem()->customView()), isRed), 10);
}

TEST_F(CityListTest, APickIsReportedBeforeTheListClosesWithItsReveal) {
    open("上海市", Value::JSONObjectWithData(kCityListCities));
    // Clears what the push left on the layer, so that the single key found below is the closing
    // transition.
    stack->view()->layer()->removeAllAnimations();
    ASSERT_TRUE(driver.tap(list->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0))));
    // No time is pumped after the tap: the stack has already lost the list, while its 0.5
    // transition is still on the layer and can be read.
    ASSERT_EQ(picks->picks.size(), 1u);
    // Row 1 holds the numeric code, which reaches the delegate unchanged as 440300.
    EXPECT_EQ(picks->picks[0]["city_code"].integerValue(), 440300);
    EXPECT_TRUE(picks->listStillShown[0]);
    EXPECT_EQ(stack->viewControllers().back(), root);
    const auto keys = stack->view()->layer()->animationKeys();
    ASSERT_EQ(keys.size(), 1u) << "the reveal runs on the navigation's layer";
    const auto reveal = std::dynamic_pointer_cast<CATransition>(stack->view()->layer()->animationForKey(keys[0]));
    ASSERT_TRUE(reveal);
    EXPECT_EQ(reveal->type(), kCATransitionReveal);
    EXPECT_EQ(reveal->subtype(), kCATransitionFromBottom);
    EXPECT_DOUBLE_EQ(reveal->duration(), 0.5);
}

TEST_F(CityListTest, TheCloseButtonReportsNothingAndAnEmptyListOffersNothing) {
    // A null value instead of an array counts as no cities and gives 0 rows.
    open("上海市", Value());
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 0);
    const auto close = list->navigationItem()->leftBarButtonItem();
    // Both are checked before use, since tapping goes through the custom view's pointer.
    ASSERT_TRUE(close && close->customView());
    ASSERT_TRUE(driver.tap(close->customView()));
    driver.pump(1.0);
    EXPECT_TRUE(picks->picks.empty());
    EXPECT_EQ(stack->viewControllers().back(), root);
}

}  // namespace
