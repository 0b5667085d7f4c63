/*
 * Shows a store's coupon as a table of ticket, shops, directions and card rule, with a button
 * below it that opens the member's card. The base loads the detail and works out the coupon state,
 * then calls didLoadCouponInfo(), which reloads the table and fits the button to the new state.
 * Row counts, cells, heights and taps are derived on demand from couponInfo() and state(), so they
 * must agree on which rows exist. A call to the shop runs through an alert whose answer is
 * recognised by its tag.
 */
#include "coupons/CouponDetailViewController_iPhone.h"

#include "app/AppDelegate.h"
#include "common/AlertView_iPhone.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "common/UIImage+Addition.h"
#include "coupons/CouponRecord.h"
#include "coupons/CouponScreens.h"
#include "coupons/CouponTelephone.h"
#include "coupons/CouponVIPCardQRCodeView_iPhone.h"
#include "coupons/ShopListTableViewCell_iPhone.h"
#include "coupons/ShopListViewController_iPhone.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIWindow.h"
#include "platform/foundation/NSBundle.h"

namespace {

[[maybe_unused]] const bool registered =
    Class::registerClass<CouponDetailViewController_iPhone>("CouponDetailViewController_iPhone");

const std::string kShopIdentifier = "couponShopIdentifier";
// Kept apart from the shop identifier so that a plain blank cell is not handed out where a shop
// cell with a phone button is needed.
const std::string kBlankShopIdentifier = "couponBlankShopIdentifier";
const std::string kAllShopsIdentifier = "couponAllShopsIdentifier";

}  // namespace

// The base goes first because its view supplies the bounds used here, and a button added
// afterwards lies above the subviews already there.
void CouponDetailViewController_iPhone::loadView() {
    CouponDetailBaseViewController_iPhone::loadView();
    const CGRect b = view()->bounds();
    vipButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    // Leaves 16 points at each side and 8 below; the flexible top margin keeps that lower gap when
    // the view's height changes.
    vipButton_->setFrame(CGRectMake(16, b.size.height - 8 - kVipButtonHeight, b.size.width - 32, kVipButtonHeight));
    vipButton_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    vipButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_red_default"), UIControlStateNormal);
    vipButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_red_pressed"), UIControlStateHighlighted);
    vipButton_->setTitle(NSLocalizedString("QuickShowVipCard"), UIControlStateNormal);
    vipButton_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    vipButton_->titleLabel()->setFont(StyleGuide_iPhone::titleFontStyle());
    vipButton_->setExclusiveTouch(true);
    // Stays hidden until a successful reply has told the state.
    vipButton_->setHidden(true);
    // The controller holds the button and the button holds this handler, so a strong capture would
    // form a cycle and keep the controller alive.
    const std::weak_ptr<CouponDetailViewController_iPhone> weakSelf = sharedAs<CouponDetailViewController_iPhone>();
    vipButton_->addTarget(weakSelf, [weakSelf](UIControl& sender) {
        if (const auto self = weakSelf.lock()) self->vipCardButtonAction(sender);
    }, UIControlEventTouchUpInside);
    view()->addSubview(vipButton_);
}

void CouponDetailViewController_iPhone::viewDidLoad() {
    CouponDetailBaseViewController_iPhone::viewDidLoad();
    refreshData();
}

void CouponDetailViewController_iPhone::didLoadCouponInfo() {
    tableView_->reloadData();
    checkVipCardButton();
}

// The button belongs to states 2 and 3; refunded, used and expired coupons count as owned but do
// not show it. The table gives up the button's height plus 16: the 8 points below the button and 8
// above it. The height is worked out from the view, not from the table's present height, so
// repeated replies do not shrink the table further.
void CouponDetailViewController_iPhone::checkVipCardButton() {
    const bool shown = state() == CouponStateBought || state() == CouponStateOwned;
    vipButton_->setHidden(!shown);
    CGRect frame = tableView_->frame();
    frame.size.height = view()->bounds().size.height - (shown ? kVipButtonHeight + 16 : 0);
    tableView_->setFrame(frame);
}

NSUInteger CouponDetailViewController_iPhone::mallCount() const {
    const Value mall = couponInfo()["mall"];
    return mall.isArray() ? mall.count() : 0;
}

// An empty Value stands for "no shop", which callers test as false. It covers a "mall" that is no
// array as well as a first element that is no dictionary.
Value CouponDetailViewController_iPhone::firstMall() const {
    const Value mall = couponInfo()["mall"];
    const Value first = mall.isArray() ? mall.firstObject() : Value();
    return first.isDictionary() ? first : Value();
}

