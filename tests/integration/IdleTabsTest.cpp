#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZBannerView.h"
#include "app/PageManager.h"
#include "app/UITabbarController_iPhone.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/graphics/CGContext.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIWindow.h"
#include "tests/integration/FaultingDemoFixture.h"
#include "tools/runner/PhoneScreen.h"
#include "tools/runner/ScreenChanges.h"

namespace {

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

    // How many frames a window showing the screen draws over ten seconds of the clock with nothing
    // else happening: one whenever what the screen shows has changed.
    int idleFrames() {
        ScreenChanges shown;
        PhoneScreen::render(1);
        shown.markDrawn();
        int frames = 0;
        for (int step = 0; step < 40; ++step) {
            driver.pump(0.25);
            if (!shown.sinceDrawn()) continue;
            ++frames;
            PhoneScreen::render(1);
            shown.markDrawn();
        }
        return frames;
    }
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

}  // namespace
