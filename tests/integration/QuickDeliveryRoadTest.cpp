/*
 * Walks quick delivery from choosing an address to the order confirmation, checking screens, cart
 * and requests at each step. The first fixture answers from replies written in the test, the
 * second runs against the demo service with two tabs open at different stores. Both work on one
 * shared cart bar, which takes the store chosen last and outlives the screens, so it is reset
 * before and after each test. The steps build on each other: an address gives the store code, the
 * code picks the page and the cart, and settling sends that code on.
 */
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/PageManager.h"
#include "goods/GoodsBlockInfoView_iPhone.h"
#include "orders/GoodsSKUView_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "orders/OrderConfirmViewController_iPhone.h"
#include "platform/foundation/NSBundle.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "quick_delivery/AddressSearchViewController_iPhone.h"
#include "quick_delivery/CityListViewController_iPhone.h"
#include "quick_delivery/TavioAddressTableViewCell_iPhone.h"
#include "quick_delivery/TavioShoppingCartListView_iPhone.h"
#include "quick_delivery/TavioShoppingCartOperationView_iPhone.h"
#include "quick_delivery/TavioViewController_iPhone.h"
#include "tests/integration/FaultingDemoFixture.h"
#include "tests/integration/PlacesDriving.h"
#include "tests/orders/CartRecords.h"
#include "tests/support/StandInReply.h"

