/*
 * Gives a controller its view on first access, passes appearance calls down to its children, keeps
 * the family links, and presents and dismisses other controllers. An appearance change has two
 * halves: beginAppearanceTransition() makes the will- calls, endAppearanceTransition() the did-
 * calls. A presentation or dismissal does its first half at once and leaves the rest in
 * modalTransition_, which finishModalTransition() carries out directly, from a timer, or early
 * when another transition begins. Children and presented controllers are held strongly, parents
 * and presenters weakly, so ownership runs one way.
 */
#include "platform/uikit/UIViewController.h"

#include <algorithm>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/CATransition.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITabBarItem.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"

// The default view: its layout is the controller's layout pass.
class ControllerRootView : public UIView {
public:
    // The controller owns this view, so the way back is weak; a strong pointer would keep both
    // alive for good.
    void initWithFrameController(CGRect frame, std::weak_ptr<UIViewController> controller) {
        UIView::initWithFrame(frame);
        controller_ = std::move(controller);
    }

    void layoutSubviews() override {
        if (auto controller = controller_.lock()) controller->runLayoutPass();
    }

private:
    std::weak_ptr<UIViewController> controller_;
};

// How a window shows its root controller.
class UIViewControllerWindowHook {
public:
    static void install() { UIWindow::setRootViewControllerInstaller(&show); }

private:
    static void show(UIWindow& window, const std::shared_ptr<UIViewController>& previous,
                     const std::shared_ptr<UIViewController>& controller) {
        auto& center = NSNotificationCenter::defaultCenter();
        const bool visible = !window.isHidden();
        if (previous) {
            center.removeObserver(previous.get(), UIWindowDidBecomeKeyNotification, &window);
            if (visible) previous->beginAppearanceTransition(false, false);
            if (previous->view_ && previous->view_->superview().get() == &window) previous->view_->removeFromSuperview();
            // Does nothing when no begin came before, as for a window that was never shown.
            previous->endAppearanceTransition();
        }
        if (!controller) return;
        auto view = controller->view();
        view->setFrame(window.bounds());
        view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        window.insertSubview(view, 0);
        if (visible) return appear(*controller);
        // A window set up before it is shown shows its root when it is made key and visible.
        std::weak_ptr<UIViewController> weakController = controller;
        std::weak_ptr<UIWindow> weakWindow = window.sharedAs<UIWindow>();
        center.addObserver(controller, UIWindowDidBecomeKeyNotification, &window,
                           [weakController, weakWindow](const NSNotification&) {
                               auto controller = weakController.lock();
                               auto window = weakWindow.lock();
                               if (!controller || !window) return;
                               // Taken off at its first notification, so becoming key again does
                               // not repeat the appearance.
                               NSNotificationCenter::defaultCenter().removeObserver(
                                   controller.get(), UIWindowDidBecomeKeyNotification, window.get());
                               // The root may have been replaced or the window hidden since the
                               // observer was added.
                               if (window->rootViewController() == controller && !window->isHidden()) appear(*controller);
                           });
    }

    static void appear(UIViewController& controller) {
        controller.beginAppearanceTransition(true, false);
        controller.endAppearanceTransition();
    }
};

// The second half of a presentation or dismissal, kept by the presenting side until
// finishModalTransition() runs it. Its identity also tells a late timer whether the transition it
// was set for is still the current one.
struct UIViewController::ModalTransition {
    bool presenting = true;
    std::shared_ptr<UIViewController> presented;
    bool covers = true;
    std::function<void()> completion;
};

namespace {

bool& controllerBasedStatusBar() {
    static bool enabled = false;
    return enabled;
}

// Decides whether the presenter's view goes away, whether the presenter gets appearance calls, and
// whether the presented controller governs the status bar without capturing it.
bool coversPresenter(UIModalPresentationStyle style) { return style != UIModalPresentationStyle::OverCurrentContext; }

void addTransition(UIView& view, const std::string& type, const std::string& subtype) {
    auto transition = CATransition::animation();
    transition->setType(type);
    transition->setSubtype(subtype);
    // The same time as the timers that finish the transition, so the view is taken away as the
    // animation ends.
    transition->setDuration(UIViewController::kTransitionDuration);
    view.layer()->addAnimation(transition, "");
}

}  // namespace

