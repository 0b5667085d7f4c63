#include "platform/uikit/UINavigationController.h"

#include <algorithm>

#include "platform/foundation/NSRunLoop.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/CATransition.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationControllerDelegate.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITabBar.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UIView.h"

struct UINavigationController::Transition {
    std::shared_ptr<UIViewController> from;
    std::shared_ptr<UIViewController> to;
    bool animated = false;
};

UINavigationController::UINavigationController()
    : navigationBar_(std::make_shared<UINavigationBar>(
          CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width, kNavigationBarHeight))) {}

UINavigationController::UINavigationController(std::shared_ptr<UIViewController> rootViewController)
    : UINavigationController() {
    if (!rootViewController) return;
    attachChildWhileConstructing(rootViewController);
    navigationBar_->setItems({rootViewController->navigationItem()});
}

UINavigationController::~UINavigationController() = default;

void UINavigationController::loadView() {
    UIViewController::loadView();
    const auto& container = viewIfLoaded();
    navigationBar_->setNavigationController(sharedAs<UINavigationController>());
    navigationBar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    container->addSubview(navigationBar_);
    layOutBar();
    shown_ = topViewController();
    if (shown_) {
        auto view = shown_->view();
        view->setFrame(contentFrameFor(*shown_));
        container->insertSubviewBelowSubview(view, navigationBar_);
    }
}

// Stack ---------------------------------------------------------------------------------------------

std::shared_ptr<UIViewController> UINavigationController::topViewController() const {
    const auto& stack = viewControllers();
    return stack.empty() ? nullptr : stack.back();
}

std::shared_ptr<UIViewController> UINavigationController::visibleViewController() const {
    if (auto presented = presentedViewController()) return presented;
    return topViewController();
}

void UINavigationController::setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers, bool animated) {
    std::vector<std::shared_ptr<UIViewController>> stack;
    for (auto& controller : controllers) {
        if (controller && controller.get() != this && std::find(stack.begin(), stack.end(), controller) == stack.end()) {
            stack.push_back(std::move(controller));
        }
    }
    const auto old = viewControllers();
    const bool popping = !stack.empty() && std::find(old.begin(), old.end(), stack.back()) != old.end();
    replaceStack(std::move(stack), animated, popping);
}

void UINavigationController::pushViewController(const std::shared_ptr<UIViewController>& controller, bool animated) {
    const auto& stack = viewControllers();
    if (!controller || controller.get() == this || std::find(stack.begin(), stack.end(), controller) != stack.end()) return;
    auto next = stack;
    next.push_back(controller);
    replaceStack(std::move(next), animated, false);
}

std::shared_ptr<UIViewController> UINavigationController::popViewControllerAnimated(bool animated) {
    const auto& stack = viewControllers();
    if (stack.size() < 2) return nullptr;
    auto popped = stack.back();
    replaceStack({stack.begin(), stack.end() - 1}, animated, true);
    return popped;
}

