/*
 * Shows one row per shop record and lets the user call a shop in two steps. The records feed the
 * row count, the heights and the cells by row number. A button press carries its row in the tag;
 * phoneButtonAction keeps it in index_ and offers the call in an alert, and when that alert closes
 * didDismissWithButtonIndex goes back to index_ for the number to dial. The records must be in
 * place before the table loads, because their setter does not reload it.
 */
#include "coupons/ShopListViewController_iPhone.h"

#include "common/AlertView_iPhone.h"
#include "common/StyleGuide_iPhone.h"
#include "coupons/CouponRecord.h"
#include "coupons/CouponScreens.h"
#include "coupons/CouponTelephone.h"
#include "coupons/ShopListTableViewCell_iPhone.h"
#include "platform/foundation/Class.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableView.h"
#include "platform/foundation/NSBundle.h"

namespace {

[[maybe_unused]] const bool registered =
    Class::registerClass<ShopListViewController_iPhone>("ShopListViewController_iPhone");

const std::string kCellIdentifier = "ShopListCellIdentifier";

}  // namespace

ShopListViewController_iPhone::~ShopListViewController_iPhone() {
    // The table exists only if loadView ran. Another owner, such as the parent view, may keep it a
    // little longer than this screen, so it is detached first.
    if (tableView_) {
        tableView_->setDelegate({});
        tableView_->setDataSource({});
    }
}

void ShopListViewController_iPhone::loadView() {
    BaseViewController_iPhone::loadView();
    tableView_ = make<UITableView>(&UITableView::initWithFrameStyle, view()->bounds(), UITableViewStyle::Plain);
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::SingleLine);
    tableView_->setSeparatorColor(StyleGuide_iPhone::highlightedLightTextColor());
    tableView_->setSeparatorInset(UIEdgeInsetsZero);
    // An empty footer stops a plain table from drawing separators for blank rows below the last
    // shop.
    tableView_->setTableFooterView(make<UIView>(&UIView::initWithFrame, CGRectZero));
    tableView_->setBackgroundColor(StyleGuide_iPhone::disableBackgroundColor());
    const auto self = sharedAs<ShopListViewController_iPhone>();
    // The screen owns the table, so the table refers back weakly; strong pointers both ways would
    // keep both alive for good.
    tableView_->setDataSource(std::weak_ptr<UITableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<UITableViewDelegate>(self));
    view()->addSubview(tableView_);
}

void ShopListViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    setTitle(NSLocalizedString("ShopList"));
    navigationItem()->setLeftBarButtonItem(CouponScreens::backItem(sharedAs<ShopListViewController_iPhone>()));
    setViewForScrollingToTop(tableView_);
}

NSInteger ShopListViewController_iPhone::numberOfRowsInSection(UITableView& /*tableView*/, NSInteger /*section*/) {
    // Anything but an array counts as no rows. The cell and height methods index the records
    // without a check of their own and rely on this count.
    return static_cast<NSInteger>(shopCount());
}

std::shared_ptr<UITableViewCell> ShopListViewController_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                                     const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<ShopListTableViewCell_iPhone>(tableView.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) {
        cell = make<ShopListTableViewCell_iPhone>(&UITableViewCell::initWithStyle, UITableViewCellStyle::Default,
                                                  kCellIdentifier);
        cell->setBackgroundColor(UIColor::whiteColor());
        auto background = make<UIView>(&UIView::initWithFrame, cell->bounds());
        background->setBackgroundColor(UIColor::whiteColor());
        cell->setBackgroundView(background);
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
        const std::weak_ptr<ShopListViewController_iPhone> weakSelf = sharedAs<ShopListViewController_iPhone>();
        // Added only when a cell is made: a reused cell keeps its target, and adding it again
        // would answer one press twice. The weak pointer avoids a cycle from screen to table to
        // cell and back.
        cell->phoneButton()->addTarget(weakSelf, [weakSelf](UIControl& sender) {
            if (const auto self = weakSelf.lock()) self->phoneButtonAction(sender);
        }, UIControlEventTouchUpInside);
    }
    // Set on each pass, since a reused cell may have served another row; the press finds its shop
    // by this tag.
    cell->phoneButton()->setTag(indexPath.row());
    cell->setShopInfo(shopDataSource_[static_cast<NSUInteger>(indexPath.row())]);
    return cell;
}

std::optional<CGFloat> ShopListViewController_iPhone::heightForRowAtIndexPath(UITableView& /*tableView*/,
                                                                               const NSIndexPath& indexPath) {
    return ShopListTableViewCell_iPhone::cellHeightForData(shopDataSource_[static_cast<NSUInteger>(indexPath.row())]);
}

void ShopListViewController_iPhone::didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
}

std::string ShopListViewController_iPhone::phoneOfShop(NSInteger index) const {
    // Checked on each call because the number is looked up again after the alert, when the records
    // may have been replaced. A row out of range gives an empty string.
    if (index < 0 || static_cast<NSUInteger>(index) >= shopCount()) return {};
    return CouponRecord::textOf(shopDataSource_[static_cast<NSUInteger>(index)]["mall_phone"]);
}

void ShopListViewController_iPhone::phoneButtonAction(UIControl& sender) {
    // Kept for the alert's answer, which arrives later and does not carry the row: a press in row
    // 2 leaves 2 here, and accepting the alert dials the number of record 2.
    index_ = sender.tag();
    if (index_ < 0 || static_cast<NSUInteger>(index_) >= shopCount()) return;
    CouponTelephone::offerCall(phoneOfShop(index_), true,
                               std::weak_ptr<AlertView_iPhoneDelegate>(sharedAs<ShopListViewController_iPhone>()),
                               kCallAlertTag);
}

void ShopListViewController_iPhone::didDismissWithButtonIndex(AlertView_iPhone& alertView, NSInteger buttonIndex) {
    // Alerts with another tag belong to the base class and must be passed on, or their answers
    // would be lost.
    if (alertView.tag() != kCallAlertTag) {
        BaseViewController_iPhone::didDismissWithButtonIndex(alertView, buttonIndex);
        return;
    }
    if (buttonIndex == alertView.cancelButtonIndex()) return;
    CouponTelephone::dial(phoneOfShop(index_), true);
}