void UIViewController::installWindowHookOnce() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    UIViewControllerWindowHook::install();
}

UIViewController::UIViewController() = default;

void UIViewController::init() {
    UIResponder::init();
    installWindowHookOnce();
}

UIViewController::~UIViewController() = default;

// View ----------------------------------------------------------------------------------------------

std::shared_ptr<UIView> UIViewController::view() {
    // loadingView_ stops recursion: a loadView() override that calls view() gets back what is set
    // so far, perhaps null, instead of starting another load.
    if (!view_ && !loadingView_) {
        loadingView_ = true;
        loadView();
        if (!view_) UIViewController::loadView();
        loadingView_ = false;
        viewDidLoad();
    }
    return view_;
}

// A view taken out loses its link to this controller. Setting null unloads: the next view() loads
// again and calls viewDidLoad() again.
void UIViewController::setView(std::shared_ptr<UIView> view) {
    if (view_ == view) return;
    if (view_) view_->setViewDelegate({});
    view_ = std::move(view);
    if (view_) view_->setViewDelegate(weak_from_this());
}

// The application frame, as the phone makes a controller's view before anyone places it.
void UIViewController::loadView() {
    setView(make<ControllerRootView>(&ControllerRootView::initWithFrameController,
                                     UIScreen::mainScreen()->applicationFrame(),
                                     std::weak_ptr<UIViewController>(self())));
}

void UIViewController::runLayoutPass() {
    viewWillLayoutSubviews();
    layoutContainerViews();
    viewDidLayoutSubviews();
}

// The view passes on to its controller, so naming the view here would send an event round in a
// circle. Without a view or superview the chain ends.
std::shared_ptr<UIResponder> UIViewController::nextResponder() const { return view_ ? view_->superview() : nullptr; }

// Appearance ----------------------------------------------------------------------------------------

void UIViewController::beginAppearanceTransition(bool appearing, bool animated) {
    // A begin in the direction already taken is ignored, which is what keeps the will- call to
    // once per change.
    if (appearing == isAppearing()) return;
    // A modal transition in flight makes its did- calls before this change makes its will- calls.
    completePendingTransitions();
    appearance_ = appearing ? Appearance::Appearing : Appearance::Disappearing;
    appearanceAnimated_ = animated;
    appearanceTransitionWillBegin(appearing, animated);
    if (appearing) {
        viewWillAppear(animated);
    } else {
        viewWillDisappear(animated);
    }
    // Asked for after this controller's own call, so a child whose view was added in
    // viewWillAppear() is included. The list is a copy and stays valid if a callback changes
    // children_.
    for (const auto& child : childViewControllersForAppearance()) child->beginAppearanceTransition(appearing, animated);
}

void UIViewController::endAppearanceTransition() {
    // Kept aside, since the did- call may begin another transition and overwrite the field.
    const bool animated = appearanceAnimated_;
    if (appearance_ == Appearance::Appearing) {
        appearance_ = Appearance::Appeared;
        viewDidAppear(animated);
    } else if (appearance_ == Appearance::Disappearing) {
        appearance_ = Appearance::Disappeared;
        viewDidDisappear(animated);
    } else {
        // No begin is open, so callers may end without checking first.
        return;
    }
    const bool appeared = appearance_ == Appearance::Appeared;
    for (const auto& child : childViewControllersForAppearance()) child->endAppearanceTransition();
    appearanceTransitionDidEnd(appeared, animated);
}

std::vector<std::shared_ptr<UIViewController>> UIViewController::childViewControllersForAppearance() const {
    std::vector<std::shared_ptr<UIViewController>> shown;
    if (!view_) return shown;
    for (const auto& child : children_) {
        // Reads view_, not view(), so that asking loads nothing. A child whose view lies
        // elsewhere, such as one taken off the screen, gets no calls.
        if (child->view_ && child->view_->isDescendantOfView(view_)) shown.push_back(child);
    }
    return shown;
}

void UIViewController::completePendingTransitions() { finishModalTransition(); }

// Titles and items ----------------------------------------------------------------------------------

void UIViewController::setTitle(std::string title) {
    title_ = std::move(title);
    if (navigationItem_) navigationItem_->setTitle(title_);
    if (tabBarItem_) tabBarItem_->setTitle(title_);
}