namespace {

// The store page of the store that delivers to the address: a two-column goods module, whose tiles
// carry the cart button.
const char* const kStorePage =
    R"({"code":200,"pageinfo":{"tavio":{"status":1},"modules":[{"type":"goods:7","data":{"module_title":"Hot in store","goods":[)"
    R"({"goods_id":2101,"goods_name":"Fresh eggs, 10","goods_sale_price":"12.80","goods_market_price":"15.90","goods_stock":50,"source":"store"},)"
    R"({"goods_id":2102,"goods_name":"Milk 1L","goods_sale_price":"9.90","goods_market_price":"12.00","goods_stock":50,"source":"store"}]}}]}})";

// Answers every path from handlers set in the test, with a plain success for the rest, so a road
// needs to spell out only the replies it depends on.
class QuickDeliveryRoadTest : public PlacesDriving {
protected:
    void SetUp() override {
        PlacesDriving::SetUp();
        // The bar is a single shared object; without the reset it would start with the store and
        // goods of an earlier test.
        TavioShoppingCartOperationView_iPhone::resetForTesting();
        // The road below sets no handler for the cart flush it counts, for one; a bare code 200
        // lets such requests succeed without data.
        service.setFallback([](const StandInRequest&) { return StandInReply::json(R"({"code":200})"); });
        outside.setFallback([](const StandInRequest&) { return StandInReply::text("", "text/plain"); });
        signIn();
    }
    void TearDown() override {
        PlacesDriving::TearDown();
        // Comes last, after the base's own tear-down, so that nothing done there can fill the bar
        // again for the next test.
        TavioShoppingCartOperationView_iPhone::resetForTesting();
    }
};

// A "store" link with no address chosen yet: the address search opens, Shenzhen is picked in the city
// list, a typed address is matched there and picked; the store page of its store shows, a goods of it
// goes in the cart, the bar counts it, and settling from the panel opens the order confirmation for
// that store.
TEST_F(QuickDeliveryRoadTest, AnAddressMatchedInACityLeadsToItsStoreWhoseGoodsAreSettledThere) {
    // Two cities are offered so that picking the second shows the choice is really used: its
    // province code 44 and city code 440300 return in the path of the match request.
    service.on("plumora/merchant/rang/all", [](const StandInRequest&) {
        return StandInReply::json(R"({"code":200,"rang":[{"city":"上海市","city_code":"310100","province_code":"31"},)"
                                  R"({"city":"深圳市","city_code":"440300","province_code":"44"}]})");
    });
    // The path ends in province code, city code and the typed text in percent-encoded UTF-8, here
    // 科技园. The mall_id of 3001 in the reply is what becomes the store code everywhere after.
    service.on("plumora/match/merchant/rang/44/440300/%E7%A7%91%E6%8A%80%E5%9B%AD", [](const StandInRequest&) {
        return StandInReply::json(R"({"code":200,"matches":[{"area":"科技园","merchant_name":"南山店","province":"广东省",)"
                                  R"("city":"深圳市","city_code":"440300","county":"南山区","street":"科苑路 15 号","mall_id":"3001",)"
                                  R"("store_name":"南山店"}]})");
    });
    service.on("wap/page/fetch", [](const StandInRequest&) { return StandInReply::json(kStorePage); });
    // A single SKU, which is what lets the cart button add the goods without asking for a choice.
    service.on("goods/detail", [](const StandInRequest&) {
        return StandInReply::json(R"({"code":200,"goods":{"goods_id":2101,"goods_name":"Fresh eggs, 10","sku":[)"
                                  R"({"sku_code":"E10","sku_name":"Box of 10","sku_num":50,"sale_price":"12.80"}]}})");
    });
    // Ties the two cart handlers together: the list stays empty until an add has arrived, so the
    // badge can show 1 only after a real request. Atomic, so it also holds if the handlers run on
    // another thread than the test.
    std::atomic<bool> added = false;
    service.on("plumora/cart/add", [&added](const StandInRequest&) {
        added = true;
        return StandInReply::json(R"({"code":200,"message":"ok"})");
    });
    service.on("plumora/cart/list", [&added](const StandInRequest&) {
        using namespace CartRecords;
        Value reply = Value::mutableDictionary({{"code", 200}, {"free_shipping_amount", "30.00"}});
        Value groups = Value::mutableArray();
        // Before the add the reply still has its "cart", as an empty array.
        if (added) {
            groups.addObject(Value::mutableDictionary({{"merchant_id", 3001}, {"merchant_name", "南山店"},
                                                       {"goods", Value::mutableArray({goods(2101, sku("E10", 50, "12.80"), 1)})}}));
        }
        reply.setObject(groups, "cart");
        return StandInReply::json(reply.JSONString());
    });
    // Splits the order into one parcel for store 3001; its tips and goods are looked for again on
    // the confirmation screen at the end.
    service.on("plumora/order/split_parcel", [](const StandInRequest&) {
        return StandInReply::json(R"({"code":200,"tips":"Delivered within the hour","result":[{"merchant_id":3001,"merchant_code":"3001",)"
                                  R"("merchant_name":"南山店","shipping_tpye":["0"],"goods":[{"goods_id":2101,"selected_sku_code":"E10",)"
                                  R"("quantity":1,"sale_price":"12.80","source":"store","product_name":"Fresh eggs, 10"}]}]})");
    });

    stack = showShell();
    // Enters as a link would, through the page manager, instead of pushing the store home
    // directly.
    PageManager::sharedManager()->processSpecialLinkWithInfo(Value::dictionary({{"type", Value("store")}}));
    driver.pump(UIViewController::kTransitionDuration);
    settle();
    // Index 1 is the store home above the shell's root. It is kept because the search opens on top
    // of it and the road must come back to this same object.
    const auto storeHome = std::dynamic_pointer_cast<TavioViewController_iPhone>(stack->viewControllers().at(1));
    ASSERT_TRUE(storeHome);
    ASSERT_EQ(service.requestsTo("plumora/merchant/rang/all").size(), 1u);
    const auto search = topAs<AddressSearchViewController_iPhone>();
    ASSERT_TRUE(search) << topScreen()->className() << ": without an address the search opens by itself";
    EXPECT_TRUE(service.requestsTo("wap/page/fetch").empty()) << "no store, no page";

    ASSERT_TRUE(driver.tap(search->cityButton()));
    driver.pump(1);
    settle();
    const auto cities = topAs<CityListViewController_iPhone>();
    ASSERT_TRUE(cities) << topScreen()->className();
    ASSERT_TRUE(driver.tapText("深圳市"));
    driver.pump(1);
    settle();
    // The same search object again: the city list was popped and no second search was pushed over
    // it.
    ASSERT_EQ(topScreen(), search);
    EXPECT_EQ(search->cityButton()->titleForState(UIControlStateNormal).value_or(""), "深圳市");

    ASSERT_TRUE(typeInto(search->searchTextField(), "科技园"));
    settle();
    // Exactly one request, so typing and settling did not ask twice for the same text.
    ASSERT_EQ(service.requestsTo("plumora/match/merchant/rang/44/440300/%E7%A7%91%E6%8A%80%E5%9B%AD").size(), 1u);
    const auto matched = driver.find<TavioAddressTableViewCell_iPhone>();
    ASSERT_TRUE(matched);
    EXPECT_EQ(matched->storeLabel()->text(), "南山店");
    driver.savePNG("quick-delivery-road-matched");
    ASSERT_TRUE(driver.tap(matched));
    driver.pump(1);
    settle();

    // The store page of the address's store.
    ASSERT_EQ(topScreen(), storeHome);
    // The matched mall_id has reached the home; the page request and the bar must carry the same
    // code.
    EXPECT_EQ(storeHome->storeCode(), "3001");
    const auto pages = service.requestsTo("wap/page/fetch");
    // The first and only page request. None was sent while no store was known, as checked above.
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].parameters["position"], "APP_DJ");
    EXPECT_EQ(pages[0].parameters["mall_id"], "3001");
    EXPECT_EQ(service.requestsTo("plumora/cart/store/flush/3001").size(), 1u) << "other stores' goods leave the cart";
    // Fetches the shared bar, not one belonging to the page, so its store code shows that the page
    // has told it about the change.
    const auto bar = TavioShoppingCartOperationView_iPhone::shareShoppingCart();
    EXPECT_EQ(bar->storeCode(), "3001");
    EXPECT_TRUE(bar->badgeLabel()->isHidden()) << "nothing in the cart yet";

    driver.savePNG("quick-delivery-road-store");
    const auto tile = driver.find<GoodsBlockInfoView_iPhone>();
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->goodsData()["goods_id"].integerValue(), 2101);
    // A goods of one kind only goes into the cart at once, without the SKU sheet.
    ASSERT_TRUE(driver.tap(tile->operationButton()));
    driver.pump(1);
    settle();
    // The details are asked for to learn the kinds before adding; the last such request is the one
    // the tap caused.
    EXPECT_EQ(service.requestsTo("goods/detail").back().parameters["goods_id"], "2101");
    EXPECT_FALSE(driver.find<GoodsSKUView_iPhone>());
    const auto adds = service.requestsTo("plumora/cart/add");
    ASSERT_EQ(adds.size(), 1u);
    // The whole text is compared. The SKU code E10 comes from the details reply, since the tile's
    // own data has none.
    EXPECT_EQ(adds[0].parameterText, std::string("user_id=42&access_token=") + kMemberToken + "&goods_id=2101&sku_code=E10&quantity=1");
    EXPECT_FALSE(bar->badgeLabel()->isHidden());
    EXPECT_EQ(bar->badgeLabel()->text(), "1");
    driver.savePNG("quick-delivery-road-badge");

    ASSERT_TRUE(driver.tap(bar->shoppingCartButton()));
    // Time for the panel to open before its button is tapped.
    driver.pump(0.6);
    settle();
    EXPECT_FALSE(bar->cartListView()->isHidden()) << "the panel is open";
    driver.savePNG("quick-delivery-road-panel");
    ASSERT_TRUE(driver.tap(bar->settleButton()));
    driver.pump(1);
    settle();
    const auto splits = service.requestsTo("plumora/order/split_parcel");
    ASSERT_EQ(splits.size(), 1u);
    // Goods id, SKU code and quantity joined by underscores: 2101, E10 and 1.
    EXPECT_EQ(splits[0].parameters["goods_code"], "2101_E10_1");
    EXPECT_EQ(splits[0].parameters["store_code"], "3001");
    const auto confirmation = topAs<OrderConfirmViewController_iPhone>();
    ASSERT_TRUE(confirmation) << topScreen()->className();
    // The code has come from the matched address through home and bar to the order without being
    // entered again.
    EXPECT_EQ(confirmation->storeCode(), "3001") << "the order goes to the address's store";
    EXPECT_EQ(confirmation->tipsContent(), "Delivered within the hour");
    ASSERT_EQ(confirmation->dataSource().count(), 1u);
    EXPECT_EQ(confirmation->dataSource()[0]["goods"][0]["goods_id"].integerValue(), 2101);
    driver.savePNG("quick-delivery-road-confirmation");
    expectCalm();
}


