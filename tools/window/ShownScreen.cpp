#include "tools/window/ShownScreen.h"

#include <typeinfo>

#include "platform/foundation/Class.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UIWindow.h"

std::shared_ptr<UIViewController> ShownScreen::frontController() {
    const auto& application = *UIApplication::sharedApplication();
    std::shared_ptr<UIViewController> controller;
    if (const auto key = application.keyWindow(); key && !key->isHidden()) controller = key->rootViewController();
    if (!controller) {
        const auto windows = application.windows();
        for (auto it = windows.rbegin(); it != windows.rend() && !controller; ++it) {
            if (!(*it)->isHidden()) controller = (*it)->rootViewController();
        }
    }
    // A chain of presentations and containers is short; the bound only guards against a cycle.
    for (int depth = 0; controller && depth < 64; ++depth) {
        std::shared_ptr<UIViewController> next = controller->presentedViewController();
        if (!next) {
            if (const auto navigation = std::dynamic_pointer_cast<UINavigationController>(controller)) {
                next = navigation->topViewController();
            } else if (const auto tabs = std::dynamic_pointer_cast<UITabBarController>(controller)) {
                next = tabs->selectedViewController();
            }
        }
        if (!next || next == controller) break;
        controller = next;
    }
    return controller;
}

std::string ShownScreen::frontControllerName() {
    const auto controller = frontController();
    if (!controller) return {};
    const UIViewController& object = *controller;
    return Class::registeredNameOfType(typeid(object));
}
