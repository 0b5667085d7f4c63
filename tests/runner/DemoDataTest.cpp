#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/MoneyAmount.h"
#include "tools/demo_service/DemoData.h"

namespace {

using Json = nlohmann::ordered_json;

// The repository's demo data, read once, and what it answers a request as the service would.
class DemoDataTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        auto loaded = DemoData::load(PLUMORA_DEMO_DIRECTORY, error);
        ASSERT_TRUE(loaded) << error;
        data_ = std::make_unique<DemoData>(std::move(*loaded));
    }
    static void TearDownTestSuite() { data_.reset(); }
    void SetUp() override { ASSERT_NE(data_, nullptr) << "the demo data is not read"; }

    static const DemoData& data() { return *data_; }
    // The reply to a request of the path with those parameters; null when the demo has none.
    static const Json* answer(const std::string& path, const std::string& parameters) {
        const auto* route = data_->routeFor(path, StandInParameters::parse(parameters));
        return route ? &route->reply : nullptr;
    }
    static std::string text(const Json& record, const char* key) { return DemoData::textOf(record.value(key, Json())); }
    static std::string string(const Json& record, const char* key) {
        const Json value = record.value(key, Json());
        return value.is_string() ? value.get<std::string>() : std::string();
    }
    // Every record of the replies of the paths ending so, with the file it comes from.
    static void eachRecord(const std::string& pathEnd, const char* list, const std::function<void(const Json&, const std::string&)>& visit) {
        for (const auto& route : data().routes()) {
            if (!route.path.ends_with(pathEnd) || !route.reply.is_object() || !route.reply.contains(list)) continue;
            for (const auto& record : route.reply[list])
                if (record.is_object()) visit(record, route.file);
        }
    }

    // Every goods record of a value, however deep: a dictionary with a "goods_id".
    static void eachGoods(const Json& value, const std::function<void(const Json&)>& visit) {
        if (value.is_object() && value.contains("goods_id")) visit(value);
        if (value.is_structured())
            for (const auto& item : value) eachGoods(item, visit);
    }

private:
    static inline std::unique_ptr<DemoData> data_;
};

// An amount as the app reads a price, a decimal text or a number.
MoneyAmount amountOf(const Json& value) {
    if (value.is_string()) return MoneyAmount::fromText(value.get<std::string>());
    return value.is_number() ? MoneyAmount::fromText(value.dump()) : MoneyAmount();
}

}  // namespace

// Every goods the demo lists (the home page, the shops, searches, categories, themes, brands,
// favourites, the carts, the settlements, the orders, the quick-delivery store, the links of its pages)
// opens as itself: its detail names it as the list does, at the list's price for the SKU the
// list names (else its first), and under a shop with a name.
TEST_F(DemoDataTest, EveryGoodsListedOpensAsItselfUnderItsShop) {
    std::set<std::string> listed;
    const auto check = [&](const Json& record, const std::string& where) {
        const std::string id = text(record, "goods_id");
        listed.insert(id);
        const Json* detail = data().goodsDetail(id);
        ASSERT_NE(detail, nullptr) << where << ": goods " << id << " has no detail";
        ASSERT_EQ(detail->value("code", Json()), 200) << where << ": goods " << id;
        const Json& goods = (*detail)["goods"];
        EXPECT_EQ(text(goods, "goods_id"), id) << where;
        const Json shop = goods.value("merchant_info", Json::object());
        EXPECT_FALSE(string(shop.empty() ? goods : shop, shop.empty() ? "shop_name" : "merchant_name").empty())
            << where << ": goods " << id << " is in no shop with a name";

        // The specification the record names, else the goods' first.
        std::string code = string(record, "selected_sku_code");
        if (code.empty()) code = string(record, "sku_code");
        const Json skus = goods.value("sku", Json::array());
        ASSERT_FALSE(skus.empty()) << where << ": goods " << id;
        Json sku = skus[0];
        if (!code.empty()) {
            const auto named = std::find_if(skus.begin(), skus.end(), [&](const Json& s) { return string(s, "sku_code") == code; });
            ASSERT_NE(named, skus.end()) << where << ": goods " << id << " has no specification " << code;
            sku = *named;
        }
        // A cart row names and prices its goods in its chosen specification's record.
        Json shown = record;
        for (const auto& row : record.value("sku", Json::array()))
            if (string(row, "sku_code") == code) shown = {{"goods_name", row.value("sku_name", Json())}, {"sale_price", row.value("sale_price", Json())}};
        for (const char* name : {"goods_name", "product_name"}) {
            if (shown.contains(name)) {
                EXPECT_EQ(string(shown, name), string(goods, "goods_name")) << where << ": goods " << id;
            }
        }
        for (const char* price : {"sale_price", "goods_sale_price"}) {
            if (shown.contains(price)) {
                EXPECT_EQ(amountOf(shown[price]), amountOf(sku["sale_price"]))
                    << where << ": goods " << id << " at " << shown[price].dump() << ", its detail at " << sku["sale_price"].dump();
            }
        }
    };
    for (const auto& route : data().routes()) eachGoods(route.reply, [&](const Json& record) { check(record, route.file); });
    // The pages' links to goods, named as the goods are.
    const std::regex link("goods_id=([0-9]+)\">([^<]*)<");
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(PLUMORA_DEMO_DIRECTORY) / "pages")) {
        std::ifstream file(entry.path());
        std::ostringstream page;
        page << file.rdbuf();
        const std::string html = page.str();
        for (std::sregex_iterator at(html.begin(), html.end(), link), end; at != end; ++at) {
            const std::string id = (*at)[1], shown = (*at)[2];
            listed.insert(id);
            const Json* goods = data().goods(id);
            ASSERT_NE(goods, nullptr) << entry.path().filename() << ": goods " << id;
            EXPECT_TRUE(string(*goods, "goods_name").starts_with(shown)) << entry.path().filename() << ": " << shown;
        }
    }
    EXPECT_GE(listed.size(), 60u) << "the demo's lists are read whole";
}

