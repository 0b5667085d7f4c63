#pragma once

#include <string>

// What the refund progress of a coupon order hands the refund result page
// (RefundApplySuccessViewController_iPhone, found by that name) after the refund was withdrawn: the
// order, and that the page reports a withdrawal. The result page adopts it with its own setters.
class RefundResultScreen {
public:
    virtual ~RefundResultScreen() = default;

    virtual void setOrderId(const std::string& orderId) = 0;
    virtual void setIsCancelRefund(bool isCancelRefund) = 0;
};
