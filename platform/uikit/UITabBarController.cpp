/*
 * Keeps the tabs as the child controller list, the selection as an index into it, and the
 * controller whose view is on display separately in shown_. Changes to tabs or selection end in
 * showSelected, which compares the selected controller with shown_ and swaps views once the view
 * is loaded. Taps arrive in tabBarItemTapped, which puts the delegate's two calls around the same
 * index setter that code uses. Bar and content frames both follow from the view's bounds and
 * tabBarPushedAway_, so a change of that flag lays out both.
 */
#include "platform/uikit/UITabBarController.h"

#include <algorithm>

#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITabBar.h"
#include "platform/uikit/UITabBarControllerDelegate.h"
#include "platform/uikit/UITabBarItem.h"
#include "platform/uikit/UIView.h"

void UITabBarController::init() {
    UIViewController::init();
    // Made before the view loads, because setViewControllers and showSelected use the bar without
    // a null check.
    tabBar_ = make<UITabBar>();
}

UITabBarController::~UITabBarController() = default;

void UITabBarController::loadView() {
    UIViewController::loadView();
    tabBar_->controller_ = sharedAs<UITabBarController>();
    tabBar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    tabBar_->setFrame(tabBarFrame());
    // The bar has to be in the view before showSelected, which inserts the tab's view just below
    // it.
    viewIfLoaded()->addSubview(tabBar_);
    showSelected();
}

void UITabBarController::setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers, bool /*animated*/) {
    std::vector<std::shared_ptr<UIViewController>> tabs;
    for (auto& controller : controllers) {
        // Nulls, this controller itself and repeats are dropped, and the first occurrence keeps
        // its place: {A, null, B, A} becomes {A, B}.
        if (controller && controller.get() != this && std::find(tabs.begin(), tabs.end(), controller) == tabs.end()) {
            tabs.push_back(std::move(controller));
        }
    }
    // Read before the children change, as selectedIndex_ still refers to the old list.
    const auto selected = selectedViewController();
    // A copy, so the loops below compare with the list as it was while children are detached and
    // attached.
    const auto old = viewControllers();
    auto me = self();
    for (const auto& controller : old) {
        if (std::find(tabs.begin(), tabs.end(), controller) != tabs.end()) continue;
        controller->willMoveToParentViewController(nullptr);
        detachChild(controller);
        controller->didMoveToParentViewController(nullptr);
    }
    for (const auto& controller : tabs) {
        if (std::find(old.begin(), old.end(), controller) != old.end()) continue;
        controller->willMoveToParentViewController(me);
        attachChild(controller);
        controller->didMoveToParentViewController(me);
    }
    // The children must be in the order of tabs, since selectedIndex_ is looked up in the child
    // list.
    arrangeChildren(tabs);

    std::vector<std::shared_ptr<UITabBarItem>> items;
    for (const auto& controller : tabs) items.push_back(controller->tabBarItem());
    tabBar_->setItems(std::move(items));

    // The index follows the controller: with C selected in {A, B, C}, setting {A, C} moves it from
    // 2 to 1. Without a match it becomes 0.
    const auto kept = std::find(tabs.begin(), tabs.end(), selected);
    if (tabs.empty()) {
        selectedIndex_ = NSNotFound;
    } else {
        selectedIndex_ = kept == tabs.end() ? 0 : static_cast<NSUInteger>(kept - tabs.begin());
    }
    showSelected();
}

std::shared_ptr<UIViewController> UITabBarController::selectedViewController() const {
    const auto& tabs = viewControllers();
    // NSNotFound lies past the last tab, so the range check also covers having no selection.
    return selectedIndex_ < tabs.size() ? tabs[selectedIndex_] : nullptr;
}

void UITabBarController::setSelectedIndex(NSUInteger index) {
    if (index >= viewControllers().size()) return;
    selectedIndex_ = index;
    showSelected();
}

void UITabBarController::setSelectedViewController(const std::shared_ptr<UIViewController>& controller) {
    const auto& tabs = viewControllers();
    const auto it = std::find(tabs.begin(), tabs.end(), controller);
    // Goes through the virtual setter, so an override sees this path too; a controller that is not
    // a tab changes nothing.
    if (it != tabs.end()) setSelectedIndex(static_cast<NSUInteger>(it - tabs.begin()));
}

