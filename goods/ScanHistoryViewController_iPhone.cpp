/*
 * Lists the session user's scans, latest first, and opens the goods page of a tapped row.
 * refreshData is the one path from the database to the screen: it loads records_, sets or removes
 * the delete button and reloads the table, both at first load and after clearing. The table's
 * answers are drawn from records_, so rows, footer and button follow the same state. Without
 * records a footer as high as the view carries a message. Clearing asks through an alert first,
 * and the answer arrives in didDismissWithButtonIndex.
 */
#include "goods/ScanHistoryViewController_iPhone.h"

#include "account/SessionRecord.h"
#include "app/LinkedGoodsScreen.h"
#include "common/AlertView_iPhone.h"
#include "common/StyleGuide_iPhone.h"
#include "common/UIBarButtonItem+Addition.h"
#include "goods/ScanGoodsEntity.h"
#include "goods/ScanHistoryEntity.h"
#include "goods/ScanHistoryTableViewCell_iPhone.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableView.h"

namespace {

// Runs during static initialisation, so that the screen can be made from its name alone, the way
// didSelectRowAtIndexPath makes the goods page. Nothing reads the constant itself.
[[maybe_unused]] const bool registered =
    Class::registerClass<ScanHistoryViewController_iPhone>("ScanHistoryViewController_iPhone");

const std::string kCellIdentifier = "scanHistoryIdentifier";
// Tells the clearing question apart from the base screen's alerts: it travels in the alert's user
// info and is compared when the alert closes.
constexpr const char* kClearAlert = "clearScanHistory";

}  // namespace

ScanHistoryViewController_iPhone::~ScanHistoryViewController_iPhone() {
    // There is no table if the view was never loaded. Otherwise it is detached first, as it could
    // outlive the screen if something else still holds it.
    if (tableView_) {
        tableView_->setDelegate({});
        tableView_->setDataSource({});
    }
}

// Asked afresh at each load and each clearing, so both act on the user of that moment.
int64_t ScanHistoryViewController_iPhone::userId() { return SessionRecord::userId(); }

void ScanHistoryViewController_iPhone::loadView() {
    BaseViewController_iPhone::loadView();
    const auto self = sharedAs<ScanHistoryViewController_iPhone>();
    tableView_ = make<UITableView>(&UITableView::initWithFrameStyle, view()->bounds(), UITableViewStyle::Grouped);
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    tableView_->setBackgroundColor(UIColor::clearColor());
    // The screen owns the table, so the table gets weak references back; strong ones would keep
    // both alive for good.
    tableView_->setDataSource(std::weak_ptr<UITableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<UITableViewDelegate>(self));
    // With the class registered, dequeuing makes a new cell when none is free for reuse.
    tableView_->registerClass<ScanHistoryTableViewCell_iPhone>(kCellIdentifier);
    view()->addSubview(tableView_);
}

void ScanHistoryViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    if (const auto navigation = navigationController()) navigation->setNavigationBarHidden(false, false);
    navigationItem()->setTitle(NSLocalizedString("ScanHistory"));
    // The button's closure holds the screen weakly and does nothing once it is gone; a strong
    // capture would form a cycle through the navigation item.
    const std::weak_ptr<ScanHistoryViewController_iPhone> weakSelf = sharedAs<ScanHistoryViewController_iPhone>();
    auto back = Addition::backButtonWithTarget(weakSelf, [weakSelf](UIControl& sender) {
        if (const auto screen = weakSelf.lock()) screen->backButtonAction(&sender);
    });
    navigationItem()->setLeftBarButtonItems(back ? std::vector<std::shared_ptr<UIBarButtonItem>>{back}
                                                 : std::vector<std::shared_ptr<UIBarButtonItem>>{});
    // Comes last because it reloads the table that loadView made and fills the right side of the
    // bar.
    refreshData();
}

void ScanHistoryViewController_iPhone::refreshData() {
    // An empty history and a failed query both give nothing here, so they look the same on the
    // screen.
    records_ = ScanHistoryDao::dao()->selectScanHistoryWithUserId(userId());
    if (hasRecords()) {
        const std::weak_ptr<ScanHistoryViewController_iPhone> weakSelf = sharedAs<ScanHistoryViewController_iPhone>();
        auto remove = Addition::barButtonItemWithImageNamed("icon_nav_delete", weakSelf, [weakSelf](UIControl& sender) {
            if (const auto screen = weakSelf.lock()) screen->deleteButtonAction(sender);
        });
        navigationItem()->setRightBarButtonItems(remove ? std::vector<std::shared_ptr<UIBarButtonItem>>{remove}
                                                        : std::vector<std::shared_ptr<UIBarButtonItem>>{},
                                                 false);
    } else {
        navigationItem()->setRightBarButtonItems({}, false);
    }
    if (tableView_) tableView_->reloadData();
}

