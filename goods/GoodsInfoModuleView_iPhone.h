#pragma once

#include <memory>
#include <string>

#include "KZLibraries/KZLabelDelegate.h"
#include "goods/GoodsDetailModuleView_iPhone.h"

class KZLabel;
class KZLinyLabel;

// The shared base of the goods detail's name row ("goodsName"): the name, the selling point under it
// and the price line (price, struck-out market price, discount badge). Subclasses set the name and
// then lay out the rest with setupGoodsInfoContent. Prices read "￥" and their text; the market price
// and the discount show only when the market price is above the sale price. Made with make(); main
// thread only.
class GoodsInfoModuleView_iPhone : public GoodsDetailModuleView_iPhone, public KZLabelDelegate {
public:
    void initWithFrame(CGRect frame) override;

    // A mutable copy of the row; nothing on screen changes by itself.
    const Value& goodsInfo() const { return goodsInfo_; }
    virtual void setGoodsInfo(const Value& goodsInfo);

    // Lays out the selling point and the price line from the row, under the name as it stands.
    void setupGoodsInfoContent();

    // 0 for any row but "goodsName"; else the selling point's part, 51 for a price line when the row
    // has "sku_info", and 14.
    static double cellHeightWithGoodsInfo(const Value& goodsInfo, const std::string& type);

    const std::shared_ptr<KZLabel>& goodsNameLabel() const { return goodsNameLabel_; }
    const std::shared_ptr<KZLabel>& recommendLabel() const { return recommendLabel_; }
    const std::shared_ptr<KZLabel>& goodsPriceLabel() const { return goodsPriceLabel_; }
    const std::shared_ptr<KZLinyLabel>& goodsOriginPriceLabel() const { return goodsOriginPriceLabel_; }
    const std::shared_ptr<KZLabel>& goodsDiscountLabel() const { return goodsDiscountLabel_; }

protected:
    // The main screen's width, that every width of the row follows.
    static double screenWidth();
    // The row's first SKU; an empty dictionary when it has none or something else.
    Value skuInfo() const;
    // The buying limit in words ("GoodsDetailLimitBuyTips" with the limit).
    static std::string limitText(NSInteger limit);

private:
    Value goodsInfo_;
    std::shared_ptr<KZLabel> goodsNameLabel_;
    std::shared_ptr<KZLabel> recommendLabel_;
    std::shared_ptr<KZLabel> goodsPriceLabel_;
    std::shared_ptr<KZLinyLabel> goodsOriginPriceLabel_;
    std::shared_ptr<KZLabel> goodsDiscountLabel_;
};
