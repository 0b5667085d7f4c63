/*
 * Shows one order's amount and the buttons its status allows, and passes presses on to a delegate.
 * initWithStyle makes all the buttons once, hidden; setOrderInfo then hides them again, puts them
 * back in place and reveals those of the new status, so a reused row carries nothing over. The
 * delivery status changes the pay button's title, and the payment flag decides whether that button
 * shows at all. A press travels from the button's closure through an action method to report,
 * which calls the delegate with the row itself.
 */
#include "orders/OrderSummaryTableViewCell_iPhone.h"

#include "common/StyleGuide_iPhone.h"
#include "common/UIImage+Addition.h"
#include "orders/MoneyText.h"
#include "orders/OrderRecord.h"
#include "orders/OrderSummaryTableViewCell_iPhoneDelegate.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCellContentView.h"

namespace {

[[maybe_unused]] const bool registered =
    Class::registerClass<OrderSummaryTableViewCell_iPhone>("OrderSummaryTableViewCell_iPhone");

constexpr CGFloat kCaptionLeft = 15;
constexpr CGFloat kCaptionWidth = 55;
constexpr CGFloat kLabelHeight = 20;
constexpr CGFloat kAmountWidth = 100;

}  // namespace

OrderSummaryTableViewCell_iPhone::~OrderSummaryTableViewCell_iPhone() = default;

void OrderSummaryTableViewCell_iPhone::initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) {
    BaseTableViewCell_iPhone::initWithStyle(style, std::move(reuseIdentifier));
    const auto content = contentView();
    const CGFloat h = content->bounds().size.height;

    setBackgroundColor(UIColor::whiteColor());
    auto background = make<UIView>(&UIView::initWithFrame, bounds());
    background->setBackgroundColor(UIColor::whiteColor());
    setBackgroundView(background);

    auto caption = make<UILabel>(&UILabel::initWithFrame,
                                 CGRectMake(kCaptionLeft, (h - kLabelHeight) / 2, kCaptionWidth, kLabelHeight));
    caption->setBackgroundColor(UIColor::clearColor());
    caption->setFont(StyleGuide_iPhone::normalFontStyle());
    caption->setTextColor(StyleGuide_iPhone::darkTextColor());
    caption->setText(NSString::stringWithFormat("%@: ", NSLocalizedString("TotalAmount")));
    caption->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
    content->addSubview(caption);

    // Starts where the caption ends, at 15 + 55 = 70, so a wider caption moves the amount along
    // with it.
    totalAmountLabel_ = make<UILabel>(&UILabel::initWithFrame, CGRectMake(CGRectGetMaxX(caption->frame()),
                                                                          caption->frame().origin.y, kAmountWidth,
                                                                          kLabelHeight));
    totalAmountLabel_->setBackgroundColor(UIColor::clearColor());
    totalAmountLabel_->setFont(StyleGuide_iPhone::normalFontStyle());
    totalAmountLabel_->setTextColor(StyleGuide_iPhone::redTextColor());
    totalAmountLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
    content->addSubview(totalAmountLabel_);

    // The row owns its buttons and the buttons own these closures, so a strong reference here
    // would keep the row alive for good. Taking a pointer to itself also requires that a
    // shared_ptr already owns the row, which is why this happens in the init method and not in a
    // constructor.
    const std::weak_ptr<OrderSummaryTableViewCell_iPhone> weakSelf = sharedAs<OrderSummaryTableViewCell_iPhone>();
    auto action = [weakSelf](void (OrderSummaryTableViewCell_iPhone::*method)(UIControl&)) -> UIControl::Action {
        return [weakSelf, method](UIControl& sender) {
            // The lock keeps the row alive until the handler returns. shared_ptr has no ->*
            // operator, hence the get().
            if (const auto self = weakSelf.lock()) (self.get()->*method)(sender);
        };
    };
    cancelButton_ = makeButton("Cancel", false, action(&OrderSummaryTableViewCell_iPhone::cancelButtonAction));
    payButton_ = makeButton("Payment", true, action(&OrderSummaryTableViewCell_iPhone::payButtonAction));
    logisticsButton_ = makeButton("ViewLogistics", false, action(&OrderSummaryTableViewCell_iPhone::logisticsButtonAction));
    confirmButton_ = makeButton("ConfirmReceiving", true, action(&OrderSummaryTableViewCell_iPhone::confirmButtonAction));
    deleteButton_ = makeButton("DeleteOrder", false, action(&OrderSummaryTableViewCell_iPhone::deleteButtonAction));
    // makeButton puts each button in the right-hand place. Cancel normally stands beside the pay
    // button, so it starts in the left one.
    place(*cancelButton_, kLeftButtonOffset);
}

