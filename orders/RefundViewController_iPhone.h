#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/BaseViewController_iPhone.h"
#include "common/CouponRefundScreen.h"
#include "common/RefundScreen.h"
#include "orders/ReasonPickerView_iPhoneDelegate.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UITextFieldDelegate.h"
#include "platform/uikit/UITextViewDelegate.h"

class UILabel;
class UIScrollView;
class UITextField;
class UITextView;

// The refund application of a paid goods order or of a bought coupon: one of five reasons, chosen in
// the reason sheet, and an explanation, sent to the server. A goods refund leads back to the orders
// waiting for delivery; a coupon refund to the result page. Entries stay across refused submissions.
// Made with make(); main thread only.
class RefundViewController_iPhone : public BaseViewController_iPhone,
                                    public RefundScreen,
                                    public CouponRefundScreen,
                                    public ReasonPickerView_iPhoneDelegate,
                                    public UITextFieldDelegate,
                                    public UITextViewDelegate {
public:
    void viewDidLoad() override;

    bool isCouponOrder() const { return isCouponOrder_; }
    void setIsCouponOrder(bool isCouponOrder) override { isCouponOrder_ = isCouponOrder; }
    const std::string& orderId() const { return orderId_; }
    void setOrderId(const std::string& orderId) override { orderId_ = orderId; }
    // Nothing until set: a goods order sends no coupon code.
    const std::optional<std::string>& couponCode() const { return couponCode_; }
    void setCouponCode(const std::string& couponCode) override { couponCode_ = couponCode; }

    // The localisation keys of the five reasons of an order kind.
    static Value reasonKeys(bool isCouponOrder);

    void submitButtonAction(UIControl& sender);
    bool backButtonAction(UIControl* sender) override;
    void showReasonPickerView();
    void reasonPickerViewDidPick(ReasonPickerView_iPhone& pickerView) override;

    bool textFieldShouldBeginEditing(UITextField& textField) override;
    bool shouldChangeTextInRange(UITextView& textView, NSRange range, const std::string& replacementText) override;
    void textViewDidChange(UITextView& textView) override;
    void keyboardWillShowFromRect(CGRect fromRect, CGRect toRect, double duration, NSInteger curve) override;
    void keyboardWillHideFromRect(CGRect fromRect, CGRect toRect, double duration, NSInteger curve) override;

    int64_t refundReason() const { return refundReason_; }
    const std::shared_ptr<UIScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<UITextField>& refundReasonTextfield() const { return refundReasonTextfield_; }
    const std::shared_ptr<UITextView>& refundIllustrationTextView() const { return refundIllustrationTextView_; }
    const std::shared_ptr<UILabel>& refundIllustrationLabel() const { return refundIllustrationLabel_; }
    const std::shared_ptr<UIButton>& submitButton() const { return submitButton_; }

private:
    void refundDidSucceed(const Value& reply);
    void returnToOrderList();

    std::shared_ptr<UIScrollView> scrollView_;
    std::shared_ptr<UITextField> refundReasonTextfield_;
    std::shared_ptr<UITextView> refundIllustrationTextView_;
    std::shared_ptr<UILabel> refundIllustrationLabel_;
    std::shared_ptr<UIButton> submitButton_;
    int64_t refundReason_ = 0;
    bool isCouponOrder_ = false;
    std::string orderId_;
    std::optional<std::string> couponCode_;
};