// A coupon listed on the coupon tab or among the member's coupons reads as its detail does.
TEST_F(DemoDataTest, ACouponReadsTheSameInItsListsAndItsDetail) {
    const std::pair<const char*, const char*> same[] = {
        {"type", "cp_type"}, {"cp_title", "cp_title"}, {"amount", "amount"}, {"amount_detail", "amount_detail"}, {"cp_totals", "cp_totals"},
        {"cp_geted_number", "cp_geted_number"}, {"cp_img", "cp_img"}, {"cp_code", "cp_code"}, {"order_id", "order_id"},
        {"refund_status", "refund_status"}, {"is_need_buy", "is_need_buy"}, {"sell_price", "cash_sell_amount"},
        {"cp_use_start_time", "cp_use_start_time"}, {"cp_use_end_time", "cp_use_end_time"}};
    size_t compared = 0;
    for (const char* list : {"/coupon/coupon_list_v2", "/coupon/my_coupon_list_v2"}) {
        eachRecord(list, "couponlist", [&](const Json& coupon, const std::string& file) {
            const std::string id = text(coupon, "cpid");
            const Json* detail = answer("/v2.1/plumora/coupon/coupon_detail_v2", "cp_id=" + id + "&order_id=&cp_code=&coupon_source=");
            ASSERT_NE(detail, nullptr) << file << ": coupon " << id << " has no detail";
            ++compared;
            for (const auto& [listed, detailed] : same) {
                if (!coupon.contains(listed) && !detail->contains(detailed)) continue;
                EXPECT_EQ(coupon.value(listed, Json()), detail->value(detailed, Json()))
                    << file << ": coupon " << id << " " << listed << " against its detail's " << detailed;
            }
        });
    }
    EXPECT_GT(compared, 10u);
}

// A merchant's coupon detail shows the merchant's own banner first: the one of what its picture shows.
TEST_F(DemoDataTest, AMerchantsCouponShowsTheMerchantsOwnBanner) {
    size_t banners = 0;
    for (const auto& route : data().routes()) {
        if (!route.path.ends_with("/coupon/coupon_detail_v2") || !route.reply.contains("cp_banner")) continue;
        const std::string picture = string(route.reply, "cp_img");
        const size_t named = picture.rfind("/coupon-");
        ASSERT_NE(named, std::string::npos) << route.file << ": " << picture;
        const Json& shown = route.reply["cp_banner"];
        ASSERT_TRUE(shown.is_array() && !shown.empty()) << route.file;
        EXPECT_EQ(shown[0], picture.substr(0, named) + "/coupon-banner-" + picture.substr(named + 8)) << route.file;
        ++banners;
    }
    EXPECT_GE(banners, 4u);
}

