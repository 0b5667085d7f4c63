#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NSObjCRuntime.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIResponder.h"

class UINavigationController;
class UINavigationItem;
class UITabBarController;
class UITabBarItem;
class UIView;

// The phone's numbers. FullScreen and CurrentContext take the presenting side's view away once the
// presentation has finished; OverCurrentContext leaves it showing underneath.
enum class UIModalPresentationStyle : int { FullScreen = 0, CurrentContext = 3, OverCurrentContext = 6 };
enum class UIModalTransitionStyle : int { CoverVertical = 0, FlipHorizontal = 1, CrossDissolve = 2 };

// Which edges of a controller's view may reach under the bars of its containers (combine with |).
using UIRectEdge = NSUInteger;
inline constexpr UIRectEdge UIRectEdgeNone = 0;
inline constexpr UIRectEdge UIRectEdgeTop = 1 << 0;
inline constexpr UIRectEdge UIRectEdgeLeft = 1 << 1;
inline constexpr UIRectEdge UIRectEdgeBottom = 1 << 2;
inline constexpr UIRectEdge UIRectEdgeRight = 1 << 3;
inline constexpr UIRectEdge UIRectEdgeAll = 15;

// One screen: its view, made on first access, and the calls around it.
//
// The view: view() runs loadView (which sets the view; when it sets none, the default view is made)
// and then viewDidLoad, once. The default view is empty and has the application frame (the screen
// less the status bar), as the phone makes it; a window or a container then gives it its own frame.
// The view passes the responder chain on to the controller, and the controller to the view's
// superview.
//
// Appearance: beginAppearanceTransition / endAppearanceTransition call viewWillAppear and viewDidAppear
// (or the disappearing pair) once per change and pass them on to the child controllers whose views are
// inside this one's view, parent first. The window, the containers and presentation call them in the
// phone's order, after the incoming controller's view has loaded:
//   window root: the window's bounds, and viewWillAppear then viewDidAppear at once when the window
//     shows (a root set before then appears when the window is made key and visible).
//   push, pop, setViewControllers: the old top's viewWillDisappear, the navigation delegate's
//     willShow, the new top's viewWillAppear; then the old top's viewDidDisappear, the new top's
//     viewDidAppear and the delegate's didShow.
//   tab switch: the old tab's viewWillDisappear, the new tab's viewWillAppear, the old one's
//     viewDidDisappear, the new one's viewDidAppear.
//   present: the presenting side's viewWillDisappear (full screen and current context only), the
//     presented one's viewWillAppear; then the did- pair and the completion. Dismissal mirrors it;
//     what was presented above the dismissed controller goes at once, and what it covered leaves
//     without showing again.
// Only controllers on screen (their window showing, their container appeared) get these calls.
// Without animation a transition completes at once; animated, its second half comes when the clock
// has passed kTransitionDuration. A new transition of the same container completes the one in flight
// at once first, so every will- has its did- and the stack is always what was last asked for.
class UIViewController : public UIResponder {
public:
    // The time an animated push, pop, presentation or dismissal takes.
    static constexpr double kTransitionDuration = 0.35;

    UIViewController();
    ~UIViewController() override;
    // Subclasses that override it call this first.
    void init() override;
    UIViewController(const UIViewController&) = delete;
    UIViewController& operator=(const UIViewController&) = delete;

