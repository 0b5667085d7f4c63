#include <memory>

#include <gtest/gtest.h>

#include "platform/foundation/Class.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Make.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/ui/PixelReading.h"
#include "tools/runner/PhoneScreen.h"
#include "tools/window/ShownScreen.h"

namespace {

class ShelfScreen : public UIViewController {};
class DetailScreen : public UIViewController {};
class SheetScreen : public UIViewController {};
[[maybe_unused]] const bool registered = Class::registerClass<SheetScreen>("SheetScreen_iPhone");

class ShownScreenTest : public ::testing::Test {
protected:
    void settle() {
        NSRunLoop::mainRunLoop().runUntilIdle();
        clock->advance(2);
    }
    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
};

TEST_F(ShownScreenTest, TheFrontControllerIsFoundThroughTabsNavigationAndPresentations) {
    EXPECT_EQ(ShownScreen::frontController(), nullptr);
    EXPECT_EQ(ShownScreen::frontControllerName(), "");

    auto window = make<UIWindow>();
    auto shelf = make<ShelfScreen>();
    auto navigation = make<UINavigationController>(&UINavigationController::initWithRootViewController, shelf);
    auto tabs = make<UITabBarController>();
    tabs->setViewControllers({navigation, make<UIViewController>()});
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
    settle();
    EXPECT_EQ(ShownScreen::frontController(), shelf);
    EXPECT_EQ(ShownScreen::frontControllerName(), "ShelfScreen");

    navigation->pushViewController(make<DetailScreen>(), false);
    settle();
    EXPECT_EQ(ShownScreen::frontControllerName(), "DetailScreen");

    // A presented screen is in front, named as it is registered.
    tabs->presentViewController(make<SheetScreen>(), false, nullptr);
    settle();
    EXPECT_EQ(ShownScreen::frontControllerName(), "SheetScreen_iPhone");
}

TEST_F(ShownScreenTest, TheWindowsAreComposedLowestLevelFirstOverBlack) {
    auto page = make<UIWindow>(&UIWindow::initWithFrame, CGRectMake(0, 0, 320, 300));
    page->setBackgroundColor(UIColor::whiteColor());
    page->makeKeyAndVisible();
    auto alert = make<UIWindow>(&UIWindow::initWithFrame, CGRectMake(60, 100, 200, 100));
    alert->setWindowLevel(UIWindowLevelAlert);
    alert->setBackgroundColor(UIColor::redColor());
    alert->setHidden(false);
    auto hidden = make<UIWindow>(&UIWindow::initWithFrame, CGRectMake(0, 0, 320, 568));
    hidden->setBackgroundColor(UIColor::blueColor());
    hidden->setHidden(false);
    hidden->setHidden(true);
    settle();

    const auto frame = PhoneScreen::render(1);
    ASSERT_EQ(frame->pixelWidth(), 320u);
    ASSERT_EQ(frame->pixelHeight(), 568u);
    EXPECT_TRUE(near(pixelAt(*frame, 10, 10), {255, 255, 255, 255}));   // the page
    EXPECT_TRUE(near(pixelAt(*frame, 160, 150), {255, 0, 0, 255}));     // the alert over it
    EXPECT_TRUE(near(pixelAt(*frame, 160, 500), {0, 0, 0, 255}));       // no window: black
    EXPECT_EQ(PhoneScreen::render(2)->pixelWidth(), 640u);
}

}  // namespace
