// Order confirmation buying a paid coupon: its name and price, a quantity stepper, the total, and the
// coupon order that opens the cashier.

#include "orders/OrderConfirmViewController_iPhone.h"

#include "KZLibraries/KZLabel.h"
#include "common/BaseTableViewCell_iPhone.h"
#include "common/CashierScreen.h"
#include "common/ScreenMaker.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "common/UIButton+Addition.h"
#include "common/UIImage+Addition.h"
#include "coupons/CouponApi.h"
#include "orders/MoneyText.h"
#include "orders/OrderRecord.h"
#include "platform/clients/AnalyticsClient.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/CGAffineTransform.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCellContentView.h"

namespace {

const char* const kCouponNameIdentifier = "couponNameIndentifier";
const char* const kCouponQuantityIdentifier = "couponQuantityIndentifier";
const char* const kCouponSummaryIdentifier = "couponSummaryIndentifier";

std::shared_ptr<UIView> plainView(CGRect frame, const std::shared_ptr<UIColor>& color) {
    auto view = make<UIView>(&UIView::initWithFrame, frame);
    view->setBackgroundColor(color);
    return view;
}

template <class T>
std::shared_ptr<T> tagged(UITableViewCell& cell, NSInteger tag) {
    return std::dynamic_pointer_cast<T>(cell.contentView()->viewWithTag(tag));
}

}  // namespace

void OrderConfirmViewController_iPhone::setCouponInfo(const Value& couponInfo) {
    if (couponInfo_ && couponInfo.isEqual(couponInfo_)) return;
    couponInfo_ = couponInfo.isDictionary() ? couponInfo.mutableCopy() : Value();
    // Loading the view lays it out for the mode.
    if (!isViewLoaded()) {
        view();
        return;
    }
    layoutForMode();
}

void OrderConfirmViewController_iPhone::layoutForMode() {
    if (!tableView_) return;
    const CGRect b = view()->bounds();
    CGRect tableFrame = tableView_->frame();
    if (isCouponMode()) {
        operationContainer_->setTransform(CGAffineTransformMakeTranslation(0, kBarHeight));
        operationContainer_->setHidden(true);
        tableFrame.size.height = b.size.height;
        tableView_->setFrame(tableFrame);
        tableView_->setTableFooterView(submitContainer_);
    } else {
        operationContainer_->setTransform(CGAffineTransformIdentity);
        operationContainer_->setHidden(false);
        tableFrame.size.height = b.size.height - operationContainer_->bounds().size.height;
        tableView_->setFrame(tableFrame);
        tableView_->setTableFooterView(nullptr);
    }
    tableView_->reloadData();
}

// The rows

std::shared_ptr<UITableViewCell> OrderConfirmViewController_iPhone::couponNameCell(UITableView& tableView) {
    auto cell = tableView.dequeueReusableCellWithIdentifier(kCouponNameIdentifier);
    if (!cell) {
        cell = make<BaseTableViewCell_iPhone>(&BaseTableViewCell_iPhone::initWithStyle, UITableViewCellStyle::Value1,
                                              std::string(kCouponNameIdentifier));
        cell->setBackgroundView(plainView(cell->bounds(), UIColor::whiteColor()));
        cell->setSelectedBackgroundView(plainView(cell->bounds(), StyleGuide_iPhone::themeBackgroundColor()));
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
        cell->textLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
        cell->textLabel()->setTextColor(StyleGuide_iPhone::highlightedDarkTextColor());
        cell->detailTextLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
        cell->detailTextLabel()->setTextColor(StyleGuide_iPhone::darkTextColor());
    }
    cell->textLabel()->setText(couponInfo_["name"].stringValue());
    MoneyAmount price = MoneyAmount::fromValue(couponInfo_["price"]);
    if (!price.isPositive()) price = MoneyAmount();
    cell->detailTextLabel()->setText(MoneyText::groupedText(price) + NSLocalizedString("Yuan"));
    return cell;
}

