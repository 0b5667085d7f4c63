/*
 * Shows a nearby coupon as a table whose rows depend on whether the coupon is owned and on its
 * state. rowIndexWithIndexPath() is the one place that decides which kind of row stands where; the
 * row count, cells, heights and taps all ask it, so a layout change belongs there. When the
 * coupon's data has arrived, didLoadCouponInfo() rebuilds the picture banner and reloads the
 * table. The phone row leads to a call alert, and the number is dialled only when that alert is
 * dismissed with a button other than cancel.
 */
#include "coupons/NearbyCouponDetailViewController_iPhone.h"

#include "KZLibraries/KZBannerInfo.h"
#include "KZLibraries/KZBannerView.h"
#include "common/AlertView_iPhone.h"
#include "common/UIImage+Addition.h"
#include "coupons/CouponDetailTitleCell_iPhone.h"
#include "coupons/CouponListTableViewCell_iPhone.h"
#include "coupons/CouponRecord.h"
#include "coupons/CouponScreens.h"
#include "coupons/CouponTelephone.h"
#include "platform/foundation/Class.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCellContentView.h"
#include "platform/foundation/NSBundle.h"

namespace {

[[maybe_unused]] const bool registered =
    Class::registerClass<NearbyCouponDetailViewController_iPhone>("NearbyCouponDetailViewController_iPhone");

// A table 320 wide gets a banner 128 high.
constexpr CGFloat kBannerHeightRatio = 0.4;

// The first four values also index the icon table in merchantCell(), so their order and that table
// must change together.
enum RowKind : NSInteger {
    kName = 0,
    kAddress = 1,
    kTelephone = 2,
    kOfferTitle = 3,
    kTicket = 4,
    kQrCode = 5,
    kRefundProgress = 6,
    kDirectionsTitle = 7,
    kDirections = 8,
    kCardRuleTitle = 9,
    kCardRule = 10,
};

}  // namespace

NearbyCouponDetailViewController_iPhone::~NearbyCouponDetailViewController_iPhone() {
    // The banner is null if the view was never loaded. Otherwise its automatic scrolling is
    // stopped and its link to this screen cut before the screen goes.
    if (bannerView_) {
        bannerView_->setAutoScroll(false);
        bannerView_->setDelegate({});
    }
}

void NearbyCouponDetailViewController_iPhone::loadView() {
    // The base class has to run first, as the banner's width comes from tableView_.
    CouponDetailBaseViewController_iPhone::loadView();
    const CGFloat width = tableView_->bounds().size.width;
    bannerView_ = make<KZBannerView>(&UIView::initWithFrame, CGRectMake(0, 0, width, width * kBannerHeightRatio));
    bannerView_->setPageControlEnabled(false);
    bannerView_->setPageIndicatorImageName(std::string("icon_banner_default"));
    bannerView_->setPageIndicatorHighlightedImageName(std::string("icon_banner_selected"));
    bannerView_->setLoadFailedImageName(std::string("no_picture"));
    bannerView_->setLoadFailedContentMode(UIViewContentMode::Center);
    bannerView_->setDelegate(std::weak_ptr<KZBannerViewDelegate>(sharedAs<NearbyCouponDetailViewController_iPhone>()));
    // The banner is ready but not yet in the table. A header 0.01 high holds its place until
    // didLoadCouponInfo() finds pictures to show.
    tableView_->setTableHeaderView(CouponScreens::emptyView(0.01));
}

void NearbyCouponDetailViewController_iPhone::viewWillAppear(bool animated) {
    CouponDetailBaseViewController_iPhone::viewWillAppear(animated);
    // Runs at each appearance and not just the first, so also on return from a screen pushed over
    // this one, such as the refund detail.
    refreshData();
}

// Can run many times in the life of the screen, but only after loadView(), since it uses the
// banner and the table unchecked.
void NearbyCouponDetailViewController_iPhone::didLoadCouponInfo() {
    // Starting from an empty list keeps the pictures of an earlier load from piling up.
    bannerList_.clear();
    const Value pictures = couponInfo()["cp_banner"];
    if (pictures.isArray()) {
        for (const Value& picture : pictures.allValues()) {
            auto info = std::make_shared<KZBannerInfo>();
            info->setImageUrl(CouponRecord::textOf(picture));
            bannerList_.push_back(std::move(info));
        }
    }
    bannerView_->setDataSource(bannerList_);
    // The header is chosen anew each time: a coupon that no longer has pictures goes back to the
    // 0.01 placeholder and leaves no empty banner behind.
    tableView_->setTableHeaderView(bannerList_.empty() ? CouponScreens::emptyView(0.01) : std::shared_ptr<UIView>(bannerView_));
    // The row layout depends on the coupon's state, so the whole table is asked again.
    tableView_->reloadData();
}