// The stores a coupon names are the stores of the store chooser, by the names it gives them, and
// the chooser lists each under the city its address is in.
TEST_F(DemoDataTest, ACouponNamesItsStoresAsTheStoreChooserDoes) {
    const Json* stores = answer("/v2.1/plumora/mall/list", "");
    ASSERT_NE(stores, nullptr);
    std::map<std::string, std::string> cities;
    for (const auto& group : stores->value("mallgroups", Json::array()))
        for (const auto& store : group.value("malles", Json::array())) cities[string(store, "name")] = string(group, "city_name");
    std::set<std::string> names;
    for (const auto& [name, city] : cities) names.insert(name);
    ASSERT_GT(names.size(), 5u);
    size_t named = 0;
    eachRecord("/coupon/my_coupon_list_v2", "couponlist", [&](const Json& coupon, const std::string& file) {
        if (!coupon.contains("cp_malls_limit")) return;
        ++named;
        EXPECT_TRUE(names.count(string(coupon, "cp_malls_limit"))) << file << ": " << string(coupon, "cp_malls_limit");
    });
    eachRecord("/coupon/coupon_detail_v2", "mall", [&](const Json& store, const std::string& file) {
        ++named;
        const std::string name = string(store, "mall_name");
        ASSERT_TRUE(names.count(name)) << file << ": " << name;
        EXPECT_TRUE(string(store, "mall_address").starts_with(cities[name])) << file << ": " << name << " under " << cities[name];
    });
    EXPECT_GT(named, 20u);
}

// Wherever the demo names a merchant by its id (a goods' shop, an online coupon), that merchant's home
// answers as that merchant: its name and its own page.
TEST_F(DemoDataTest, AMerchantsHomeIsTheMerchantAskedFor) {
    const auto home = [](const std::string& id) { return answer("/v2.1/plumora/merchant", "merchant_id=" + id + "&page_index=0&keyword="); };
    const auto expectNamed = [&](const std::string& id, const std::string& name, const std::string& where) {
        const Json* merchant = home(id);
        ASSERT_NE(merchant, nullptr) << where << ": no home for merchant " << id;
        EXPECT_EQ(string(merchant->value("merchant_info", Json::object()), "merchant_name"), name) << where << ": merchant " << id;
        const auto page = data().fileIn("pages", "merchant-" + id + ".html");
        ASSERT_TRUE(page) << where << ": no page for merchant " << id;
    };
    size_t named = 0;
    std::set<std::string> shops;
    for (const auto& route : data().routes()) {
        eachGoods(route.reply, [&](const Json& record) {
            const Json* goods = data().goods(text(record, "goods_id"));
            const Json shop = goods ? goods->value("merchant_info", Json()) : Json();
            if (!shop.is_object() || shop.empty() || !shops.insert(text(shop, "merchant_id")).second) return;   // of a store, or seen
            ++named;
            expectNamed(text(shop, "merchant_id"), string(shop, "merchant_name"), route.file + ", goods " + text(record, "goods_id"));
        });
    }
    EXPECT_GE(shops.size(), 6u);
    for (const char* list : {"/coupon/online/fetch", "/coupon/online/user_coupons/fetch"}) {
        eachRecord(list, "couponlist", [&](const Json& coupon, const std::string& file) {
            ++named;
            expectNamed(text(coupon, "merchantId"), string(coupon, "merchantName"), file);
        });
    }
    // The mall cart and its checkout group the goods under their merchants, by the same names (a
    // store of quick delivery is no merchant with a home).
    for (const auto& [pathEnd, list] : {std::pair{"/plumora/cart/list", "cart"}, std::pair{"/plumora/order/split_parcel", "result"}}) {
        eachRecord(pathEnd, list, [&](const Json& group, const std::string& file) {
            if (!home(text(group, "merchant_id"))) return;
            ++named;
            expectNamed(text(group, "merchant_id"), string(group, "merchant_name"), file);
        });
    }
    EXPECT_GE(named, 9u);
}