// Quick delivery against the demo service on two tabs of the app's shell: 金桥店 (2001) left on the
// first, 张江店 (2002) chosen on the second by member 42 (金桥店's flush took the demo cart's goods away).
class QuickDeliveryDemoRoadTest : public FaultingDemoFixture {
protected:
    // Only the cart bar needs a reset here, as the demo service answers by itself.
    void SetUp() override {
        FaultingDemoFixture::SetUp();
        TavioShoppingCartOperationView_iPhone::resetForTesting();
        signIn();
    }
    void TearDown() override {
        FaultingDemoFixture::TearDown();
        TavioShoppingCartOperationView_iPhone::resetForTesting();
    }
    // The bar's goods, each as "ID×QUANTITY".
    static std::vector<std::string> listed(const std::shared_ptr<TavioShoppingCartOperationView_iPhone>& bar) {
        // The goods in the bar's own order; a record with goods_id 2103 and quantity 1 reads
        // "2103×1". Tests compare these texts to tell whether the cart has changed.
        std::vector<std::string> rows;
        const Value goods = bar->cartListView()->goodsDataSource();
        // Without a list yet the source is no array and gives no rows, so an empty cart and one
        // not loaded look the same.
        for (const Value& record : goods.isArray() ? goods.allValues() : std::vector<Value>())
            rows.push_back(record["goods_id"].stringValue() + "×" + record["quantity"].stringValue());
        return rows;
    }
    // The store codes of the cart flushes in the order asked, taken from the last part of the
    // path: one ending in /cart/store/flush/2002 gives "2002". Covers only what came since the
    // last clearRequests().
    std::vector<std::string> flushes() const {
        std::vector<std::string> asked;
        for (const auto& r : service.requests())
            if (r.path.find("/cart/store/flush/") != std::string::npos) asked.push_back(r.path.substr(r.path.rfind('/') + 1));
        return asked;
    }
};