    // The view, loaded on first access.
    std::shared_ptr<UIView> view();
    const std::shared_ptr<UIView>& viewIfLoaded() const { return view_; }
    bool isViewLoaded() const { return view_ != nullptr; }
    // For loadView overrides (and to replace the view).
    void setView(std::shared_ptr<UIView> view);

    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool /*animated*/) {}
    virtual void viewDidAppear(bool /*animated*/) {}
    virtual void viewWillDisappear(bool /*animated*/) {}
    virtual void viewDidDisappear(bool /*animated*/) {}
    // Around each layout of the default view (and of the containers' views).
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    virtual void didReceiveMemoryWarning() {}

    // How containers and presentation drive the calls above; public for custom containers.
    void beginAppearanceTransition(bool isAppearing, bool animated);
    void endAppearanceTransition();
    // Between viewWillAppear and viewWillDisappear.
    bool isAppearing() const { return appearance_ == Appearance::Appearing || appearance_ == Appearance::Appeared; }

    // Setting the title also titles the navigation item and the tab bar item.
    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    const std::shared_ptr<UINavigationItem>& navigationItem();
    const std::shared_ptr<UITabBarItem>& tabBarItem();
    void setTabBarItem(std::shared_ptr<UITabBarItem> item) { tabBarItem_ = std::move(item); }
    // Pushed onto a navigation controller in a tab bar controller, it (or any controller above it on
    // the stack) slides the tab bar away.
    bool hidesBottomBarWhenPushed() const { return hidesBottomBarWhenPushed_; }
    void setHidesBottomBarWhenPushed(bool hides) { hidesBottomBarWhenPushed_ = hides; }

    // Family: the parent is not owned, the children are.
    std::shared_ptr<UIViewController> parentViewController() const;
    // The nearest navigation or tab bar controller among the parents.
    std::shared_ptr<UINavigationController> navigationController() const;
    std::shared_ptr<UITabBarController> tabBarController() const;
    const std::vector<std::shared_ptr<UIViewController>>& childViewControllers() const { return children_; }
    // Takes the child from its former parent and calls its willMoveToParentViewController; the caller
    // adds the view and calls didMoveToParentViewController.
    void addChildViewController(const std::shared_ptr<UIViewController>& child);
    // Calls didMoveToParentViewController(nullptr); the caller called willMove... before.
    void removeFromParentViewController();
    virtual void willMoveToParentViewController(const std::shared_ptr<UIViewController>& /*parent*/) {}
    virtual void didMoveToParentViewController(const std::shared_ptr<UIViewController>& /*parent*/) {}

    // Modal presentation. The presenting side is chosen by the style: for full screen the outermost
    // parent; for the current-context styles the nearest parent (or this) that defines the
    // presentation context, else the outermost one. Its view's superview takes the presented view with
    // the same frame (full screen: the window, on top). A side that already presents ignores another
    // presentation (the completion does not run). The presented controller is owned until dismissed.
    void presentViewController(const std::shared_ptr<UIViewController>& controller, bool animated,
                               std::function<void()> completion = nullptr);
    // Dismisses what this controller presents or, when it presents nothing, the presentation this
    // controller is in (with everything presented above it). The completion runs once it is gone.
    void dismissViewControllerAnimated(bool animated, std::function<void()> completion = nullptr);
    // What this controller, or the nearest parent presenting something, presents.
    std::shared_ptr<UIViewController> presentedViewController() const;
    // Who presents this controller or its nearest presented parent (not owned).
    std::shared_ptr<UIViewController> presentingViewController() const;
    UIModalPresentationStyle modalPresentationStyle() const { return modalPresentationStyle_; }
    void setModalPresentationStyle(UIModalPresentationStyle style) { modalPresentationStyle_ = style; }
    // The transition the presented view's layer shows while an animated presentation runs.
    UIModalTransitionStyle modalTransitionStyle() const { return modalTransitionStyle_; }
    void setModalTransitionStyle(UIModalTransitionStyle style) { modalTransitionStyle_ = style; }
    bool definesPresentationContext() const { return definesPresentationContext_; }
    void setDefinesPresentationContext(bool defines) { definesPresentationContext_ = defines; }

    // Status bar. The application sets the status bar itself unless the controller-based appearance
    // is switched on (the phone's Info setting); then setNeedsStatusBarAppearanceUpdate applies the
    // preferences of the controller that governs the key window: its root, or the topmost controller
    // presented over it full screen or capturing the status bar appearance.
    virtual UIStatusBarStyle preferredStatusBarStyle() const { return UIStatusBarStyle::Default; }
    virtual bool prefersStatusBarHidden() const { return false; }
    void setNeedsStatusBarAppearanceUpdate();
    bool modalPresentationCapturesStatusBarAppearance() const { return capturesStatusBarAppearance_; }
    void setModalPresentationCapturesStatusBarAppearance(bool captures) { capturesStatusBarAppearance_ = captures; }
    static void setViewControllerBasedStatusBarAppearance(bool enabled);
    static bool isViewControllerBasedStatusBarAppearance();

    // Under which bars of its containers the view reaches: an edge in the set reaches under a
    // translucent bar, and under an opaque one too when opaque bars are included.
    UIRectEdge edgesForExtendedLayout() const { return edgesForExtendedLayout_; }
    void setEdgesForExtendedLayout(UIRectEdge edges) { edgesForExtendedLayout_ = edges; }
    bool extendedLayoutIncludesOpaqueBars() const { return extendedLayoutIncludesOpaqueBars_; }
    void setExtendedLayoutIncludesOpaqueBars(bool includes) { extendedLayoutIncludesOpaqueBars_ = includes; }

    // The view's superview.
    std::shared_ptr<UIResponder> nextResponder() const override;

