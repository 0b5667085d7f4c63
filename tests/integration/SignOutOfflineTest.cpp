#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "account/AccountViewController_iPhone.h"
#include "coupons/CouponListViewController_iPhone.h"
#include "home/HomeViewController_iPhone.h"
#include "orders/ShoppingCartViewController_iPhone.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "quick_delivery/TavioShoppingCartListView_iPhone.h"
#include "quick_delivery/TavioShoppingCartOperationView_iPhone.h"
#include "tests/integration/BuyRoadDriving.h"

namespace {

// One cart of the member's, as cart/list answers it: one group of one goods, two of it (and the
// member's count of goods in the mall cart, as every reply may carry it).
std::string memberCart(const std::string& name) {
    return R"({"code":200,"cart_num_mall":2,"cart":[{"merchant_id":7,"merchant_name":")" + name +
           R"(","goods":[{"goods_id":1,"selected_sku_code":"A","sku":[{"sku_code":"A","sku_num":9,"sale_price":"2"}],)"
           R"("quantity":2,"limit_buy_min_number":0,"limit_buy_max_number":0,"marketable":1,"is_deleted":0}]}]})";
}

// The app as it starts, with its built-in tabs and the quick-delivery cart bar, a member signed in
// whose own data every view shows; then the phone loses its network and the member signs out.
class SignOutOfflineTest : public BuyRoadFixture {
protected:
    void SetUp() override {
        BuyRoadFixture::SetUp();
        TavioShoppingCartOperationView_iPhone::resetForTesting();
        service.setFallback([this](const StandInRequest&) {
            return offline ? StandInReply::closeConnection() : StandInReply::json(R"({"code":200})");
        });
        answerOnline("plumora/cart/list", [](const StandInRequest& r) {
            return r.parameters["cartType"] == "store" ? memberCart("Store cart of 42") : memberCart("Cart of 42");
        });
        answerOnline("message_count_v2", [](const StandInRequest&) { return std::string(R"({"code":200,"num":5})"); });
        answerOnline("member/fetch/profile", [](const StandInRequest&) {
            return std::string(R"({"code":200,"member":{"member_id":42},"profile":{"nickname":"Lin","headimgurl":""}})");
        });
        answerOnline("order/status_stat", [](const StandInRequest&) { return std::string(R"({"code":200,"stat":{"1":2}})"); });
        answerOnline("coupon/my_coupon_count",
                     [](const StandInRequest&) { return std::string(R"({"code":200,"offline":3,"shanghu":0,"online":1})"); });
        answerOnline("plumora/coupon/coupon_list_v2", [](const StandInRequest&) {
            return std::string(R"({"code":200,"has_next":0,"couponlist":[{"cpid":12,"type":"fullred","cp_title":"Treat",)"
                               R"("getstatus":"hasget"}]})");
        });
        const auto defaults = NSUserDefaults::standardUserDefaults();
        defaults->setObject(Value::dictionary({{"mall_id", "M100"}, {"name", "Harbour City"}}), "lastChooseStoreForCoupon");
        defaults->removeObjectForKey("has_coupon_in_my_coupons");
    }
    void TearDown() override {
        BuyRoadFixture::TearDown();
        TavioShoppingCartOperationView_iPhone::resetForTesting();
    }

    // Answers the path while the phone is on the network; off it, the connection closes unanswered.
    void answerOnline(const std::string& path, std::function<std::string(const StandInRequest&)> json) {
        service.on(path, [this, json](const StandInRequest& r) {
            return offline ? StandInReply::closeConnection() : StandInReply::json(json(r));
        });
    }
    template <class Screen>
    std::shared_ptr<Screen> root(size_t tab) const {
        return std::dynamic_pointer_cast<Screen>(tabStack(tab)->viewControllers().front());
    }
    void showTab(size_t tab) {
        ASSERT_TRUE(driver.tap(shell->tabbarButtons().at(tab)));
        settle();
    }
    static std::string shown(const std::shared_ptr<UILabel>& label) { return label->isHidden() ? "" : label->text(); }
    static bool showsPicture(const std::shared_ptr<UIImage>& image, const std::string& name) {
        const auto named = UIImage::imageNamed(name);
        return image && named && image->bgraPixels() == named->bgraPixels();
    }

    std::atomic<bool> offline{false};
};

// Every view that shows the member's own data, after he signs out with no network: each is emptied at
// the sign-out, and the reload it asks for then (as nobody) fails, so whoever picks up the phone sees
// nothing of his, on the tab shown and on each tab turned to afterwards.
TEST_F(SignOutOfflineTest, NoViewKeepsTheMembersDataForTheNextPerson) {
    signIn(42);
    const auto home = showTabs();
    for (size_t tab : {1, 2, 3}) showTab(tab);
    const auto bar = TavioShoppingCartOperationView_iPhone::shareShoppingCart();
    settle();
    const auto coupons = root<CouponListViewController_iPhone>(1);
    const auto cart = root<ShoppingCartViewController_iPhone>(2);
    const auto account = root<AccountViewController_iPhone>(3);
    ASSERT_TRUE(home && coupons && cart && account && bar);

    struct Row {
        const char* view;
        std::function<std::string()> shows;
        const char* whileSignedIn;
        const char* afterwards;
    };
    const Row rows[] = {
        {"the cart tab's goods", [&] { return cart->dataSource()[0]["merchant_name"].stringValue(); }, "Cart of 42", ""},
        {"the cart tab's total", [&] { return cart->totalLabel()->text(); }, "￥4", "￥0"},
        {"the tab bar's cart count", [&] { return shown(shell->cartQuantityLabel()); }, "2", ""},
        {"the cart bar's panel", [&] { return bar->cartListView()->merchantName(); }, "Store cart of 42", ""},
        {"the cart bar's badge", [&] { return shown(bar->badgeLabel()); }, "2", ""},
        {"the account tab's name", [&] { return shown(account->nickNameLabel()); }, "Lin", ""},
        {"the account tab's store coupons",
         [&] { return account->couponButtons().at(0)->titleForState(UIControlStateNormal).value_or(""); }, "3", "0"},
        {"the account tab's orders to pay", [&] { return shown(account->badgeOfOrderButton(1)); }, "2", ""},
        {"the home's unread messages",
         [&] { return home->messageCountContainer()->isHidden() ? "" : home->messageCountLabel()->text(); }, "5", ""},
        {"the coupon tab's taken mark",
         [&] { return coupons->tabState(0).couponList[0]["getstatus"].stringValue(); }, "hasget", ""},
        {"the coupon tab's my-coupons mark",
         [&] {
             return std::string(showsPicture(coupons->myCouponButton()->imageForState(UIControlStateNormal),
                                             "icon_mycoupon_selected") ? "has coupons" : "");
         },
         "has coupons", ""},
    };
    for (const Row& row : rows) EXPECT_EQ(row.shows(), row.whileSignedIn) << row.view << ", signed in";

    offline = true;
    delegate->setNetworkStatus(0);
    delegate->logout();
    settle();
    for (const Row& row : rows) EXPECT_EQ(row.shows(), row.afterwards) << row.view << ", at the sign-out";
    for (size_t tab : {0, 1, 2, 3}) showTab(tab);
    for (const Row& row : rows) EXPECT_EQ(row.shows(), row.afterwards) << row.view << ", each tab seen again";
    EXPECT_FALSE(service.requestsTo("plumora/cart/list").empty());
    EXPECT_EQ(service.requestsTo("plumora/cart/list").back().header("x-http-member"), "0") << "asked again, for nobody";
    showTab(2);
    driver.savePNG("sign-out-offline-cart-tab");
}

}  // namespace
