#include "app/PageManager.h"

#include <cstddef>
#include <string>

#include "app/AppDelegate.h"
#include "platform/foundation/Class.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UIWindow.h"

namespace {

// What the shell answers for a page it has no tab of.
constexpr NSInteger kNoTab = 999;
constexpr NSInteger kLastTab = 4;

// The tab bar shell: the root of the application delegate's window.
std::shared_ptr<UITabBarController> tabBarShell() {
    const auto delegate = AppDelegate::sharedAppDelegate();
    const auto window = delegate ? delegate->window() : nullptr;
    return window ? std::dynamic_pointer_cast<UITabBarController>(window->rootViewController()) : nullptr;
}

// The position of the tab whose stack starts with a screen of the class, or kNoTab.
NSInteger tabIndexOfPage(const UITabBarController& shell, const std::string& className) {
    const auto& tabs = shell.viewControllers();
    for (size_t i = 0; i < tabs.size(); ++i) {
        auto root = tabs[i];
        if (const auto navigation = std::dynamic_pointer_cast<UINavigationController>(root);
            navigation && !navigation->viewControllers().empty())
            root = navigation->viewControllers().front();
        if (root && root->isKindOfClass(className)) return static_cast<NSInteger>(i);
    }
    return kNoTab;
}

// A tab page: its tab when the shell has one within reach (the selected tab's stack popped to its
// root), else a new screen of the page's class pushed onto the working stack.
void openTabPage(UITabBarController& shell, const std::shared_ptr<UINavigationController>& selected,
                 const std::shared_ptr<UINavigationController>& working, const std::string& className) {
    const NSInteger index = tabIndexOfPage(shell, className);
    if (index >= 0 && index <= kLastTab) {
        if (static_cast<NSInteger>(shell.selectedIndex()) == index) {
            if (selected) selected->popToRootViewControllerAnimated(true);
        } else {
            if (selected) selected->popToRootViewControllerAnimated(false);
            shell.setSelectedIndex(static_cast<NSUInteger>(index));
        }
        return;
    }
    const auto pageClass = NSClassFromString(className);
    const auto page = pageClass ? pageClass->makeAs<UIViewController>() : nullptr;
    if (!page || !working) return;
    page->setHidesBottomBarWhenPushed(true);
    working->pushViewController(page, true);
}

}  // namespace

const std::shared_ptr<PageManager>& PageManager::sharedManager() {
    static const auto shared = std::make_shared<PageManager>();
    return shared;
}

void PageManager::processSpecialLinkWithInfo(const Value& info) {
    const auto shell = tabBarShell();
    if (!shell) return;
    const auto selected = std::dynamic_pointer_cast<UINavigationController>(shell->selectedViewController());

    // A web page laid over the shell goes first, whatever the record opens.
    if (const auto presented = shell->presentedViewController();
        presented && presented->isKindOfClass("WebViewController_iPhone"))
        shell->dismissViewControllerAnimated(false);

    const std::string type = info["type"].stringValue();
    // Inside the queueing section (a tab bar of its own on top of the stack) screens open in its tab.
    auto working = selected;
    if (selected) {
        if (const auto inner = std::dynamic_pointer_cast<UITabBarController>(selected->topViewController())) {
            if (auto innerNavigation = std::dynamic_pointer_cast<UINavigationController>(inner->selectedViewController()))
                working = std::move(innerNavigation);
        }
    }

    if (type == "home") openTabPage(*shell, selected, working, "HomeViewController_iPhone");
}
