#pragma once

#include <memory>
#include <string>

#include "platform/graphics/CGGeometry.h"

class CGContext;
class UIViewController;

// What the phone's screen shows at a moment: the application's shown windows composed into one
// picture, and the screen (view controller) a person is looking at. Main thread only.
class ShownScreen {
public:
    // The shown windows, lowest level first, each at its frame and laid out first, over black where no
    // window covers the screen (as on the phone), at the given scale.
    static std::unique_ptr<CGContext> render(CGFloat scale);

    // The controller in front: the key window's root (or, without a key window, that of the front-most
    // shown window that has one), then down through what it presents, a navigation controller's top
    // and a tab bar controller's selected controller. Null when no window shows a controller.
    static std::shared_ptr<UIViewController> frontController();
    // Its class name as registered (platform/foundation/Class.h); empty without one.
    static std::string frontControllerName();
};
