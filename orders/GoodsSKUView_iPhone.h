#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "KZLibraries/KZLabelDelegate.h"
#include "app/AddToCartSheet.h"
#include "common/TouchBlock.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIView.h"

class GoodsSKUView_iPhoneDelegate;
class KZImageView;
class KZLabel;
class UIButton;
class UIControl;
class UILabel;
class UIScrollView;

// The sheet that rises over a dimmed screen to choose one SKU of a goods by its specification values
// (a colour and a size, say) and a quantity. Values are buttons grouped by specification name; a
// value that cannot lead to an SKU in stock is disabled; the header shows the picture, name, price and
// stock of what is chosen; the stepper keeps the quantity within the purchase limits and the stock.
// Confirm adds the SKU to the cart, buys it at once (parcel split, then order confirmation), or hands
// the choice to the delegate, as the caller set it up.
//
// A caller makes it with its navigation controller's bounds, adds it to the tab bar shell's view,
// sets a goods record or a goods id, the mode and the delegate, calls show and lets it go: the sheet
// frees itself when it has left its superview. It works on its own copy of the record; the caller's
// record never changes. Made with make(); main thread only.
class GoodsSKUView_iPhone : public UIView, public KZLabelDelegate, public AddToCartSheet {
public:
    static constexpr const char* kPageName = "GoodsSKUView_iPhone";
    // Value buttons carry (group index + 1) × kTagStep + value index, so a group holds kTagStep values.
    static constexpr NSInteger kTagStep = 1000;

    ~GoodsSKUView_iPhone() override;
    void initWithFrame(CGRect frame) override;

    int64_t goodsId() const { return goodsId_; }
    // show fetches the record of this goods when none is held.
    void setGoodsId(int64_t goodsId) override { goodsId_ = goodsId; }
    // The sheet's own mutable copy, where it keeps "sku", "quantity" and "selected_sku_code" current.
    const Value& goodsInfo() const { return goodsInfo_; }
    void setGoodsInfo(const Value& goodsInfo);
    bool isAddToShoppingCart() const { return isAddToShoppingCart_; }
    void setIsAddToShoppingCart(bool add) override { isAddToShoppingCart_ = add; }
    // Wins over adding to the cart when both are set.
    bool isPurchaseNow() const { return isPurchaseNow_; }
    void setIsPurchaseNow(bool purchase) { isPurchaseNow_ = purchase; }
    std::shared_ptr<GoodsSKUView_iPhoneDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<GoodsSKUView_iPhoneDelegate>& delegate) { delegate_ = delegate; }
    // After an add, the floating cart's flight instead of a tip.
    bool isShowAddAnimation() const { return isShowAddAnimation_; }
    void setIsShowAddAnimation(bool show) { isShowAddAnimation_ = show; }
    bool isShowQuantityControl() const { return isShowQuantityControl_; }
    void setIsShowQuantityControl(bool show) { isShowQuantityControl_ = show; }

    // Fetches the record first when there is none; then presents the sheet, or adds a goods without
    // specifications at once, or tells that there is nothing to buy and goes.
    void show() override;
    // The panel sinks, the dim fades, and the sheet leaves its superview. A link that opens a screen
    // dismisses a sheet asked for the same way, shown or still fetching its goods; one dismissed
    // while fetching takes its wait box along and never rises.
    void dismiss();

    void closeButtonAction(UIControl& sender);
    void confirmButtonAction(UIControl& sender);
    void minusButtonAction(UIControl& sender);
    void plusButtonAction(UIControl& sender);
    void skuItemButtonAction(UIControl& sender);
    // The flag of overseas goods in front of the name.
    void labelDidDraw(KZLabel& label) override;

    // The specification groups, their values, and the chosen value of each (-1 for none).
    const std::vector<std::string>& skuKeyList() const { return skuKeyList_; }
    const std::vector<std::vector<std::string>>& skuValueList() const { return skuValueList_; }
    const std::vector<NSInteger>& selectedIndexList() const { return selectedIndexList_; }
    int64_t goodsStock() const { return goodsStock_; }
    // The SKUs that the chosen values still allow, in order.
    std::vector<Value> selectedSKUsInfo() const;
    // Whether some SKU in stock carries every one of these closed pairs ("name:value;").
    bool skuAvailableForItems(const std::vector<std::string>& items) const;
    // The value button of a group and value; nullptr when there is none.
    std::shared_ptr<UIButton> valueButton(NSInteger group, NSInteger value) const;

    const std::shared_ptr<UIView>& containerView() const { return containerView_; }
    const std::shared_ptr<KZImageView>& goodsImageView() const { return goodsImageView_; }
    const std::shared_ptr<KZLabel>& goodsNameLabel() const { return goodsNameLabel_; }
    const std::shared_ptr<UILabel>& goodsPriceLabel() const { return goodsPriceLabel_; }
    const std::shared_ptr<UILabel>& goodsStockLabel() const { return goodsStockLabel_; }
    const std::shared_ptr<UIScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<UIButton>& minusButton() const { return minusButton_; }
    const std::shared_ptr<UIButton>& quantityButton() const { return quantityButton_; }
    const std::shared_ptr<UIButton>& plusButton() const { return plusButton_; }
    const std::shared_ptr<UIButton>& confirmButton() const { return confirmButton_; }
    const std::shared_ptr<UIButton>& closeButton() const { return closeButton_; }
    bool isBlockingTouches() const { return touchBlock_.isHeld(); }
    // A fetch, an add or a purchase is on its way.
    bool isRequesting() const { return isRequesting_; }

