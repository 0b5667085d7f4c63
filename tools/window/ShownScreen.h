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
    // The name of what a person has in front: a view laid over the screens of that window when one
    // is (the first-launch guide, a sheet, an alert), else the front controller's. Such a view is the
    // window's top-most subview that covers it and paints all of it, itself or by a view of its own
    // as large (so not a toast's or a loading box's see-through guard), and is no controller's view;
    // a plain container (the kit's alert overlay) is named by what it shows in front. Empty without
    // either.
    static std::string frontScreenName();
};
