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

// The wide goods card of the single-goods module: the picture on the left; on the right the name
// (overseas goods with their country's flag in front), the introduction in an outlined red tag, the
// sale price over the struck-through market price, and the sale-type tag beside the prices. A button
// over the whole card takes the taps; its owner gives it the action. Made with make(); main thread only.
class GoodsInfoView_iPhone : public UIView, public KZLabelDelegate {
public:
    // The module makes it as wide as the screen and ceil((W − 16) × 0.4) + 8 high.
    void initWithFrame(CGRect frame) override;

    // Places the flag of overseas goods before the name's indented first line.
    void labelDidDraw(KZLabel& label) override;

    // A goods card record ("goods_name", "goods_img", "intro", "source", "country_image",
    // "sale_price", "market_price", "sale_type_name", "transport_type_name"; missing texts are empty).
    // The record held again, or none, changes nothing.
    const Value& goodsInfo() const { return goodsInfo_; }
    void setGoodsInfo(const Value& goodsInfo);

    const std::shared_ptr<UIButton>& goodsButton() const { return goodsButton_; }

    const std::shared_ptr<KZImageView>& goodsImageView() const { return goodsImageView_; }
    const std::shared_ptr<KZLabel>& goodsNameLabel() const { return goodsNameLabel_; }
    const std::shared_ptr<UIButton>& tipsView() const { return tipsView_; }
    const std::shared_ptr<UILabel>& priceLabel() const { return priceLabel_; }
    const std::shared_ptr<KZLinyLabel>& marketPriceLabel() const { return marketPriceLabel_; }
    // Null while the goods has neither a sale type nor a transport type.
    const std::shared_ptr<GoodsSaleTypeView_iPhone>& saleTypeView() const { return saleTypeView_; }
    bool isHaiTaoGoods() const { return isHaiTaoGoods_; }

private:
    Value goodsInfo_;
    std::shared_ptr<KZImageView> goodsImageView_;
    std::shared_ptr<KZLabel> goodsNameLabel_;
    std::shared_ptr<UIButton> tipsView_;
    std::shared_ptr<UILabel> priceLabel_;
    std::shared_ptr<KZLinyLabel> marketPriceLabel_;
    bool isHaiTaoGoods_ = false;
    std::shared_ptr<GoodsSaleTypeView_iPhone> saleTypeView_;
    std::shared_ptr<UIButton> goodsButton_;
    // The flag last placed on the name, taken away before another drawing places a new one.
    std::weak_ptr<KZImageView> flagView_;
};
