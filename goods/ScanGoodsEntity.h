#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "platform/foundation/Value.h"

// The goods a scan led to, kept with the scan in the scan history. Its archived form is a keyed
// dictionary with the one key "goods_info" holding {"goods_id", "goods_name", "image_url"}.
class ScanGoodsEntity final {
public:
    // Reads the goods back from an archive's keyed dictionary (the coder). Whatever is missing or of
    // another kind reads as 0 or the empty text.
    void initWithCoder(const Value& coder);
    // Writes the goods into the coder, a mutable dictionary; an empty name or picture address is left
    // out.
    void encodeWithCoder(const Value& coder) const;

    int64_t goodsId() const { return goodsId_; }
    void setGoodsId(int64_t goodsId) { goodsId_ = goodsId; }

    const std::string& goodsName() const { return goodsName_; }
    void setGoodsName(std::string goodsName) { goodsName_ = std::move(goodsName); }

    // The first picture of the goods' first SKU.
    const std::string& imageUrl() const { return imageUrl_; }
    void setImageUrl(std::string imageUrl) { imageUrl_ = std::move(imageUrl); }

private:
    int64_t goodsId_ = 0;
    std::string goodsName_;
    std::string imageUrl_;
};
