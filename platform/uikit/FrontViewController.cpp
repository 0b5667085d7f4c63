/*
 * Walks from a window's root controller to the one in front, one step per turn of the loop, until
 * there is nowhere further to go. A null window or a window without a root gives null.
 */
#include "platform/uikit/FrontViewController.h"

#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UIWindow.h"

std::shared_ptr<UIViewController> frontViewController(const std::shared_ptr<UIWindow>& window) {
    std::shared_ptr<UIViewController> controller = window ? window->rootViewController() : nullptr;
    // A chain of presentations and containers is short; the bound only guards against a cycle.
    for (int depth = 0; controller && depth < 64; ++depth) {
        std::shared_ptr<UIViewController> next = controller->presentedViewController();
        // A presented controller covers the container that presents it, so the stack or the tabs
        // are looked into only without one.
        if (!next) {
            if (const auto navigation = std::dynamic_pointer_cast<UINavigationController>(controller)) {
                next = navigation->topViewController();
            } else if (const auto tabs = std::dynamic_pointer_cast<UITabBarController>(controller)) {
                next = tabs->selectedViewController();
            }
        }
        // An empty container is itself the answer.
        if (!next || next == controller) break;
        controller = next;
    }
    return controller;
}