std::string CouponDetailViewController_iPhone::firstMallPhone() const { return CouponRecord::textOf(firstMall()["mall_phone"]); }

// Maps a row of section 1 to its content. The title and the shop row are fixed; the other two
// exist on condition, so the refund row moves up when there is no all-shops row. With three shops
// and "is_refund" 1, row 2 is AllShops and row 3 RefundProgress; with one shop, row 2 is
// RefundProgress.
CouponDetailViewController_iPhone::ShopRow CouponDetailViewController_iPhone::shopRowAt(NSInteger row) const {
    if (row == 0) return ShopRow::Title;
    if (row == 1) return ShopRow::Shop;
    NSInteger next = 2;
    if (mallCount() > 1) {
        if (row == next) return ShopRow::AllShops;
        ++next;
    }
    if (couponInfo()["is_refund"].integerValue() == 1 && row == next) return ShopRow::RefundProgress;
    return ShopRow::None;
}

// Section 1 repeats the conditions of shopRowAt(); change both together, or a counted row comes
// out as None and gets an empty cell. Three shops with a refund give 2 + 1 + 1 = 4 rows. Section 0
// adds the QR row for every owned state, used and expired included. Section 3 has rows only while
// the card level is too low.
NSInteger CouponDetailViewController_iPhone::numberOfRowsInSection(UITableView& /*tableView*/, NSInteger section) {
    switch (section) {
    case 0: return isOwnedState() ? 2 : 1;
    case 1: return 2 + (mallCount() > 1 ? 1 : 0) + (couponInfo()["is_refund"].integerValue() == 1 ? 1 : 0);
    case 2: return 2;
    case 3: return state() == CouponStateCardLevelTooLow ? 2 : 0;
    default: return 0;
    }
}

std::shared_ptr<UITableViewCell> CouponDetailViewController_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                                         const NSIndexPath& indexPath) {
    const NSInteger row = indexPath.row();
    switch (indexPath.section()) {
    case 0:
        return row == 0 ? ticketCell(tableView, isOwnedState()) : qrCodeCell(tableView);
    case 1:
        switch (shopRowAt(row)) {
        case ShopRow::Title: return titleCell(tableView, "SuitableShop");
        case ShopRow::Shop: {
            const Value shop = firstMall();
            if (!shop) {
                // Nothing to show and no number to call.
                auto blank = tableView.dequeueReusableCellWithIdentifier(kBlankShopIdentifier);
                if (!blank) {
                    blank = make<UITableViewCell>(&UITableViewCell::initWithStyle, UITableViewCellStyle::Default, kBlankShopIdentifier);
                    blank->setSelectionStyle(UITableViewCellSelectionStyle::None);
                    blank->setBackgroundColor(UIColor::whiteColor());
                }
                return blank;
            }
            // The cast gives null both when nothing was dequeued and when the cell is of another
            // type; either way a new shop cell is made.
            auto cell = std::dynamic_pointer_cast<ShopListTableViewCell_iPhone>(tableView.dequeueReusableCellWithIdentifier(kShopIdentifier));
            if (!cell) {
                cell = make<ShopListTableViewCell_iPhone>(&UITableViewCell::initWithStyle, UITableViewCellStyle::Default, kShopIdentifier);
                cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
                cell->setBackgroundColor(UIColor::whiteColor());
                const std::weak_ptr<CouponDetailViewController_iPhone> weakSelf = sharedAs<CouponDetailViewController_iPhone>();
                // Added only when the cell is made: doing it on each reuse would pile up handlers,
                // and one tap would run several. The handler captures no shop, since
                // phoneButtonAction() reads the current detail.
                cell->phoneButton()->addTarget(weakSelf, [weakSelf](UIControl& sender) {
                    if (const auto self = weakSelf.lock()) self->phoneButtonAction(sender);
                }, UIControlEventTouchUpInside);
            }
            cell->phoneButton()->setTag(0);
            cell->setShopInfo(shop);
            return cell;
        }
        case ShopRow::AllShops: {
            auto cell = tableView.dequeueReusableCellWithIdentifier(kAllShopsIdentifier);
            if (!cell) {
                cell = make<UITableViewCell>(&UITableViewCell::initWithStyle, UITableViewCellStyle::Default, kAllShopsIdentifier);
                cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
                cell->setBackgroundColor(UIColor::whiteColor());
                cell->textLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
                cell->textLabel()->setTextColor(StyleGuide_iPhone::redTextColor());
                cell->setAccessoryView(make<UIImageView>(&UIImageView::initWithImage, UIImage::imageNamed("icon_extension")));
            }
            // The number counts the whole list, including the shop already shown in the row above.
            cell->textLabel()->setText(NSString::stringWithFormat(NSLocalizedString("SeeAllOfShop"), static_cast<long>(mallCount())));
            return cell;
        }
        case ShopRow::RefundProgress: return refundProgressCell(tableView);
        case ShopRow::None: break;
        }
        break;
    case 2:
        return row == 0 ? titleCell(tableView, "Direction") : directionsCell(tableView);
    case 3:
        return row == 0 ? titleCell(tableView, "UpdateCondition") : cardRuleCell(tableView);
    default:
        break;
    }
    // A position that matches no known row still gets a cell, so the table is not given a null
    // one.
    return make<UITableViewCell>(&UITableViewCell::initWithStyle, UITableViewCellStyle::Default, std::string());
}

