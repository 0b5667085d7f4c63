#pragma once

#include <cstdint>
#include <string>

#include "platform/foundation/NSObjCRuntime.h"
#include "service/BaseModel.h"

// The goods service's lookup of a scanned code, as the screens that handle a scan call it: the goods
// service (GoodsApi, found by that name) adopts it with its method of the same name and arguments.
class GoodsScanLookup {
public:
    virtual ~GoodsScanLookup() = default;

    // "goods/scan_buy": the reply carries "code", "message", "goods" (a goods record whose "sku"
    // entries carry "images") and "store_info".
    virtual void goodsDetail(int64_t userId, const std::string& scanContent, const std::string& storeCode,
                             double longitude, double latitude, NSInteger type, BaseModel::ResponseBlock response,
                             BaseModel::FailureBlock failure) = 0;
};
