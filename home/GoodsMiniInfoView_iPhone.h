#pragma once

#include <memory>

#include "platform/foundation/Value.h"
#include "platform/uikit/UIView.h"

class KZImageView;
class KZLinyLabel;
class UIButton;
class UILabel;

// The small goods card of the scrolling goods strips: a square picture, one line of name, the sale
// price beside the struck-through market price, and a tag in the picture's corner for goods that are
// sold out or whose offer is over. The strip hands a card its record only while the card is in view
// and nil once it scrolls out, so only visible cards load pictures. The button over the card joins it
// with its first record; its owner gives it the action. Made with make(); main thread only.
class GoodsMiniInfoView_iPhone : public UIView {
public:
    void initWithFrame(CGRect frame) override;

    // A goods card record, or nil to empty the card; the record held again changes nothing. Missing
    // texts and prices show empty.
    const Value& goodsData() const { return goodsData_; }
    void setGoodsData(const Value& goodsData);

    const std::shared_ptr<UIButton>& goodsButton() const { return goodsButton_; }
    void setGoodsButton(std::shared_ptr<UIButton> button) { goodsButton_ = std::move(button); }
    // The goods' offer is over: set before the record.
    bool isTimesOver() const { return isTimesOver_; }
    void setIsTimesOver(bool over) { isTimesOver_ = over; }

    const std::shared_ptr<KZImageView>& goodsImageView() const { return goodsImageView_; }
    const std::shared_ptr<UILabel>& goodsNameLabel() const { return goodsNameLabel_; }
    const std::shared_ptr<UILabel>& goodsPriceLabel() const { return goodsPriceLabel_; }
    const std::shared_ptr<KZLinyLabel>& goodsOriginPriceLabel() const { return goodsOriginPriceLabel_; }
    const std::shared_ptr<UIButton>& tagsButton() const { return tagsButton_; }

private:
    Value goodsData_;
    std::shared_ptr<KZImageView> goodsImageView_;
    std::shared_ptr<UILabel> goodsNameLabel_;
    std::shared_ptr<UILabel> goodsPriceLabel_;
    std::shared_ptr<KZLinyLabel> goodsOriginPriceLabel_;
    std::shared_ptr<UIButton> tagsButton_;
    std::shared_ptr<UIButton> goodsButton_;
    bool isTimesOver_ = false;
};
