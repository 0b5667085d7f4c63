/*
 * Keeps a stack of view controllers, shows the view of the topmost below a navigation bar, and
 * keeps bar items, child links, appearance callbacks and the delegate in step with it. Pushes,
 * pops and whole new stacks pass through replaceStack(), which begins a transition that
 * finishTransition() ends, either at once or after the slide. In between, transition_ is set and
 * the leaving controller stays attached. shown_ is the controller whose view the container
 * displays and stays empty until the view loads. The back button and the edge swipe both end in
 * popViewControllerAnimated().
 */
#include "platform/uikit/UINavigationController.h"

#include <algorithm>

#include "platform/foundation/NSRunLoop.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/CATransition.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationControllerDelegate.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITabBar.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UIView.h"

// Fails at once unless the touch starts at the left edge while the top offers to go back.
class EdgePopGestureRecognizer : public UIPanGestureRecognizer {
public:
    // The controller keeps this recognizer, so both the handler and navigation_ refer back to it
    // weakly.
    explicit EdgePopGestureRecognizer(const std::weak_ptr<UINavigationController>& navigation)
        : UIPanGestureRecognizer(navigation,
                                 [navigation](UIGestureRecognizer& recognizer) {
                                     if (auto controller = navigation.lock()) controller->edgeSwipeChanged(recognizer);
                                 }),
          navigation_(navigation) {}

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override {
        // The base class sees the touch before the checks, which read its location through the
        // recognizer.
        UIPanGestureRecognizer::touchesBegan(touches, event);
        const auto navigation = navigation_.lock();
        const auto view = this->view();
        if (!navigation || !view || !navigation->offersSwipeBack() ||
            locationInView(view).x > UINavigationController::kEdgeSwipeWidth) {
            setState(UIGestureRecognizerState::Failed);
        }
    }

private:
    std::weak_ptr<UINavigationController> navigation_;
};

// Either side may be null, for a stack that was or becomes empty. The object's identity matters as
// well: the delayed callback in replaceStack() compares pointers to learn whether its own
// transition is still pending.
struct UINavigationController::Transition {
    std::shared_ptr<UIViewController> from;
    std::shared_ptr<UIViewController> to;
    bool animated = false;
};

void UINavigationController::init() {
    UIViewController::init();
    const CGRect barFrame = CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width, kNavigationBarHeight);
    // The bar exists before the view does, because stack changes set its items whether or not the
    // view is loaded.
    navigationBar_ = make<UINavigationBar>(&UINavigationBar::initWithFrame, barFrame);
}

void UINavigationController::initWithRootViewController(std::shared_ptr<UIViewController> rootViewController) {
    UINavigationController::init();
    // A null root is accepted and leaves the stack empty.
    if (!rootViewController) return;
    attachChild(rootViewController);
    stack_.push_back(rootViewController);
    navigationBar_->setItems({rootViewController->navigationItem()});
}

UINavigationController::~UINavigationController() = default;

void UINavigationController::loadView() {
    UIViewController::loadView();
    const auto& container = viewIfLoaded();
    navigationBar_->setNavigationController(sharedAs<UINavigationController>());
    navigationBar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    container->addSubview(navigationBar_);
    container->addGestureRecognizer(interactivePopGestureRecognizer());
    // Must come before contentFrameFor(), which reads the bar's frame to find where the content
    // starts.
    layOutBar();
    shown_ = topViewController();
    if (shown_) {
        auto view = shown_->view();
        view->setFrame(contentFrameFor(*shown_));
        // Inserted below the bar, so that content reaching up under a translucent bar does not
        // cover it.
        container->insertSubviewBelowSubview(view, navigationBar_);
    }
}

// Stack ---------------------------------------------------------------------------------------------

std::shared_ptr<UIViewController> UINavigationController::topViewController() const {
    const auto& stack = viewControllers();
    return stack.empty() ? nullptr : stack.back();
}

std::shared_ptr<UIViewController> UINavigationController::visibleViewController() const {
    // A presented controller covers the stack, so it counts as the visible one.
    if (auto presented = presentedViewController()) return presented;
    return topViewController();
}

void UINavigationController::setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers, bool animated) {
    std::vector<std::shared_ptr<UIViewController>> stack;
    for (auto& controller : controllers) {
        // Drops null entries, this controller itself and repeats, keeping the first of each: A,
        // null, B, A becomes A, B. The rest of the class relies on a controller being in the stack
        // once.
        if (controller && controller.get() != this && std::find(stack.begin(), stack.end(), controller) == stack.end()) {
            stack.push_back(std::move(controller));
        }
    }
    const auto old = viewControllers();
    // Affects only the direction of the slide: if the new top was already in the old stack, going
    // there counts as going back.
    const bool popping = !stack.empty() && std::find(old.begin(), old.end(), stack.back()) != old.end();
    replaceStack(std::move(stack), animated, popping);
}

