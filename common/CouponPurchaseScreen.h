#pragma once

#include "platform/foundation/Value.h"

// What buying a coupon hands the order confirmation screen (OrderConfirmViewController_iPhone, found by
// that name): the purchase record {"coupon_id", "name", "price", "quantity", "stock"}, which switches the
// screen to buying that coupon. The confirmation screen adopts it with its own setter.
class CouponPurchaseScreen {
public:
    virtual ~CouponPurchaseScreen() = default;

    virtual void setCouponInfo(const Value& couponInfo) = 0;
};
