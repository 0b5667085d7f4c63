/*
 * Checks how a tab bar controller swaps its children, places its bar and talks to its delegate.
 * Each test starts with two tabs on screen: a navigation stack with one root controller, and a
 * plain controller. The tests change tabs in code or by tapping the bar, then compare the
 * appearance log, the view frames and the delegate's lists. Animated pushes and pops need the
 * clock moved on by the transition time before their end state is checked.
 */
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ViewControllerTestSupport.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITabBar.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITabBarControllerDelegate.h"
#include "platform/uikit/UITabBarItem.h"
#include "platform/uikit/UIView.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class Chooser : public UITabBarControllerDelegate {
public:
    bool allow = true;
    // Kept only to compare identities; the controllers are owned elsewhere.
    std::vector<const UIViewController*> asked, selected;
    bool shouldSelectViewController(UITabBarController&, const std::shared_ptr<UIViewController>& tab) override {
        // Noted before the answer is given, so a refused tab shows up in asked but not in
        // selected.
        asked.push_back(tab.get());
        return allow;
    }
    void didSelectViewController(UITabBarController&, const std::shared_ptr<UIViewController>& tab) override {
        selected.push_back(tab.get());
    }
};

class TabBarTest : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        home = controller("A");
        // Without extended edges the views end at the bars, so the frames checked below show
        // directly how much room the bars take.
        home->setEdgesForExtendedLayout(UIRectEdgeNone);
        homeStack = make<UINavigationController>(&UINavigationController::initWithRootViewController, home);
        cart = controller("C");
        cart->setEdgesForExtendedLayout(UIRectEdgeNone);
        tabs->setViewControllers({homeStack, cart});
        show(tabs);
        // Throws away the calls made while the first tab came up, so each test's log begins with
        // its own actions.
        takeLog();
    }

    std::shared_ptr<LoggingController> home;
    std::shared_ptr<UINavigationController> homeStack;
    std::shared_ptr<LoggingController> cart;
    std::shared_ptr<UITabBarController> tabs = make<UITabBarController>();
};

TEST_F(TabBarTest, SwitchingTabsSwapsTheViewsWithTheAppearanceCalls) {
    EXPECT_EQ(tabs->selectedIndex(), 0u);
    EXPECT_EQ(home->tabBarController(), tabs);
    EXPECT_EQ(home->navigationController(), homeStack);

    tabs->setSelectedIndex(1);
    // The second tab's view is loaded only now, on its first selection. Both will calls come
    // before the views are swapped, both did calls after.
    EXPECT_THAT(takeLog(), ElementsAre("C viewDidLoad", "A viewWillDisappear(0)", "C viewWillAppear(0)",
                                       "A viewDidDisappear(0)", "C viewDidAppear(0)"));
    EXPECT_EQ(tabs->selectedViewController(), cart);
    EXPECT_EQ(tabs->tabBar()->selectedItem(), cart->tabBarItem());
    EXPECT_EQ(homeStack->view()->superview(), nullptr);
    EXPECT_EQ(cart->view()->superview(), tabs->view());
    // A plain controller ends above the tab bar.
    EXPECT_EQ(cart->view()->frame(), CGRectMake(0, 0, 320, 519));

    tabs->setSelectedIndex(5);   // past the tabs
    tabs->setSelectedIndex(1);   // already selected
    EXPECT_THAT(takeLog(), IsEmpty());
    EXPECT_EQ(tabs->selectedIndex(), 1u);

    tabs->setSelectedViewController(homeStack);
    // No viewDidLoad this time: the stack's view was kept while it was off screen.
    EXPECT_THAT(takeLog(), ElementsAre("C viewWillDisappear(0)", "A viewWillAppear(0)", "C viewDidDisappear(0)",
                                       "A viewDidAppear(0)"));

    // New tabs keep the selected one when it stays, else take the first.
    auto other = controller("O");
    // The selected stack moves from index 0 to 1 and stays selected, so the index follows the
    // controller and not the position. The tab left out loses its parent.
    tabs->setViewControllers({other, homeStack});
    EXPECT_EQ(tabs->selectedIndex(), 1u);
    EXPECT_EQ(cart->parentViewController(), nullptr);
    tabs->setViewControllers({other});
    EXPECT_EQ(tabs->selectedViewController(), other);
    EXPECT_THAT(tabs->tabBar()->items(), ElementsAre(other->tabBarItem()));
}

