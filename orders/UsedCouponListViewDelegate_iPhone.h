#pragma once

#include "platform/foundation/NSObjCRuntime.h"

class UsedCouponListView_iPhone;

// Hears the coupon chosen in the order confirmation's coupon panel, once, when the panel closes.
class UsedCouponListViewDelegate_iPhone {
public:
    virtual ~UsedCouponListViewDelegate_iPhone() = default;
    virtual void didSelectedCouponAtIndex(UsedCouponListView_iPhone& /*view*/, NSInteger /*index*/) {}
};
