/*
 * Runs one scenario against two shared HUDs: a HUD is shown again while it is still fading out,
 * and must stay up. HUDCase wraps the differing class calls in functions, so a single test body
 * serves both. Time moves only through the manual clock, which makes the overlap of the animations
 * exact.
 */
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "KZLibraries/KZProgressHUD.h"
#include "KZLibraries/KZTipsHUD.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/TestHome.h"

namespace {

// Either shared HUD, driven through its own class operations.
struct HUDCase {
    std::string name;
    std::function<std::shared_ptr<KZHUDView>(const std::string&)> showWithTips;
    std::function<void()> dismiss;
};
void PrintTo(const HUDCase& hudCase, std::ostream* os) { *os << hudCase.name; }

// Members are built in this order and destroyed in reverse, so the window goes before the clock
// and the home.
class HUDShowingTest : public ::testing::TestWithParam<HUDCase> {
protected:
    void SetUp() override { window->makeKeyAndVisible(); }

    TestHome home;
    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
    std::shared_ptr<UIWindow> window = make<UIWindow>();
};

TEST_P(HUDShowingTest, AShowDuringTheFadeOutKeepsTheNewShowingUp) {
    auto hud = GetParam().showWithTips("First");
    clock->advance(0.15);
    // Dismissed at 0.15 s, the first fade-out would end at 0.35 s. The second showing starts at
    // 0.25 s, and the checks run at 0.40 s, past that end.
    GetParam().dismiss();
    clock->advance(0.1);   // half-way through the fade-out
    GetParam().showWithTips("Second");
    clock->advance(0.15);   // the overtaken fade-out has ended by now

    EXPECT_TRUE(hud->isVisible());
    EXPECT_EQ(hud->window(), window);
    EXPECT_EQ(hud->contentView()->superview(), hud);
    EXPECT_EQ(hud->tipsLabel()->superview(), hud->contentView());
    EXPECT_EQ(hud->tipsLabel()->text(), "Second");
    EXPECT_DOUBLE_EQ(hud->contentView()->alpha(), 1);

    // The new showing's own dismissal still takes it down and drops the box.
    const auto box = hud->contentView();
    // Holding the old box lets the test see that it left its superview and that the HUD has a
    // different one afterwards.
    GetParam().dismiss();
    clock->advance(0.2);
    EXPECT_FALSE(hud->isVisible());
    EXPECT_EQ(box->superview(), nullptr);
    EXPECT_NE(hud->contentView(), box);
}

INSTANTIATE_TEST_SUITE_P(
    SharedHUDs, HUDShowingTest,
    ::testing::Values(HUDCase{"Progress", [](const std::string& tips) { return KZProgressHUD::showWithTips(tips); },
                              [] { KZProgressHUD::dismissSharedHUD(); }},
                      HUDCase{"Tips", [](const std::string& tips) { return KZTipsHUD::showWithTips(tips); },
                              [] { KZTipsHUD::sharedHUD()->dismiss(); }}),
    [](const ::testing::TestParamInfo<HUDCase>& info) { return info.param.name; });

}  // namespace

