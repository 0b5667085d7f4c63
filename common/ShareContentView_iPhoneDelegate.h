#pragma once

#include "platform/foundation/NSObjCRuntime.h"

class ShareContentView_iPhone;

// Hears which target the user picked in the share sheet. The sheet stays open: the delegate dismisses
// it and sends the content.
class ShareContentView_iPhoneDelegate {
public:
    virtual ~ShareContentView_iPhoneDelegate() = default;

    // The target's fixed index (ShareContentView_iPhone::ShareTarget), whatever its place in the grid.
    virtual void didSelectItemWithIndex(ShareContentView_iPhone& /*shareContentView*/, NSInteger /*index*/) {}
};
