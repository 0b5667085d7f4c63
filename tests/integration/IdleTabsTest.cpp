#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZBannerView.h"
#include "app/PageManager.h"
#include "app/UITabbarController_iPhone.h"
#include "app/WelcomeView_iPhone.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/graphics/CGContext.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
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
