#pragma once

#include "platform/foundation/Value.h"

class ThemesInfoTableViewCell_iPhone;

// Hears which goods of a two-tile row was tapped; optional.
class ThemesInfoTableViewCell_iPhoneDelegate {
public:
    virtual ~ThemesInfoTableViewCell_iPhoneDelegate() = default;
    // The goods record of the tapped tile.
    virtual void didSelectGoodsWithData(ThemesInfoTableViewCell_iPhone& /*cell*/, const Value& /*goodsData*/) {}
};