// Makes a button in the right-hand place, in red for the main action or grey for the others, and
// adds it hidden to the content view. The flexible left margin keeps its distance from the right
// edge when the row's width changes, so the offsets stay true after a resize.
std::shared_ptr<UIButton> OrderSummaryTableViewCell_iPhone::makeButton(const std::string& titleKey, bool red,
                                                                       UIControl::Action action) {
    const CGRect content = contentView()->bounds();
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(CGRectMake(content.size.width - kRightButtonOffset, content.size.height / 2 - kButtonHeight / 2,
                                kButtonWidth, kButtonHeight));
    button->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    button->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
    button->setTitle(NSLocalizedString(titleKey), UIControlStateNormal);
    if (red) {
        button->setTitleColor(StyleGuide_iPhone::lightTextColor(), UIControlStateNormal);
        button->setTitleColor(StyleGuide_iPhone::highlightedLightTextColor(), UIControlStateHighlighted);
        button->setBackgroundImage(Addition::resizeableImageNamed("bt_red_default"), UIControlStateNormal);
        button->setBackgroundImage(Addition::resizeableImageNamed("bt_red_pressed"), UIControlStateHighlighted);
    } else {
        button->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
        button->setTitleColor(StyleGuide_iPhone::highlightedDarkTextColor(), UIControlStateHighlighted);
        button->setBackgroundImage(Addition::resizeableImageNamed("bt_grey_default"), UIControlStateNormal);
        button->setBackgroundImage(Addition::resizeableImageNamed("bt_grey_pressed"), UIControlStateHighlighted);
    }
    button->addTarget(weak_from_this(), std::move(action), UIControlEventTouchUpInside);
    button->setHidden(true);
    contentView()->addSubview(button);
    return button;
}

// Moves the button sideways and leaves its size and y alone. In a content view 320 wide, offset 85
// gives x = 235 and offset 165 gives x = 155; with a width of 70 the pair covers 155 to 225 and
// 235 to 305.
void OrderSummaryTableViewCell_iPhone::place(UIButton& button, CGFloat offset) {
    CGRect frame = button.frame();
    frame.origin.x = contentView()->bounds().size.width - offset;
    button.setFrame(frame);
}

void OrderSummaryTableViewCell_iPhone::setOrderInfo(const Value& orderInfo) {
    // The first test lets the first call through while no order is kept yet. After that an equal
    // record returns early, with the buttons and their places left as the earlier call set them.
    if (orderInfo_ && orderInfo == orderInfo_) return;
    orderInfo_ = orderInfo;
    totalAmountLabel_->setText(MoneyText::yenTextOfPrice(orderInfo_["total_pay_amount"]));

    // The switch below just reveals buttons, so those of the previous order have to be hidden
    // first.
    for (const auto& button : {cancelButton_, payButton_, logisticsButton_, confirmButton_, deleteButton_}) {
        button->setHidden(true);
    }
    // A reused row may have moved them aside for another order's pair.
    place(*logisticsButton_, kRightButtonOffset);
    place(*deleteButton_, kRightButtonOffset);

    switch (orderInfo_["order_status"].integerValue()) {
    case OrderRecord::kWaitingForPayment: showPaymentButtons(); break;
    case OrderRecord::kWaitingForDelivery:
    case OrderRecord::kInRefunding:
        logisticsButton_->setHidden(false);
        break;
    case OrderRecord::kWaitingForReceiving:
        // 85 + 70 + 10 = 165, the same as the left place, but taken from the real width of the
        // neighbour so that the gap holds if that button changes size.
        place(*logisticsButton_, kRightButtonOffset + confirmButton_->frame().size.width + kButtonGap);
        logisticsButton_->setHidden(false);
        confirmButton_->setHidden(false);
        break;
    case OrderRecord::kClosed:
        deleteButton_->setHidden(false);
        break;
    case OrderRecord::kCompleted:
        place(*logisticsButton_, kRightButtonOffset + deleteButton_->frame().size.width + kButtonGap);
        logisticsButton_->setHidden(false);
        deleteButton_->setHidden(false);
        break;
    default: break;
    }
    // Set for every status, hidden button or not, because a reused row may still carry the other
    // delivery way's title.
    confirmButton_->setTitle(NSLocalizedString(orderInfo_["delivery_way"].integerValue() != 0 ? "ConfirmSelfDelivery"
                                                                                        : "ConfirmReceiving"),
                             UIControlStateNormal);
}

