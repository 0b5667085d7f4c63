#include <atomic>
#include <cctype>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/PageManager.h"
#include "coupons/CouponListTableViewCell_iPhone.h"
#include "coupons/CouponListViewController_iPhone.h"
#include "goods/GoodsCouponInfoView_iPhone.h"
#include "goods/GoodsInfoTableViewCell_iPhone.h"
#include "goods/GoodsBlockInfoView_iPhone.h"
#include "orders/GoodsSKUView_iPhone.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UICollectionView.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "stores/GoodTasteDetailViewController_iPhone.h"
#include "stores/GoodTasteListTableViewCell_iPhone.h"
#include "stores/GoodTasteListViewController_iPhone.h"
#include "stores/MerchantHomeViewController_iPhone.h"
#include "stores/MyQueueViewController_iPhone.h"
#include "stores/OrderTableViewCell_iPhone.h"
#include "stores/StoreListViewController_iPhone.h"
#include "tests/integration/PlacesDriving.h"
#include "tests/support/StandInParameters.h"
#include "tests/support/StandInReply.h"

namespace {

// The queueing service's reply: its JSON percent-encoded as a whole, as that service sends it.
StandInReply queueReply(const std::string& json) {
    // Bytes other than letters and digits become a percent sign and two hex digits, high half
    // first: the brace is 0x7B, so 7 and B give %7B, and a space gives %20. UTF-8 text is encoded
    // byte by byte.
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    // The byte is taken as unsigned because isalnum is undefined for negative values, and because
    // a negative char shifted right would index outside the hex digits.
    for (const unsigned char c : json) {
        if (std::isalnum(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return StandInReply::text(out);
}

// Holds the replies both walks start from, and the helpers that hide the queueing service's
// encoding from the tests: onQueue encodes what goes out, queueRequests parses what came in.
class StoresRoadTest : public PlacesDriving {
protected:
    void SetUp() override {
        // The base set-up goes first, as the lines after it use the servers and the sign-in it
        // provides.
        PlacesDriving::SetUp();
        // A path no test registers still gets a plain success, so side requests of the screens
        // don't fail the walk.
        service.setFallback([](const StandInRequest&) { return StandInReply::json(R"({"code":200})"); });
        // This fallback is a web page, not an encoded queue reply, so a test that enters the
        // queueing section registers the queue paths it visits.
        outside.setFallback([](const StandInRequest&) {
            return StandInReply::text("<html><body><h1>Lumen Linen</h1></body></html>", "text/html; charset=utf-8");
        });
        signIn();
    }
    // The queueing service's requests to one of its paths ("near", "detail", "req", "user", "cancel"), by
    // their form fields.
    std::vector<StandInParameters> queueRequests(const std::string& name) const {
        std::vector<StandInParameters> found;
        // The fields are read from the request's body, not from its address. Each call builds a
        // new list, so it has to be called again to see requests made since.
        for (const auto& r : outside.requestsTo("/queue/queue/" + name + "/")) found.push_back(StandInParameters::parse(r.body));
        return found;
    }
    void onQueue(const std::string& name, const std::string& json) {
        // The JSON is captured by value because the handler runs long after this call has
        // returned.
        outside.on("/queue/queue/" + name + "/", [json](const StandInRequest&) { return queueReply(json); });
    }
};

// The coupon tab without a store: its chooser opens by itself and a store picked there is the one whose
// coupons the tab asks for. An online coupon's row leads to its shop's home, where a coupon is taken
// and a goods put in the cart through its SKU sheet.
TEST_F(StoresRoadTest, TheChoosersStoreFillsTheCouponTabAndAnOnlineCouponLeadsToItsShop) {
    // A store remembered from earlier would give the tab something to ask for, and the chooser
    // would have no reason to open.
    NSUserDefaults::standardUserDefaults()->removeObjectForKey("lastChooseStoreForCoupon");
    service.on("mall/list", [](const StandInRequest&) {
        return StandInReply::json(R"({"code":200,"hotmalles":[],"mallgroups":[{"city_name":"长沙","malles":[)"
                                  R"({"mall_id":"M-7","name":"Furong"},{"mall_id":"M-8","name":"Wuyi"}]}]})");
    });
    service.on("plumora/coupon/coupon_list_v2", [](const StandInRequest&) {
        return StandInReply::json(R"({"code":200,"has_next":0,"couponlist":[{"cpid":12,"type":"fullred","cp_title":"Treat",)"
                                  R"("amount":20,"getstatus":"canget","cp_totals":100,"cp_geted_number":30}]})");
    });
    service.on("coupon/online/fetch", [](const StandInRequest&) {
        return StandInReply::json(R"({"code":200,"has_next":0,"couponlist":[{"templateId":31,"merchantId":15,"clientType":"bbc",)"
                                  R"("merchantName":"Lumen Linen","name":"10 off","getstatus":"canget","type":"cash","key_no":10}]})");
    });
    // The template id 9000000001 is too large for 32 bits, so the check on the receive request
    // below also shows that it passes through the app without being cut short.
    service.on("plumora/merchant", [](const StandInRequest&) {
        return StandInReply::json(
            R"({"code":200,"merchant_info":{"merchant_logo":"","merchant_name":"Lumen Linen"},)"
            R"("coupons":[{"coupon_content":"Over 99","key_no":10,"getstatus":"canget","merchantId":15,"templateId":9000000001}],)"
            R"("goodses":[{"goods_id":77,"goods_name":"Linen shirt","sale_price":"59.90","market_price":"99.00","total_stock":9}],)"
            R"("pagination":{"page_index":0,"has_next":0}})");
    });
    service.on("coupon/online/receive", [](const StandInRequest&) {
        return StandInReply::json(R"({"code":200,"getstatus":"getover","message":"Taken"})");
    });
    // Two specs with two values each, but just two of the four pairs are on sale: red with S is
    // R-S, blue with M is B-M.
    service.on("goods/detail", [](const StandInRequest&) {
        return StandInReply::json(R"({"code":200,"goods":{"goods_id":77,"goods_name":"Linen shirt","sku":[)"
                                  R"({"sku_code":"R-S","sku_name":"Red S","sku_num":3,"sale_price":"59.9","skuspec_data":"color:red;size:S;"},)"
                                  R"({"sku_code":"B-M","sku_name":"Blue M","sku_num":2,"sale_price":"65","skuspec_data":"color:blue;size:M;"}]}})");
    });
    service.on("plumora/cart/add", [](const StandInRequest&) {
        return StandInReply::json(R"({"code":200,"message":"ok","cart_num_mall":1})");
    });

    stack = showShell();
    const auto tab = make<CouponListViewController_iPhone>();
    stack->setViewControllers({tab});
    // The check for no coupon request comes before time is run on, while the tab is still on its
    // own; the chooser is looked for after the pump.
    driver.runUntilIdle();
    EXPECT_TRUE(service.requestsTo("plumora/coupon/coupon_list_v2").empty()) << "no store, no coupons asked for";
    driver.pump(1.2);
    settle();
    const auto chooser = topAs<StoreListViewController_iPhone>();
    ASSERT_TRUE(chooser) << topScreen()->className();
    ASSERT_EQ(service.requestsTo("mall/list").size(), 1u);
    ASSERT_TRUE(driver.tapText("长沙"));
    driver.pump(0.3);
    ASSERT_TRUE(driver.tapText("Furong"));
    driver.pump(1);
    settle();
    ASSERT_EQ(topScreen(), tab);
    auto lists = service.requestsTo("plumora/coupon/coupon_list_v2");
    // Exactly one request since the start, so nothing was asked for while the chooser was open
    // either.
    ASSERT_EQ(lists.size(), 1u);
    // The whole parameter text is compared, which fixes the order of the fields and the empty and
    // zero ones too. M-7 is the mall_id of the store tapped, Furong.
    EXPECT_EQ(lists[0].parameterText, "shop_id=M-7&coupon_source=offline&sort=sort_desc&type=&cate_id=0&page_index=0");
    EXPECT_EQ(tab->storeButton()->titleForState(UIControlStateNormal), "Furong");
    EXPECT_EQ(NSUserDefaults::standardUserDefaults()->objectForKey("lastChooseStoreForCoupon")["mall_id"].stringValue(), "M-7");

    // The online coupons, and the shop of the first.
    ASSERT_TRUE(driver.tap(tab->tabButtons()[2]));
    settle();
    ASSERT_EQ(service.requestsTo("coupon/online/fetch").size(), 1u);
    const auto row = driver.find<CouponListTableViewCell_iPhone>();
    ASSERT_TRUE(row);
    ASSERT_TRUE(driver.tap(row));
    driver.pump(1);
    settle();
    const auto home = topAs<MerchantHomeViewController_iPhone>();
    ASSERT_TRUE(home) << topScreen()->className();
    // The shop's id comes from the coupon row's merchantId, 15, and the merchant request must
    // carry the same.
    EXPECT_EQ(home->merchantId(), 15);
    ASSERT_FALSE(service.requestsTo("plumora/merchant").empty());
    EXPECT_EQ(service.requestsTo("plumora/merchant")[0].parameters["merchant_id"], "15");

    // A collection view returns a cell just for an item on screen, so the null check also shows
    // that the coupon is visible.
    const auto coupon = home->goodsCouponView()->collectionView()->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(0, 0));
    ASSERT_TRUE(coupon);
    ASSERT_TRUE(driver.tap(coupon));
    settle();
    const auto takes = service.requestsTo("coupon/online/receive");
    ASSERT_EQ(takes.size(), 1u);
    EXPECT_EQ(takes[0].parameters["merchant_id"], "15");
    EXPECT_EQ(takes[0].parameters["template_id"], "9000000001");
    EXPECT_EQ(takes[0].parameters["member_id"], "42");
    EXPECT_EQ(takes[0].parameters["access_token"], kMemberToken);
    EXPECT_EQ(tipText(), "Taken");
    driver.pump(2.5);

    const auto goods = driver.find<GoodsInfoTableViewCell_iPhone>();
    ASSERT_TRUE(goods);
    // A negative y drags upwards, scrolling the list on towards the goods; the pump lets it come
    // to rest before the button is tapped.
    driver.drag(home->tableView(), CGPointMake(0, -300));
    driver.pump(1);
    ASSERT_TRUE(driver.tap(goods->leftGoodsView()->operationButton()));
    settle();
    const auto sheet = driver.find<GoodsSKUView_iPhone>();
    ASSERT_TRUE(sheet);
    ASSERT_FALSE(service.requestsTo("goods/detail").empty());
    // The last request is the one the tap caused; the check for an empty list must precede it, as
    // back() on an empty vector is undefined.
    EXPECT_EQ(service.requestsTo("goods/detail").back().parameters["goods_id"], "77");
    // The first index is the spec, the second its value, both from zero in the order of the goods
    // reply: (0, 1) is blue and (1, 1) is M, which together select B-M.
    ASSERT_TRUE(driver.tap(sheet->valueButton(0, 1)));   // blue
    ASSERT_TRUE(driver.tap(sheet->valueButton(1, 1)));   // M
    ASSERT_TRUE(driver.tap(sheet->confirmButton()));
    settle();
    const auto adds = service.requestsTo("plumora/cart/add");
    ASSERT_EQ(adds.size(), 1u);
    EXPECT_EQ(adds[0].parameterText, std::string("user_id=42&access_token=") + kMemberToken + "&goods_id=77&sku_code=B-M&quantity=1");
    // The variable above still holds the sheet, so its closing is judged by searching the screen,
    // not by the pointer.
    EXPECT_FALSE(driver.find<GoodsSKUView_iPhone>()) << "the sheet goes once the goods is in the cart";
    expectCalm();
}

// The queueing section by its link: a restaurant, a number taken for two, the number under "Mine",
// given back there.
TEST_F(StoresRoadTest, ANumberTakenAtARestaurantShowsUnderMineAndIsGivenBack) {
    onQueue("near", R"({"errno":0,"result":{"shops":[{"sid":"8801","name":"Yang's Dumplings","style":"Snacks",)"
                    R"("queues":[{"wait":3}]}]}})");
    onQueue("detail", R"({"errno":0,"result":{"state":0,"name":"Yang's Dumplings","addr":"720 Nanjing Road East",)"
                      R"("open":"10:00-22:00"}})");
    onQueue("req", R"({"errno":0,"result":{"msg":"Your number is A012"}})");
    // Shared by the two handlers below: the cancel request sets it, and the user list is empty
    // from then on. It is atomic so that the handlers may run on another thread than the test.
    std::atomic<bool> given = false;
    // Registered directly because onQueue would fix a single reply, while this one changes once
    // the number is given back.
    outside.on("/queue/queue/user/", [&given](const StandInRequest&) {
        return queueReply(given ? R"({"errno":0,"result":{"queues":[]}})"
                                : R"({"errno":0,"result":{"queues":[{"name":"Yang's Dumplings","sname":"Small table","state":1,)"
                                  R"("num":"A012","wait":3,"nowwait":"20 min","orderid":"O-12","serialid":"S-12"}]}})");
    });
    outside.on("/queue/queue/cancel/", [&given](const StandInRequest&) {
        given = true;
        return queueReply(R"({"errno":0})");
    });

    stack = showShell();
    PageManager::sharedManager()->processSpecialLinkWithInfo(Value::dictionary({{"type", Value("interface")}, {"source", Value("2")}}));
    driver.pump(1);
    settle();
    // The section is a tab controller with a navigation stack per tab, so topScreen gives the
    // section itself; the screens inside are reached through its stacks, 0 for the restaurants and
    // 1 for "Mine".
    const auto section = std::dynamic_pointer_cast<UITabbarController_iPhone>(topScreen());
    ASSERT_TRUE(section) << topScreen()->className();
    const auto restaurants = std::dynamic_pointer_cast<UINavigationController>(section->viewControllers().at(0));
    ASSERT_FALSE(queueRequests("near").empty());
    // A copy, since the list it is taken from is gone at the end of the statement.
    const auto near = queueRequests("near")[0];
    // Just the presence of the position is checked, as the test sets no values for it.
    EXPECT_TRUE(near.contains("lat") && near.contains("lng"));
    EXPECT_EQ(near["token"], Settings::shared().string("queue_service_token"));

    const auto restaurant = driver.find<GoodTasteListTableViewCell_iPhone>();
    ASSERT_TRUE(restaurant);
    ASSERT_TRUE(driver.tap(restaurant));
    driver.pump(1);
    settle();
    const auto detail = std::dynamic_pointer_cast<GoodTasteDetailViewController_iPhone>(restaurants->topViewController());
    ASSERT_TRUE(detail) << restaurants->topViewController()->className();
    ASSERT_EQ(queueRequests("detail").size(), 1u);
    EXPECT_EQ(queueRequests("detail")[0]["sid"], "8801");

    ASSERT_TRUE(driver.tap(detail->receiveButton()));
    driver.pump(0.5);
    const auto people = driver.find<UITextField>(ViewQuery::textContaining(localized("PleaseInputRepastNumberOfPeople")));
    ASSERT_TRUE(people);
    ASSERT_TRUE(typeInto(people, "2"));
    ASSERT_TRUE(driver.tapText(localized("Confirm")));
    driver.pump(0.8);
    settle(0.1, 2);
    ASSERT_EQ(queueRequests("req").size(), 1u);
    const auto taken = queueRequests("req")[0];
    EXPECT_EQ(taken["p"], "2");
    // The phone number is typed nowhere in this walk; the app supplies it by itself.
    EXPECT_EQ(taken["m"], "13800138000");
    EXPECT_EQ(taken["sid"], "8801");
    EXPECT_EQ(tipText(), "Your number is A012");
    driver.pump(3);
    EXPECT_NE(restaurants->topViewController(), detail) << "the detail closes once the number is given";

    ASSERT_TRUE(driver.tapText(localized("Mine")));
    driver.pump(1);
    settle();
    const auto mineStack = std::dynamic_pointer_cast<UINavigationController>(section->viewControllers().at(1));
    const auto mine = std::dynamic_pointer_cast<MyQueueViewController_iPhone>(mineStack->topViewController());
    ASSERT_TRUE(mine);
    ASSERT_FALSE(queueRequests("user").empty());
    EXPECT_EQ(queueRequests("user").back()["m"], "13800138000");
    const auto ticket = driver.find<OrderTableViewCell_iPhone>();
    ASSERT_TRUE(ticket);
    EXPECT_TRUE(driver.findText("A012"));
    driver.savePNG("stores-road-mine");

    // The list may have been asked for more than once already, so the count before the cancelling
    // is kept and a rise is what proves the reload.
    const size_t listsBefore = queueRequests("user").size();
    ASSERT_TRUE(driver.tap(ticket->cancelButton()));
    driver.pump(0.5);
    ASSERT_TRUE(driver.tapText(localized("Confirm")));
    driver.pump(0.5);
    settle();
    ASSERT_EQ(queueRequests("cancel").size(), 1u);
    // Both ids come from the ticket's entry in the user list: its orderid goes back as orderied,
    // its serialid under the same name.
    EXPECT_EQ(queueRequests("cancel")[0]["orderied"], "O-12");
    EXPECT_EQ(queueRequests("cancel")[0]["serialid"], "S-12");
    EXPECT_GT(queueRequests("user").size(), listsBefore) << "the list is asked for again";
    EXPECT_FALSE(driver.findText("A012"));
    expectCalm();
}

}  // namespace
