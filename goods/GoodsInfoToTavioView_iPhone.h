#pragma once

#include <memory>
#include <string>

#include "goods/GoodsInfoModuleView_iPhone.h"

class UIButton;
class UIControl;
class UILabel;
class UIView;

// The name row of goods from a store in the quick-delivery mode (source code 3): a narrower name that
// starts with the buying limit, a favourite button with its caption beside it and an add-to-cart
// button on the price line. Both buttons report to the first adopter of
// GoodsInfoToTavioView_iPhoneDelegate up the responder chain. Made with make(); main thread only.
class GoodsInfoToTavioView_iPhone : public GoodsInfoModuleView_iPhone {
public:
    void initWithFrame(CGRect frame) override;

    void setGoodsInfo(const Value& goodsInfo) override;
    // Whether the goods is among the favourites, as the screen knows it.
    void refreshCollectionStatus(bool isFavourite);
    void refreshAddToCarButtonEnabled(bool enabled);

    void collectionButtonAction(UIControl& sender);
    void addToCartButtonHandler(UIControl& sender);
    // Forwards the three selectors of the protocol, always with this section as the argument.
    void delegateWithSelector(std::string_view selector, const Sender& sender) override;

    // The base's height and the 46 points of the buttons' row.
    static double cellHeightWithGoodsInfo(const Value& goodsInfo, const std::string& type);

    const std::shared_ptr<UIButton>& collectionButton() const { return collectionButton_; }
    const std::shared_ptr<UILabel>& collectionLabel() const { return collectionLabel_; }
    const std::shared_ptr<UIButton>& addToCartButton() const { return addToCartButton_; }
    const std::shared_ptr<UIView>& separatorLine() const { return separatorLine_; }

private:
    std::shared_ptr<UIView> separatorLine_;
    std::shared_ptr<UIButton> collectionButton_;
    std::shared_ptr<UILabel> collectionLabel_;
    std::shared_ptr<UIButton> addToCartButton_;
};