void NearbyCouponDetailViewController_iPhone::didSelectBannerAtIndex(KZBannerView& /*bannerView*/, NSInteger /*index*/) {}

// Maps a position to its row kind, or to kNoRow when nothing stands there. For a coupon not owned,
// section 1 row 1 is kTicket and row 2 is kNoRow.
NSInteger NearbyCouponDetailViewController_iPhone::rowIndexWithIndexPath(const NSIndexPath& indexPath) const {
    const NSInteger section = indexPath.section();
    const NSInteger row = indexPath.row();
    // Each section is written as the list of its kinds from top to bottom. A row below 0 or past
    // the end of the list gives kNoRow, which is what ends the count in numberOfRowsInSection().
    const auto pick = [row](std::initializer_list<NSInteger> kinds) {
        return row >= 0 && row < static_cast<NSInteger>(kinds.size()) ? *(kinds.begin() + row) : kNoRow;
    };
    // Without coupon data each section is empty, so the cell and height methods are not asked
    // about missing fields.
    if (!couponInfo()) return kNoRow;
    if (!isOwnedState()) {
        switch (section) {
        case 0: return pick({kName, kAddress, kTelephone});
        case 1: return pick({kOfferTitle, kTicket});
        case 2: return pick({kDirectionsTitle, kDirections});
        // The section on card rules has rows only when the member's card level is too low.
        case 3: return state() == CouponStateCardLevelTooLow ? pick({kCardRuleTitle, kCardRule}) : kNoRow;
        default: return kNoRow;
        }
    }
    switch (section) {
    // An owned coupon puts the ticket and its QR code first and the merchant after them; otherwise
    // the merchant leads.
    case 0: return pick({kTicket, kQrCode});
    case 1:
        return state() == CouponStateRefunded ? pick({kName, kAddress, kTelephone, kRefundProgress})
                                              : pick({kName, kAddress, kTelephone});
    case 2: return pick({kDirectionsTitle, kDirections});
    default: return kNoRow;
    }
}

NSInteger NearbyCouponDetailViewController_iPhone::numberOfRowsInSection(UITableView& /*tableView*/, NSInteger section) {
    // Counts upwards until the first kNoRow, so a section's kinds must follow each other without a
    // gap. In a refunded coupon's section 1, rows 0 to 3 have a kind and row 4 has none, which
    // makes 4.
    NSInteger rows = 0;
    while (rowIndexWithIndexPath(NSIndexPath::indexPathForRow(rows, section)) != kNoRow) ++rows;
    return rows;
}

// The phone row, the call alert and the dialling all read the number here, so they agree on the
// field.
std::string NearbyCouponDetailViewController_iPhone::corpTelephone() const { return CouponRecord::textOf(couponInfo()["corp_tel"]); }

std::shared_ptr<UITableViewCell> NearbyCouponDetailViewController_iPhone::merchantCell(UITableView& tableView, NSInteger kind) {
    static const char* const kIcons[] = {"icon_perimeter_shop", "icon_order_address", "icon_perimeter_tel", "icon_perimeter_coupon"};
    // Each kind has its own reuse identifier because the icon and the call button are added only
    // when a cell is made. With a shared one, a cell made for the phone row could come back as the
    // address row, button included.
    const std::string identifier = "merchantRowIdentifier" + std::to_string(kind);
    auto cell = std::dynamic_pointer_cast<CouponDetailTitleCell_iPhone>(tableView.dequeueReusableCellWithIdentifier(identifier));
    if (!cell) {
        cell = make<CouponDetailTitleCell_iPhone>(&UITableViewCell::initWithStyle, UITableViewCellStyle::Default, identifier);
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
        cell->setBackgroundColor(UIColor::whiteColor());
        cell->setIconName(kIcons[kind == kOfferTitle ? 3 : kind]);
        if (kind == kTelephone) {
            cell->setAccessoryView(make<UIImageView>(&UIImageView::initWithImage, UIImage::imageNamed("icon_extension")));
            // The clear button covers the whole row, so a tap anywhere on it asks to call and does
            // not depend on row selection. Its mask lets it follow the cell when the table resizes
            // it.
            auto call = UIButton::buttonWithType(UIButtonType::Custom);
            call->setFrame(cell->bounds());
            call->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
            call->setBackgroundColor(UIColor::clearColor());
            call->setTag(kCallButtonTag);
            call->setExclusiveTouch(true);
            // The cell belongs to the table and the table to this controller, so the action
            // captures the controller weakly to avoid a cycle.
            const std::weak_ptr<NearbyCouponDetailViewController_iPhone> weakSelf = sharedAs<NearbyCouponDetailViewController_iPhone>();
            call->addTarget(weakSelf, [weakSelf](UIControl& sender) {
                if (const auto self = weakSelf.lock()) self->callButtonAction(sender);
            }, UIControlEventTouchUpInside);
            cell->addSubview(call);
        }
    }
    // The title is set on each pass, for new and reused cells alike, since the coupon's data may
    // have been loaded again.
    switch (kind) {
    case kName: cell->setTitle(CouponRecord::textOf(couponInfo()["corp_name"])); break;
    case kAddress: cell->setTitle(CouponRecord::textOf(couponInfo()["corp_address"])); break;
    case kTelephone: cell->setTitle(corpTelephone()); break;
    default: cell->setTitle(NSLocalizedString("Preferential")); break;
    }
    return cell;
}

