#pragma once

#include "platform/foundation/Value.h"

class GoodsInfoTableViewCell_iPhone;

// Hears which goods of a two-tile row was tapped; optional.
class GoodsInfoTableViewCell_iPhoneDelegate {
public:
    virtual ~GoodsInfoTableViewCell_iPhoneDelegate() = default;
    // The goods record of the tapped tile.
    virtual void didSelectGoodsWithData(GoodsInfoTableViewCell_iPhone& /*cell*/, const Value& /*goodsData*/) {}
};
