#pragma once

#include <cstdint>

// What a special link hands the list of soon-expiring coupons
// (WillInvalidCouponListViewController_iPhone, found by that name): which of its lists to show. The
// list screen adopts it with its own setter.
class CouponListTypeScreen {
public:
    virtual ~CouponListTypeScreen() = default;

    virtual void setListType(int64_t listType) = 0;
};
