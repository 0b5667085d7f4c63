#pragma once

#include <memory>

#include "KZLibraries/KZLabelDelegate.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIView.h"

class GoodsSaleTypeView_iPhone;
class KZImageView;
class KZLabel;
class KZLinyLabel;
class UIButton;
class UILabel;

// The goods tile of the two-column goods lists (and of the home page's double-goods module): a square
// picture, two lines of name (overseas goods with their country's flag in front), the sale price with
// the struck market price under it, the sale-type tag right of the price and a cart button at the
// picture's right edge. A transparent button over the tile takes its taps; owners read goodsData back
// to learn which goods a tap concerns, and give the cart button its action.
//
// Tiles are reused by their tables, so every new record restates the cart button, the market price,
// the tag and the offsets. Made with make(), w wide and w + 85 high; main thread only.
class GoodsBlockInfoView_iPhone : public UIView, public KZLabelDelegate {
public:
    void initWithFrame(CGRect frame) override;

    // Places the flag of overseas goods before the name's indented first line.
    void labelDidDraw(KZLabel& label) override;

    // A goods record ("goods_img", "source", "country_image", "goods_name", "sale_price",
    // "market_price", "total_stock", "sale_type_name", "transport_type_name"; texts or numbers, missing
    // ones empty). The record held again changes nothing.
    const Value& goodsData() const { return goodsData_; }
    void setGoodsData(const Value& goodsData);

    const std::shared_ptr<UIButton>& goodsButton() const { return goodsButton_; }
    void setGoodsButton(std::shared_ptr<UIButton> button) { goodsButton_ = std::move(button); }
    const std::shared_ptr<UIButton>& operationButton() const { return operationButton_; }
    void setOperationButton(std::shared_ptr<UIButton> button) { operationButton_ = std::move(button); }
    // Whether goods without stock turn the cart button into a disabled caption; yes at first.
    bool showNoStockTip() const { return showNoStockTip_; }
    void setShowNoStockTip(bool show) { showNoStockTip_ = show; }

    const std::shared_ptr<KZImageView>& goodsImageView() const { return goodsImageView_; }
    const std::shared_ptr<KZLabel>& goodsNameLabel() const { return goodsNameLabel_; }
    const std::shared_ptr<UILabel>& priceLabel() const { return priceLabel_; }
    const std::shared_ptr<KZLinyLabel>& marketPriceLabel() const { return marketPriceLabel_; }
    // Null while the goods has neither a sale type nor a transport type.
    const std::shared_ptr<GoodsSaleTypeView_iPhone>& saleTypeView() const { return saleTypeView_; }
    bool isHaiTaoGoods() const { return isHaiTaoGoods_; }

private:
    Value goodsData_;
    std::shared_ptr<KZImageView> goodsImageView_;
    std::shared_ptr<KZLabel> goodsNameLabel_;
    std::shared_ptr<UILabel> priceLabel_;
    std::shared_ptr<KZLinyLabel> marketPriceLabel_;
    std::shared_ptr<GoodsSaleTypeView_iPhone> saleTypeView_;
    std::shared_ptr<UIButton> goodsButton_;
    std::shared_ptr<UIButton> operationButton_;
    bool showNoStockTip_ = true;
    bool isHaiTaoGoods_ = false;
    // The flag last placed on the name, taken away before another drawing places a new one.
    std::weak_ptr<KZImageView> flagView_;
};