// The member's addresses the demo answers for a quick-delivery store lie where that store delivers.
TEST_F(DemoDataTest, AStoresDeliveryAddressesLieWhereItDelivers) {
    std::map<std::string, std::vector<Json>> areas;   // a store's delivery areas, by its code
    for (const char* list : {"rang", "matches"})
        eachRecord("", list, [&](const Json& area, const std::string&) {
            if (area.contains("mall_id")) areas[text(area, "mall_id")].push_back(area);
        });
    ASSERT_GE(areas.size(), 2u);
    size_t addresses = 0;
    for (const auto& [store, delivered] : areas) {
        const Json* reply = answer("/v2.1/member/fetch/address", "member_id=20170518&address_type=2&store_code=" + store);
        ASSERT_NE(reply, nullptr) << store;
        for (const auto& address : reply->value("address", Json::array())) {
            ++addresses;
            const std::string detail = string(address, "detail");
            bool inside = false;
            for (const auto& area : delivered)
                inside |= string(address, "area") == string(area, "county") && detail.find(string(area, "area")) != std::string::npos &&
                          detail.find(string(area, "street")) != std::string::npos;
            EXPECT_TRUE(inside) << "store " << store << " does not deliver to " << string(address, "area") << " " << detail;
        }
    }
    EXPECT_GE(addresses, 1u);
}

// One id, one store: a store id the demo gives anywhere (the delivery ranges and matches of quick
// delivery, its goods, its cart and their settlement, the member's addresses, a prize's store) names a
// store of the chooser, by the store name the chooser's record gives it and in the city it delivers in;
// the chooser gives no id to two stores, and its hot stores are stores of its cities.
TEST_F(DemoDataTest, EveryStoreTheDemoNamesIsTheChoosersStoreOfThatId) {
    const Json* list = answer("/v2.1/plumora/mall/list", "");
    ASSERT_NE(list, nullptr);
    std::map<std::string, Json> stores;   // the chooser's record of each store, by its id
    for (const auto& group : list->value("mallgroups", Json::array())) {
        for (const auto& store : group.value("malles", Json::array())) {
            const auto [known, added] = stores.emplace(text(store, "mall_id"), store);
            EXPECT_TRUE(added) << "the id " << text(store, "mall_id") << " is " << string(known->second, "name") << " and " << string(store, "name");
        }
    }
    for (const auto& hot : list->value("hotmalles", Json::array())) {
        ASSERT_TRUE(stores.contains(text(hot, "mall_id"))) << "hot store " << text(hot, "mall_id");
        EXPECT_EQ(string(stores[text(hot, "mall_id")], "name"), string(hot, "name")) << "hot store " << text(hot, "mall_id");
    }

    size_t named = 0;
    // A store id of a record, with the name the record calls it by when it has one.
    const auto expectStore = [&](const std::string& id, const std::string& name, const Json& record, const std::string& where) {
        ++named;
        const auto store = stores.find(id);
        ASSERT_NE(store, stores.end()) << where << ": store " << id << " is none of the chooser's";
        if (!name.empty()) {
            EXPECT_EQ(string(store->second, "store_name"), name) << where << ": store " << id;
        }
        if (record.contains("city_code")) {
            EXPECT_EQ(text(store->second, "city_code"), text(record, "city_code")) << where << ": store " << id;
        }
    };
    const std::function<void(const Json&, const std::string&)> walk = [&](const Json& value, const std::string& where) {
        if (value.is_object()) {
            for (const char* key : {"mall_id", "store_code"}) {
                const std::string id = text(value, key);
                if (!id.empty()) expectStore(id, string(value, "store_name"), value, where);
            }
        }
        if (value.is_structured())
            for (const auto& item : value) walk(item, where);
    };
    for (const auto& route : data().routes()) {
        if (route.path.ends_with("/mall/list")) continue;
        walk(route.reply, route.file);
        // The quick-delivery cart and its settlement group their goods under the store, by its code.
        if (route.holds("cartType", "store") || (route.path.ends_with("/order/split_parcel") && !route.parameters.empty())) {
            for (const char* groups : {"cart", "result"})
                for (const auto& group : route.reply.value(groups, Json::array()))
                    expectStore(text(group, "merchant_code"), string(group, "merchant_name"), group, route.file);
        }
        // A goods of quick delivery, under its store.
        eachGoods(route.reply, [&](const Json& record) {
            const Json* goods = data().goods(text(record, "goods_id"));
            if (goods && goods->contains("store_code"))
                expectStore(text(*goods, "store_code"), string(*goods, "shop_name"), Json::object(), "goods " + text(record, "goods_id"));
        });
    }
    EXPECT_GE(named, 30u) << "the demo's replies are read whole";
}

