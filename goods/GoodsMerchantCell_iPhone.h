#pragma once

#include <memory>

#include "common/BaseCollectionViewCell_iPhone.h"

class KZImageView;
class KZLinyLabel;
class UILabel;

// One goods of the merchant's strip: a square picture, the name under it, and the price, with the
// market price struck out beside it when there is one (then the price stands right-aligned in the
// left half; without, it is centred under the name). Records: "goods_img", "goods_name",
// "sale_price", "market_price". Made with make(); main thread only.
class GoodsMerchantCell_iPhone : public BaseCollectionViewCell_iPhone {
public:
    ~GoodsMerchantCell_iPhone() override;
    void initWithFrame(CGRect frame) override;

    // Shows the goods at the cell's row; a value that is no list changes nothing.
    void setGoodsData(const Value& goodsData) override;

    void layoutSubviews() override;

    const std::shared_ptr<KZImageView>& goodsImageView() const { return goodsImageView_; }
    const std::shared_ptr<UILabel>& goodsNameLabel() const { return goodsNameLabel_; }
    const std::shared_ptr<UILabel>& goodsPriceLabel() const { return goodsPriceLabel_; }
    const std::shared_ptr<KZLinyLabel>& goodsOriginPriceLabel() const { return goodsOriginPriceLabel_; }

private:
    std::shared_ptr<KZImageView> goodsImageView_;
    std::shared_ptr<UILabel> goodsNameLabel_;
    std::shared_ptr<UILabel> goodsPriceLabel_;
    std::shared_ptr<KZLinyLabel> goodsOriginPriceLabel_;
};