void UINavigationController::pushViewController(const std::shared_ptr<UIViewController>& controller, bool animated) {
    const auto& stack = viewControllers();
    // Pushing null, the controller itself or one already in the stack does nothing.
    if (!controller || controller.get() == this || std::find(stack.begin(), stack.end(), controller) != stack.end()) return;
    auto next = stack;
    next.push_back(controller);
    replaceStack(std::move(next), animated, false);
}

std::shared_ptr<UIViewController> UINavigationController::popViewControllerAnimated(bool animated) {
    const auto& stack = viewControllers();
    // The root cannot be popped, so the back button and the swipe can call this without checking.
    if (stack.size() < 2) return nullptr;
    // Copied before replaceStack() takes the stack apart; the copy also keeps the controller alive
    // for the caller.
    auto popped = stack.back();
    replaceStack({stack.begin(), stack.end() - 1}, animated, true);
    return popped;
}

std::vector<std::shared_ptr<UIViewController>> UINavigationController::popToViewController(
    const std::shared_ptr<UIViewController>& controller, bool animated) {
    const auto& stack = viewControllers();
    const auto it = std::find(stack.begin(), stack.end(), controller);
    // Nothing to pop when the target is unknown or already on top. For A, B, C, D and target B, C
    // and D are returned and A, B remain.
    if (!controller || it == stack.end() || it + 1 == stack.end()) return {};
    std::vector<std::shared_ptr<UIViewController>> popped(it + 1, stack.end());
    replaceStack({stack.begin(), it + 1}, animated, true);
    return popped;
}

std::vector<std::shared_ptr<UIViewController>> UINavigationController::popToRootViewControllerAnimated(bool animated) {
    const auto& stack = viewControllers();
    if (stack.empty()) return {};
    return popToViewController(stack.front(), animated);
}

// The single way the stack changes after the root is set. The order is: settle a running
// transition, attach newcomers, release those that left unseen, update the bar, then swap the
// views with their callbacks. The controller on display is released last, so that it still has its
// parent while it disappears.
void UINavigationController::replaceStack(std::vector<std::shared_ptr<UIViewController>> stack, bool animated, bool popping) {
    // Ends a slide still under way, since shown_ and transition_ are about to be replaced and the
    // previous controllers still await their closing callbacks.
    finishTransition();
    const auto old = std::move(stack_);
    stack_ = std::move(stack);
    const auto from = shown_;
    const auto to = stack_.empty() ? nullptr : stack_.back();

    auto me = self();
    for (const auto& controller : stack_) {
        // Controllers that stay keep their parent and get no move callbacks.
        if (std::find(old.begin(), old.end(), controller) != old.end()) continue;
        controller->willMoveToParentViewController(me);
        attachChild(controller);
        controller->didMoveToParentViewController(me);
    }
    for (const auto& controller : old) {
        // The one on display is passed over even if it leaves the stack; finishTransition() or the
        // early return below takes care of it.
        if (controller != from && std::find(stack_.begin(), stack_.end(), controller) == stack_.end()) release(controller);
    }
    std::vector<std::shared_ptr<UINavigationItem>> items;
    for (const auto& controller : stack_) items.push_back(controller->navigationItem());
    navigationBar_->setItems(std::move(items), animated);

    // Without a loaded view the bookkeeping is enough, as loadView() puts up whatever is on top by
    // then. With the same top, only controllers beneath it changed and there is no view to swap.
    if (!isViewLoaded() || from == to) {
        if (from && std::find(stack_.begin(), stack_.end(), from) == stack_.end()) release(from);
        return;
    }
    const bool onScreen = isAppearing();
    // Asking for the view here loads it before the delegate and the appearance callbacks hear of
    // the new top.
    const auto toView = to ? to->view() : nullptr;
    if (onScreen && from) from->beginAppearanceTransition(false, animated);
    // Set before the delegate is called, so that a layout it sets off frames the new top and not
    // the leaving one.
    shown_ = to;
    if (onScreen && to) {
        if (auto delegate = this->delegate()) delegate->willShowViewController(*this, to, animated);
    }
    pushTabBarAwayIfSelected(animated);
    if (onScreen && to) to->beginAppearanceTransition(true, animated);
    const auto& container = viewIfLoaded();
    if (toView) {
        toView->setFrame(contentFrameFor(*to));
        if (toView->superview() != container) container->insertSubviewBelowSubview(toView, navigationBar_);
    }

    // From here until finishTransition() a non-null transition_ also makes offersSwipeBack()
    // refuse.
    transition_ = std::make_shared<Transition>();
    transition_->from = from;
    transition_->to = to;
    transition_->animated = animated;
    // Without a slide the closing callbacks run before this method returns, so callers find
    // everything settled.
    if (!animated || !onScreen) return finishTransition();

    if (toView) {
        auto slide = CATransition::animation();
        slide->setType(kCATransitionPush);
        slide->setSubtype(popping ? kCATransitionFromLeft : kCATransitionFromRight);
        slide->setDuration(kTransitionDuration);
        toView->layer()->addAnimation(slide, "");
    }
    std::weak_ptr<UINavigationController> weakSelf = sharedAs<UINavigationController>();
    // If another stack change finishes this transition early, the callback finds a different
    // transition or none, and leaves the newer one alone. A strong pointer would needlessly keep
    // the leaving controller alive until the delay ends.
    std::weak_ptr<Transition> weakTransition = transition_;
    // Scheduled in the common modes, so the transition also ends on time while a scroll view is
    // being dragged.
    NSRunLoop::mainRunLoop().performAfterDelay(
        nullptr, kTransitionDuration,
        [weakSelf, weakTransition] {
            auto self = weakSelf.lock();
            if (self && self->transition_ && self->transition_ == weakTransition.lock()) self->finishTransition();
        },
        {NSRunLoopCommonModes});
}