// Must follow the same row mapping as cellForRowAtIndexPath(). The shop row's height depends on
// its record and falls back to the cell's minimum for the blank row; the all-shops and refund rows
// share the title's 44 points.
std::optional<CGFloat> CouponDetailViewController_iPhone::heightForRowAtIndexPath(UITableView& /*tableView*/,
                                                                                   const NSIndexPath& indexPath) {
    const NSInteger row = indexPath.row();
    switch (indexPath.section()) {
    case 0: return row == 0 ? kTicketRowHeight : kQrCodeRowHeight;
    case 1:
        if (shopRowAt(row) == ShopRow::Shop) {
            const Value shop = firstMall();
            return shop ? ShopListTableViewCell_iPhone::cellHeightForData(shop) : ShopListTableViewCell_iPhone::kMinimumHeight;
        }
        return kTitleRowHeight;
    case 2: return row == 0 ? kTitleRowHeight : directionsRowHeight();
    case 3: return row == 0 ? kTitleRowHeight : kCardRuleRowHeight;
    default: return kTitleRowHeight;
    }
}

// Only the all-shops and refund rows of section 1 lead anywhere. The shop row itself does nothing
// when selected, as its call starts from the phone button inside the cell.
void CouponDetailViewController_iPhone::didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, false);
    if (indexPath.section() != 1) return;
    switch (shopRowAt(indexPath.row())) {
    case ShopRow::AllShops: {
        auto list = make<ShopListViewController_iPhone>();
        // The list gets the "mall" array of the loaded detail before it is pushed, so it has its
        // shops when its view loads.
        list->setShopDataSource(couponInfo()["mall"]);
        CouponScreens::push(*this, list);
        break;
    }
    case ShopRow::RefundProgress:
        pushRefundDetail();
        break;
    default:
        break;
    }
}

// Offers the call first; dialling waits for the answer in didDismissWithButtonIndex(). The alert
// gets this controller as a weak delegate, and kCallAlertTag marks the alert as the one about the
// call.
void CouponDetailViewController_iPhone::phoneButtonAction(UIControl& /*sender*/) {
    if (!firstMall()) return;
    CouponTelephone::offerCall(firstMallPhone(), true,
                               std::weak_ptr<AlertView_iPhoneDelegate>(sharedAs<CouponDetailViewController_iPhone>()),
                               kCallAlertTag);
}

// Alerts with another tag are passed on to the base, which would otherwise miss the answers to its
// own. For the call alert, any button but cancel dials.
void CouponDetailViewController_iPhone::didDismissWithButtonIndex(AlertView_iPhone& alertView, NSInteger buttonIndex) {
    if (alertView.tag() != kCallAlertTag) {
        CouponDetailBaseViewController_iPhone::didDismissWithButtonIndex(alertView, buttonIndex);
        return;
    }
    if (buttonIndex == alertView.cancelButtonIndex()) return;
    CouponTelephone::dial(firstMallPhone(), true);
}

// Takes the card number and type from the coupon detail, so no further request is made here.
// Without a number, or without a window to take the size from, a warning tip appears instead of
// the card.
void CouponDetailViewController_iPhone::vipCardButtonAction(UIControl& /*sender*/) {
    const CouponRecord record = CouponRecord::detailRecord(couponInfo());
    const std::string number = record.myCardNo();
    const auto delegate = AppDelegate::sharedAppDelegate();
    const auto window = delegate ? delegate->window() : nullptr;
    if (number.empty() || !window) {
        TipsHUD_iPhone::showWithTips(NSLocalizedString("DoNotFindVipInformation"), TipsHUD_iPhone::kTipsTypeWarning);
        return;
    }
    // Sized to the window's bounds and not to this controller's view, so that the card can cover
    // the bars around the view too.
    auto card = make<CouponVIPCardQRCodeView_iPhone>(&UIView::initWithFrame, window->bounds());
    card->setVIPCardNo(number);
    card->setVIPCardType(record.myCardType());
    card->show();
}