const std::shared_ptr<UINavigationItem>& UIViewController::navigationItem() {
    if (!navigationItem_) navigationItem_ = std::make_shared<UINavigationItem>(title_);
    return navigationItem_;
}

const std::shared_ptr<UITabBarItem>& UIViewController::tabBarItem() {
    if (!tabBarItem_) tabBarItem_ = std::make_shared<UITabBarItem>(title_, nullptr, nullptr);
    return tabBarItem_;
}

// Family --------------------------------------------------------------------------------------------

std::shared_ptr<UIViewController> UIViewController::parentViewController() const { return parent_.lock(); }

std::shared_ptr<UINavigationController> UIViewController::navigationController() const {
    for (auto up = parentViewController(); up; up = up->parentViewController()) {
        if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(up)) return navigation;
    }
    return nullptr;
}

std::shared_ptr<UITabBarController> UIViewController::tabBarController() const {
    for (auto up = parentViewController(); up; up = up->parentViewController()) {
        if (auto tabs = std::dynamic_pointer_cast<UITabBarController>(up)) return tabs;
    }
    return nullptr;
}

void UIViewController::addChildViewController(const std::shared_ptr<UIViewController>& child) {
    if (!child || child.get() == this || child->parentViewController().get() == this) return;
    // Called while the child still has its former parent, if any; attachChild() then changes it.
    child->willMoveToParentViewController(self());
    attachChild(child);
}

void UIViewController::removeFromParentViewController() {
    auto parent = parentViewController();
    if (!parent) return;
    parent->detachChild(self());
    didMoveToParentViewController(nullptr);
}

void UIViewController::attachChild(const std::shared_ptr<UIViewController>& child) {
    if (auto former = child->parentViewController()) {
        if (former.get() == this) return;
        former->detachChild(child);
    }
    children_.push_back(child);
    child->parent_ = self();
}

void UIViewController::detachChild(const std::shared_ptr<UIViewController>& child) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    children_.erase(it);
    child->parent_.reset();
}

std::shared_ptr<UIViewController> UIViewController::outermostParent() {
    auto top = self();
    while (auto up = top->parentViewController()) top = up;
    return top;
}

// Presentation --------------------------------------------------------------------------------------

std::shared_ptr<UIViewController> UIViewController::presentationContext(UIModalPresentationStyle style) {
    // With a child inside a navigation controller inside a tab bar controller, where only the
    // navigation controller defines the context, CurrentContext gives the navigation controller
    // and FullScreen the tab bar controller.
    if (style != UIModalPresentationStyle::FullScreen) {
        for (auto candidate = self(); candidate; candidate = candidate->parentViewController()) {
            if (candidate->definesPresentationContext_) return candidate;
        }
    }
    return outermostParent();
}

std::shared_ptr<UIViewController> UIViewController::presentedViewController() const {
    if (presented_) return presented_;
    for (auto up = parentViewController(); up; up = up->parentViewController()) {
        if (up->presented_) return up->presented_;
    }
    return nullptr;
}

std::shared_ptr<UIViewController> UIViewController::presentingViewController() const {
    if (auto presenting = presenting_.lock()) return presenting;
    for (auto up = parentViewController(); up; up = up->parentViewController()) {
        if (auto presenting = up->presenting_.lock()) return presenting;
    }
    return nullptr;
}

