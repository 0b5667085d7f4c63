#pragma once

#include <memory>
#include <optional>
#include <string>

#include "KZLibraries/KZLabelDelegate.h"
#include "common/BaseTableViewCell_iPhone.h"
#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/NSIndexPath.h"

class KZButton;
class KZLabel;
class OrderGoodsTableViewCell_iPhoneDelegate;
class UIControl;
class UILabel;

// One goods of an order: its picture, name (after the flag of overseas goods), specification, price,
// quantity and promotion lines, and a band over the picture while the order's delivery time has run
// out. The order list, order confirmation and order detail show it; it only shows what it is given.
// Made with make(); main thread only.
class OrderGoodsTableViewCell_iPhone : public BaseTableViewCell_iPhone, public KZLabelDelegate {
public:
    static constexpr CGFloat kPlainHeight = 80;
    static constexpr CGFloat kPromotionLineHeight = 20;

    ~OrderGoodsTableViewCell_iPhone() override;
    void initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) override;

    // A copy is kept; a record equal to the one shown changes nothing.
    const Value& goodsInfo() const { return goodsInfo_; }
    void setGoodsInfo(const Value& goodsInfo);
    // 1: the delivery time stands; anything else shows the "DeliveryTimeOut" band.
    NSInteger deliveryStatus() const { return deliveryStatus_; }
    void setDeliveryStatus(NSInteger status);
    bool enableImageButton() const { return enableImageButton_; }
    void setEnableImageButton(bool enable);
    const std::optional<NSIndexPath>& indexPath() const { return indexPath_; }
    void setIndexPath(const std::optional<NSIndexPath>& indexPath) { indexPath_ = indexPath; }
    std::shared_ptr<OrderGoodsTableViewCell_iPhoneDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<OrderGoodsTableViewCell_iPhoneDelegate>& delegate) { delegate_ = delegate; }

    // The row's height for a goods record's "promotion": 80 without lines, else 83 + 20 a line.
    static CGFloat cellHeightWithCouponList(const Value& promotions);
    // The specification as the row writes it: "；" read as ";", one trailing ";" dropped; up to four
    // parts, two a line with a tab between them ("A:1\tB:2\nC:3\t"); one or two parts a line each.
    static std::string specificationText(const std::string& attribute);

    void itemsImageButtonAction(UIControl& sender);
    void refundButtonAction(UIControl& sender);
    // The flag in front of the name of overseas goods.
    void labelDidDraw(KZLabel& label) override;

    const std::shared_ptr<KZButton>& itemsImageButton() const { return itemsImageButton_; }
    const std::shared_ptr<UILabel>& deliveryStatusLabel() const { return deliveryStatusLabel_; }
    const std::shared_ptr<KZLabel>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<KZLabel>& specificationLabel() const { return specificationLabel_; }
    const std::shared_ptr<UILabel>& priceLabel() const { return priceLabel_; }
    const std::shared_ptr<UILabel>& quantityLabel() const { return quantityLabel_; }
    const std::shared_ptr<UIView>& couponView() const { return couponView_; }
    bool isHaiTaoGoods() const { return isHaiTaoGoods_; }
    // The flag while one is shown.
    std::shared_ptr<UIView> countryImageView() const { return countryImageView_.lock(); }

private:
    void showPromotions();

    Value goodsInfo_;
    std::optional<NSIndexPath> indexPath_;
    NSInteger deliveryStatus_ = 1;
    std::weak_ptr<OrderGoodsTableViewCell_iPhoneDelegate> delegate_;
    bool enableImageButton_ = false;

    std::shared_ptr<KZButton> itemsImageButton_;
    std::shared_ptr<UILabel> deliveryStatusLabel_;
    std::shared_ptr<KZLabel> nameLabel_;
    std::shared_ptr<KZLabel> specificationLabel_;
    std::shared_ptr<UILabel> priceLabel_;
    std::shared_ptr<UILabel> quantityLabel_;
    std::shared_ptr<UIView> couponView_;
    std::weak_ptr<UIView> countryImageView_;
    bool isHaiTaoGoods_ = false;
};
