#pragma once

#include "platform/foundation/Value.h"

// What a scan hands the goods detail screen (GoodsDetailViewController_iPhone, found by that name):
// the goods record and the store record of the lookup's reply, so that the screen shows them without
// asking the server again. The goods screen adopts it with its own setters.
class ScannedGoodsScreen {
public:
    virtual ~ScannedGoodsScreen() = default;

    virtual void setGoodsInfo(const Value& goodsInfo) = 0;
    virtual void setStoreInfo(const Value& storeInfo) = 0;
};
