#pragma once

#include <memory>
#include <string>

#include "goods/GoodsDetailModuleView_iPhone.h"
#include "goods/ItemParameter.h"
#include "platform/uikit/UICollectionViewDataSource.h"
#include "platform/uikit/UICollectionViewDelegate.h"

class UICollectionView;
class UILabel;

// The coupons that can be taken for a goods or a merchant, as a grid of small tickets. Two forms,
// fixed when the strip is made:
//   port type 0, the coupon row of the goods detail table: a title at the left and at most two lines
//     of narrow coloured tickets (GoodsCouponCell_iPhone); every tap is reported, also on a coupon
//     already taken, since the screen then opens its take-coupon sheet;
//   port type 1, the head of a merchant's home page: three larger tickets a line
//     (MerchantCouponCell_iPhone) with the value, the condition and whether it can still be taken; a
//     tap on one taken ("getstatus" "getover") is ignored.
// A tap goes to the first adopter of GoodsCouponInfoView_iPhoneDelegate up the responder chain, with
// the item's index in the list. The record: {"type": "coupon" or "merchant", "goods_coupon": [entries
// with "coupon_content", "key_no", "getstatus", "merchantId", "templateId"]}.
// Made with make(); main thread only.
class GoodsCouponInfoView_iPhone : public GoodsDetailModuleView_iPhone,
                                   public UICollectionViewDataSource,
                                   public UICollectionViewDelegate {
public:
    static constexpr const char* kCouponCellIdentifier = "CouponCellIdentifier";
    static constexpr const char* kMerchantCouponCellIdentifier = "merchantCouponCellIndentifier";

    ~GoodsCouponInfoView_iPhone() override;
    // The goods detail form.
    void initWithFrame(CGRect frame) override;
    void initWithFramePortType(CGRect frame, NSInteger portType);

    // A mutable copy of the record; the grid shows it at the next reload.
    const Value& goodsInfo() const { return goodsInfo_; }
    void setGoodsInfo(const Value& goodsInfo);

    // 0 without coupons. The coupon row: two lines at most of four counted a line, 10 + lines × 36;
    // any other type (the merchant's page): three a line, 8 + lines × 62.
    static double cellHeightWithGoodsInfo(const Value& goodsInfo, const std::string& type);

    void reloadCollectionViewData();
    // Marks the coupon at that index taken ("getover") and shows it so; an index outside the list
    // changes nothing.
    void reloadCollectionViewDataWithIndex(NSInteger index);

    NSInteger portType() const { return portType_; }
    const ItemParameter& itemParameter() const { return itemParameter_; }
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UICollectionView>& collectionView() const { return collectionView_; }

    // Reports "goodsCouponInfoView:didSelectedItemAtIndex:" with the index the sender holds.
    void delegateWithSelector(std::string_view selector, const Sender& sender) override;

    void layoutSubviews() override;

    NSInteger numberOfItemsInSection(UICollectionView& collectionView, NSInteger section) override;
    std::shared_ptr<UICollectionViewCell> cellForItemAtIndexPath(UICollectionView& collectionView,
                                                                 const NSIndexPath& indexPath) override;
    void didSelectItemAtIndexPath(UICollectionView& collectionView, const NSIndexPath& indexPath) override;

    // Tickets of the goods detail form that fit in two lines on the main screen.
    static NSInteger maximumCouponCount();

private:
    Value coupons() const;

    Value goodsInfo_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UICollectionView> collectionView_;
    NSInteger portType_ = 0;
    ItemParameter itemParameter_;
};
