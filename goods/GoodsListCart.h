#pragma once

#include <memory>

#include "platform/uikit/UIControl.h"

class BaseViewController_iPhone;
class UINavigationItem;
class UITableView;
class UIView;

// What the goods lists share of the cart: in mall mode a cart button with the mall cart's count on the
// navigation bar, in quick-delivery mode the shared cart bar under the list while it is shown. Main
// thread only.
namespace GoodsListCart {

// The cart icon as the navigation bar's right item, its badge showing the mall cart's count, sending
// `action`; nothing without the icon.
void addCartButton(UINavigationItem& item, const std::weak_ptr<void>& target, const UIControl::Action& action);
// The mall cart's count in the badge of the right items' cart button.
void updateCartBadge(const UINavigationItem& item);
// The cart screen, as the base's menu row for it opens it.
void openShoppingCart(BaseViewController_iPhone& screen);
// The quick-delivery cart bar slides in over the bottom of `view`, the table ending above it; or out,
// the table filling the view again. Nothing when there is no such bar.
void showCartBar(const std::shared_ptr<UIView>& view, const std::shared_ptr<UITableView>& tableView);
void hideCartBar(const std::shared_ptr<UIView>& view, const std::shared_ptr<UITableView>& tableView);

}  // namespace GoodsListCart
