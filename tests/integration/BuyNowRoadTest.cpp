#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/PageManager.h"
#include "goods/GoodsDetailViewController_iPhone.h"
#include "orders/GoodsSKUView_iPhone.h"
#include "platform/uikit/UIButton.h"
#include "quick_delivery/TavioShoppingCartOperationView_iPhone.h"
#include "tests/integration/LaunchDriving.h"

namespace {

// The launched app of a member with store 88 chosen for quick delivery; a goods of one kind to buy.
class BuyNowRoadTest : public LaunchedAppFixture {
protected:
    void SetUp() override {
        LaunchedAppFixture::SetUp();
        TavioShoppingCartOperationView_iPhone::resetForTesting();
        service.on("goods/detail", [](const StandInRequest&) {
            return StandInReply::json(R"({"code":200,"goods":{"goods_id":12,"goods_name":"Linen shirt","source":"",)"
                                      R"("sku":[{"sku_code":"L","sku_name":"Linen","sku_num":3,"sale_price":"199.00"}]}})");
        });
        service.on("order/split_parcel", [](const StandInRequest&) {
            return StandInReply::json(R"({"code":200,"result":[{"merchant_id":7,"goods":[]}]})");
        });
        memberWithStore();
        launchToIdle();
    }
    void TearDown() override {
        LaunchedAppFixture::TearDown();
        TavioShoppingCartOperationView_iPhone::resetForTesting();
    }

    // A link of a home module or a web page: it opens on the tab shown, leaving the other tabs as they are.
    void follow(const char* type) {
        Value link = Value::dictionary({{"type", Value(type)}});
        if (std::string(type) == "good") link = Value::dictionary({{"type", Value(type)}, {"goods_id", Value(12)}});
        PageManager::sharedManager()->processSpecialLinkWithInfo(link);
        driver.pump(UIViewController::kTransitionDuration);
        settle();
    }
    void selectTab(NSInteger index) {
        appShell()->setSelectedIndex(static_cast<NSUInteger>(index));
        settle();
    }
};

// Buy now on a goods page is made in the quick-delivery store (the bar's: one store at a time in the
// whole app) in the quick-delivery mode, whichever stack the page is on, and above the store's home
// whatever mode the mall home seen in another tab left; in none in the mall mode on a mall stack.
TEST_F(BuyNowRoadTest, BuyNowSendsTheQuickDeliveryStoreInItsModeOrAboveItsHome) {
    const NSInteger home = appShell()->tabbarIndexHome(), coupons = appShell()->tabbarIndexCoupon(), me = appShell()->tabbarIndexMy();
    const struct {
        const char* road;
        std::function<void()> open;
        const char* storeCode;   // empty: none sent
    } roads[] = {
        {"a mall goods page", [&] { follow("good"); }, ""},
        {"a goods page on a mall stack, the store home opened in another tab (the quick-delivery mode)",
         [&] {
             follow("store");
             selectTab(me);
             follow("good");
         },
         "88"},
        {"a goods page above the store home",
         [&] {
             follow("store");
             follow("good");
         },
         "88"},
        {"a goods page above the store home, the mall home seen in another tab since",
         [&] {
             selectTab(coupons);
             follow("store");
             follow("good");
             selectTab(home);
             selectTab(coupons);
         },
         "88"},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        road.open();
        const auto page = std::dynamic_pointer_cast<GoodsDetailViewController_iPhone>(topScreen());
        ASSERT_TRUE(page) << topScreen()->className();
        service.clearRequests();
        ASSERT_TRUE(driver.tap(page->purchaseButton())) << driver.describe();
        settle();
        const auto sheet = driver.find<GoodsSKUView_iPhone>();
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(driver.tap(sheet->confirmButton()));
        settle();
        const auto splits = service.requestsTo("order/split_parcel");
        ASSERT_EQ(splits.size(), 1u);
        EXPECT_EQ(splits[0].parameters["goods_code"], "12_L_1");
        EXPECT_EQ(splits[0].parameters["store_code"], road.storeCode);
        EXPECT_TRUE(topScreen()->isMemberOfClass("OrderConfirmViewController_iPhone")) << topScreen()->className();
        backHome();
    }
}

}  // namespace
