#pragma once

#include <memory>
#include <string>

#include "common/BaseViewController_iPhone.h"
#include "common/RefundResultScreen.h"

class UIButton;
class UILabel;

// The result of a coupon refund asked for or withdrawn: a success line, after an application a box
// of what happens next, and a button back to the coupon's detail. Made with make(); main thread only.
class RefundApplySuccessViewController_iPhone : public BaseViewController_iPhone, public RefundResultScreen {
public:
    void viewDidLoad() override;

    bool isCancelRefund() const { return isCancelRefund_; }
    void setIsCancelRefund(bool isCancelRefund) override { isCancelRefund_ = isCancelRefund; }
    const std::string& orderId() const { return orderId_; }
    void setOrderId(const std::string& orderId) override { orderId_ = orderId; }

    // Back to the coupon's detail: the store coupon's on the stack, else the merchant coupon's, else
    // the screen below.
    void detailButtonAction(UIControl& sender);

    const std::shared_ptr<UILabel>& successTipLabel() const { return successTipLabel_; }
    const std::shared_ptr<UIView>& refundTipView() const { return refundTipView_; }
    const std::shared_ptr<UIButton>& detailButton() const { return detailButton_; }

private:
    std::shared_ptr<UILabel> successTipLabel_;
    std::shared_ptr<UIView> refundTipView_;
    std::shared_ptr<UIButton> detailButton_;
    bool isCancelRefund_ = false;
    std::string orderId_;
};