private:
    void fetchGoodsDetailInfo();
    // Its goods are on their way, under its wait box.
    bool isFetching() const { return isRequesting_ && goodsInfo_.isNil(); }
    void layoutSKUItems();
    void changeSelectState();
    void present();
    void purchase(const std::string& skuCode, NSInteger quantity);
    void addToShoppingCart(const std::string& skuCode, NSInteger quantity);
    // The store that sells the goods: none for a goods of the mall, else the one its record names (the
    // cart bar's when it names none).
    std::optional<std::string> storeOfGoods() const;
    void showHeaderForWholeGoods();
    void showHeaderForSku(const Value& sku);
    void showStock(int64_t stock);
    std::vector<std::string> disabledPairs() const;
    // The purchase limits as a pair: both 0 is at least 1 and no most.
    NSInteger lowerBound() const;
    std::optional<NSInteger> upperBound() const;
    NSInteger quantity() const;
    void setQuantity(NSInteger quantity);
    std::vector<Value> skus() const;

    int64_t goodsId_ = 0;
    Value goodsInfo_;
    bool isAddToShoppingCart_ = false;
    bool isPurchaseNow_ = false;
    std::weak_ptr<GoodsSKUView_iPhoneDelegate> delegate_;
    bool isShowAddAnimation_ = false;
    bool isShowQuantityControl_ = true;

    std::vector<std::string> skuKeyList_;
    std::vector<std::vector<std::string>> skuValueList_;
    std::vector<NSInteger> selectedIndexList_;
    int64_t goodsStock_ = 0;
    bool isHaiTaoGoods_ = false;
    bool isNeedShowOverlayer_ = false;
    bool isPresented_ = false;
    bool isDismissing_ = false;
    bool isRequesting_ = false;

    std::shared_ptr<UIView> containerView_;
    std::shared_ptr<KZImageView> goodsImageView_;
    std::shared_ptr<KZLabel> goodsNameLabel_;
    std::shared_ptr<UILabel> goodsPriceLabel_;
    std::shared_ptr<UILabel> goodsStockLabel_;
    std::shared_ptr<UIScrollView> scrollView_;
    std::shared_ptr<UIButton> minusButton_;
    std::shared_ptr<UIButton> quantityButton_;
    std::shared_ptr<UIButton> plusButton_;
    std::shared_ptr<UIButton> closeAreaButton_;
    std::shared_ptr<UIButton> closeButton_;
    std::shared_ptr<UIView> topLine_;
    std::shared_ptr<UIView> bottomLine_;
    std::shared_ptr<UIButton> confirmButton_;
    std::weak_ptr<UIView> countryImageView_;
    // From a fetched record until it is presented, and from an accepted add until the sheet goes.
    TouchBlock touchBlock_;
};
