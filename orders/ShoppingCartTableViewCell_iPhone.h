#pragma once

#include <memory>
#include <optional>
#include <string>

#include "KZLibraries/KZLabelDelegate.h"
#include "common/BaseTableViewCell_iPhone.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/NSIndexPath.h"

class KZButton;
class KZLabel;
class KZLinyLabel;
class ShoppingCartTableViewCell_iPhoneDelegate;
class UIButton;
class UIControl;
class UILabel;

// One goods of a cart with its chosen SKU: the radio, the SKU's picture, name, specification and
// prices, a quantity stepper, an edit button and the goods' promotion lines. It decides nothing about
// the cart (selection, edit state, expanded promotions and every request are the owning list's); it
// only reports taps. The one change it makes itself is the quantity: a step within the purchase
// limits and the stock is written into the shown record (the list's own dictionary) before the list
// hears of it. The mall cart and the quick-delivery cart panel show it. Made with make(); main thread
// only.
class ShoppingCartTableViewCell_iPhone : public BaseTableViewCell_iPhone, public KZLabelDelegate {
public:
    ~ShoppingCartTableViewCell_iPhone() override;
    void initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) override;

    bool cellSelected() const { return cellSelected_; }
    // The radio's look only; the row never changes it itself.
    void setCellSelected(bool selected);
    const std::optional<NSIndexPath>& indexPath() const { return indexPath_; }
    void setIndexPath(const std::optional<NSIndexPath>& indexPath) { indexPath_ = indexPath; }
    std::shared_ptr<ShoppingCartTableViewCell_iPhoneDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<ShoppingCartTableViewCell_iPhoneDelegate>& delegate) { delegate_ = delegate; }
    // The record is kept by reference, not copied: the stepper writes into the list's own record.
    const Value& shoppingCartInfo() const { return shoppingCartInfo_; }
    void setShoppingCartInfo(const Value& info);
    // The SKU the goods has chosen ("selected_sku_code" among "sku"); nil for none.
    Value selectedSKUInfo() const;

    // Each boolean setter acts only on a change, so a reused row keeps the look of its last state.
    bool disableSelectButton() const { return disableSelectButton_; }
    void setDisableSelectButton(bool disable);
    bool disableEditButton() const { return disableEditButton_; }
    void setDisableEditButton(bool disable);
    bool editMode() const { return editMode_; }
    void setEditMode(bool editMode);
    bool hideEditMode() const { return hideEditMode_; }
    void setHideEditMode(bool hide);
    // Read by the next setShoppingCartInfo.
    bool isExpandCoupon() const { return isExpandCoupon_; }
    void setIsExpandCoupon(bool expand) { isExpandCoupon_ = expand; }

    // 80 without promotions; else the promotion text's height at its width, plus 85.
    static double cellHeightForData(const Value& info, bool isCouponExpand);

    // The flag of overseas goods in front of the name.
    void labelDidDraw(KZLabel& label) override;

    void chooseButtonAction(UIControl& sender);
    void goodsImageButtonAction(UIControl& sender);
    void specificationButtonAction(UIControl& sender);
    void minusButtonAction(UIControl& sender);
    void plusButtonAction(UIControl& sender);
    void editButtonAction(UIControl& sender);
    void couponExpandButtonAction(UIControl& sender);

    const std::shared_ptr<UIButton>& chooseButton() const { return chooseButton_; }
    const std::shared_ptr<KZButton>& goodsImageButton() const { return goodsImageButton_; }
    const std::shared_ptr<KZLabel>& goodsNameLabel() const { return goodsNameLabel_; }
    const std::shared_ptr<UILabel>& stateLabel() const { return stateLabel_; }
    const std::shared_ptr<UIButton>& specificationButton() const { return specificationButton_; }
    const std::shared_ptr<UIButton>& minusButton() const { return minusButton_; }
    const std::shared_ptr<UIButton>& quantityButton() const { return quantityButton_; }
    const std::shared_ptr<UIButton>& plusButton() const { return plusButton_; }
    const std::shared_ptr<KZLinyLabel>& originPriceLabel() const { return originPriceLabel_; }
    const std::shared_ptr<UILabel>& priceLabel() const { return priceLabel_; }
    const std::shared_ptr<UIButton>& editButton() const { return editButton_; }
    const std::shared_ptr<KZLabel>& couponLabel() const { return couponLabel_; }
    const std::shared_ptr<UIButton>& couponExpandButton() const { return couponExpandButton_; }
    bool isHaiTaoGoods() const { return isHaiTaoGoods_; }

private:
    void showValidity(const Value& sku);
    void showPromotions();
    void showQuantity(long long quantity);
    void lineUpStepper(double y);
    void report(void (ShoppingCartTableViewCell_iPhoneDelegate::*method)(ShoppingCartTableViewCell_iPhone&,
                                                                           const NSIndexPath&));

    bool cellSelected_ = false;
    std::optional<NSIndexPath> indexPath_;
    std::weak_ptr<ShoppingCartTableViewCell_iPhoneDelegate> delegate_;
    Value shoppingCartInfo_;
    bool disableSelectButton_ = false;
    bool disableEditButton_ = false;
    bool editMode_ = false;
    bool hideEditMode_ = false;
    bool isExpandCoupon_ = false;

    std::shared_ptr<UIButton> chooseButton_;
    std::shared_ptr<KZButton> goodsImageButton_;
    std::shared_ptr<KZLabel> goodsNameLabel_;
    std::shared_ptr<UILabel> stateLabel_;
    std::shared_ptr<UIButton> specificationButton_;
    std::shared_ptr<UIButton> minusButton_;
    std::shared_ptr<UIButton> quantityButton_;
    std::shared_ptr<UIButton> plusButton_;
    std::shared_ptr<KZLinyLabel> originPriceLabel_;
    std::shared_ptr<UILabel> priceLabel_;
    std::shared_ptr<UIButton> editButton_;
    std::shared_ptr<KZLabel> couponLabel_;
    std::shared_ptr<UIButton> couponExpandButton_;
    std::weak_ptr<UIView> countryImageView_;
    bool isHaiTaoGoods_ = false;
};
