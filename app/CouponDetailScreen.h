#pragma once

#include <string>

// What a special link or a message hands a coupon's detail screen, the store coupon's
// (CouponDetailViewController_iPhone) and the merchant coupon's
// (NearbyCouponDetailViewController_iPhone), both found by name. Each adopts it with its own setters.
class CouponDetailScreen {
public:
    virtual ~CouponDetailScreen() = default;

    virtual void setCouponId(const std::string& couponId) = 0;
    // The order that bought the coupon and the coupon's own code, where the opener knows them.
    virtual void setOrderId(const std::string& orderId) = 0;
    virtual void setCouponCode(const std::string& couponCode) = 0;
};