// Callers hold their own strong reference, through the old stack or the transition, so the
// controller outlives detachChild() and still receives the last callback.
void UINavigationController::release(const std::shared_ptr<UIViewController>& controller) {
    controller->willMoveToParentViewController(nullptr);
    detachChild(controller);
    controller->didMoveToParentViewController(nullptr);
}

void UINavigationController::finishTransition() {
    // Taken out of the member first: a callback below that changes the stack calls this method
    // again and then finds nothing left to finish.
    auto transition = std::move(transition_);
    transition_.reset();
    if (!transition) return;
    const auto& from = transition->from;
    if (from && from != shown_) {
        const auto& view = from->viewIfLoaded();
        // Removed only if it is still in this container, as the view may have been placed
        // elsewhere since.
        if (view && view->superview() == viewIfLoaded()) view->removeFromSuperview();
    }
    // Read before the end calls, which run code of the controllers. It decides whether the
    // delegate hears of the new top; for a change made off screen, the delegate is told later by
    // the appearance methods.
    const bool told = transition->to && transition->to->isAppearing();
    if (from) from->endAppearanceTransition();
    if (transition->to) transition->to->endAppearanceTransition();
    // The leaving top knew its navigation controller until now.
    if (from && std::find(stack_.begin(), stack_.end(), from) == stack_.end()) release(from);
    if (told) {
        if (auto delegate = this->delegate()) {
            delegate->didShowViewController(*this, transition->to, transition->animated);
        }
    }
}

void UINavigationController::completePendingTransitions() {
    finishTransition();
    UIViewController::completePendingTransitions();
}

// Makes up for what stack changes skip while off screen: the bars are laid out for the current
// position, the tab bar is brought in line, and the delegate hears which controller will show.
void UINavigationController::appearanceTransitionWillBegin(bool isAppearing, bool animated) {
    if (!isAppearing) return;
    layoutContainerViews();
    pushTabBarAwayIfSelected(false);
    if (auto top = topViewController()) {
        if (auto delegate = this->delegate()) delegate->willShowViewController(*this, top, animated);
    }
}

void UINavigationController::appearanceTransitionDidEnd(bool appeared, bool animated) {
    if (!appeared) return;
    if (auto top = topViewController()) {
        if (auto delegate = this->delegate()) delegate->didShowViewController(*this, top, animated);
    }
}

// Bars and layout -----------------------------------------------------------------------------------

bool UINavigationController::bottomBarHiddenByStack() const {
    const auto& stack = viewControllers();
    // The root's own flag does not count, but one set by any pushed controller does, even below
    // the top: with A, B, C and the flag on B, the bar stays hidden while C shows. The offset of 0
    // for an empty stack avoids stepping past its end.
    return std::any_of(stack.begin() + (stack.empty() ? 0 : 1), stack.end(),
                       [](const auto& controller) { return controller->hidesBottomBarWhenPushed(); });
}

void UINavigationController::pushTabBarAwayIfSelected(bool animated) {
    auto tabs = std::dynamic_pointer_cast<UITabBarController>(parentViewController());
    // Stacks in other tabs share the same tab bar, so only the selected one may move it.
    if (tabs && tabs->selectedViewController().get() == this) tabs->setTabBarPushedAway(bottomBarHiddenByStack(), animated);
}

void UINavigationController::setNavigationBarHidden(bool hidden, bool animated) {
    if (hidden == navigationBarHidden_) return;
    navigationBarHidden_ = hidden;
    // The flag alone is enough before loading, since loadView() lays out the bar from it.
    if (!isViewLoaded()) return;
    if (animated) {
        UIView::animateWithDuration(kBarAnimationDuration, [this] { layoutContainerViews(); });
    } else {
        layoutContainerViews();
    }
}