void UIViewController::presentViewController(const std::shared_ptr<UIViewController>& controller, bool animated,
                                             std::function<void()> completion) {
    // Null, this controller itself, one already presented and one inside a container are refused,
    // without the completion.
    if (!controller || controller.get() == this || controller->presenting_.lock() || controller->parentViewController()) {
        return;
    }
    const auto style = controller->modalPresentationStyle_;
    auto context = presentationContext(style);
    // A dismissal still running is completed first; otherwise presented_ would still be set and
    // the check below would refuse the new controller.
    context->finishModalTransition();
    if (context->presented_) return;

    const bool covers = coversPresenter(style);
    const bool onScreen = context->isAppearing();
    context->presented_ = controller;
    controller->presenting_ = context;

    auto presentedView = controller->view();
    const auto& contextView = context->view_;
    if (contextView && contextView->superview()) {
        presentedView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        if (style == UIModalPresentationStyle::FullScreen) {
            std::shared_ptr<UIView> container = contextView->window();
            if (!container) container = contextView->superview();
            presentedView->setFrame(container->bounds());
            container->addSubview(presentedView);
        } else {
            presentedView->setFrame(contextView->frame());
            contextView->superview()->insertSubviewAboveSubview(presentedView, contextView);
        }
    }
    if (onScreen) {
        if (covers) context->beginAppearanceTransition(false, animated);
        controller->beginAppearanceTransition(true, animated);
    }

    auto transition = std::make_shared<ModalTransition>();
    transition->presenting = true;
    transition->presented = controller;
    transition->covers = covers;
    transition->completion = std::move(completion);
    // Stored only after the begin calls: beginAppearanceTransition() finishes whatever
    // modalTransition_ holds and would complete this one before its time.
    context->modalTransition_ = transition;
    if (!animated) return context->finishModalTransition();

    switch (controller->modalTransitionStyle_) {
        case UIModalTransitionStyle::CoverVertical: addTransition(*presentedView, kCATransitionMoveIn, kCATransitionFromBottom); break;
        case UIModalTransitionStyle::FlipHorizontal: addTransition(*presentedView, "oglFlip", kCATransitionFromRight); break;
        case UIModalTransitionStyle::CrossDissolve: addTransition(*presentedView, kCATransitionFade, ""); break;
    }
    std::weak_ptr<UIViewController> weakContext = context;
    std::weak_ptr<ModalTransition> weakTransition = transition;
    NSRunLoop::mainRunLoop().performAfterDelay(
        nullptr, kTransitionDuration,
        [weakContext, weakTransition] {
            auto context = weakContext.lock();
            // A later transition may have finished this one early and stored its own. Comparing
            // the objects keeps this timer from cutting the newer one short.
            if (context && context->modalTransition_ && context->modalTransition_ == weakTransition.lock()) {
                context->finishModalTransition();
            }
        },
        {NSRunLoopCommonModes});
}

void UIViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion) {
    // If A presents B and B presents C, a call on A removes both, a call on B removes C, and a
    // call on C, which presents nothing, goes to B and also removes C.
    for (auto candidate = self(); candidate; candidate = candidate->parentViewController()) {
        if (candidate->presented_) return candidate->startDismissal(animated, std::move(completion));
    }
    if (auto presenting = presentingViewController()) presenting->startDismissal(animated, std::move(completion));
}

void UIViewController::startDismissal(bool animated, std::function<void()> completion) {
    // Settles a presentation in flight, so its did- calls come before the will- calls here. A
    // dismissal in flight is completed too, which clears presented_; this call then ends below
    // without running its own completion, unless the first one's completion presented something
    // new.
    finishModalTransition();
    auto presented = presented_;
    if (!presented) return;
    // What is presented above goes first, at once; whatever it covered leaves without showing again.
    const bool aboveOnScreen = presented->removePresentedChain();
    // With A, B and C stacked full screen, C covers B, so B is not appearing though its stack is
    // on screen. Counting C lets A get viewWillAppear().
    const bool onScreen = presented->isAppearing() || aboveOnScreen;
    const bool covers = coversPresenter(presented->modalPresentationStyle_);
    if (covers && view_ && !view_->superview()) {
        if (auto superview = coveredSuperview_.lock()) {
            // The place was noted when the view was taken away. Siblings may have gone since:
            // index 2 with one sibling left becomes 1, the top.
            superview->insertSubview(view_, std::min<NSInteger>(coveredIndex_, static_cast<NSInteger>(superview->subviews().size())));
        }
    }
    if (onScreen) {
        // For a controller that was covered this begin is ignored, so it gets no second
        // disappearance.
        presented->beginAppearanceTransition(false, animated);
        if (covers) beginAppearanceTransition(true, animated);
    }

    auto transition = std::make_shared<ModalTransition>();
    transition->presenting = false;
    transition->presented = presented;
    transition->covers = covers;
    transition->completion = std::move(completion);
    modalTransition_ = transition;
    if (!animated) return finishModalTransition();

    if (presented->view_) {
        switch (presented->modalTransitionStyle_) {
            case UIModalTransitionStyle::CoverVertical: addTransition(*presented->view_, kCATransitionReveal, kCATransitionFromTop); break;
            case UIModalTransitionStyle::FlipHorizontal: addTransition(*presented->view_, "oglFlip", kCATransitionFromLeft); break;
            case UIModalTransitionStyle::CrossDissolve: addTransition(*presented->view_, kCATransitionFade, ""); break;
        }
    }
    std::weak_ptr<UIViewController> weakSelf = self();
    std::weak_ptr<ModalTransition> weakTransition = transition;
    NSRunLoop::mainRunLoop().performAfterDelay(
        nullptr, kTransitionDuration,
        [weakSelf, weakTransition] {
            auto self = weakSelf.lock();
            if (self && self->modalTransition_ && self->modalTransition_ == weakTransition.lock()) {
                self->finishModalTransition();
            }
        },
        {NSRunLoopCommonModes});
}

