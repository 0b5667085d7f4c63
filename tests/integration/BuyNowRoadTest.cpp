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

// Buy now of a goods of the mall names no store, wherever its page was opened: on a mall stack, with a
// store home (and the quick-delivery mode it sets) left on another tab, above a store's home, or above a
// campaign page reached from the store's banner. A store's own goods have no Buy now: the cart bar takes
// the bottom bar's place.
TEST_F(BuyNowRoadTest, BuyNowOfAMallGoodsNamesNoStoreWhereverItWasOpened) {
    const NSInteger home = appShell()->tabbarIndexHome(), coupons = appShell()->tabbarIndexCoupon(), me = appShell()->tabbarIndexMy();
    const auto campaign = [&] {
        PageManager::sharedManager()->processSpecialLinkWithInfo(
            Value::dictionary({{"type", Value("link")}, {"content", Value(service.url("/campaign.html"))}}));
        driver.pump(UIViewController::kTransitionDuration);
        settle();
    };
    const struct {
        const char* road;
        std::function<void()> open;
    } roads[] = {
        {"a mall goods page", [&] { follow("good"); }},
        {"a mall goods page, the store home opened in another tab (the quick-delivery mode)",
         [&] {
             follow("store");
             selectTab(me);
             follow("good");
         }},
        {"a mall goods page above the store home",
         [&] {
             follow("store");
             follow("good");
         }},
        {"a mall goods page above the store home, the mall home seen in another tab since",
         [&] {
             selectTab(coupons);
             follow("store");
             follow("good");
             selectTab(home);
             selectTab(coupons);
         }},
        {"a mall goods page above a campaign page reached from the store home's banner",
         [&] {
             follow("store");
             campaign();
             follow("good");
         }},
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
        EXPECT_FALSE(splits[0].parameters.contains("store_code")) << splits[0].parameters["store_code"];
        EXPECT_TRUE(topScreen()->isMemberOfClass("OrderConfirmViewController_iPhone")) << topScreen()->className();
        backHome();
    }
}

}  // namespace
