#pragma once

#include "platform/foundation/NSObjCRuntime.h"

class GoodsFreightView_iPhone;

// What the freight card tells whoever showed it. Optional.
class GoodsFreightView_iPhoneDelegate {
public:
    virtual ~GoodsFreightView_iPhoneDelegate() = default;
    // A button was used: its index in the order the buttons were added, heard as the card begins to go.
    virtual void didDismissWithButtonIndex(GoodsFreightView_iPhone& /*freightView*/, NSInteger /*buttonIndex*/) {}
};
