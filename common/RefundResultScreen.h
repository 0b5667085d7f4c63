#pragma once

#include <string>

// What the coupon refund screens hand the refund result page (RefundApplySuccessViewController_iPhone,
// found by that name) before pushing it. The page adopts it with its own setters.
class RefundResultScreen {
public:
    virtual ~RefundResultScreen() = default;

    virtual void setOrderId(const std::string& orderId) = 0;
    // True after a refund was withdrawn, false after one was asked for.
    virtual void setIsCancelRefund(bool isCancelRefund) = 0;
};