std::shared_ptr<UITableViewCell> NearbyCouponDetailViewController_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                                               const NSIndexPath& indexPath) {
    const NSInteger kind = rowIndexWithIndexPath(indexPath);
    switch (kind) {
    case kName:
    case kAddress:
    case kTelephone:
    case kOfferTitle:
        return merchantCell(tableView, kind);
    case kTicket: {
        // The background is settled in both branches. Otherwise a cell that was shown before the
        // coupon became owned could keep the picture meant for the other state.
        auto cell = ticketCell(tableView, isOwnedState());
        if (!isOwnedState()) {
            auto background = make<UIImageView>(&UIImageView::initWithFrame, cell->bounds());
            background->setImage(Addition::resizeableImageNamed("icon_coupon_cell_bg", 0, 0, 3, 0));
            cell->setBackgroundView(background);
        } else {
            cell->setBackgroundView(nullptr);
        }
        return cell;
    }
    case kQrCode: return qrCodeCell(tableView);
    case kRefundProgress: return refundProgressCell(tableView);
    case kDirectionsTitle: return titleCell(tableView, "Direction");
    case kDirections: return directionsCell(tableView);
    case kCardRuleTitle: return titleCell(tableView, "UpdateCondition");
    case kCardRule: return cardRuleCell(tableView);
    // A position without a kind still gets a plain cell, so the table is not handed null.
    default: return make<UITableViewCell>(&UITableViewCell::initWithStyle, UITableViewCellStyle::Default, std::string());
    }
}

std::optional<CGFloat> NearbyCouponDetailViewController_iPhone::heightForRowAtIndexPath(UITableView& /*tableView*/,
                                                                                         const NSIndexPath& indexPath) {
    switch (rowIndexWithIndexPath(indexPath)) {
    // The name and address rows grow with their text. They must measure the same fields that
    // merchantCell() shows, or long text would not fit its row.
    case kName: return CouponDetailTitleCell_iPhone::cellHeightForData(CouponRecord::textOf(couponInfo()["corp_name"]));
    case kAddress: return CouponDetailTitleCell_iPhone::cellHeightForData(CouponRecord::textOf(couponInfo()["corp_address"]));
    case kTicket: return kTicketRowHeight;
    case kQrCode: return kQrCodeRowHeight;
    case kDirections: return directionsRowHeight();
    case kCardRule: return kCardRuleRowHeight;
    // Covers the phone, offer, refund progress and heading rows, and kNoRow as well.
    default: return kTitleRowHeight;
    }
}

void NearbyCouponDetailViewController_iPhone::didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, false);
    // Refund progress is the only row that acts on selection; the phone row has its own button.
    if (rowIndexWithIndexPath(indexPath) == kRefundProgress) pushRefundDetail();
}

void NearbyCouponDetailViewController_iPhone::callButtonAction(UIControl& /*sender*/) {
    // Nothing is dialled here. The alert carries kCallAlertTag, by which
    // didDismissWithButtonIndex() recognises the answer.
    CouponTelephone::offerCall(corpTelephone(), true,
                               std::weak_ptr<AlertView_iPhoneDelegate>(sharedAs<NearbyCouponDetailViewController_iPhone>()),
                               kCallAlertTag);
}

void NearbyCouponDetailViewController_iPhone::didDismissWithButtonIndex(AlertView_iPhone& alertView, NSInteger buttonIndex) {
    // The base class shares this callback for alerts of its own, so any other tag is passed on to
    // it.
    if (alertView.tag() != kCallAlertTag) {
        CouponDetailBaseViewController_iPhone::didDismissWithButtonIndex(alertView, buttonIndex);
        return;
    }
    if (buttonIndex == alertView.cancelButtonIndex()) return;
    // The number is read again and not remembered from the alert, so data loaded in between
    // decides what is dialled.
    CouponTelephone::dial(corpTelephone(), true);
}
