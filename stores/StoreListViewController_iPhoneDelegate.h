#pragma once

#include "platform/foundation/Value.h"

class StoreListViewController_iPhone;

// Hears the store chooser; optional.
class StoreListViewController_iPhoneDelegate {
public:
    virtual ~StoreListViewController_iPhoneDelegate() = default;
    // The user picked a store whose "mall_id" has text: its record, unchanged. The chooser stays open.
    virtual void didSelectStoreWithInfo(StoreListViewController_iPhone& /*controller*/, const Value& /*storeInfo*/) {}
};
