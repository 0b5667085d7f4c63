#pragma once

#include <array>
#include <string_view>

#include "platform/foundation/NSObjCRuntime.h"

class GoodsMerchantListView_iPhone;

// What the strip of the merchant's goods asks of the screen; optional.
class GoodsMerchantListView_iPhoneDelegate {
public:
    static constexpr std::array<std::string_view, 1> selectors{"goodsMerchantListView:didSelectedItemAtIndex:"};

    virtual ~GoodsMerchantListView_iPhoneDelegate() = default;
    // The goods at that index of the row's list was tapped: open it.
    virtual void didSelectedItemAtIndex(GoodsMerchantListView_iPhone& /*view*/, NSInteger /*index*/) {}
};