std::shared_ptr<UITableViewCell> OrderConfirmViewController_iPhone::couponQuantityCell(UITableView& tableView) {
    auto cell = tableView.dequeueReusableCellWithIdentifier(kCouponQuantityIdentifier);
    if (!cell) {
        cell = make<BaseTableViewCell_iPhone>(&BaseTableViewCell_iPhone::initWithStyle, UITableViewCellStyle::Default,
                                              std::string(kCouponQuantityIdentifier));
        cell->setBackgroundView(plainView(cell->bounds(), UIColor::whiteColor()));
        cell->setSelectedBackgroundView(plainView(cell->bounds(), UIColor::whiteColor()));
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
        cell->textLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
        cell->textLabel()->setTextColor(StyleGuide_iPhone::highlightedDarkTextColor());

        UIView& content = *cell->contentView();
        const CGSize size = content.bounds().size;
        const std::weak_ptr<OrderConfirmViewController_iPhone> weakSelf = sharedAs<OrderConfirmViewController_iPhone>();
        const UIViewAutoresizing margins = UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleTopMargin |
                                           UIViewAutoresizingFlexibleBottomMargin;
        auto plus = Addition::buttonWithImageNamed("voucher_coupons_plus_selected", weakSelf, [weakSelf](UIControl& sender) {
            if (const auto self = weakSelf.lock()) self->plusButtonAction(sender);
        });
        if (!plus) plus = UIButton::buttonWithType(UIButtonType::Custom);
        plus->setImage(UIImage::imageNamed("voucher_coupons_plus_disabled"), UIControlStateDisabled);
        plus->setTag(kPlusButtonTag);
        plus->setEnabled(false);
        plus->setFrame(CGRectInset(plus->frame(), -10, -10));
        plus->setCenter(CGPointMake(size.width - plus->bounds().size.width / 2 - 5, size.height / 2));
        plus->setContentEdgeInsets(UIEdgeInsetsMake(10, 10, 10, 10));
        plus->setAutoresizingMask(margins);
        content.addSubview(plus);

        const CGRect box = CGRectMake(CGRectGetMinX(plus->frame()) - 28, plus->center().y - 12, 30, 24);
        auto background = make<UIImageView>(&UIImageView::initWithImage, Addition::resizeableImageNamed("eidt_bg"));
        background->setFrame(box);
        background->setAutoresizingMask(margins);
        content.addSubview(background);
        auto quantity = make<UILabel>(&UILabel::initWithFrame, box);
        quantity->setBackgroundColor(UIColor::clearColor());
        quantity->setTextAlignment(NSTextAlignment::Center);
        quantity->setBaselineAdjustment(UIBaselineAdjustment::AlignCenters);
        quantity->setFont(StyleGuide_iPhone::normalFontStyle());
        quantity->setTextColor(StyleGuide_iPhone::darkTextColor());
        quantity->setTag(kQuantityLabelTag);
        quantity->setText("0");
        quantity->setAutoresizingMask(margins);
        content.addSubview(quantity);

        auto minus = Addition::buttonWithImageNamed("voucher_coupons_minus_selected", weakSelf, [weakSelf](UIControl& sender) {
            if (const auto self = weakSelf.lock()) self->minusButtonAction(sender);
        });
        if (!minus) minus = UIButton::buttonWithType(UIButtonType::Custom);
        minus->setImage(UIImage::imageNamed("voucher_coupons_minus_disabled"), UIControlStateDisabled);
        minus->setTag(kMinusButtonTag);
        minus->setEnabled(false);
        CGRect minusFrame = plus->frame();
        minusFrame.origin.x = CGRectGetMinX(quantity->frame()) + 2 - minusFrame.size.width;
        minus->setFrame(minusFrame);
        minus->setContentEdgeInsets(UIEdgeInsetsMake(10, 10, 10, 10));
        minus->setAutoresizingMask(margins);
        content.addSubview(minus);
    }
    cell->textLabel()->setText(NSString::stringWithFormat("%@:", Value(NSLocalizedString("Quantity"))));
    const NSInteger quantity = couponInfo_["quantity"].integerValue();
    if (const auto minus = tagged<UIButton>(*cell, kMinusButtonTag)) minus->setEnabled(quantity > 1);
    if (const auto label = tagged<UILabel>(*cell, kQuantityLabelTag)) label->setText(NSString::stringWithFormat("%ld", quantity));
    if (const auto plus = tagged<UIButton>(*cell, kPlusButtonTag)) plus->setEnabled(quantity < couponInfo_["stock"].integerValue());
    return cell;
}

