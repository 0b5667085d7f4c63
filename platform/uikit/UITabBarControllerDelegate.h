#pragma once

#include <memory>

class UITabBarController;
class UIViewController;

// Asked and told when the user taps a tab (selecting in code tells nobody).
class UITabBarControllerDelegate {
public:
    virtual ~UITabBarControllerDelegate() = default;
    virtual bool shouldSelectViewController(UITabBarController& /*tabBarController*/,
                                            const std::shared_ptr<UIViewController>& /*viewController*/) {
        return true;
    }
    virtual void didSelectViewController(UITabBarController& /*tabBarController*/,
                                         const std::shared_ptr<UIViewController>& /*viewController*/) {}
};
