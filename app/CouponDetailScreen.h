#pragma once

#include <string>

// What a special link hands a coupon's detail screen, the store coupon's
// (CouponDetailViewController_iPhone) and the merchant coupon's
// (NearbyCouponDetailViewController_iPhone), both found by name. Each adopts it with its own setter.
class CouponDetailScreen {
public:
    virtual ~CouponDetailScreen() = default;

    virtual void setCouponId(const std::string& couponId) = 0;
};
