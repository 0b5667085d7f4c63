#pragma once

#include <memory>
#include <vector>

#include "platform/graphics/CGGeometry.h"
#include "platform/uikit/UIViewController.h"

class UIGestureRecognizer;
class UINavigationBar;
class UINavigationControllerDelegate;

// A stack of controllers with a navigation bar; the top one's view fills the content area.
//
// The stack changes at once when asked; what is shown follows it with the appearance calls described
// in UIViewController.h (the bar's items follow the stack too). Popping the root, pushing nothing or a
// controller already on the stack does nothing.
//
// Layout, in the view's bounds: the bar is 44 points high under the status bar (at the top when the
// status bar is hidden or the view starts below it). The top controller's view starts under the bar
// unless the bar is hidden or the controller extends its top edge under it (translucent bar, or opaque
// bars included); it ends above the tab bar of the tab bar controller this one is a tab of, unless the
// tab bar is pushed away (hidesBottomBarWhenPushed) or the controller extends its bottom edge under it.
class UINavigationController : public UIViewController {
public:
    static constexpr CGFloat kNavigationBarHeight = 44;

    ~UINavigationController() override;
    void init() override;
    // The root is the first child and the bottom of the stack.
    virtual void initWithRootViewController(std::shared_ptr<UIViewController> rootViewController);

    const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const { return stack_; }
    // The stack is the new one at once; a leaving top stays a child until its transition ends, the
    // other leaving controllers go at once.
    void setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers, bool animated = false);
    std::shared_ptr<UIViewController> topViewController() const;
    // The top, or what it (or this controller) presents.
    std::shared_ptr<UIViewController> visibleViewController() const;

    void pushViewController(const std::shared_ptr<UIViewController>& controller, bool animated);
    // The popped controller, or nullptr when only the root is left.
    std::shared_ptr<UIViewController> popViewControllerAnimated(bool animated);
    // The popped controllers, bottom first; nothing when the controller is not on the stack.
    std::vector<std::shared_ptr<UIViewController>> popToViewController(const std::shared_ptr<UIViewController>& controller,
                                                                       bool animated);
    std::vector<std::shared_ptr<UIViewController>> popToRootViewControllerAnimated(bool animated);

    // The bar exists from the start, before the view loads.
    const std::shared_ptr<UINavigationBar>& navigationBar() const { return navigationBar_; }
    bool isNavigationBarHidden() const { return navigationBarHidden_; }
    // Animated, the bar and the content move over kBarAnimationDuration.
    void setNavigationBarHidden(bool hidden, bool animated);
    static constexpr double kBarAnimationDuration = 0.2;

    // The swipe back from the left edge, on the view: a pan that starts within kEdgeSwipeWidth of the
    // left edge while the top offers the back button (not hidden, no left items of its own) pops the
    // top when it ends past half the width or faster than kEdgeSwipeVelocity to the right. The app may
    // switch it off or give it a delegate.
    const std::shared_ptr<UIGestureRecognizer>& interactivePopGestureRecognizer();
    static constexpr CGFloat kEdgeSwipeWidth = 20;
    static constexpr CGFloat kEdgeSwipeVelocity = 300;

    std::shared_ptr<UINavigationControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<UINavigationControllerDelegate>& delegate) { delegate_ = delegate; }

    void loadView() override;

protected:
    void layoutContainerViews() override;
    void completePendingTransitions() override;
    void appearanceTransitionWillBegin(bool isAppearing, bool animated) override;
    void appearanceTransitionDidEnd(bool appeared, bool animated) override;

private:
    friend class UINavigationBar;
    friend class UITabBarController;
    friend class EdgePopGestureRecognizer;
    struct Transition;

    // Makes the stack this one and shows its top (popping: the top comes back from the left).
    void replaceStack(std::vector<std::shared_ptr<UIViewController>> stack, bool animated, bool popping);
    void pushTabBarAwayIfSelected(bool animated);
    // Where a controller's view goes when it is the top, in this controller's view.
    CGRect contentFrameFor(const UIViewController& controller) const;
    void finishTransition();
    void release(const std::shared_ptr<UIViewController>& controller);
    void layOutBar();
    bool bottomBarHiddenByStack() const;
    void backButtonTapped();
    bool offersSwipeBack() const;
    void edgeSwipeChanged(UIGestureRecognizer& recognizer);

    std::vector<std::shared_ptr<UIViewController>> stack_;
    std::shared_ptr<UINavigationBar> navigationBar_;
    bool navigationBarHidden_ = false;
    std::weak_ptr<UINavigationControllerDelegate> delegate_;
    // The controller whose view is in the content area (the top once a transition has finished).
    std::shared_ptr<UIViewController> shown_;
    std::shared_ptr<Transition> transition_;
    std::shared_ptr<UIGestureRecognizer> popGestureRecognizer_;
};
