#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/runner/DemoServiceFixture.h"
#include "tools/demo_service/DemoData.h"

namespace {

using DemoCartsTest = DemoServiceFixture;

// The goods ids and quantities of cart groups or parcels, "GOODSID×N" in their order.
std::vector<std::string> rows(const Value& groups) {
    std::vector<std::string> found;
    for (const Value& group : groups.isArray() ? groups.allValues() : std::vector<Value>())
        for (const Value& goods : group["goods"].isArray() ? group["goods"].allValues() : std::vector<Value>())
            found.push_back(goods["goods_id"].stringValue() + "×" + goods["quantity"].stringValue());
    return found;
}

// The tote bag the buy tour scans, put in the mall cart in navy: a row of its own in its merchant's
// group, counted by the cart and the tab's badge, and settled in its merchant's parcel.
TEST_F(DemoCartsTest, TheMallCartKeepsAGoodsAddedToIt) {
    const auto mallCart = [&] { return request("cart/list", "cartType=mall"); };
    ASSERT_EQ(unitsAndTotal(mallCart()["cart"]), "4 ¥214.3");

    EXPECT_EQ(request("cart/add", "goods_id=1001&sku_code=1001-NAVY&quantity=1")["code"].integerValue(), 200);
    const Value cart = mallCart();
    EXPECT_EQ(unitsAndTotal(cart["cart"]), "5 ¥343.3");
    EXPECT_EQ(cart["cart_num_mall"].integerValue(), 4) << "the tab's badge counts the rows";
    const Value bag = cart["cart"][cart["cart"].count() - 1];
    const Value detail = request("goods/detail", "goods_id=1001")["goods"];
    EXPECT_EQ(bag["merchant_id"].integerValue(), detail["merchant_info"]["merchant_id"].integerValue());
    EXPECT_EQ(bag["merchant_name"].stringValue(), detail["merchant_info"]["merchant_name"].stringValue());
    EXPECT_EQ(bag["goods"][0]["selected_sku_code"].stringValue(), "1001-NAVY");
    EXPECT_EQ(bag["goods"][0]["sku"][0]["sku_name"].stringValue(), detail["goods_name"].stringValue());
    EXPECT_EQ(bag["goods"][0]["sku"][0]["skuspec_data"].stringValue(), "颜色:藏青;");
    EXPECT_EQ(bag["goods"][0]["source"].stringValue(), "ht") << "the row shows the goods' flag";

    // Once more, and wrong adds: the same row grows; nothing else changes.
    request("cart/add", "goods_id=1001&sku_code=1001-NAVY&quantity=1");
    for (const char* wrong : {"goods_id=1001&sku_code=1001-RED&quantity=1", "goods_id=1001&sku_code=1001-NAVY&quantity=0",
                              "goods_id=1001&sku_code=1001-NAVY&quantity=x", "goods_id=2101&sku_code=2101-10&quantity=1"})
        request("cart/add", wrong);
    EXPECT_EQ(unitsAndTotal(mallCart()["cart"]), "6 ¥472.3") << "a specification the goods has not, no quantity, a store's goods";
    EXPECT_EQ(unitsAndTotal(request("cart/list", "cartType=store")["cart"]), "4 ¥45.4") << "the store's goods went to its cart";

    // Settled as the cart settles its chosen goods: exactly those goods in their merchants' parcels, the
    // bag in its merchant's, at the quantities settled; the mug not chosen.
    const Value parcels = request("order/split_parcel", "goods_code=9015_9015-GREY_1,9024_9024-RED_1,1001_1001-NAVY_2")["result"];
    EXPECT_EQ(rows(parcels), (std::vector<std::string>{"9015×1", "9024×1", "1001×2"}));
    ASSERT_EQ(parcels.count(), 3u);
    EXPECT_EQ(parcels[2]["merchant_id"].integerValue(), detail["merchant_info"]["merchant_id"].integerValue());
    const Value row = parcels[2]["goods"][0];
    EXPECT_EQ(row["selected_sku_code"].stringValue(), "1001-NAVY");
    EXPECT_EQ(MoneyAmount::fromValue(row["sale_price"]), MoneyAmount::fromText("129"));
    EXPECT_EQ(row["product_name"].stringValue(), detail["goods_name"].stringValue());
    EXPECT_EQ(row["source"].stringValue(), "ht");
    EXPECT_GT(parcels[0]["onlineCoupons"].count(), 0u) << "a merchant's parcel keeps its coupons";

    service.stop();
    ASSERT_TRUE(service.start(error)) << error;
    EXPECT_EQ(unitsAndTotal(mallCart()["cart"]), "4 ¥214.3") << "a new start begins with the demo's cart";
}

// The vest of 潮流服饰's home, put in the cart from its tile: the cart holds the vest, with its name and
// price, in 潮流服饰's group; the checkout settles it in that shop's parcel, and the order holds it.
TEST_F(DemoCartsTest, AGoodsFromItsShopsHomeIsAddedSettledAndOrderedAsItself) {
    ASSERT_EQ(request("cart/add", "goods_id=9012&sku_code=9012-01&quantity=1")["code"].integerValue(), 200);
    const Value cart = request("cart/list", "cartType=mall")["cart"];
    EXPECT_EQ(unitsAndTotal(cart), "5 ¥353.3");
    ASSERT_EQ(cart.count(), 2u) << "no group of its own";
    EXPECT_EQ(cart[0]["merchant_id"].integerValue(), 9001);
    EXPECT_EQ(cart[0]["merchant_name"].stringValue(), "潮流服饰");
    EXPECT_EQ(rows(Value::array({cart[0]})), (std::vector<std::string>{"9015×1", "9016×2", "9012×1"}));
    const Value vest = cart[0]["goods"][2]["sku"][0];
    EXPECT_EQ(vest["sku_name"].stringValue(), "针织背心 V 领");
    EXPECT_EQ(MoneyAmount::fromValue(vest["sale_price"]), MoneyAmount::fromText("139"));
    EXPECT_TRUE(vest["images"][0].stringValue().ends_with("/pictures/goods-vest.png"));

    const std::string code = "9015_9015-GREY_1,9016_9016-WHITE_2,9012_9012-01_1,9024_9024-RED_1";
    const Value parcels = request("order/split_parcel", "goods_code=" + code)["result"];
    EXPECT_EQ(rows(parcels), (std::vector<std::string>{"9015×1", "9016×2", "9012×1", "9024×1"}));
    ASSERT_EQ(parcels.count(), 2u);
    EXPECT_EQ(parcels[0]["merchant_name"].stringValue(), "潮流服饰");
    EXPECT_EQ(parcels[0]["goods"][2]["product_name"].stringValue(), "针织背心 V 领");
    EXPECT_EQ(MoneyAmount::fromValue(parcels[0]["goods"][2]["sale_price"]), MoneyAmount::fromText("139"));

    const Value freight = request("order/freight", "area_id=310101&delivery_way=0&goods_code=" + code)["merchant_freight"];
    const Value added = request("order/add", "delivery_way=0&delivery_address_id=501&delivery_day=3&delivery_day_or_night=1"
                                             "&online_coupons[9001][promo_no]=DV-20&online_coupons[9001][par_value]=20"
                                             "&is_need_invoice=0&remark=&merchant_freight=" +
                                                 KZLibraries::stringURIEncoding(KZLibraries::jsonString(freight).value_or("")).value_or("") +
                                                 "&goods_code=" + code);
    ASSERT_EQ(added["code"].integerValue(), 200) << added["message"].stringValue();
    // The scarf less its promotion, the mugs and the vest, less the shop's ¥20, shipped free; the gift box
    // with its freight.
    ASSERT_EQ(added["order_items"].count(), 2u);
    EXPECT_EQ(added["order_items"][0]["total_pay_amount"].stringValue(), "277.80");
    EXPECT_EQ(added["order_items"][1]["total_pay_amount"].stringValue(), "53.50");
    const Value order = request("order/detail", "order_id=" + added["order_items"][0]["order_id"].stringValue())["order"];
    ASSERT_EQ(order["goods"].count(), 3u);
    EXPECT_EQ(order["goods"][2]["product_name"].stringValue(), "针织背心 V 领");
    EXPECT_EQ(order["goods"][2]["merchant_name"].stringValue(), "潮流服饰");
}

// The quantity buttons and the delete of either cart: what they ask is answered and kept, so that the
// cart bar's total, which follows an answered change, and every later list show it.
TEST_F(DemoCartsTest, EachCartsQuantityChangesAndDeletesAreAnsweredAndKept) {
    struct Case {
        const char* type;
        const char* row;            // goods id and SKU code, a row key
        std::string before;         // units and total of the cart as the demo begins
        std::string stepped;        // with that row at 3
        std::string deleted;        // without it
    };
    for (const Case& c : {Case{"mall", "9016_9016-WHITE", "4 ¥214.3", "5 ¥234.2", "2 ¥174.5"},
                          Case{"store", "2102_2102-1L", "3 ¥32.6", "4 ¥42.5", "1 ¥12.8"}}) {
        SCOPED_TRACE(c.type);
        const auto cart = [&] { return request("cart/list", std::string("cartType=") + c.type)["cart"]; };
        const std::string key = c.row;
        const std::string goods = "goods_id=" + key.substr(0, key.find('_')) + "&sku_code=" + key.substr(key.find('_') + 1);
        ASSERT_EQ(unitsAndTotal(cart()), c.before);

        EXPECT_EQ(request("cart/update", goods + "&quantity=3")["code"].integerValue(), 200);
        EXPECT_EQ(unitsAndTotal(cart()), c.stepped);
        for (const char* wrong : {"&quantity=0", "&quantity=-2", "&quantity=", "&quantity=2x"})
            EXPECT_EQ(request("cart/update", goods + wrong)["code"].integerValue(), 200);
        EXPECT_EQ(unitsAndTotal(cart()), c.stepped) << "a quantity that is none changes nothing";
        request("cart/update", "goods_id=7777&sku_code=7777-1&quantity=5");
        EXPECT_EQ(unitsAndTotal(cart()), c.stepped) << "a goods the cart does not hold";

        EXPECT_EQ(request("cart/delete", "ids=" + key + ",7777_7777-1")["code"].integerValue(), 200);
        EXPECT_EQ(unitsAndTotal(cart()), c.deleted);
    }
    // Deleting every goods of a merchant takes its group away; the other cart's count is kept in every list.
    request("cart/delete", "ids=9015_9015-GREY");
    const Value mall = request("cart/list", "cartType=mall");
    ASSERT_EQ(mall["cart"].count(), 1u);
    EXPECT_EQ(mall["cart"][0]["goods"][0]["goods_id"].integerValue(), 9024);
    EXPECT_EQ(mall["cart_num_mall"].integerValue(), 1);
    EXPECT_EQ(mall["cart_num_store"].integerValue(), 1);
    EXPECT_EQ(request("cart/list", "cartType=store")["cart_num_mall"].integerValue(), 1);
}

// The tab's badge and the cart bar read the carts' counts from every reply that carries them, as the
// service tells them with each change of a cart: every row of either cart of the demo, changed, deleted
// and added back, and the carts flushed and ordered from, answered with both counts as the next list
// counts the rows. A refused order takes nothing out of the carts.
TEST_F(DemoCartsTest, EveryChangeOfACartIsAnsweredWithTheCartsCounts) {
    struct Row {
        std::string goodsId, skuCode;
        bool mall;
    };
    std::vector<Row> demoRows;
    long long counts[2] = {0, 0};   // the store cart's and the mall cart's rows
    for (const bool mall : {true, false}) {
        for (const Value& group : request("cart/list", mall ? "cartType=mall" : "cartType=store")["cart"].allValues())
            for (const Value& goods : group["goods"].allValues())
                demoRows.push_back({goods["goods_id"].stringValue(), goods["selected_sku_code"].stringValue(), mall});
    }
    for (const Row& row : demoRows) ++counts[row.mall];
    ASSERT_GE(counts[true], 2);
    ASSERT_GE(counts[false], 2);

    // The reply of a change, and the lists of both carts after it, count what the cart holds.
    const auto expectCounts = [&](const std::string& what, const Value& reply) {
        SCOPED_TRACE(what);
        ASSERT_EQ(reply["code"].integerValue(), 200) << reply["message"].stringValue();
        for (const Value& answer : {reply, request("cart/list", "cartType=mall"), request("cart/list", "cartType=store")}) {
            ASSERT_TRUE(answer.objectForKey("cart_num_mall") && answer.objectForKey("cart_num_store"));
            EXPECT_EQ(answer["cart_num_mall"].integerValue(), counts[true]);
            EXPECT_EQ(answer["cart_num_store"].integerValue(), counts[false]);
        }
    };
    for (const Row& row : demoRows) {
        const std::string goods = "goods_id=" + row.goodsId + "&sku_code=" + row.skuCode;
        expectCounts("changed " + goods, request("cart/update", goods + "&quantity=2"));
        --counts[row.mall];
        expectCounts("deleted " + goods, request("cart/delete", "ids=" + row.goodsId + "_" + row.skuCode));
    }
    EXPECT_EQ(counts[true] + counts[false], 0) << "both carts empty, and counted so";
    for (const Row& row : demoRows) {
        const std::string goods = "goods_id=" + row.goodsId + "&sku_code=" + row.skuCode;
        ++counts[row.mall];
        expectCounts("added " + goods, request("cart/add", goods + "&quantity=1"));
        expectCounts("added again " + goods, request("cart/add", goods + "&quantity=1"));
    }

    // The store's own flush keeps its goods; another store's takes them all.
    const std::string store = request("cart/list", "cartType=store")["cart"][0]["merchant_code"].stringValue();
    expectCounts("flushed for " + store, request("cart/store/flush/" + store, ""));
    const std::string other = store == "2001" ? "2002" : "2001";
    counts[false] = 0;
    expectCounts("flushed for " + other, request("cart/store/flush/" + other, ""));

    // An order of a mall row takes it out; one never settled is refused and takes nothing.
    const Row& first = demoRows.front();
    ASSERT_TRUE(first.mall);
    const std::string code = first.goodsId + "_" + first.skuCode + "_2";
    const Value refused = request("order/add", "delivery_way=0&delivery_address_id=501&is_need_invoice=0&remark=&goods_code=" + code);
    EXPECT_NE(refused["code"].integerValue(), 200);
    expectCounts("after a refused order", request("cart/list", "cartType=mall"));
    ASSERT_EQ(request("order/split_parcel", "goods_code=" + code)["code"].integerValue(), 200);
    --counts[true];
    expectCounts("ordered " + code,
                 request("order/add", "delivery_way=0&delivery_address_id=501&is_need_invoice=0&remark=&goods_code=" + code));
}

// Each person's carts are their own, as the app asks for them: a member's (by "x-http-member") begins
// as the demo's and keeps what that member does; signed out ("x-http-member" 0), the device's own
// guest cart (by "x-http-deviceuid") is empty until something is put in it, and what was put in it
// joins the member's cart at a sign-in on that device. Nobody's cart shows what another did, before a
// sign-in or after a sign-out on the same phone.
TEST_F(DemoCartsTest, EachPersonsCartsAreTheirOwn) {
    struct Person {
        const char* member;   // "0" signed out
        const char* device;
    };
    // The first member is the one the demo's sign-in answers with.
    const Person memberA{"880012", "phone-1"}, memberB{"880013", "phone-2"}, outOnPhone1{"0", "phone-1"},
        outOnPhone2{"0", "phone-2"};
    const auto ask = [this](const Person& who, const std::string& path, const std::string& parameters) {
        const std::string member = who.member;
        const std::string session = member == "0" ? "user_id=0" : "user_id=" + member + "&access_token=t-" + member;
        return sealedRequest("/v2.1/" + path, session + (parameters.empty() ? "" : "&" + parameters),
                             {{"x-http-member", member}, {"x-http-deviceuid", who.device}});
    };
    struct Step {
        const char* what;
        const Person& who;
        const char* does;         // the request made first, when any: its path and parameters
        const char* parameters;
        const Person& then;       // whose carts are then
        const char* mall;         // units and total of them
        const char* store;
    };
    const char* const addTote = "goods_id=1001&sku_code=1001-NAVY&quantity=1";
    const char* const addEggs = "goods_id=2101&sku_code=2101-10&quantity=1";
    const Step steps[] = {
        {"signed out before anyone signs in", outOnPhone1, nullptr, nullptr, outOnPhone1, "0 ¥0", "0 ¥0"},
        {"the member signs in", memberA, nullptr, nullptr, memberA, "4 ¥214.3", "3 ¥32.6"},
        {"the member adds the tote bag", memberA, "plumora/cart/add", addTote, memberA, "5 ¥343.3", "3 ¥32.6"},
        {"signed out again on the same phone", outOnPhone1, nullptr, nullptr, outOnPhone1, "0 ¥0", "0 ¥0"},
        {"signed out, the eggs added", outOnPhone1, "plumora/cart/add", addEggs, outOnPhone1, "0 ¥0", "1 ¥12.8"},
        {"signed out on another phone", outOnPhone2, nullptr, nullptr, outOnPhone2, "0 ¥0", "0 ¥0"},
        {"another member", memberB, nullptr, nullptr, memberB, "4 ¥214.3", "3 ¥32.6"},
        {"the first member on the other phone", memberA, nullptr, nullptr, memberA, "5 ¥343.3", "3 ¥32.6"},
        {"the first phone signs in: the eggs join the member's", outOnPhone1, "member/login", "phone=13800138000&password=x",
         memberA, "5 ¥343.3", "4 ¥45.4"},
        {"the first phone signed out again", outOnPhone1, nullptr, nullptr, outOnPhone1, "0 ¥0", "0 ¥0"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.does) {
            ASSERT_EQ(ask(step.who, step.does, step.parameters)["code"].integerValue(), 200);
        }
        const Value mall = ask(step.then, "plumora/cart/list", "cartType=mall");
        const Value store = ask(step.then, "plumora/cart/list", "cartType=store");
        EXPECT_EQ(unitsAndTotal(mall["cart"]), step.mall);
        EXPECT_EQ(unitsAndTotal(store["cart"]), step.store);
        // The counts the badges show are the person's too.
        EXPECT_EQ(mall["cart_num_mall"].integerValue(), static_cast<NSInteger>(rows(mall["cart"]).size()));
        EXPECT_EQ(store["cart_num_store"].integerValue(), static_cast<NSInteger>(rows(store["cart"]).size()));
    }
}

// Every store a person can reach with quick delivery, in the demo's own data: the store chooser's
// stores (the nearest of which quick delivery opens at), the nearby addresses, the cities' delivery
// ranges and the typed addresses' matches; each store's code once, with the name they give it.
std::vector<std::pair<std::string, std::string>> reachableStores() {
    std::string error;
    const auto data = DemoData::load(PLUMORA_DEMO_DIRECTORY, error);
    EXPECT_TRUE(data) << error;
    std::vector<std::pair<std::string, std::string>> stores;
    const std::function<void(const nlohmann::ordered_json&)> walk = [&](const nlohmann::ordered_json& value) {
        if (value.is_object() && value.contains("mall_id")) {
            const std::string code = DemoData::textOf(value["mall_id"]);
            const nlohmann::ordered_json named = value.value("store_name", nlohmann::ordered_json());
            const std::string name = named.is_string() ? named.get<std::string>() : "";
            const auto known = std::find_if(stores.begin(), stores.end(), [&](const auto& store) { return store.first == code; });
            if (!code.empty() && known == stores.end()) {
                stores.emplace_back(code, name);
            } else if (!code.empty() && known->second.empty()) {
                known->second = name;
            }
        }
        if (value.is_structured())
            for (const auto& item : value) walk(item);
    };
    for (const auto& route : data ? data->routes() : std::vector<DemoData::Route>()) {
        if (route.path.ends_with("/plumora/mall/list") || route.path.find("/merchant/rang/") != std::string::npos) walk(route.reply);
    }
    return stores;
}

// Every store quick delivery reaches answers as itself: a store with shelves shows its own goods, which
// its cart holds under its name and its settlement settles in its own parcel, and which the member
// orders to the address there; a store without shelves says that it does not deliver there, shows no
// other store's goods and settles none of them.
TEST_F(DemoCartsTest, EveryStoreQuickDeliveryReachesAnswersAsItself) {
    const auto stores = reachableStores();
    size_t shelved = 0, closed = 0;
    std::vector<std::string> otherGoods;   // goods of every store with shelves, for those without
    for (const auto& [code, name] : stores) {
        const Value page = requestAt("/v2.1/wap/page/fetch", "position=APP_DJ&mall_id=" + code)["pageinfo"];
        for (const Value& module : page["modules"].allValues())
            for (const Value& goods : module["data"]["goods"].isArray() ? module["data"]["goods"].allValues() : std::vector<Value>())
                otherGoods.push_back(goods["goods_id"].stringValue());
    }
    ASSERT_GE(stores.size(), 3u);
    for (const auto& [code, name] : stores) {
        SCOPED_TRACE("store " + code + " " + name);
        const Value page = requestAt("/v2.1/wap/page/fetch", "position=APP_DJ&mall_id=" + code)["pageinfo"];
        std::vector<Value> shelves;
        for (const Value& module : page["modules"].allValues())
            for (const Value& goods : module["data"]["goods"].isArray() ? module["data"]["goods"].allValues() : std::vector<Value>())
                shelves.push_back(goods);
        if (page["tavio"]["status"].integerValue() == 0) {
            ++closed;
            EXPECT_TRUE(shelves.empty());
            EXPECT_EQ(page["modules"].count(), 0u);
            for (const char* text : {"unsuportTavioTipsTitle", "markedwords", "unsuportTavioTipsGoShopBtn", "unsuportTavioTipsChangeAddBtn"})
                EXPECT_FALSE(page["tavio"][text].stringValue().empty()) << text;
            for (const auto& goods : otherGoods) {
                const std::string sku = request("goods/detail", "goods_id=" + goods)["goods"]["sku"][0]["sku_code"].stringValue();
                EXPECT_NE(request("order/split_parcel", "store_code=" + code + "&goods_code=" + goods + "_" + sku + "_1")["code"].integerValue(), 200)
                    << "goods " << goods << " of another store";
            }
            continue;
        }
        ++shelved;
        EXPECT_EQ(page["tavio"]["status"].integerValue(), 1);
        ASSERT_FALSE(shelves.empty());
        // Choosing the store takes the other stores' goods out of the cart; its own goods go in.
        ASSERT_EQ(request("cart/store/flush/" + code, "")["code"].integerValue(), 200);
        std::vector<std::string> items;
        for (const Value& goods : shelves) {
            const Value detail = request("goods/detail", "goods_id=" + goods["goods_id"].stringValue())["goods"];
            EXPECT_EQ(detail["store_code"].stringValue(), code) << "goods " << goods["goods_id"].stringValue();
            EXPECT_EQ(detail["shop_name"].stringValue(), name) << "goods " << goods["goods_id"].stringValue();
            EXPECT_EQ(goods["goods_name"].stringValue(), detail["goods_name"].stringValue());
            EXPECT_EQ(MoneyAmount::fromValue(goods["goods_sale_price"]), MoneyAmount::fromValue(detail["sku"][0]["sale_price"]));
            const std::string sku = detail["sku"][0]["sku_code"].stringValue();
            ASSERT_EQ(request("cart/add", "goods_id=" + goods["goods_id"].stringValue() + "&sku_code=" + sku + "&quantity=1")["code"].integerValue(), 200);
            items.push_back(goods["goods_id"].stringValue() + "_" + sku + "_1");
        }
        const Value cart = request("cart/list", "cartType=store");
        ASSERT_EQ(cart["cart"].count(), 1u) << "the other stores' goods left the cart";
        EXPECT_EQ(cart["cart"][0]["merchant_code"].stringValue(), code);
        EXPECT_EQ(cart["cart"][0]["merchant_name"].stringValue(), name);
        EXPECT_EQ(cart["cart"][0]["goods"].count(), shelves.size());
        EXPECT_EQ(cart["cart_num_store"].integerValue(), static_cast<NSInteger>(shelves.size()));

        std::string goodsCode;
        for (const auto& item : items) goodsCode += (goodsCode.empty() ? "" : ",") + item;
        const Value split = request("order/split_parcel", "store_code=" + code + "&goods_code=" + goodsCode);
        ASSERT_EQ(split["code"].integerValue(), 200) << split["message"].stringValue();
        ASSERT_EQ(split["result"].count(), 1u) << "one parcel, the store's";
        const Value parcel = split["result"][0];
        EXPECT_EQ(parcel["merchant_code"].stringValue(), code);
        EXPECT_EQ(parcel["merchant_id"].description(), code);
        EXPECT_EQ(parcel["merchant_name"].stringValue(), name);
        EXPECT_FALSE(parcel["telephone"].stringValue().empty());
        EXPECT_EQ(rows(split["result"]).size(), shelves.size());
        EXPECT_NE(split["tips"].stringValue().find(name), std::string::npos) << split["tips"].stringValue();

        // Ordered to the member's address where the store delivers.
        const Value addresses = requestAt("/v2.1/member/fetch/address", "address_type=2&store_code=" + code)["address"];
        ASSERT_GT(addresses.count(), 0u) << "the member has no address the store delivers to";
        const Value freight = request("order/freight", "delivery_way=0&goods_code=" + goodsCode)["merchant_freight"];
        EXPECT_TRUE(freight.objectForKey(code)) << "the store's parcel is charged as the store's";
        const Value added = request("order/add", "delivery_way=0&delivery_address_id=" + addresses[0]["member_address_id"].stringValue() +
                                                     "&delivery_day=0&store_id=" + code + "&is_need_invoice=0&remark=&merchant_freight=" +
                                                     KZLibraries::stringURIEncoding(KZLibraries::jsonString(freight).value_or("")).value_or("") +
                                                     "&goods_code=" + goodsCode);
        ASSERT_EQ(added["code"].integerValue(), 200) << added["message"].stringValue();
        ASSERT_EQ(added["order_items"].count(), 1u);
        EXPECT_EQ(added["order_items"][0]["source"].stringValue(), "store");
        const Value order = request("order/detail", "order_id=" + added["order_items"][0]["order_id"].stringValue())["order"];
        EXPECT_EQ(order["goods"][0]["merchant_name"].stringValue(), name);
        EXPECT_NE(order["delivery_address"].stringValue().find(addresses[0]["detail"].stringValue()), std::string::npos);
        EXPECT_EQ(request("cart/list", "cartType=store")["cart"].count(), 0u) << "the goods ordered left the cart";
    }
    EXPECT_GE(shelved, 2u) << "stores of their own shelves";
    EXPECT_GE(closed, 1u) << "a store that does not deliver";
}

}  // namespace
