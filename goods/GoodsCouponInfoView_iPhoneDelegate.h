#pragma once

#include <array>
#include <string_view>

#include "platform/foundation/NSObjCRuntime.h"

class GoodsCouponInfoView_iPhone;

// What the coupon strip asks of its host (the goods detail screen, the merchant home); optional.
class GoodsCouponInfoView_iPhoneDelegate {
public:
    static constexpr std::array<std::string_view, 1> selectors{"goodsCouponInfoView:didSelectedItemAtIndex:"};

    virtual ~GoodsCouponInfoView_iPhoneDelegate() = default;
    // The coupon at that index of the strip's list was tapped.
    virtual void didSelectedItemAtIndex(GoodsCouponInfoView_iPhone& /*view*/, NSInteger /*index*/) {}
};
