#pragma once

#include <memory>
#include <vector>

#include "platform/foundation/NSObjCRuntime.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/uikit/UIViewController.h"

class UITabBar;
class UITabBarControllerDelegate;

// Tabs: one child controller shown at a time over a tab bar along the bottom.
//
// The selected tab's view fills the view (a navigation controller keeps its own content clear of the
// tab bar; any other controller's view ends above the bar unless it extends its bottom edge under a
// translucent one). Selecting another tab swaps the views with the appearance calls of a tab switch,
// at once. The tab bar shows the children's tab bar items; a navigation controller of the tabs pushes
// the bar off the bottom while its stack holds a controller that hides the bottom bar when pushed.
class UITabBarController : public UIViewController {
public:
    ~UITabBarController() override;
    void init() override;

    const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const { return childViewControllers(); }
    // Keeps the selected controller when it stays, else selects the first.
    void setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers, bool animated = false);
    // NSNotFound without tabs. An index past the tabs changes nothing.
    NSUInteger selectedIndex() const { return selectedIndex_; }
    virtual void setSelectedIndex(NSUInteger index);
    std::shared_ptr<UIViewController> selectedViewController() const;
    void setSelectedViewController(const std::shared_ptr<UIViewController>& controller);

    // The bar exists from the start, before the view loads.
    const std::shared_ptr<UITabBar>& tabBar() const { return tabBar_; }

    std::shared_ptr<UITabBarControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<UITabBarControllerDelegate>& delegate) { delegate_ = delegate; }

    void loadView() override;

protected:
    void layoutContainerViews() override;

private:
    friend class UINavigationController;
    friend class UITabBar;

    void showSelected();
    void tabBarItemTapped(size_t index);
    // While a child navigation controller's stack asks for it, the bar stays below the bottom edge.
    void setTabBarPushedAway(bool away, bool animated);
    CGRect tabBarFrame() const;
    CGRect contentFrameFor(const UIViewController& controller) const;

    std::shared_ptr<UITabBar> tabBar_;
    NSUInteger selectedIndex_ = NSNotFound;
    std::shared_ptr<UIViewController> shown_;
    bool tabBarPushedAway_ = false;
    std::weak_ptr<UITabBarControllerDelegate> delegate_;
};
