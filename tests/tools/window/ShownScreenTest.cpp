/*
 * Checks which screen is reported as being in front, and how windows are painted into one
 * phone-sized picture. The tests build real windows and controllers, let them settle on a
 * hand-driven clock, then ask ShownScreen for a controller or a name, or PhoneScreen for pixels.
 * Small local subclasses give the controllers and views distinct names to look for. The first test
 * walks down the controller tree, the second adds views laid over it, and the last reads colours
 * at points chosen so that a wrongly drawn window would show.
 */
#include <memory>

#include <gtest/gtest.h>

#include "platform/foundation/Class.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Make.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/ui/PixelReading.h"
#include "tools/runner/PhoneScreen.h"
#include "tools/window/ShownScreen.h"

namespace {

// Empty subclasses are enough here, since the tests compare identity and names and not content.
// This one and DetailScreen are not registered below, and the tests expect them under their plain
// class names.
class ShelfScreen : public UIViewController {};
class DetailScreen : public UIViewController {};
class SheetScreen : public UIViewController {};
// Runs during static initialisation, so the name is known before a test starts. It differs from
// the C++ name on purpose: an answer of "SheetScreen" would show that the registration was passed
// over. The variable exists for its initialiser alone, hence maybe_unused.
[[maybe_unused]] const bool registered = Class::registerClass<SheetScreen>("SheetScreen_iPhone");

class ShownScreenTest : public ::testing::Test {
protected:
    // Queued work runs first, so that whatever it starts is already under way when the clock moves
    // on. The two seconds are manual time and cost no real waiting.
    void settle() {
        NSRunLoop::mainRunLoop().runUntilIdle();
        clock->advance(2);
    }
    // A member initialiser, so the manual clock is in place before the test body makes its first
    // window.
    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
};

TEST_F(ShownScreenTest, TheFrontControllerIsFoundThroughTabsNavigationAndPresentations) {
    // Has to come before the window is made: with nothing shown the answer is null, and the name
    // is empty rather than a failure.
    EXPECT_EQ(ShownScreen::frontController(), nullptr);
    EXPECT_EQ(ShownScreen::frontControllerName(), "");

    auto window = make<UIWindow>();
    auto shelf = make<ShelfScreen>();
    auto navigation = make<UINavigationController>(&UINavigationController::initWithRootViewController, shelf);
    auto tabs = make<UITabBarController>();
    // The navigation controller is the first of two tabs, so the search must pass through the tab
    // bar and then the navigation stack to reach the shelf.
    tabs->setViewControllers({navigation, make<UIViewController>()});
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
    settle();
    EXPECT_EQ(ShownScreen::frontController(), shelf);
    EXPECT_EQ(ShownScreen::frontControllerName(), "ShelfScreen");

    // The shelf stays in the stack below the pushed screen, so the name has to come from the top
    // of the stack and not from its root.
    navigation->pushViewController(make<DetailScreen>(), false);
    settle();
    EXPECT_EQ(ShownScreen::frontControllerName(), "DetailScreen");

    // A presented screen is in front, named as it is registered.
    tabs->presentViewController(make<SheetScreen>(), false, nullptr);
    settle();
    EXPECT_EQ(ShownScreen::frontControllerName(), "SheetScreen_iPhone");
}

// The first-launch guide: full-screen pages over the shell, painted by the pages' own scroller.
class GuidePages : public UIView {
public:
    // The base call comes first because bounds() is read below to size the pages. The guide's own
    // background is clear and a blue child fills it, so it counts as a view in front through what
    // it holds, unlike the bare clear guard in the next test.
    void initWithFrame(CGRect frame) override {
        UIView::initWithFrame(frame);
        setBackgroundColor(UIColor::clearColor());
        auto pages = make<UIView>(&UIView::initWithFrame, bounds());
        pages->setBackgroundColor(UIColor::blueColor());
        addSubview(pages);
    }
};
// An alert's card, held by a plain dimmed overlay as the kit's alerts are.
class AlertCard : public UIView {};

// What is in front is named: a view laid over the screens in the window (the guide, an alert), else
// the screen in front, the pop-up advert presented over the shell among them. See-through guards,
// toasts and hidden views are no view in front.
TEST_F(ShownScreenTest, AViewLaidOverTheScreensIsNamedInFrontOfThem) {
    auto window = make<UIWindow>();
    auto tabs = make<UITabBarController>();
    tabs->setViewControllers({make<UINavigationController>(&UINavigationController::initWithRootViewController, make<ShelfScreen>())});
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
    settle();
    EXPECT_EQ(ShownScreen::frontScreenName(), "ShelfScreen");

    const CGRect screen = window->bounds();
    auto guide = make<GuidePages>(&GuidePages::initWithFrame, screen);
    window->addSubview(guide);
    // The expected name is that of the view added to the window, not of the plain UIView that does
    // the painting inside it.
    EXPECT_EQ(ShownScreen::frontScreenName(), "GuidePages");
    // Three views go above the guide, and each lacks one thing: the guard covers the screen but
    // paints nothing, the toast paints but covers just 200 by 40 points, and the sheet covers and
    // dims but is hidden.
    auto guard = make<UIControl>(&UIControl::initWithFrame, screen);
    guard->setBackgroundColor(UIColor::clearColor());
    window->addSubview(guard);
    auto toast = make<UIView>(&UIView::initWithFrame, CGRectMake(60, 400, 200, 40));
    toast->setBackgroundColor(UIColor::blackColor());
    window->addSubview(toast);
    auto hiddenSheet = make<UIView>(&UIView::initWithFrame, screen);
    hiddenSheet->setBackgroundColor(UIColor::colorWithWhite(0, 0.3));
    hiddenSheet->setHidden(true);
    window->addSubview(hiddenSheet);
    EXPECT_EQ(ShownScreen::frontScreenName(), "GuidePages") << "under a see-through guard, a toast and a hidden sheet";
    // At alpha 0 the guide is still a subview of the window, so it must be passed over for its
    // transparency and not for its absence.
    guide->setAlpha(0);
    EXPECT_EQ(ShownScreen::frontScreenName(), "ShelfScreen") << "the guide faded out";

    auto overlay = make<UIControl>(&UIControl::initWithFrame, screen);
    overlay->setBackgroundColor(UIColor::colorWithWhite(0, 0.5));
    // The overlay is a plain UIControl whose name would tell nothing; the card inside it, though
    // smaller than the screen, is what gets named.
    overlay->addSubview(make<AlertCard>(&AlertCard::initWithFrame, CGRectMake(20, 200, 280, 160)));
    window->addSubview(overlay);
    EXPECT_EQ(ShownScreen::frontScreenName(), "AlertCard");
    // Taken away so that the advert below is judged without an alert's overlay above it.
    overlay->removeFromSuperview();

    // The pop-up advert: a page laid over the shell's current context, the shell showing under it.
    auto advert = make<SheetScreen>();
    // Set before presenting, so that the presentation starts with this style.
    advert->setModalPresentationStyle(UIModalPresentationStyle::OverCurrentContext);
    tabs->presentViewController(advert, false);
    settle();
    EXPECT_EQ(ShownScreen::frontScreenName(), "SheetScreen_iPhone");
}

TEST_F(ShownScreenTest, TheWindowsAreComposedLowestLevelFirstOverBlack) {
    // Only 300 points tall, which leaves the lower part of the 568-point screen uncovered for the
    // black check.
    auto page = make<UIWindow>(&UIWindow::initWithFrame, CGRectMake(0, 0, 320, 300));
    page->setBackgroundColor(UIColor::whiteColor());
    page->makeKeyAndVisible();
    auto alert = make<UIWindow>(&UIWindow::initWithFrame, CGRectMake(60, 100, 200, 100));
    alert->setWindowLevel(UIWindowLevelAlert);
    alert->setBackgroundColor(UIColor::redColor());
    alert->setHidden(false);
    auto hidden = make<UIWindow>(&UIWindow::initWithFrame, CGRectMake(0, 0, 320, 568));
    hidden->setBackgroundColor(UIColor::blueColor());
    // Shown and then hidden again, so the window has been up once. It spans the whole screen in
    // blue, so if it were still composed the uncovered point at (160, 500) would be blue instead
    // of black.
    hidden->setHidden(false);
    hidden->setHidden(true);
    settle();

    // At scale 1 a pixel is a point, so the sample positions can be read against the frames: (160,
    // 150) lies in the alert, which spans x 60 to 260 and y 100 to 200, while (10, 10) lies in the
    // page alone.
    const auto frame = PhoneScreen::render(1);
    ASSERT_EQ(frame->pixelWidth(), 320u);
    ASSERT_EQ(frame->pixelHeight(), 568u);
    EXPECT_TRUE(near(pixelAt(*frame, 10, 10), {255, 255, 255, 255}));   // the page
    EXPECT_TRUE(near(pixelAt(*frame, 160, 150), {255, 0, 0, 255}));     // the alert over it
    EXPECT_TRUE(near(pixelAt(*frame, 160, 500), {0, 0, 0, 255}));       // no window: black
    EXPECT_EQ(PhoneScreen::render(2)->pixelWidth(), 640u);
}

}  // namespace