// Read on any day, the demo's coupons are in the state their lists say: those to take and the member's
// unused ones valid all day, those about to expire valid and ending within a week, the expired ones
// ended; and every record of something done (an order placed, paid, shipped or received, a message, a
// prize, a card's use, a refund's step) lies in the two months up to that day.
TEST_F(DemoDataTest, OnTheDayItRunsTheDemosCouponsAreInTheirListsStatesAndItsRecordsRecent) {
    std::string error;
    const auto onDay = DemoData::load(PLUMORA_DEMO_DIRECTORY, error, "2031-02-27");
    ASSERT_TRUE(onDay) << error;
    const std::string dayStart = "2031-02-27 00:00:00", dayEnd = "2031-02-27 23:59:59", weekEnd = "2031-03-06 23:59:59";
    enum class State { Valid, Ending, Ended };
    const struct {
        const char* path;
        const char* parameters;
        State state;
    } lists[] = {
        {"/v2.1/plumora/coupon/coupon_list_v2", "coupon_source=offline", State::Valid},
        {"/v2.1/plumora/coupon/coupon_list_v2", "coupon_source=shanghu", State::Valid},
        {"/v2.1/coupon/online/fetch", "merchant_id=0", State::Valid},
        {"/v2.1/plumora/coupon/my_coupon_list_v2", "list_type=all&coupon_source=offline", State::Valid},
        {"/v2.1/plumora/coupon/my_coupon_list_v2", "list_type=all&coupon_source=shanghu", State::Valid},
        {"/v2.1/coupon/online/user_coupons/fetch", "status=valid", State::Valid},
        {"/v2.1/plumora/coupon/my_coupon_list_v2", "list_type=timeouting&coupon_source=offline", State::Ending},
        {"/v2.1/plumora/coupon/my_coupon_list_v2", "list_type=timeouting&coupon_source=shanghu", State::Ending},
        {"/v2.1/plumora/coupon/my_coupon_list_v2", "list_type=timeout&coupon_source=offline", State::Ended},
        {"/v2.1/plumora/coupon/my_coupon_list_v2", "list_type=timeout&coupon_source=shanghu", State::Ended},
    };
    size_t coupons = 0;
    for (const auto& list : lists) {
        const auto* route = onDay->routeFor(list.path, StandInParameters::parse(list.parameters));
        ASSERT_NE(route, nullptr) << list.path << "?" << list.parameters;
        for (const auto& coupon : route->reply.value("couponlist", Json::array())) {
            ++coupons;
            const std::string start = string(coupon, "cp_use_start_time"), end = string(coupon, "cp_use_end_time");
            const std::string what = route->file + ": " + text(coupon, "cp_title") + " " + start + " to " + end;
            switch (list.state) {
                case State::Valid: EXPECT_TRUE(start <= dayStart && end >= dayEnd) << what; break;
                case State::Ending: EXPECT_TRUE(start <= dayStart && end >= dayEnd && end <= weekEnd) << what; break;
                case State::Ended: EXPECT_LT(end, dayStart) << what; break;
            }
        }
    }
    EXPECT_GE(coupons, 15u);

    const std::string twoMonthsBefore = "2030-12-27 00:00:00";
    size_t records = 0;
    const std::function<void(const Json&, const std::string&)> walk = [&](const Json& value, const std::string& file) {
        if (value.is_object()) {
            for (const char* key : {"created_at", "deal_date", "delivery_time", "receiving_date", "create_date", "lottery_time",
                                    "get_time", "consume_time", "time"}) {
                const std::string when = string(value, key);
                // Placed as the service starts: an order waiting for payment.
                if (when.empty() || when == "{placed}") continue;
                ++records;
                EXPECT_TRUE(when >= twoMonthsBefore && when <= dayEnd) << file << ": " << key << " " << when;
            }
        }
        if (value.is_structured())
            for (const auto& item : value) walk(item, file);
    };
    for (const auto& route : onDay->routes()) walk(route.reply, route.file);
    EXPECT_GE(records, 50u);
}
