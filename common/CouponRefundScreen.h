#pragma once

#include <string>

// What a coupon's detail hands the refund application (RefundViewController_iPhone, found by that
// name) to refund a bought coupon: the coupon order, that it is a coupon order, and the coupon's code.
// The refund screen adopts it with its own setters.
class CouponRefundScreen {
public:
    virtual ~CouponRefundScreen() = default;

    virtual void setOrderId(const std::string& orderId) = 0;
    virtual void setIsCouponOrder(bool isCouponOrder) = 0;
    virtual void setCouponCode(const std::string& couponCode) = 0;
};
