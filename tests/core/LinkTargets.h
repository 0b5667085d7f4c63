#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/AddToCartSheet.h"
#include "app/BrandGoodsScreen.h"
#include "app/CategoryScreen.h"
#include "app/CouponDetailScreen.h"
#include "app/CouponListTypeScreen.h"
#include "app/LinkedGoodsScreen.h"
#include "app/MerchantHomeScreen.h"
#include "app/OrderDetailScreen.h"
#include "app/OverseasGoodsPage.h"
#include "app/ThemeScreen.h"
#include "app/WheelScreen.h"
#include "common/BaseViewController_iPhone.h"
#include "common/WebViewController_iPhone.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIView.h"

// A screen of a later feature as links fill it: every setter it is given is recorded under the
// setter's name, so a test compares what the screen received with what the link says, and sees any
// setter the link should not have called.
class RecordingLinkTarget : public BaseViewController_iPhone,
                            public LinkedGoodsScreen,
                            public ThemeScreen,
                            public CategoryScreen,
                            public BrandGoodsScreen,
                            public CouponDetailScreen,
                            public WheelScreen,
                            public OrderDetailScreen,
                            public CouponListTypeScreen,
                            public MerchantHomeScreen {
public:
    void setGoodsId(int64_t goodsId) override { received.setObject(Value(goodsId), "setGoodsId"); }
    void setSourceId(int64_t sourceId) override { received.setObject(Value(sourceId), "setSourceId"); }
    void setSource(const Value& source) override { received.setObject(source ? source : Value::null(), "setSource"); }
    // Goods detail's and the merchant home's.
    void setMerchantId(int64_t merchantId) override { received.setObject(Value(merchantId), "setMerchantId"); }
    void setThemeId(int64_t themeId) override { received.setObject(Value(themeId), "setThemeId"); }
    void setCategoryId(int64_t categoryId) override { received.setObject(Value(categoryId), "setCategoryId"); }
    void setIsIndexCate(int64_t isIndexCate) override { received.setObject(Value(isIndexCate), "setIsIndexCate"); }
    void setWebParams(const Value& webParams) override { received.setObject(webParams, "setWebParams"); }
    void setBrandId(int64_t brandId) override { received.setObject(Value(brandId), "setBrandId"); }
    void setStoreId(int64_t storeId) override { received.setObject(Value(storeId), "setStoreId"); }
    void setCouponId(const std::string& couponId) override { received.setObject(Value(couponId), "setCouponId"); }
    void setWheelId(int64_t wheelId) override { received.setObject(Value(wheelId), "setWheelId"); }
    void setStoreCode(const std::string& storeCode) override { received.setObject(Value(storeCode), "setStoreCode"); }
    void setOrderId(const std::string& orderId) override { received.setObject(Value(orderId), "setOrderId"); }
    void setCouponCode(const std::string& couponCode) override { received.setObject(Value(couponCode), "setCouponCode"); }
    void setListType(int64_t listType) override { received.setObject(Value(listType), "setListType"); }

    Value received = Value::mutableDictionary();
};

// A class name as a template argument, so that each target is a class of its own.
template <size_t N>
struct TargetName {
    constexpr TargetName(const char (&name)[N]) { std::copy_n(name, N, text); }
    char text[N];
};

template <TargetName Name>
class LinkTarget : public RecordingLinkTarget {};

// Puts a recording screen in place of the named screen of a later feature.
template <TargetName Name>
void registerLinkTarget() {
    Class::registerClass<LinkTarget<Name>>(Name.text);
}

// The app's web page screen, without going to the network: what it was told is all a test reads.
class RecordingWebPage : public WebViewController_iPhone {
public:
    void viewDidLoad() override { BaseViewController_iPhone::viewDidLoad(); }
};

// The overseas-goods page, a web page screen with an address of its own.
class RecordingOverseasPage : public RecordingWebPage, public OverseasGoodsPage {
public:
    void setLinkString(const std::string& linkString) override { linkString_ = linkString; }
    const std::string& linkString() const { return linkString_; }

private:
    std::string linkString_;
};

// The SKU chooser as the add-to-cart link sets it up.
class RecordingSKUSheet : public UIView, public AddToCartSheet {
public:
    void initWithFrame(CGRect frame) override {
        UIView::initWithFrame(frame);
        ++initialisations;
    }
    void setGoodsId(int64_t goodsId) override { goodsId_ = goodsId; }
    void setIsAddToShoppingCart(bool isAddToShoppingCart) override { isAddToShoppingCart_ = isAddToShoppingCart; }
    void show() override { ++shows; }

    int64_t goodsId_ = -1;
    bool isAddToShoppingCart_ = false;
    int initialisations = 0;
    int shows = 0;
};

// Every screen a special link may open, as recordings under the real names.
inline void registerLinkTargets() {
    registerLinkTarget<"CouponListViewController_iPhone">();
    registerLinkTarget<"AccountViewController_iPhone">();
    registerLinkTarget<"GoodsDetailViewController_iPhone">();
    registerLinkTarget<"ThemesViewController_iPhone">();
    registerLinkTarget<"BrandViewController_iPhone">();
    registerLinkTarget<"CategoriesViewController_iPhone">();
    registerLinkTarget<"BrandGoodsListViewController_iPhone">();
    registerLinkTarget<"SignOnViewController_iPhone">();
    registerLinkTarget<"VipCardsViewController_iPhone">();
    registerLinkTarget<"ClassificationViewController_iPhone">();
    registerLinkTarget<"CouponDetailViewController_iPhone">();
    registerLinkTarget<"NearbyCouponDetailViewController_iPhone">();
    registerLinkTarget<"WheelViewController_iPhone">();
    registerLinkTarget<"OrderDetailViewController_iPhone">();
    registerLinkTarget<"MyCouponListViewController_iPhone">();
    registerLinkTarget<"WillInvalidCouponListViewController_iPhone">();
    registerLinkTarget<"MerchantHomeViewController_iPhone">();
    registerLinkTarget<"MessageListViewController_iPhone">();
    registerLinkTarget<"GoodTasteListViewController_iPhone">();
    registerLinkTarget<"MyQueueViewController_iPhone">();
    registerLinkTarget<"LoginViewController_iPhone">();
    Class::registerClass<RecordingWebPage>("WebViewController_iPhone");
    Class::registerClass<RecordingOverseasPage>("HaiTaoViewController_iPhone");
    Class::registerClass<RecordingSKUSheet>("GoodsSKUView_iPhone");
}