void ScanHistoryViewController_iPhone::deleteButtonAction(UIControl& /*sender*/) {
    if (!hasRecords()) return;
    auto alert = AlertView_iPhone::alertView();
    alert->setAlertViewType(1);
    alert->setMessage(NSLocalizedString("ConfirmToClearScanHistory"));
    alert->addButtonWithTitle(NSLocalizedString("Cancel"));
    alert->addButtonWithTitle(NSLocalizedString("Confirm"));
    // Index 0 is Cancel, the first button added. The order of adding matters, since the handler
    // takes every index but this one as a yes.
    alert->setCancelButtonIndex(0);
    alert->setUserInfo(Value(kClearAlert));
    alert->setDelegate(std::weak_ptr<AlertView_iPhoneDelegate>(sharedAs<BaseViewController_iPhone>()));
    alert->show();
}

void ScanHistoryViewController_iPhone::didDismissWithButtonIndex(AlertView_iPhone& alertView, NSInteger buttonIndex) {
    // The base screen answers its own alerts.
    if (alertView.userInfo().stringValue() != kClearAlert) {
        BaseViewController_iPhone::didDismissWithButtonIndex(alertView, buttonIndex);
        return;
    }
    if (buttonIndex == alertView.cancelButtonIndex()) return;
    // The result is not looked at: refreshData reads the table again, so rows that could not be
    // removed stay in the list.
    ScanHistoryDao::dao()->clearScanHistoryWithUserId(userId());
    refreshData();
}

NSInteger ScanHistoryViewController_iPhone::numberOfRowsInSection(UITableView& /*tableView*/, NSInteger /*section*/) {
    return records_ ? static_cast<NSInteger>(records_->size()) : 0;
}

std::shared_ptr<UITableViewCell> ScanHistoryViewController_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                                        const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<ScanHistoryTableViewCell_iPhone>(tableView.dequeueReusableCellWithIdentifier(kCellIdentifier));
    // A row outside the records gets its cell back without new contents, so a reused one may still
    // show an earlier scan.
    if (!cell || !records_ || indexPath.row() < 0 || static_cast<size_t>(indexPath.row()) >= records_->size()) return cell;
    cell->setItemInfo((*records_)[static_cast<size_t>(indexPath.row())]);
    return cell;
}

std::optional<CGFloat> ScanHistoryViewController_iPhone::heightForRowAtIndexPath(UITableView&, const NSIndexPath&) {
    // Must match the cell's layout, a picture a quarter of the screen wide with 8 points above and
    // below: a width of 375 gives 109.75.
    return UIScreen::mainScreen()->bounds().size.width / 4 + 16;
}

// A grouped table takes 0 as a request for its default height, so a tiny positive value is what
// makes the header vanish.
std::optional<CGFloat> ScanHistoryViewController_iPhone::heightForHeaderInSection(UITableView&, NSInteger) { return 0.1; }

std::optional<CGFloat> ScanHistoryViewController_iPhone::heightForFooterInSection(UITableView&, NSInteger) {
    // Keep these two heights the same as those of the view made in viewForFooterInSection.
    return hasRecords() ? 0.01 : view()->bounds().size.height;
}

std::shared_ptr<UIView> ScanHistoryViewController_iPhone::viewForFooterInSection(UITableView&, NSInteger) {
    const CGRect b = view()->bounds();
    auto footer = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, b.size.width, hasRecords() ? 0.01 : b.size.height));
    footer->setBackgroundColor(UIColor::clearColor());
    if (hasRecords()) return footer;
    auto label = make<UILabel>(&UILabel::initWithFrame, CGRectMake((b.size.width - 150) / 2, (b.size.height - 34) / 2, 150, 34));
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(StyleGuide_iPhone::normalFontStyle());
    label->setTextColor(StyleGuide_iPhone::darkTextColor());
    label->setTextAlignment(NSTextAlignment::Center);
    label->setAdjustsFontSizeToFitWidth(true);
    // A long translation shrinks to no less than 5/7 of its font size, for example from 14 points
    // to 10.
    label->setMinimumScaleFactor(5.0 / 7.0);
    label->setText(NSLocalizedString("NoScanHistory"));
    footer->addSubview(label);
    return footer;
}

void ScanHistoryViewController_iPhone::didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    if (!records_ || indexPath.row() < 0 || static_cast<size_t>(indexPath.row()) >= records_->size()) return;
    const auto& goods = (*records_)[static_cast<size_t>(indexPath.row())]->additionalData();
    const auto navigation = navigationController();
    // Goods can be missing when the stored archive was unreadable, and the id is 0 when the
    // archive lacked it; such a row is only deselected.
    if (!goods || goods->goodsId() <= 0 || !navigation) return;
    const auto named = NSClassFromString("GoodsDetailViewController_iPhone");
    const auto detail = named ? named->makeAs<UIViewController>() : nullptr;
    if (!detail) return;
    // The id is set before the push, so the page has it by the time it is shown. A page of another
    // kind is still pushed, without an id.
    if (auto* linked = dynamic_cast<LinkedGoodsScreen*>(detail.get())) linked->setGoodsId(goods->goodsId());
    detail->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(detail, true);
}
