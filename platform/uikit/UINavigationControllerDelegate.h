#pragma once

#include <memory>

class UINavigationController;
class UIViewController;

// Told around each change of the shown controller: willShow before the new top's viewWillAppear (so
// bars hidden or restyled here are in place when it lays out), didShow after its viewDidAppear. Also
// told each time the navigation controller itself comes on screen with its top.
class UINavigationControllerDelegate {
public:
    virtual ~UINavigationControllerDelegate() = default;
    virtual void willShowViewController(UINavigationController& /*navigationController*/,
                                        const std::shared_ptr<UIViewController>& /*viewController*/,
                                        bool /*animated*/) {}
    virtual void didShowViewController(UINavigationController& /*navigationController*/,
                                       const std::shared_ptr<UIViewController>& /*viewController*/,
                                       bool /*animated*/) {}
};