protected:
    // Containers lay out their own views here, between viewWillLayoutSubviews and viewDidLayoutSubviews.
    virtual void layoutContainerViews() {}
    // Finishes any transition of this controller still waiting for the clock; containers add theirs.
    virtual void completePendingTransitions();
    // The children that get this controller's appearance calls.
    virtual std::vector<std::shared_ptr<UIViewController>> childViewControllersForAppearance() const;
    // Around the calls to this controller and its children: containers tell their delegates here.
    virtual void appearanceTransitionWillBegin(bool /*isAppearing*/, bool /*animated*/) {}
    virtual void appearanceTransitionDidEnd(bool /*appeared*/, bool /*animated*/) {}

    // Containers take children without the will/did calls of public containment (they make their own).
    void attachChild(const std::shared_ptr<UIViewController>& child);
    void detachChild(const std::shared_ptr<UIViewController>& child);
    // The same children in another order.
    void arrangeChildren(std::vector<std::shared_ptr<UIViewController>> children) { children_ = std::move(children); }

    std::shared_ptr<UIViewController> self() { return sharedAs<UIViewController>(); }

private:
    friend class UIViewControllerWindowHook;
    friend class ControllerRootView;

    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };
    struct ModalTransition;

    void runLayoutPass();
    void finishModalTransition();
    void startDismissal(bool animated, std::function<void()> completion);
    // Takes away at once everything this controller presents; answers whether any of it was on screen.
    bool removePresentedChain();
    std::shared_ptr<UIViewController> outermostParent();
    std::shared_ptr<UIViewController> presentationContext(UIModalPresentationStyle style);
    static void installWindowHookOnce();

    std::shared_ptr<UIView> view_;
    bool loadingView_ = false;
    std::string title_;
    std::shared_ptr<UINavigationItem> navigationItem_;
    std::shared_ptr<UITabBarItem> tabBarItem_;
    bool hidesBottomBarWhenPushed_ = false;
    Appearance appearance_ = Appearance::Disappeared;
    bool appearanceAnimated_ = false;

    std::weak_ptr<UIViewController> parent_;
    std::vector<std::shared_ptr<UIViewController>> children_;

    std::shared_ptr<UIViewController> presented_;
    std::weak_ptr<UIViewController> presenting_;
    std::shared_ptr<ModalTransition> modalTransition_;
    // Where the view goes back when a presentation that took it away is dismissed.
    std::weak_ptr<UIView> coveredSuperview_;
    NSInteger coveredIndex_ = 0;
    UIModalPresentationStyle modalPresentationStyle_ = UIModalPresentationStyle::FullScreen;
    UIModalTransitionStyle modalTransitionStyle_ = UIModalTransitionStyle::CoverVertical;
    bool definesPresentationContext_ = false;
    bool capturesStatusBarAppearance_ = false;
    UIRectEdge edgesForExtendedLayout_ = UIRectEdgeAll;
    bool extendedLayoutIncludesOpaqueBars_ = false;
};
