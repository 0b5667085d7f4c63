#pragma once

#include "platform/foundation/Value.h"

class StoreListView_iPhone;

// Hears the store grid; optional.
class StoreListView_iPhoneDelegate {
public:
    virtual ~StoreListView_iPhoneDelegate() = default;
    // A store's button was tapped: the store's record.
    virtual void didSelectItemWithInfo(StoreListView_iPhone& /*view*/, const Value& /*storeInfo*/) {}
};
