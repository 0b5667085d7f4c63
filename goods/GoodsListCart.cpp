/*
 * Gives goods screens their two ways to the cart: a badge button on the navigation bar and the
 * shared quick-delivery bar under a table. The badge count is read from the app delegate each time
 * updateCartBadge runs, so a screen calls it again after the cart changes. Showing and hiding the
 * bar both derive the table's frame from the containing view's bounds, so repeated calls do not
 * add up.
 */
#include "goods/GoodsListCart.h"

#include "app/AppDelegate.h"
#include "common/BadgeButton.h"
#include "common/BaseViewController_iPhone.h"
#include "common/PopoverView.h"
#include "common/QuickDeliveryCartBar.h"
#include "common/UIBarButtonItem+Addition.h"
#include "platform/foundation/Make.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableView.h"

namespace {

// The strip the table gives up while the bar is shown; it is set here and not read from the bar.
constexpr CGFloat kCartBarHeight = 50;

}  // namespace

namespace GoodsListCart {

void addCartButton(UINavigationItem& item, const std::weak_ptr<void>& target, const UIControl::Action& action) {
    const auto image = UIImage::imageNamed("icon_nav_shopcar");
    // The button takes its size from the icon, so without one there is nothing to build.
    if (!image) return;
    auto cart = make<BadgeButton>(&BadgeButton::initWithFrame, CGRectMake(0, 0, image->size().width, image->size().height));
    cart->setImage(image, UIControlStateNormal);
    cart->setExclusiveTouch(true);
    // The badge sits over the top right corner: on an icon 24 wide it runs from x 20 to 34, and it
    // starts 8 points above the top edge.
    cart->setBadgeRect(CGRectMake(cart->frame().size.width - 4, -8, 14, 14));
    cart->addTarget(target, action, UIControlEventTouchUpInside);
    // Replaces whatever right items the bar had. The badge is filled in afterwards because
    // updateCartBadge finds the button through these items.
    item.setRightBarButtonItems({Addition::barButtonItemWithCustomView(cart)}, false);
    updateCartBadge(item);
}

void updateCartBadge(const UINavigationItem& item) {
    const auto delegate = AppDelegate::sharedAppDelegate();
    const long count = delegate ? static_cast<long>(delegate->cartNumInfo()["cart_num_mall"].integerValue()) : 0;
    for (const auto& barItem : item.rightBarButtonItems()) {
        // The cart button is recognised by its type, so other right items are passed over and only
        // the first BadgeButton is updated. Without an app delegate the count is 0.
        if (auto badge = std::dynamic_pointer_cast<BadgeButton>(barItem->customView())) {
            badge->setBadgeValue(NSString::stringWithFormat("%ld", count));
            return;
        }
    }
}

void openShoppingCart(BaseViewController_iPhone& screen) {
    // The base acts on the row alone; a popover is needed only to say which menu asked.
    const auto popover = screen.popoverView() ? screen.popoverView() : make<PopoverView>(&PopoverView::initWithFrame, CGRectZero);
    // The qualified name calls the base's own handling, even if the screen overrides
    // didSelectRowAtIndex for its own menu.
    screen.BaseViewController_iPhone::didSelectRowAtIndex(*popover, BaseViewController_iPhone::kRowShoppingCart);
}

void showCartBar(const std::shared_ptr<UIView>& view, const std::shared_ptr<UITableView>& tableView) {
    const auto bar = QuickDeliveryCartBar::shareShoppingCart();
    if (!bar) return;
    const std::weak_ptr<UIView> weakView = view;
    const std::weak_ptr<UITableView> weakTable = tableView;
    // The block holds view and table weakly, so it keeps no closed screen alive and does nothing
    // once either is gone.
    bar->showWithAnimationBlock([weakView, weakTable] {
        const auto shown = weakView.lock();
        const auto table = weakTable.lock();
        if (!shown || !table) return;
        // The bounds are read when the block runs, so a size changed since the call is respected:
        // a view 568 high leaves the table 518.
        CGRect frame = shown->bounds();
        frame.size.height -= kCartBarHeight;
        table->setFrame(frame);
    });
}

void hideCartBar(const std::shared_ptr<UIView>& view, const std::shared_ptr<UITableView>& tableView) {
    const auto bar = QuickDeliveryCartBar::shareShoppingCart();
    if (!bar) return;
    const std::weak_ptr<UIView> weakView = view;
    const std::weak_ptr<UITableView> weakTable = tableView;
    bar->hideWithAnimationBlock([weakView, weakTable] {
        const auto shown = weakView.lock();
        const auto table = weakTable.lock();
        // Undoes the shortening by taking the full bounds again, not by adding the bar's height
        // back.
        if (shown && table) table->setFrame(shown->bounds());
    });
}

}  // namespace GoodsListCart
