#pragma once

#include <memory>
#include <string>

#include "app/AppDelegate.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSObjCRuntime.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UIWindow.h"

// What the parts of the goods detail screen (its .cpp files) share about the application around it.
namespace GoodsDetailHelpers {

inline constexpr NSInteger kMallMode = 1;
inline constexpr NSInteger kQuickDeliveryMode = 2;
// The goods source code of a store's goods in the quick-delivery mode.
inline constexpr NSInteger kStoreGoods = 3;

// The application's shopping mode; 0 before the home page sets one.
inline NSInteger shoppingMode() {
    const auto delegate = AppDelegate::sharedAppDelegate();
    return delegate ? delegate->goodsSourceType() : 0;
}

inline std::shared_ptr<UIWindow> applicationWindow() {
    if (const auto delegate = AppDelegate::sharedAppDelegate(); delegate && delegate->window()) return delegate->window();
    return UIApplication::sharedApplication()->keyWindow();
}

// The tab bar shell: the root of the application's window.
inline std::shared_ptr<UITabBarController> tabBarShell() {
    const auto window = applicationWindow();
    return window ? std::dynamic_pointer_cast<UITabBarController>(window->rootViewController()) : nullptr;
}

// The view full-screen panels of the screen go on: the tab shell's, else the window.
inline std::shared_ptr<UIView> shellView() {
    if (const auto shell = tabBarShell()) return shell->view();
    return applicationWindow();
}

// The navigation stack of the selected tab.
inline std::shared_ptr<UINavigationController> selectedStack() {
    const auto shell = tabBarShell();
    return shell ? std::dynamic_pointer_cast<UINavigationController>(shell->selectedViewController()) : nullptr;
}

}  // namespace GoodsDetailHelpers
