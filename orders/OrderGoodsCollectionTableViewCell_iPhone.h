#pragma once

#include <memory>
#include <optional>
#include <string>

#include "common/BaseTableViewCell_iPhone.h"
#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/NSIndexPath.h"

class KZButton;
class OrderGoodsCollectionTableViewCell_iPhoneDelegate;
class UIControl;
class UILabel;

// The fourth goods row of an order of five or more goods in the order list: the pictures of goods 4,
// 5 and 6, the order's goods count, and three dots when there are more goods than the list shows.
// The count is set first: the goods setters read it. Made with make(); main thread only.
class OrderGoodsCollectionTableViewCell_iPhone : public BaseTableViewCell_iPhone {
public:
    // From this many goods on, some are shown nowhere in the list: the dots say so.
    static constexpr NSInteger kOmittedFrom = 7;
    static constexpr NSInteger kBandTag = 100;

    ~OrderGoodsCollectionTableViewCell_iPhone() override;
    void initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) override;

    NSInteger totalGoodsCount() const { return totalGoodsCount_; }
    void setTotalGoodsCount(NSInteger count);
    // Each a copy; nil hides its picture; a record equal to the one shown changes nothing.
    const Value& firstItemsInfo() const { return firstItemsInfo_; }
    void setFirstItemsInfo(const Value& info);
    const Value& secondItemsInfo() const { return secondItemsInfo_; }
    void setSecondItemsInfo(const Value& info);
    const Value& thirdItemsInfo() const { return thirdItemsInfo_; }
    void setThirdItemsInfo(const Value& info);
    // 1: the delivery time stands; anything else shows the "DeliveryTimeOut" band on every picture.
    NSInteger deliveryStatus() const { return deliveryStatus_; }
    void setDeliveryStatus(NSInteger status);
    bool enableImageButton() const { return enableImageButton_; }
    void setEnableImageButton(bool enable);
    const std::optional<NSIndexPath>& indexPath() const { return indexPath_; }
    void setIndexPath(const std::optional<NSIndexPath>& indexPath) { indexPath_ = indexPath; }
    std::shared_ptr<OrderGoodsCollectionTableViewCell_iPhoneDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<OrderGoodsCollectionTableViewCell_iPhoneDelegate>& delegate) {
        delegate_ = delegate;
    }

    void itemsImageButtonAction(UIControl& sender);

    const std::shared_ptr<KZButton>& firstItemsImageButton() const { return firstItemsImageButton_; }
    const std::shared_ptr<KZButton>& secondItemsImageButton() const { return secondItemsImageButton_; }
    const std::shared_ptr<KZButton>& thirdItemsImageButton() const { return thirdItemsImageButton_; }
    const std::shared_ptr<UILabel>& totalGoodsLabel() const { return totalGoodsLabel_; }
    const std::shared_ptr<UIView>& omitContainer() const { return omitContainer_; }

private:
    void setItemsInfo(Value& held, const Value& info, KZButton& picture);
    void showOmitted();

    Value firstItemsInfo_;
    Value secondItemsInfo_;
    Value thirdItemsInfo_;
    std::optional<NSIndexPath> indexPath_;
    NSInteger totalGoodsCount_ = 0;
    NSInteger deliveryStatus_ = 1;
    std::weak_ptr<OrderGoodsCollectionTableViewCell_iPhoneDelegate> delegate_;
    bool enableImageButton_ = false;

    std::shared_ptr<KZButton> firstItemsImageButton_;
    std::shared_ptr<KZButton> secondItemsImageButton_;
    std::shared_ptr<KZButton> thirdItemsImageButton_;
    std::shared_ptr<UILabel> totalGoodsLabel_;
    std::shared_ptr<UIView> omitContainer_;
};