TEST_F(TabBarTest, AControllerThatHidesTheBottomBarPushesTheTabBarAwayUntilItIsPopped) {
    EXPECT_EQ(tabs->tabBar()->frame(), CGRectMake(0, 519, 320, 49));
    // From 64 below the navigation bar to 519 above the tab bar leaves 455.
    EXPECT_EQ(home->view()->frame(), CGRectMake(0, 64, 320, 455));

    auto detail = controller("D");
    detail->setEdgesForExtendedLayout(UIRectEdgeNone);
    detail->setHidesBottomBarWhenPushed(true);
    homeStack->pushViewController(detail, true);
    // The bar sits just below the screen's edge straight after the push, and the pushed view gains
    // its 49 points: 568 - 64 = 504.
    EXPECT_EQ(tabs->tabBar()->frame().origin.y, 568);
    EXPECT_EQ(detail->view()->frame(), CGRectMake(0, 64, 320, 504));
    EXPECT_FALSE(tabs->tabBar()->isHidden());   // the app's own hidden flag stays its own

    // Above it the bar stays away.
    auto more = controller("M");
    // This controller does not ask for the bar to go; the one beneath it in the stack does, and
    // that is enough.
    homeStack->pushViewController(more, true);
    clock->advance(UIViewController::kTransitionDuration);
    EXPECT_EQ(tabs->tabBar()->frame().origin.y, 568);

    homeStack->popToRootViewControllerAnimated(true);
    clock->advance(UIViewController::kTransitionDuration);
    EXPECT_EQ(tabs->tabBar()->frame(), CGRectMake(0, 519, 320, 49));
    EXPECT_EQ(home->view()->frame(), CGRectMake(0, 64, 320, 455));

    // The stack's wish follows its tab: away while that tab shows, back on another tab.
    homeStack->pushViewController(detail, false);
    tabs->setSelectedIndex(1);
    EXPECT_EQ(tabs->tabBar()->frame().origin.y, 519);
    tabs->setSelectedIndex(0);
    EXPECT_EQ(tabs->tabBar()->frame().origin.y, 568);
}

TEST_F(TabBarTest, ATapOnTheBarAsksTheDelegateAndATapOnTheShownTabGoesBackToItsRoot) {
    auto chooser = std::make_shared<Chooser>();
    tabs->setDelegate(chooser);
    // Two tabs share 320 points, so their middles are at 80 and 240; 545 lies within the bar's 519
    // to 568.
    const CGPoint cartTab = CGPointMake(240, 545);
    const CGPoint homeTab = CGPointMake(80, 545);

    chooser->allow = false;
    tap(cartTab);
    EXPECT_THAT(chooser->asked, ElementsAre(cart.get()));
    EXPECT_THAT(chooser->selected, IsEmpty());
    EXPECT_EQ(tabs->selectedIndex(), 0u);

    chooser->allow = true;
    tap(cartTab);
    EXPECT_EQ(tabs->selectedViewController(), cart);
    EXPECT_THAT(chooser->selected, ElementsAre(cart.get()));

    tap(homeTab);
    homeStack->pushViewController(controller("D"), false);
    // The stack's tab is already showing, so this tap pops it to its root. The delegate still
    // hears of it, which is why the stack appears twice in selected.
    tap(homeTab);
    clock->advance(UIViewController::kTransitionDuration);
    EXPECT_THAT(homeStack->viewControllers(), ElementsAre(home));
    EXPECT_THAT(chooser->selected, ElementsAre(cart.get(), homeStack.get(), homeStack.get()));

    // Selecting in code tells nobody.
    tabs->setSelectedIndex(1);
    EXPECT_EQ(chooser->selected.size(), 3u);
}

}  // namespace
