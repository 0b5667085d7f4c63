#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZBannerView.h"
#include "app/PageManager.h"
#include "app/UITabbarController_iPhone.h"
#include "app/WelcomeView_iPhone.h"
#include "coupons/CouponListViewController_iPhone.h"
#include "home/HomeViewController_iPhone.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/graphics/CGContext.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWindow.h"
#include "tests/integration/FaultingDemoFixture.h"
#include "tools/runner/PhoneScreen.h"
#include "tools/runner/ScreenChanges.h"

namespace {

// How many frames a window showing the screen draws over ten seconds of the clock with nothing else
// happening: one whenever what the screen shows has changed. `eachStep` looks on after every step.
int idleFrames(UIDriver& driver, const std::function<void()>& eachStep = {}) {
    ScreenChanges shown;
    PhoneScreen::render(1);
    shown.markDrawn();
    int frames = 0;
    for (int step = 0; step < 40; ++step) {
        driver.pump(0.25);
        if (eachStep) eachStep();
        if (!shown.sinceDrawn()) continue;
        ++frames;
        PhoneScreen::render(1);
        shown.markDrawn();
    }
    return frames;
}

// The app launched against the demo a second time (no guide), the pop-up advert closed, the demo
// member signed in: its own shell with the real screens on every tab.
class IdleTabsTest : public FaultingDemoFixture {
protected:
    void SetUp() override {
        FaultingDemoFixture::SetUp();
        signIn(20170518, "demo-member-token");
        NSUserDefaults::standardUserDefaults()->setBool(true, "welcome_v2.1.0");
        UIApplication::sharedApplication()->launchWithOptions();
        settle();
        driver.pump(1);
        settle();
        PageManager::sharedManager()->processSpecialLinkWithInfo(Value::dictionary({{"type", Value("close")}}));
        settle();
    }
    std::shared_ptr<UITabbarController_iPhone> appShell() const {
        return std::dynamic_pointer_cast<UITabbarController_iPhone>(delegate->window()->rootViewController());
    }
    int idleFrames() { return ::idleFrames(driver); }
};

// Idle, no tab shows a change, so a window draws nothing: the timers of the screens out of sight (the
// home page's banner, seen from another tab) change nothing shown. On the home tab its banner turning
// its pages by itself is the one change.
TEST_F(IdleTabsTest, AnIdleTabShowsNoChangeButTheHomeBannersPages) {
    const auto shell = appShell();
    ASSERT_TRUE(shell) << driver.describe();
    ASSERT_FALSE(shell->presentedViewController()) << "the advert closed";
    ASSERT_GE(shell->viewControllers().size(), 4u);
    // The home tab last: on the others its banner still turns its pages, out of sight.
    const auto home = static_cast<NSUInteger>(shell->tabbarIndexHome());
    std::vector<NSUInteger> tabs;
    for (NSUInteger tab = 0; tab < shell->viewControllers().size(); ++tab)
        if (tab != home) tabs.push_back(tab);
    tabs.push_back(home);
    for (const NSUInteger tab : tabs) {
        shell->setSelectedIndex(tab);
        settle();
        const auto banners = driver.findAll<KZBannerView>();
        const auto stack = std::dynamic_pointer_cast<UINavigationController>(shell->selectedViewController());
        ASSERT_TRUE(stack);
        SCOPED_TRACE(stack->topViewController()->className() + " on tab " + std::to_string(tab));
        if (tab == home) {
            ASSERT_FALSE(banners.empty());
            EXPECT_GT(idleFrames(), 0) << "the banner turns its pages";
            for (const auto& banner : banners) banner->setAutoScroll(false);
        } else {
            EXPECT_TRUE(banners.empty());
        }
        EXPECT_EQ(idleFrames(), 0);
    }
}

// A banner under what a screen lays over itself turns no page while covered, so a window draws
// nothing; uncovered, it turns its pages again.
TEST_F(IdleTabsTest, ABannerUnderTheSearchPromptOrTheFilterPanelTurnsNoPageTillUncovered) {
    const auto shell = appShell();
    ASSERT_TRUE(shell) << driver.describe();
    const auto rootOf = [&](NSInteger tab) {
        shell->setSelectedIndex(static_cast<NSUInteger>(tab));
        settle();
        const auto stack = std::dynamic_pointer_cast<UINavigationController>(shell->selectedViewController());
        return stack ? stack->viewControllers().front() : nullptr;
    };
    const struct {
        const char* cover;
        NSInteger tab;
        const char* store;   // the store to choose first, for a tab that asks for one
        std::function<std::shared_ptr<KZBannerView>(const std::shared_ptr<UIViewController>&)> banner;
        std::function<void(const std::shared_ptr<UIViewController>&)> lay;
        std::function<void(const std::shared_ptr<UIViewController>&)> lift;
    } covers[] = {
        {"the home's search prompt", shell->tabbarIndexHome(), nullptr,
         [this](const auto&) { return driver.find<KZBannerView>(); },
         [this](const auto& screen) {
             ASSERT_TRUE(driver.tap(std::dynamic_pointer_cast<HomeViewController_iPhone>(screen)->searchTextField()));
         },
         [](const auto& screen) { std::dynamic_pointer_cast<HomeViewController_iPhone>(screen)->searchTextField()->resignFirstResponder(); }},
        {"the coupon tab's filter panel", shell->tabbarIndexCoupon(), "Riverside",
         [](const auto& screen) { return std::dynamic_pointer_cast<CouponListViewController_iPhone>(screen)->bannerView(); },
         [this](const auto& screen) {
             ASSERT_TRUE(driver.tap(std::dynamic_pointer_cast<CouponListViewController_iPhone>(screen)->filterButton()));
         },
         // A touch outside the panel's sheet closes it.
         [this](const auto&) { ASSERT_TRUE(driver.tapAt(CGPointMake(160, 560))); }},
    };
    for (const auto& c : covers) {
        SCOPED_TRACE(c.cover);
        const auto screen = rootOf(c.tab);
        ASSERT_TRUE(screen);
        if (c.store) {
            ASSERT_TRUE(driver.tapText(c.store)) << driver.describe();
            settle();
        }
        const auto banner = c.banner(screen);
        ASSERT_TRUE(banner && driver.isOnScreen(banner)) << driver.describe();
        ASSERT_GT(banner->dataSource().size(), 1u) << "a banner that turns its pages";
        c.lay(screen);
        // A turn the clock brought while the cover was being laid (a tap moves the clock) ends, and the
        // page it turned to comes, before the count starts: only what happens under the cover counts.
        settle();
        int turns = 0;
        CGPoint page = banner->scrollView()->contentOffset();
        const auto countTurns = [&] {
            if (banner->scrollView()->contentOffset() == page) return;
            ++turns;
            page = banner->scrollView()->contentOffset();
        };
        EXPECT_EQ(::idleFrames(driver, countTurns), 0);
        EXPECT_EQ(turns, 0);

        c.lift(screen);
        driver.pump(1);
        ::idleFrames(driver, countTurns);
        EXPECT_GE(turns, 1) << "uncovered, the banner turns again";
    }
}

using IdleWelcomeTest = FaultingDemoFixture;

// The first launch's guide over the shell: however its home banner turns its pages underneath, the
// screen shows no change, so a window draws nothing.
TEST_F(IdleWelcomeTest, TheHomeBannerTurningUnderTheGuideDrawsNothing) {
    UIApplication::sharedApplication()->launchWithOptions();
    settle();
    driver.pump(1);
    settle();
    const auto welcome = driver.find<WelcomeView_iPhone>();
    ASSERT_TRUE(welcome) << driver.describe();
    const auto banners = driver.findAll<KZBannerView>();
    ASSERT_FALSE(banners.empty()) << "the home tab's banner lies under the guide";
    const auto banner = banners.front();

    int turns = 0;
    CGPoint page = banner->scrollView()->contentOffset();
    const auto countTurns = [&] {
        if (banner->scrollView()->contentOffset() == page) return;
        ++turns;
        page = banner->scrollView()->contentOffset();
    };
    EXPECT_EQ(idleFrames(driver, countTurns), 0);
    EXPECT_GE(turns, 2) << "the banner turned its pages all along";
    ASSERT_EQ(driver.find<WelcomeView_iPhone>(), welcome);

    // Once the guide goes, the banner shows again as it is now.
    ScreenChanges shown;
    PhoneScreen::render(1);
    shown.markDrawn();
    welcome->removeFromSuperview();
    EXPECT_TRUE(shown.sinceDrawn());
}

}  // namespace