// Roads of the two tabs against the demo, each for a member of his own (the demo's cart of a new
// member begins with the demo's goods, which 张江店's flush takes away): cookies (2103, 张江店's) put in
// at 张江店, then on the tab left at 金桥店
//   - a look: its home has followed the store chosen (one quick-delivery store at a time), its bar lists
//     the cookies, no flush takes them away, and they are settled at 张江店;
//   - 金桥店's coffee (2201) reached as from favourites: it is not put in the chosen store's cart, the
//     person is told why, and a sign-out and sign-in again (a flush for each session) keeps the cookies;
//   - Buy now of a goods of the mall (1002) above the store home: it names no store, and the mall's
//     settlement opens.
TEST_F(QuickDeliveryDemoRoadTest, TheTabLeftAtAnotherStoreFollowsTheStoreChosenAndNothingPutInIsLost) {
    // What is done on the first tab once it has followed the chosen store. Look and
    // AnotherStoresGoods end with settling the cookies, BuyAMallGoods with its own settlement.
    enum class Then { Look, AnotherStoresGoods, BuyAMallGoods };
    const struct {
        const char* road;
        Then then;
        long long member;
    } roads[] = {
        {"a look at the tab left at 金桥店", Then::Look, 42},
        {"金桥店's coffee put in from the tab left at it, then a sign-out and in again", Then::AnotherStoresGoods, 43},
        {"Buy now of a mall goods above the store home left at 金桥店", Then::BuyAMallGoods, 44},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        // Each road starts with an empty bar and its own member, so no cart carries over from the
        // road before.
        TavioShoppingCartOperationView_iPhone::resetForTesting();
        signIn(road.member);
        const auto first = showShell();
        const auto second = make<UINavigationController>(&UINavigationController::initWithRootViewController,
                                                         make<BaseViewController_iPhone>());
        shell->setViewControllers({first, second});
        // Written again for each road and before either store home is made, so the first home
        // starts at 2001 whatever address the last road ended with.
        NSUserDefaults::standardUserDefaults()->setObject(
            Value::JSONObjectWithData(R"({"area":"金桥","mall_id":"2001","store_name":"金桥店"})"), TavioViewController_iPhone::kLastChooseAddressKey);
        // As a link opens them, over the tab bar.
        const auto left = make<TavioViewController_iPhone>();
        left->setHidesBottomBarWhenPushed(true);
        first->pushViewController(left, false);
        settle();
        // The second tab has to be in front when its home is pushed and the other store chosen;
        // the first home then learns of the change only when its tab is selected again.
        shell->setSelectedIndex(1);
        const auto chosen = make<TavioViewController_iPhone>();
        chosen->setHidesBottomBarWhenPushed(true);
        second->pushViewController(chosen, false);
        settle();
        // Hands the home an address as if one had been picked, which spares this test the search
        // screen the first test walks through.
        chosen->didSelectCityWithInfo(*chosen, Value::JSONObjectWithData(R"({"area":"张江","mall_id":"2002","store_name":"张江店"})"));
        settle();
        const auto bar = TavioShoppingCartOperationView_iPhone::shareShoppingCart();
        ASSERT_EQ(bar->storeCode(), "2002");

        // Shows a goods sheet over the shell and lets it run; "now" selects buying at once instead
        // of adding to the cart. The stack only lends its bounds, so the tab in front must be
        // selected by the caller. The result is weak: it is empty once the sheet has taken itself
        // away, which happens for goods of one kind.
        const auto put = [&](const std::shared_ptr<UINavigationController>& stack, int64_t goods, bool now) {
            const auto sheet = make<GoodsSKUView_iPhone>(&GoodsSKUView_iPhone::initWithFrame, stack->view()->bounds());
            sheet->setIsAddToShoppingCart(!now);
            sheet->setIsPurchaseNow(now);
            sheet->setGoodsId(goods);
            shell->view()->addSubview(sheet);
            sheet->show();
            settle();
            return std::weak_ptr<GoodsSKUView_iPhone>(sheet);
        };
        put(second, 2103, false);
        const auto cart = listed(bar);
        // Stops the road unless the cookies are alone in the cart, since every later check
        // compares with this list.
        ASSERT_EQ(cart, std::vector<std::string>{"2103×1"}) << "the cookies";

        // From here flushes() and the add requests speak of the first tab only, not of choosing
        // the store on the second.
        service.clearRequests();
        shell->setSelectedIndex(0);
        settle();
        // The first home was left at 2001; selecting its tab alone has moved it to the store
        // chosen on the other tab.
        EXPECT_EQ(left->storeCode(), "2002");
        EXPECT_EQ(left->addressTitle(), "张江");
        EXPECT_EQ(bar->storeCode(), "2002");
        EXPECT_EQ(listed(bar), cart);
        EXPECT_TRUE(flushes().empty());

        if (road.then == Then::AnotherStoresGoods) {
            // Clears any earlier tip, so the text read below can only come from this attempt.
            TipsHUD_iPhone::resetForTesting();
            EXPECT_FALSE(put(first, 2201, false).lock()) << "the sheet of a goods of one kind, never shown, goes";
            // The goods were refused before anything was sent; the last clearing was before the
            // tab was selected.
            EXPECT_TRUE(service.requestsTo("plumora/cart/add").empty());
            const auto tip = TipsHUD_iPhone::sharedHUD()->tipsLabel();
            // The label can be null when no tip was shown; the comparison then fails with a
            // readable message instead of a crash.
            EXPECT_EQ(tip ? tip->text() : "", NSBundle::mainBundle()->localizedStringForKey("GoodsOfAnotherQuickDeliveryStore", ""));
            EXPECT_EQ(listed(bar), cart);
            // A flush for each session: the guest's, then the member's again.
            for (const bool in : {false, true}) {
                // First round out, second round in. Signing out here means dropping the stored
                // user; the notification after it is posted by hand so that the app notices.
                if (in) signIn(road.member);
                else NSUserDefaults::standardUserDefaults()->removePersistentDomainForName("user");
                NSNotificationCenter::defaultCenter().postNotificationName("applicationLoginStateDidChangeNotificationName");
                // Settled within the loop, so the guest's flush is finished before the member
                // returns and the two stay in order.
                settle();
            }
            // Both flushes name 2002, the chosen store. One for 2001 would have taken the cookies
            // out of the cart.
            EXPECT_EQ(flushes(), (std::vector<std::string>{"2002", "2002"}));
            EXPECT_EQ(listed(bar), cart) << "the cookies stay, and nothing of 金桥店 was lost with a flush";
        }
        if (road.then == Then::BuyAMallGoods) {
            // Needed so that the count of one split request below belongs to this purchase.
            service.clearRequests();
            put(first, 1002, true);
            // Unlike the coffee, this goods has kinds to choose from, so its sheet stays on screen
            // and can be found there.
            const auto sheet = driver.find<GoodsSKUView_iPhone>();
            ASSERT_TRUE(sheet) << "a goods of kinds: the sheet shows";
            // Takes the first value of every group; with two groups that is (0, 0) and (1, 0).
            // Confirming needs a complete choice.
            for (NSInteger group = 0; group < static_cast<NSInteger>(sheet->skuKeyList().size()); ++group)
                ASSERT_TRUE(driver.tap(sheet->valueButton(group, 0)));
            ASSERT_TRUE(driver.tap(sheet->confirmButton()));
            settle();
            const auto splits = service.requestsTo("plumora/order/split_parcel");
            ASSERT_EQ(splits.size(), 1u);
            // The parameter must be absent altogether, not just empty, though the bar still has a
            // store chosen.
            EXPECT_FALSE(splits[0].parameters.contains("store_code")) << splits[0].parameters["store_code"];
            EXPECT_TRUE(first->topViewController()->isMemberOfClass("OrderConfirmViewController_iPhone"))
                << first->topViewController()->className() << ": the mall's settlement";
            EXPECT_EQ(listed(bar), cart);
            // This road ends at the mall's settlement, so the settling of the cart below is left
            // to the other two.
            continue;
        }
        service.clearRequests();
        // Tapped on the first tab, so it proves that goods put in on the second can be settled
        // from here.
        ASSERT_TRUE(driver.tap(bar->settleButton())) << driver.describe();
        settle();
        const auto splits = service.requestsTo("plumora/order/split_parcel");
        ASSERT_EQ(splits.size(), 1u);
        EXPECT_EQ(splits[0].parameters["store_code"], "2002");
        // Goods 2103, SKU 2103-01, quantity 1: just the cookies, with nothing added by the roads
        // before.
        EXPECT_EQ(splits[0].parameters["goods_code"], "2103_2103-01_1");
    }
}

}  // namespace
