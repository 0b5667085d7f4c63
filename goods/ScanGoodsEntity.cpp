/*
 * Packs the goods of a scan into a nested dictionary and unpacks it again; texts left out when
 * empty read back as empty, so a round trip gives the same three values.
 */
#include "goods/ScanGoodsEntity.h"

void ScanGoodsEntity::initWithCoder(const Value& coder) {
    const Value info = coder["goods_info"];
    goodsId_ = info["goods_id"].longLongValue();
    goodsName_ = info["goods_name"].stringValue();
    imageUrl_ = info["image_url"].stringValue();
}

void ScanGoodsEntity::encodeWithCoder(const Value& coder) const {
    Value info = Value::mutableDictionary({{"goods_id", Value(static_cast<long long>(goodsId_))}});
    if (!goodsName_.empty()) info.setObject(Value(goodsName_), "goods_name");
    if (!imageUrl_.empty()) info.setObject(Value(imageUrl_), "image_url");
    Value(coder).setObject(info, "goods_info");
}
