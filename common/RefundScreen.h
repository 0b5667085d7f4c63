#pragma once

#include <string>

// What the order detail and the coupon detail screens hand the refund application
// (RefundViewController_iPhone, found by that name) before pushing it. The screen adopts it with its
// own setters.
class RefundScreen {
public:
    virtual ~RefundScreen() = default;

    // The "order_id" of the goods order or of the coupon order; an empty one is sent as it is.
    virtual void setOrderId(const std::string& orderId) = 0;
    // A coupon order offers the coupon reasons and goes to the coupon refund request.
    virtual void setIsCouponOrder(bool isCouponOrder) = 0;
    // The bought coupon's code, sent with a coupon order's refund.
    virtual void setCouponCode(const std::string& couponCode) = 0;
};