std::shared_ptr<UITableViewCell> OrderConfirmViewController_iPhone::couponSummaryCell(UITableView& tableView) {
    auto cell = tableView.dequeueReusableCellWithIdentifier(kCouponSummaryIdentifier);
    if (!cell) {
        cell = make<BaseTableViewCell_iPhone>(&BaseTableViewCell_iPhone::initWithStyle, UITableViewCellStyle::Default,
                                              std::string(kCouponSummaryIdentifier));
        cell->setBackgroundView(plainView(cell->bounds(), UIColor::whiteColor()));
        cell->setSelectedBackgroundView(plainView(cell->bounds(), UIColor::whiteColor()));
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
        cell->textLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
        cell->textLabel()->setTextColor(StyleGuide_iPhone::highlightedDarkTextColor());
        UIView& content = *cell->contentView();
        const CGSize size = content.bounds().size;
        auto total = make<KZLabel>(&KZLabel::initWithFrame, CGRectMake(size.width - 215, 0, 200, size.height));
        total->setBackgroundColor(UIColor::clearColor());
        total->setTextAlignment(NSTextAlignment::Right);
        total->setFont(StyleGuide_iPhone::smallFontStyle());
        total->setTextColor(StyleGuide_iPhone::highlightedDarkTextColor());
        total->setTextVerticalAlignment(1);
        total->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        total->setTag(kCouponTotalLabelTag);
        content.addSubview(total);
    }
    cell->textLabel()->setText(NSString::stringWithFormat("%@:", Value(NSLocalizedString("OrderTotalAmount"))));
    if (const auto total = tagged<KZLabel>(*cell, kCouponTotalLabelTag)) {
        const NSInteger quantity = couponInfo_["quantity"].integerValue();
        const MoneyAmount amount = MoneyAmount::fromValue(couponInfo_["price"]) * quantity;
        const std::string text =
            NSString::stringWithFormat("(%@%ld%@) %@%@", Value(NSLocalizedString("Tot.")), quantity, Value(NSLocalizedString("Piece")),
                                       Value(MoneyText::plainText(amount)), Value(NSLocalizedString("Yuan")));
        total->setOtherFontInRanges({});
        total->setOtherTextColorInRanges({});
        total->setText(text);
        const NSRange blank = NSString::rangeOfString(text, " ");
        if (blank.location != NSNotFound) {
            const NSRange tail = NSMakeRange(blank.location + 1, NSString::length(text) - blank.location - 1);
            total->setOtherFontInRanges({KZLabelFontInRange{StyleGuide_iPhone::normalFontStyle(), tail}});
            total->setOtherTextColorInRanges({KZLabelColorInRange{StyleGuide_iPhone::redTextColor(), tail}});
        }
    }
    return cell;
}

// The stepper

void OrderConfirmViewController_iPhone::minusButtonAction(UIControl& sender) {
    const NSInteger quantity = couponInfo_["quantity"].integerValue();
    if (quantity < 2) {
        sender.setEnabled(false);
        return;
    }
    couponInfo_.setObject(Value(quantity - 1), "quantity");
    tableView_->reloadData();
}

void OrderConfirmViewController_iPhone::plusButtonAction(UIControl& sender) {
    const NSInteger quantity = couponInfo_["quantity"].integerValue();
    if (quantity >= couponInfo_["stock"].integerValue()) {
        sender.setEnabled(false);
        return;
    }
    couponInfo_.setObject(Value(quantity + 1), "quantity");
    tableView_->reloadData();
}

// Buying

void OrderConfirmViewController_iPhone::submitButtonAction(UIControl& /*sender*/) {
    // One level of the application's blocking, this screen's own: others' blocks stay as they are.
    if (purchaseTouchBlock_.isHeld()) return;
    purchaseTouchBlock_.begin();
    const std::weak_ptr<OrderConfirmViewController_iPhone> weakSelf = sharedAs<OrderConfirmViewController_iPhone>();
    std::make_shared<CouponApi>()->purchaseCoupon(
        OrderRecord::userId(), OrderRecord::accessToken(), couponInfo_["coupon_id"].longLongValue(),
        static_cast<NSUInteger>(std::max<long long>(couponInfo_["quantity"].longLongValue(), 0)),
        [weakSelf](const Value& reply) {
            if (const auto self = weakSelf.lock()) self->handlePurchaseReply(reply);
        },
        [weakSelf](const NSError&) {
            if (const auto self = weakSelf.lock()) self->purchaseTouchBlock_.endAll();
        });
}

void OrderConfirmViewController_iPhone::handlePurchaseReply(const Value& reply) {
    purchaseTouchBlock_.endAll();
    if (reply["code"].integerValue() != 200) {
        TipsHUD_iPhone::showWithTips(reply["message"].stringValue(), TipsHUD_iPhone::kTipsTypeError);
        return;
    }
    const auto cashier = makeScreenNamed("CashViewController_iPhone");
    if (auto* screen = dynamic_cast<CashierScreen*>(cashier.get())) {
        screen->setOrderId(reply["order_no"].stringValue());
        screen->setOrderType(1);
        screen->setTotalAmount(MoneyAmount::fromValue(reply["total_pay_amount"]));
        screen->setIsBatch(0);
    }
    if (auto* base = dynamic_cast<BaseViewController_iPhone*>(cashier.get())) base->setPreviousControllerSnapshot(previousControllerSnapshot());
    if (const auto navigation = navigationController()) {
        navigation->popViewControllerAnimated(false);
        if (cashier) {
            cashier->setHidesBottomBarWhenPushed(true);
            navigation->pushViewController(cashier, true);
        }
    }
    auto& center = NSNotificationCenter::defaultCenter();
    center.postNotificationName("userOrdersDidChangeNotificationName");
    center.postNotificationName("userCouponsDidChangeNotificationName");
    AnalyticsClient::event("EVENT_PURCHASE_COUPONS");
}