bool UIViewController::removePresentedChain() {
    finishModalTransition();
    const auto presented = presented_;
    if (!presented) return false;
    // The recursion takes away what the presented controller presents before that controller
    // itself goes, so the topmost leaves first.
    const bool aboveOnScreen = presented->removePresentedChain();
    const bool onScreen = presented->isAppearing() || aboveOnScreen;
    // A covered controller has already disappeared, so this pair makes no calls for it; the one on
    // screen gets both at once.
    presented->beginAppearanceTransition(false, false);
    if (presented->view_) presented->view_->removeFromSuperview();
    presented->endAppearanceTransition();
    presented->presenting_.reset();
    presented_.reset();
    // This controller is leaving too, so its view is not put back where it was.
    coveredSuperview_.reset();
    return onScreen;
}

void UIViewController::finishModalTransition() {
    // Taken out of the field first: the calls below may start or finish a transition themselves
    // and must not meet this one again. The local pointer also keeps the presented controller
    // alive until the end.
    auto transition = std::move(modalTransition_);
    modalTransition_.reset();
    if (!transition) return;
    const auto& presented = transition->presented;
    if (transition->presenting) {
        if (transition->covers && view_) {
            if (auto superview = view_->superview()) {
                const auto siblings = superview->subviews();
                coveredSuperview_ = superview;
                // Counted while the presented view is still there. With the covered view at the
                // bottom and the presented one above it the index is 0, so a dismissal puts it
                // back beneath.
                coveredIndex_ = std::find(siblings.begin(), siblings.end(), view_) - siblings.begin();
                view_->removeFromSuperview();
            }
        }
        // The side that goes away is told first, here the presenter, in the other branch the
        // presented one. For a style that does not cover, the presenter began nothing and this
        // call does nothing.
        endAppearanceTransition();
        presented->endAppearanceTransition();
    } else {
        if (presented->view_) presented->view_->removeFromSuperview();
        presented->endAppearanceTransition();
        endAppearanceTransition();
        presented->presenting_.reset();
        if (presented_ == presented) presented_.reset();
        coveredSuperview_.reset();
    }
    // Last, so that after a dismissal the links are cleared and the block can present again from
    // this side.
    if (transition->completion) transition->completion();
}

// Status bar ----------------------------------------------------------------------------------------

void UIViewController::setViewControllerBasedStatusBarAppearance(bool enabled) { controllerBasedStatusBar() = enabled; }

bool UIViewController::isViewControllerBasedStatusBarAppearance() { return controllerBasedStatusBar(); }

void UIViewController::setNeedsStatusBarAppearanceUpdate() {
    if (!controllerBasedStatusBar()) return;
    auto& app = *UIApplication::sharedApplication();
    const auto window = app.keyWindow();
    if (!window || !window->rootViewController()) return;
    auto governing = window->rootViewController();
    while (auto presented = governing->presented_) {
        // Climbs one presentation at a time and stops at the first that neither covers nor
        // captures, so anything above it is not asked. If the root presents B full screen and B
        // presents C over the current context, B governs unless C captures.
        if (coversPresenter(presented->modalPresentationStyle_) || presented->capturesStatusBarAppearance_) {
            governing = presented;
        } else {
            break;
        }
    }
    app.setStatusBarStyle(governing->preferredStatusBarStyle());
    app.setStatusBarHidden(governing->prefersStatusBarHidden());
}