std::vector<std::shared_ptr<UIViewController>> UINavigationController::popToViewController(
    const std::shared_ptr<UIViewController>& controller, bool animated) {
    const auto& stack = viewControllers();
    const auto it = std::find(stack.begin(), stack.end(), controller);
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

void UINavigationController::replaceStack(std::vector<std::shared_ptr<UIViewController>> stack, bool animated, bool popping) {
    finishTransition();
    const auto old = viewControllers();
    const auto from = shown_;
    const auto to = stack.empty() ? nullptr : stack.back();
    const bool topChanges = isViewLoaded() && from != to;
    const bool onScreen = topChanges && isAppearing();
    // The leaving top still knows its navigation controller while it is told it disappears.
    if (onScreen && from) from->beginAppearanceTransition(false, animated);

    auto me = self();
    for (const auto& controller : old) {
        if (std::find(stack.begin(), stack.end(), controller) != stack.end()) continue;
        controller->willMoveToParentViewController(nullptr);
        detachChild(controller);
        controller->didMoveToParentViewController(nullptr);
    }
    for (const auto& controller : stack) {
        if (std::find(old.begin(), old.end(), controller) != old.end()) continue;
        controller->willMoveToParentViewController(me);
        attachChild(controller);
        controller->didMoveToParentViewController(me);
    }
    arrangeChildren(stack);

    std::vector<std::shared_ptr<UINavigationItem>> items;
    for (const auto& controller : stack) items.push_back(controller->navigationItem());
    navigationBar_->setItems(std::move(items), animated);

    if (!topChanges) return;
    const auto& container = viewIfLoaded();
    const auto toView = to ? to->view() : nullptr;
    shown_ = to;
    if (onScreen && to) {
        if (auto delegate = this->delegate()) delegate->navigationControllerWillShowViewController(*this, to, animated);
    }
    pushTabBarAwayIfSelected(animated);
    if (onScreen && to) to->beginAppearanceTransition(true, animated);
    if (toView) {
        toView->setFrame(contentFrameFor(*to));
        if (toView->superview() != container) container->insertSubviewBelowSubview(toView, navigationBar_);
    }

    transition_ = std::make_shared<Transition>();
    transition_->from = from;
    transition_->to = to;
    transition_->animated = animated;
    if (!animated || !onScreen) return finishTransition();

    if (toView) {
        auto slide = CATransition::animation();
        slide->setType(kCATransitionPush);
        slide->setSubtype(popping ? kCATransitionFromLeft : kCATransitionFromRight);
        slide->setDuration(kTransitionDuration);
        toView->layer()->addAnimation(slide, "");
    }
    std::weak_ptr<UINavigationController> weakSelf = sharedAs<UINavigationController>();
    std::weak_ptr<Transition> weakTransition = transition_;
    NSRunLoop::mainRunLoop().performAfterDelay(
        nullptr, kTransitionDuration,
        [weakSelf, weakTransition] {
            auto self = weakSelf.lock();
            if (self && self->transition_ && self->transition_ == weakTransition.lock()) self->finishTransition();
        },
        {NSRunLoopCommonModes});
}

void UINavigationController::finishTransition() {
    auto transition = std::move(transition_);
    transition_.reset();
    if (!transition) return;
    if (transition->from && transition->from != shown_) {
        const auto& view = transition->from->viewIfLoaded();
        if (view && view->superview() == viewIfLoaded()) view->removeFromSuperview();
    }
    const bool told = transition->to && transition->to->isAppearing();
    if (transition->from) transition->from->endAppearanceTransition();
    if (transition->to) transition->to->endAppearanceTransition();
    if (told) {
        if (auto delegate = this->delegate()) {
            delegate->navigationControllerDidShowViewController(*this, transition->to, transition->animated);
        }
    }
}

void UINavigationController::completePendingTransitions() {
    finishTransition();
    UIViewController::completePendingTransitions();
}

void UINavigationController::appearanceTransitionWillBegin(bool isAppearing, bool animated) {
    if (!isAppearing) return;
    layoutContainerViews();
    pushTabBarAwayIfSelected(false);
    if (auto top = topViewController()) {
        if (auto delegate = this->delegate()) delegate->navigationControllerWillShowViewController(*this, top, animated);
    }
}

void UINavigationController::appearanceTransitionDidEnd(bool appeared, bool animated) {
    if (!appeared) return;
    if (auto top = topViewController()) {
        if (auto delegate = this->delegate()) delegate->navigationControllerDidShowViewController(*this, top, animated);
    }
}

// Bars and layout -----------------------------------------------------------------------------------

bool UINavigationController::bottomBarHiddenByStack() const {
    const auto& stack = viewControllers();
    return std::any_of(stack.begin() + (stack.empty() ? 0 : 1), stack.end(),
                       [](const auto& controller) { return controller->hidesBottomBarWhenPushed(); });
}

void UINavigationController::pushTabBarAwayIfSelected(bool animated) {
    auto tabs = std::dynamic_pointer_cast<UITabBarController>(parentViewController());
    if (tabs && tabs->selectedViewController().get() == this) tabs->setTabBarPushedAway(bottomBarHiddenByStack(), animated);
}

void UINavigationController::setNavigationBarHidden(bool hidden, bool animated) {
    if (hidden == navigationBarHidden_) return;
    navigationBarHidden_ = hidden;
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
    const CGFloat inset = std::max<CGFloat>(0, statusBar - top);
    navigationBar_->setFrame(CGRectMake(0, inset, container->bounds().size.width, kNavigationBarHeight));
    navigationBar_->setTopExtension(inset);
    navigationBar_->setHidden(navigationBarHidden_);
}

CGRect UINavigationController::contentFrameFor(const UIViewController& controller) const {
    const CGRect bounds = viewIfLoaded() ? viewIfLoaded()->bounds() : UIScreen::mainScreen()->bounds();
    CGFloat top = 0;
    if (!navigationBarHidden_) {
        const bool underBar = (controller.edgesForExtendedLayout() & UIRectEdgeTop) &&
                              (navigationBar_->isTranslucent() || controller.extendedLayoutIncludesOpaqueBars());
        if (!underBar) top = CGRectGetMaxY(navigationBar_->frame());
    }
    CGFloat bottom = bounds.size.height;
    auto tabs = std::dynamic_pointer_cast<UITabBarController>(parentViewController());
    if (tabs && !bottomBarHiddenByStack()) {
        const bool underBar = (controller.edgesForExtendedLayout() & UIRectEdgeBottom) &&
                              (tabs->tabBar()->isTranslucent() || controller.extendedLayoutIncludesOpaqueBars());
        if (!underBar) bottom -= UITabBar::kTabBarHeight;
    }
    return CGRectMake(0, top, bounds.size.width, std::max<CGFloat>(0, bottom - top));
}

void UINavigationController::layoutContainerViews() {
    layOutBar();
    if (shown_ && shown_->isViewLoaded()) shown_->viewIfLoaded()->setFrame(contentFrameFor(*shown_));
}

void UINavigationController::backButtonTapped() { popViewControllerAnimated(true); }