void UINavigationController::layOutBar() {
    const auto& container = viewIfLoaded();
    if (!container) return;
    const CGFloat statusBar = UIApplication::sharedApplication()->statusBarFrame().size.height;
    const CGFloat top = container->convertPointToView(CGPointMake(0, 0), nullptr).y;
    // Only the part of the status bar that overlaps the container counts. With a status bar of 20,
    // a container at the top of the window gets 20, one starting at 20 or lower gets 0.
    const CGFloat inset = std::max<CGFloat>(0, statusBar - top);
    navigationBar_->setFrame(CGRectMake(0, inset, container->bounds().size.width, kNavigationBarHeight));
    // The bar itself starts below the status bar; this lets its background fill the strip above.
    navigationBar_->setTopExtension(inset);
    navigationBar_->setHidden(navigationBarHidden_);
}

CGRect UINavigationController::contentFrameFor(const UIViewController& controller) const {
    const CGRect bounds = viewIfLoaded() ? viewIfLoaded()->bounds() : UIScreen::mainScreen()->bounds();
    CGFloat top = 0;
    if (!navigationBarHidden_) {
        // Content goes under the bar only if the controller extends to the top edge and the bar is
        // translucent or the controller accepts opaque bars too. Otherwise it starts at the bar's
        // lower edge: for a bar ending at 64 in a container 480 high without a tab bar, at 64 with
        // a height of 416.
        const bool underBar = (controller.edgesForExtendedLayout() & UIRectEdgeTop) &&
                              (navigationBar_->isTranslucent() || controller.extendedLayoutIncludesOpaqueBars());
        if (!underBar) top = CGRectGetMaxY(navigationBar_->frame());
    }
    CGFloat bottom = bounds.size.height;
    auto tabs = std::dynamic_pointer_cast<UITabBarController>(parentViewController());
    // The tab bar takes room by the stack's flags, not by its present position, so the frame is
    // already the final one while the tab bar is still sliding.
    if (tabs && !bottomBarHiddenByStack()) {
        const bool underBar = (controller.edgesForExtendedLayout() & UIRectEdgeBottom) &&
                              (tabs->tabBar()->isTranslucent() || controller.extendedLayoutIncludesOpaqueBars());
        if (!underBar) bottom -= UITabBar::kTabBarHeight;
    }
    // Never negative, even in a container too small for its bars.
    return CGRectMake(0, top, bounds.size.width, std::max<CGFloat>(0, bottom - top));
}

void UINavigationController::layoutContainerViews() {
    layOutBar();
    // Controllers further down get their frame when replaceStack() brings them up. The check keeps
    // a mere layout from loading a view.
    if (shown_ && shown_->isViewLoaded()) shown_->viewIfLoaded()->setFrame(contentFrameFor(*shown_));
}

void UINavigationController::backButtonTapped() { popViewControllerAnimated(true); }

// Swipe back --------------------------------------------------------------------------------------------

const std::shared_ptr<UIGestureRecognizer>& UINavigationController::interactivePopGestureRecognizer() {
    // Created on first request, which loadView() makes at the latest; later calls return the same
    // recognizer.
    if (!popGestureRecognizer_) {
        popGestureRecognizer_ = std::make_shared<EdgePopGestureRecognizer>(sharedAs<UINavigationController>());
    }
    return popGestureRecognizer_;
}

bool UINavigationController::offersSwipeBack() const {
    // A swipe during a slide is refused, so one gesture cannot pop on top of an unfinished change.
    if (stack_.size() < 2 || transition_) return false;
    const auto& item = stack_.back()->navigationItem();
    return !item->hidesBackButton() && item->leftBarButtonItems().empty();
}

void UINavigationController::edgeSwipeChanged(UIGestureRecognizer& recognizer) {
    // The content does not follow the finger. Only the end of the gesture is judged, and then an
    // ordinary animated pop runs.
    if (recognizer.state() != UIGestureRecognizerState::Ended || !isViewLoaded()) return;
    auto& pan = static_cast<UIPanGestureRecognizer&>(recognizer);
    const auto& view = viewIfLoaded();
    // Either test suffices: on a view 320 wide, a drag of 160 pops however slow it ends, and a
    // shorter one pops if it ends at kEdgeSwipeVelocity or faster.
    const bool farEnough = pan.translationInView(view).x >= view->bounds().size.width / 2;
    const bool fastEnough = pan.velocityInView(view).x >= kEdgeSwipeVelocity;
    if (farEnough || fastEnough) popViewControllerAnimated(true);
}
