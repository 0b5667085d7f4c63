#pragma once

#include <memory>
#include <string>

class UIViewController;

// The screen (view controller) a person is looking at. Main thread only.
class ShownScreen {
public:
    // The controller in front: the key window's root (or, without a key window, that of the front-most
    // shown window that has one), then down through what it presents, a navigation controller's top
    // and a tab bar controller's selected controller. Null when no window shows a controller.
    static std::shared_ptr<UIViewController> frontController();
    // Its class name as registered (platform/foundation/Class.h); empty without one.
    static std::string frontControllerName();
};
