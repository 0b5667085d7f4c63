/*
 * Prepares the surroundings of the screen a navigation controller is about to show: navigation
 * bar, status bar, the image for the swipe back and the tab bar, in that order. The look is picked
 * by the screen's class name. The navigation bar belongs to the whole stack, so what is set for
 * one screen remains until a later show replaces it.
 */
#include "app/AppDelegate_iPhone.h"

#include "KZLibraries/Additions/UIImage+KZLibraries.h"
#include "KZLibraries/Additions/UIView+KZLibraries.h"
#include "app/UITabbarController_iPhone.h"
#include "common/BaseViewController_iPhone.h"
#include "common/SystemVersion.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITabBar.h"
#include "platform/uikit/UITabBarController.h"

namespace {

void setStatusBarStyle(UIStatusBarStyle style) {
    if (isSystem7OrLater()) UIApplication::sharedApplication()->setStatusBarStyle(style);
}

// The first matching branch wins, and isKindOfClass matches subclasses too. The Home branch leaves
// the bar's image alone, since willShowViewController hides the bar there.
void styleBar(UINavigationBar& bar, const UIViewController& screen) {
    const CGFloat screenWidth = UIScreen::mainScreen()->bounds().size.width;
    if (screen.isKindOfClass("HomeViewController_iPhone")) {
        setStatusBarStyle(UIStatusBarStyle::LightContent);
    } else if (screen.isKindOfClass("QRDetectViewController_iPhone")) {
        if (isSystem7OrLater()) {
            // From iOS 7 on the bar's background reaches up behind the status bar, so the clear
            // image is 64 points high, 20 for the status bar and 44 for the bar. The older
            // systems' black image covers the 44 alone.
            bar.setBackgroundImage(
                KZLibraries::imageWithSolidColor(UIColor::clearColor(), CGSizeMake(screenWidth, 64), 1),
                UIBarMetrics::Default);
            bar.setShadowImage(nullptr);   // any shadow image set, none included, takes the line away
            setStatusBarStyle(UIStatusBarStyle::LightContent);
        } else {
            bar.setBackgroundImage(
                KZLibraries::imageWithSolidColor(UIColor::blackColor(), CGSizeMake(screenWidth, 44), 1),
                UIBarMetrics::Default);
        }
    } else {
        // If the image cannot be loaded, nullptr is passed, which gives the bar its standard
        // background.
        const auto white = UIImage::imageNamed("nav_bg_white");
        bar.setBackgroundImage(white ? white->stretchableImageWithLeftCapWidth(0, 0) : nullptr, UIBarMetrics::Default);
        if (isSystem7OrLater()) bar.setShadowImage(nullptr);   // any shadow image set, none included, takes the line away
        setStatusBarStyle(screen.isKindOfClass("AccountViewController_iPhone") ? UIStatusBarStyle::LightContent
                                                                                : UIStatusBarStyle::Default);
    }
}

// What a pushed screen shows under itself while it is swiped back: the snapshot the screen below
// kept of itself, else the whole tab shell (or the stack) as it is now.
void keepPreviousScreenImage(UINavigationController& navigationController, UIViewController& shown) {
    const auto& stack = navigationController.viewControllers();
    auto* screen = dynamic_cast<BaseViewController_iPhone*>(&shown);
    // The stack already contains the shown screen: with three screens in it, index 3 - 2 = 1 is
    // the one below. A root has nothing below it, and a screen that already holds a snapshot keeps
    // it when it is shown again.
    if (stack.size() < 2 || !screen || screen->previousControllerSnapshot()) return;
    auto* below = dynamic_cast<BaseViewController_iPhone*>(stack[stack.size() - 2].get());
    if (below && below->currentControllerSnapshot()) {
        screen->setPreviousControllerSnapshot(below->currentControllerSnapshot());
        return;
    }
    std::shared_ptr<UIView> whole;
    if (const auto tabs = shown.tabBarController())
        whole = tabs->view();
    else if (const auto navigation = shown.navigationController())
        whole = navigation->view();
    // The transition has not begun, so the captured view still shows the previous screen. With
    // neither a tab nor a navigation controller there is nothing to capture and no image is set.
    if (whole) screen->setPreviousControllerImage(KZLibraries::captureImage(*whole));
}

}  // namespace

void AppDelegate_iPhone::willShowViewController(UINavigationController& navigationController,
                                                const std::shared_ptr<UIViewController>& viewController,
                                                bool animated) {
    if (!viewController) return;
    const bool barHidden = std::dynamic_pointer_cast<UITabBarController>(viewController) ||
                           viewController->isKindOfClass("HomeViewController_iPhone") ||
                           viewController->isKindOfClass("AccountViewController_iPhone");
    // The second argument is the animation: the change is animated from iOS 7 on and immediate on
    // older systems, whatever the caller's animated flag says.
    navigationController.setNavigationBarHidden(barHidden, isSystem7OrLater());

    styleBar(*navigationController.navigationBar(), *viewController);
    // Runs before the tab bar is changed below, so a captured shell still has the bar as the
    // previous screen left it.
    keepPreviousScreenImage(navigationController, *viewController);

    if (const auto tabs = navigationController.tabBarController()) {
        // The system's tab bar is hidden on each show, whichever screen comes; the shell is then
        // told through its own calls whether its bar should be seen.
        tabs->tabBar()->setHidden(true);
        if (const auto shell = std::dynamic_pointer_cast<UITabbarController_iPhone>(tabs)) {
            if (viewController->hidesBottomBarWhenPushed())
                shell->hideTabbarAnimated(animated);
            else
                shell->showTabbarAnimated(animated);
        }
    }
}