// Changes the title and not the visibility: 1 gives "Payment", while 0 or 2 gives "ModifyOrder".
// The value is kept so that the delegate can tell on a press which of the two was offered.
void OrderSummaryTableViewCell_iPhone::setDeliveryStatus(NSInteger status) {
    deliveryStatus_ = status;
    payButton_->setTitle(NSLocalizedString(status == 1 ? "Payment" : "ModifyOrder"), UIControlStateNormal);
}

// The flag is stored whatever the status, but the buttons are touched only for an order waiting
// for payment; otherwise a completed order would suddenly show a cancel button.
void OrderSummaryTableViewCell_iPhone::setPaymentBeingConfirmed(bool beingConfirmed) {
    paymentBeingConfirmed_ = beingConfirmed;
    if (orderInfo_["order_status"].integerValue() == OrderRecord::kWaitingForPayment) showPaymentButtons();
}

// Sets both buttons' visibility and the cancel button's place for either value of the flag, so it
// can be called repeatedly and in both directions. setOrderInfo may run it with the previous
// order's flag; setPaymentBeingConfirmed then corrects the result.
void OrderSummaryTableViewCell_iPhone::showPaymentButtons() {
    cancelButton_->setHidden(false);
    payButton_->setHidden(paymentBeingConfirmed_);
    place(*cancelButton_, paymentBeingConfirmed_ ? kRightButtonOffset : kLeftButtonOffset);
}

// The delegate is held weakly, so a press after it has gone does nothing. The local shared_ptr
// keeps it alive during the call.
void OrderSummaryTableViewCell_iPhone::report(
    void (OrderSummaryTableViewCell_iPhoneDelegate::*method)(OrderSummaryTableViewCell_iPhone&)) {
    if (const auto listener = delegate()) (listener.get()->*method)(*this);
}

void OrderSummaryTableViewCell_iPhone::cancelButtonAction(UIControl& /*sender*/) {
    report(&OrderSummaryTableViewCell_iPhoneDelegate::orderSummaryTableViewCellDidCancel);
}

void OrderSummaryTableViewCell_iPhone::payButtonAction(UIControl& /*sender*/) {
    report(&OrderSummaryTableViewCell_iPhoneDelegate::orderSummaryTableViewCellDidPay);
}

void OrderSummaryTableViewCell_iPhone::logisticsButtonAction(UIControl& /*sender*/) {
    report(&OrderSummaryTableViewCell_iPhoneDelegate::orderSummaryTableViewCellDidViewLogistics);
}

void OrderSummaryTableViewCell_iPhone::confirmButtonAction(UIControl& /*sender*/) {
    report(&OrderSummaryTableViewCell_iPhoneDelegate::orderSummaryTableViewCellDidConfirm);
}

void OrderSummaryTableViewCell_iPhone::deleteButtonAction(UIControl& /*sender*/) {
    report(&OrderSummaryTableViewCell_iPhoneDelegate::orderSummaryTableViewCellDidDelete);
}

void OrderSummaryTableViewCell_iPhone::repurchaseButtonAction(UIControl& /*sender*/) {
    report(&OrderSummaryTableViewCell_iPhoneDelegate::orderSummaryTableViewCellDidRepurchase);
}
