#pragma once

#include <cstdint>

#include "platform/foundation/Value.h"

// What a special link hands the goods detail screen (GoodsDetailViewController_iPhone, found by that
// name): which goods, from which source and merchant. The goods screen adopts it with its own setters.
class LinkedGoodsScreen {
public:
    virtual ~LinkedGoodsScreen() = default;

    virtual void setGoodsId(int64_t goodsId) = 0;
    virtual void setSourceId(int64_t sourceId) = 0;
    // The link's "source" as the record holds it: a text from a link, whatever a screen put there.
    virtual void setSource(const Value& source) = 0;
    virtual void setMerchantId(int64_t merchantId) = 0;
};