void UITabBarController::showSelected() {
    const auto to = selectedViewController();
    tabBar_->setSelectedItem(to ? to->tabBarItem() : nullptr);
    // Until the view loads only the bar's item is kept up to date; loadView calls this again to
    // show the content.
    if (!isViewLoaded()) return;
    const auto from = shown_;
    const auto navigation = std::dynamic_pointer_cast<UINavigationController>(to);
    // With the same controller still showing, only the bar's position can need a change.
    if (to == from) {
        setTabBarPushedAway(navigation && navigation->bottomBarHiddenByStack(), false);
        return;
    }
    const bool onScreen = isAppearing();
    const auto toView = to ? to->view() : nullptr;
    if (onScreen && from) from->beginAppearanceTransition(false, false);
    // Set before the bar moves, because setTabBarPushedAway may lay out at once and frames
    // whatever shown_ holds.
    shown_ = to;
    setTabBarPushedAway(navigation && navigation->bottomBarHiddenByStack(), false);
    if (onScreen && to) to->beginAppearanceTransition(true, false);
    const auto& container = viewIfLoaded();
    if (toView) {
        // Depends on tabBarPushedAway_, so it comes after the bar's state is settled.
        toView->setFrame(contentFrameFor(*to));
        toView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        container->insertSubviewBelowSubview(toView, tabBar_);
    }
    // The old view is taken out only if it still sits in this container; it may have been placed
    // elsewhere since.
    if (from && from->viewIfLoaded() && from->viewIfLoaded()->superview() == container) from->viewIfLoaded()->removeFromSuperview();
    if (from) from->endAppearanceTransition();
    if (to) to->endAppearanceTransition();
}

void UITabBarController::tabBarItemTapped(size_t index) {
    const auto& tabs = viewControllers();
    if (index >= tabs.size()) return;
    // Held by value, since the calls below may change the list that tabs refers to.
    const auto controller = tabs[index];
    const auto delegate = this->delegate();
    if (delegate && !delegate->shouldSelectViewController(*this, controller)) return;
    if (index == selectedIndex_) {
        // The phone's habit: the tab already shown goes back to its first screen.
        if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(controller)) {
            navigation->popToRootViewControllerAnimated(true);
        }
    } else {
        setSelectedIndex(index);
    }
    if (delegate) delegate->didSelectViewController(*this, controller);
}

// Layout ----------------------------------------------------------------------------------------------

CGRect UITabBarController::tabBarFrame() const {
    const CGRect bounds = isViewLoaded() ? viewIfLoaded()->bounds() : UIScreen::mainScreen()->bounds();
    // In a view 480 high, a bar of 50 would start at 430, or at 480, just out of sight, when
    // pushed away.
    const CGFloat top = tabBarPushedAway_ ? bounds.size.height : bounds.size.height - UITabBar::kTabBarHeight;
    return CGRectMake(0, top, bounds.size.width, UITabBar::kTabBarHeight);
}

CGRect UITabBarController::contentFrameFor(const UIViewController& controller) const {
    // Needs a loaded view; shown_ is set only after loading, so both callers meet this.
    const CGRect bounds = viewIfLoaded()->bounds();
    if (dynamic_cast<const UINavigationController*>(&controller) || tabBarPushedAway_) return bounds;
    const bool underBar = (controller.edgesForExtendedLayout() & UIRectEdgeBottom) &&
                          (tabBar_->isTranslucent() || controller.extendedLayoutIncludesOpaqueBars());
    if (underBar) return bounds;
    return CGRectMake(0, 0, bounds.size.width, bounds.size.height - UITabBar::kTabBarHeight);
}

void UITabBarController::setTabBarPushedAway(bool away, bool animated) {
    if (away == tabBarPushedAway_) return;
    // Recorded even without a view, so that loadView places the bar correctly from the start.
    tabBarPushedAway_ = away;
    if (!isViewLoaded()) return;
    auto apply = [this] { layoutContainerViews(); };
    if (animated) {
        UIView::animateWithDuration(kTransitionDuration, apply);
    } else {
        apply();
    }
}

void UITabBarController::layoutContainerViews() {
    tabBar_->setFrame(tabBarFrame());
    if (shown_ && shown_->isViewLoaded()) shown_->viewIfLoaded()->setFrame(contentFrameFor(*shown_));
}
