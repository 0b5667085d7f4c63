#pragma once

#include <memory>
#include <string>

#include "common/BaseTableViewCell_iPhone.h"
#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIControl.h"

class OrderSummaryTableViewCell_iPhoneDelegate;
class UIButton;
class UILabel;

// The last row of an order in the order list: the amount to pay and the buttons of the order's
// status (cancel and pay; view logistics; confirm receipt; delete). It reports the buttons to its
// delegate and decides nothing itself. The owner sets the order first, then the delivery status and
// whether a payment is being confirmed.
// Made with make(); main thread only.
class OrderSummaryTableViewCell_iPhone : public BaseTableViewCell_iPhone {
public:
    static constexpr CGFloat kButtonWidth = 70;
    static constexpr CGFloat kButtonHeight = 30;
    // The right button ends 15 points before the content's right edge, the left one 10 before it.
    static constexpr CGFloat kRightButtonOffset = 85;
    static constexpr CGFloat kLeftButtonOffset = 165;
    static constexpr CGFloat kButtonGap = 10;

    ~OrderSummaryTableViewCell_iPhone() override;
    void initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) override;

    // Kept as given; a record equal to the one shown changes nothing.
    const Value& orderInfo() const { return orderInfo_; }
    void setOrderInfo(const Value& orderInfo);
    // 1: the order may be paid as it stands; anything else: its delivery time ran out, and the pay
    // button offers to change the order.
    NSInteger deliveryStatus() const { return deliveryStatus_; }
    void setDeliveryStatus(NSInteger status);
    // A client reported the order paid and the service has not read it so yet: an order waiting for
    // payment shows no pay button, and its cancel button takes the pay button's place.
    bool paymentBeingConfirmed() const { return paymentBeingConfirmed_; }
    void setPaymentBeingConfirmed(bool beingConfirmed);
    std::shared_ptr<OrderSummaryTableViewCell_iPhoneDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<OrderSummaryTableViewCell_iPhoneDelegate>& delegate) { delegate_ = delegate; }

    void cancelButtonAction(UIControl& sender);
    void payButtonAction(UIControl& sender);
    void logisticsButtonAction(UIControl& sender);
    void confirmButtonAction(UIControl& sender);
    void deleteButtonAction(UIControl& sender);
    void repurchaseButtonAction(UIControl& sender);

    const std::shared_ptr<UILabel>& totalAmountLabel() const { return totalAmountLabel_; }
    const std::shared_ptr<UIButton>& cancelButton() const { return cancelButton_; }
    const std::shared_ptr<UIButton>& payButton() const { return payButton_; }
    const std::shared_ptr<UIButton>& logisticsButton() const { return logisticsButton_; }
    const std::shared_ptr<UIButton>& confirmButton() const { return confirmButton_; }
    const std::shared_ptr<UIButton>& deleteButton() const { return deleteButton_; }

private:
    std::shared_ptr<UIButton> makeButton(const std::string& titleKey, bool red, UIControl::Action action);
    // The button's place at an offset from the content's right edge.
    void place(UIButton& button, CGFloat offset);
    void showPaymentButtons();
    void report(void (OrderSummaryTableViewCell_iPhoneDelegate::*method)(OrderSummaryTableViewCell_iPhone&));

    Value orderInfo_;
    NSInteger deliveryStatus_ = 1;
    bool paymentBeingConfirmed_ = false;
    std::weak_ptr<OrderSummaryTableViewCell_iPhoneDelegate> delegate_;

    std::shared_ptr<UILabel> totalAmountLabel_;
    std::shared_ptr<UIButton> cancelButton_;
    std::shared_ptr<UIButton> payButton_;
    std::shared_ptr<UIButton> logisticsButton_;
    std::shared_ptr<UIButton> confirmButton_;
    std::shared_ptr<UIButton> deleteButton_;
};
