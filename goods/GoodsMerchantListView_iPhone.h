#pragma once

#include <memory>
#include <string>

#include "goods/GoodsDetailModuleView_iPhone.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UICollectionViewDataSource.h"
#include "platform/uikit/UICollectionViewDelegate.h"

class UICollectionView;

// A sideways strip of the merchant's recommended goods ("shop_goods" row, its "goods_data" list), one
// GoodsMerchantCell_iPhone a goods. A tap on a goods goes, with its index in the list, to the first
// adopter of GoodsMerchantListView_iPhoneDelegate up the responder chain. Made with make(); main
// thread only.
class GoodsMerchantListView_iPhone : public GoodsDetailModuleView_iPhone,
                                     public UICollectionViewDataSource,
                                     public UICollectionViewDelegate {
public:
    static constexpr const char* kCellIdentifier = "collectionCellIdentifier";

    // The grid lets go of its data source and delegate before it goes.
    ~GoodsMerchantListView_iPhone() override;
    void initWithFrame(CGRect frame) override;

    // A mutable copy of the row; the grid shows it.
    const Value& goodsInfo() const { return goodsInfo_; }
    void setGoodsInfo(const Value& goodsInfo);

    // The side of a goods picture on the main screen, ceil((W − 32) ÷ 3.2).
    static double itemSide();
    // One line of goods: the picture, 48 under it, 16 around; whatever the row.
    static double cellHeightWithGoodsInfo(const Value& goodsInfo, const std::string& type);

    // Reports "goodsMerchantListView:didSelectedItemAtIndex:" with the index the sender holds.
    void delegateWithSelector(std::string_view selector, const Sender& sender) override;

    NSInteger numberOfItemsInSection(UICollectionView& collectionView, NSInteger section) override;
    std::shared_ptr<UICollectionViewCell> cellForItemAtIndexPath(UICollectionView& collectionView,
                                                                 const NSIndexPath& indexPath) override;
    void didSelectItemAtIndexPath(UICollectionView& collectionView, const NSIndexPath& indexPath) override;

    const std::shared_ptr<UICollectionView>& collectionView() const { return collectionView_; }

private:
    Value goods() const;

    Value goodsInfo_;
    std::shared_ptr<UICollectionView> collectionView_;
};
