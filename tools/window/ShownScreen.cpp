/*
 * Finds what is in front and names it by its registered class, working from the application's
 * windows on each call and keeping nothing. One window is picked first, and both the overlay and
 * the controller are sought from it. An overlay's name wins over the controller's.
 */
#include "tools/window/ShownScreen.h"

#include <algorithm>
#include <typeinfo>

#include "platform/foundation/Class.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/FrontViewController.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"

namespace {

// The key window, or without a shown one, the front-most shown window that has a root controller.
std::shared_ptr<UIWindow> frontWindow() {
    const auto& application = *UIApplication::sharedApplication();
    // A key window that is hidden or has no root controller falls through to the search below.
    if (const auto key = application.keyWindow(); key && !key->isHidden() && key->rootViewController()) return key;
    const auto windows = application.windows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (!(*it)->isHidden() && (*it)->rootViewController()) return *it;
    }
    return nullptr;
}

bool isShown(const UIView& view) { return !view.isHidden() && view.alpha() >= 0.01; }

// The frame is in the superview's coordinates, so the area must be the superview's bounds. In a
// 320 by 568 window, a view starting at y 20 does not cover.
bool covers(const UIView& view, CGRect area) { return isShown(view) && CGRectContainsRect(view.frame(), area); }

bool isPainted(const UIView& view) {
    const auto& color = view.backgroundColor();
    // Partly transparent colours count as painted; only a missing or fully clear one does not.
    return color && color->alpha() > 0;
}

// The reference makes typeid give the object's run-time class, not NSObject.
std::string classNameOf(const NSObject& object) { return Class::registeredNameOfType(typeid(object)); }

std::shared_ptr<UIView> overlayOf(const UIWindow& window) {
    const CGRect whole = window.bounds();
    const auto subviews = window.subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        const auto& view = *it;
        // Smaller views are skipped and the search goes on beneath them.
        if (!covers(*view, whole)) continue;
        // A screen's own view: the controllers are in front.
        if (view->viewDelegate()) return nullptr;
        const auto inner = view->subviews();
        const bool painted = isPainted(*view) || std::any_of(inner.begin(), inner.end(), [&](const auto& sub) {
                                 return covers(*sub, view->bounds()) && isPainted(*sub);
                             });
        if (!painted) continue;
        const UIView& object = *view;
        // The match is exact, so a subclass of either keeps its own name. A container with no
        // shown subview is returned itself.
        if (typeid(object) == typeid(UIView) || typeid(object) == typeid(UIControl)) {
            for (auto in = inner.rbegin(); in != inner.rend(); ++in)
                if (isShown(**in)) return *in;
        }
        return view;
    }
    return nullptr;
}

}  // namespace

std::shared_ptr<UIViewController> ShownScreen::frontController() { return frontViewController(frontWindow()); }

std::string ShownScreen::frontControllerName() {
    const auto controller = frontController();
    return controller ? classNameOf(*controller) : std::string();
}

std::string ShownScreen::frontScreenName() {
    if (const auto window = frontWindow()) {
        if (const auto overlay = overlayOf(*window)) return classNameOf(*overlay);
    }
    return frontControllerName();
}
