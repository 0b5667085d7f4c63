#include <algorithm>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "coupons/CouponDetailBaseViewController_iPhone.h"
#include "tests/runner/DemoServiceFixture.h"
#include "tools/demo_service/DemoData.h"

namespace {

// A coupon a list of the demo offers to take: a store or nearby coupon by its id and its list's
// source, an online shop's coupon by its shop and template.
struct Offer {
    std::string id;
    std::string source;
    std::string merchant;
    std::string templateId;
    std::string title;
    std::string where;

    bool online() const { return !templateId.empty(); }
};

// Every coupon any list of the demo's own data offers to take ("canget", and not one that is bought),
// each once: the coupon tab's lists, the shops' homes (and so the goods' and the cart's coupon sheets).
std::vector<Offer> takeableCoupons() {
    using Json = nlohmann::ordered_json;
    std::string error;
    const auto data = DemoData::load(PLUMORA_DEMO_DIRECTORY, error);
    EXPECT_TRUE(data) << error;
    std::vector<Offer> offers;
    std::set<std::string> seen;
    for (const auto& route : data ? data->routes() : std::vector<DemoData::Route>()) {
        std::string source;
        for (const auto& [name, value] : route.parameters)
            if (name == "coupon_source") source = value;
        const std::function<void(const Json&)> walk = [&](const Json& value) {
            if (value.is_object() && value.value("getstatus", Json()) == "canget") {
                const std::string buy = DemoData::textOf(value.value("is_need_buy", Json()));
                Offer offer{DemoData::textOf(value.value("cpid", Json())), source, DemoData::textOf(value.value("merchantId", Json())),
                            DemoData::textOf(value.value("templateId", Json())), "", route.file};
                const Json title = value.value("cp_title", Json());
                if (title.is_string()) offer.title = title.get<std::string>();
                const bool sold = !buy.empty() && buy != "0";
                if (!sold && seen.insert(offer.online() ? "T" + offer.templateId : offer.id).second) offers.push_back(offer);
            }
            if (value.is_structured())
                for (const auto& item : value) walk(item);
        };
        walk(route.reply);
    }
    return offers;
}

class DemoCouponsTest : public DemoServiceFixture {
protected:
    // The member's online coupons of a state, as My coupons' Online tab asks for them: "merchant name, value".
    std::vector<std::string> myOnline(const char* status) const {
        std::vector<std::string> found;
        const Value list = requestAt("/v2.1/coupon/online/user_coupons/fetch",
                                     std::string("member_id=20170518&status=") + status + "&page_index=0")["couponlist"];
        for (const Value& coupon : list.isArray() ? list.allValues() : std::vector<Value>())
            found.push_back(coupon["merchantName"].stringValue() + " " + coupon["key_no"].description());
        return found;
    }
    std::vector<NSInteger> mine(const char* source) const {
        std::vector<NSInteger> ids;
        const Value list = request("coupon/my_coupon_list_v2", std::string("list_type=all&coupon_source=") + source + "&page_index=0")["couponlist"];
        for (const Value& coupon : list.isArray() ? list.allValues() : std::vector<Value>()) ids.push_back(coupon["cpid"].integerValue());
        return ids;
    }
    std::string counts() const {
        const Value count = request("coupon/my_coupon_count", "");
        return count["offline"].description() + " " + count["shanghu"].description() + " " + count["online"].description();
    }
    bool takeOnline(const std::string& merchant, const std::string& templateId) const {
        return requestAt("/v2.1/coupon/online/receive", "merchant_id=" + merchant + "&template_id=" + templateId)["code"]
                   .integerValue() == 200;
    }
    bool take(const Offer& offer) const {
        if (offer.online()) return takeOnline(offer.merchant, offer.templateId);
        return request("coupon/receive_coupon_v2", "cp_id=" + offer.id + "&source=" + offer.source)["code"].integerValue() == 200;
    }
    // The member's online coupons of a state, as records.
    std::vector<Value> myOnlineRecords(const char* status) const {
        const Value list = requestAt("/v2.1/coupon/online/user_coupons/fetch",
                                     std::string("member_id=20170518&status=") + status + "&page_index=0")["couponlist"];
        return list.isArray() ? list.allValues() : std::vector<Value>();
    }
    static bool holdsCode(const std::vector<Value>& coupons, const std::string& code) {
        return std::any_of(coupons.begin(), coupons.end(), [&](const Value& coupon) { return coupon["coupon_code"].stringValue() == code; });
    }
    // What each parcel of a checkout offers: its coupons' descriptions.
    std::vector<std::vector<std::string>> offered(const std::string& goodsCode) const {
        std::vector<std::vector<std::string>> parcels;
        const Value result = request("order/split_parcel", "goods_code=" + goodsCode)["result"];
        for (const Value& parcel : result.isArray() ? result.allValues() : std::vector<Value>()) {
            parcels.emplace_back();
            for (const Value& coupon : parcel["onlineCoupons"].isArray() ? parcel["onlineCoupons"].allValues() : std::vector<Value>())
                parcels.back().push_back(coupon["describe"].stringValue() + (coupon["isCheck"].integerValue() > 0 ? " (proposed)" : ""));
        }
        return parcels;
    }
};

// A shop's coupon taken on its home (帆布工坊's ¥10 over ¥99) is among the member's coupons from then
// on, not before, and is offered at a checkout of that shop's goods that it fits, where it takes its
// value off the order; one the goods do not reach is not offered.
TEST_F(DemoCouponsTest, AnOnlineCouponTakenIsTheMembersAndOfferedAtACheckoutItFits) {
    const std::string bag = "1001_1001-BEIGE_1";
    EXPECT_EQ(myOnline("valid"), (std::vector<std::string>{"潮流服饰 20", "潮流服饰 9.5"}));
    EXPECT_EQ(counts(), "1 1 2");
    EXPECT_EQ(offered(bag), (std::vector<std::vector<std::string>>{{}}));

    ASSERT_TRUE(takeOnline("301", "9002"));
    ASSERT_TRUE(takeOnline("301", "9001"));
    EXPECT_EQ(myOnline("valid"), (std::vector<std::string>{"潮流服饰 20", "潮流服饰 9.5", "帆布工坊 10", "帆布工坊 20"}));
    EXPECT_EQ(myOnline("used"), std::vector<std::string>{}) << "a coupon taken is not used yet";
    EXPECT_EQ(counts(), "1 1 4");
    EXPECT_EQ(request("merchant", "merchant_id=301&page_index=0&keyword=")["coupons"][1]["getstatus"].stringValue(), "hasget");

    // The bag (¥129) reaches the ¥10 coupon's ¥99, not the ¥20 coupon's ¥199.
    EXPECT_EQ(offered(bag), (std::vector<std::vector<std::string>>{{"¥10 off orders over ¥99 (proposed)"}}));
    EXPECT_EQ(request("order/split_parcel", "goods_code=" + bag)["tips"].stringValue(), "") << "one parcel, not the demo's two";
    const std::string code = request("order/split_parcel", "goods_code=" + bag)["result"][0]["onlineCoupons"][0]["coupon_code"].stringValue();
    const Value added = request("order/add", "delivery_way=0&delivery_address_id=501&delivery_day=3&delivery_day_or_night=1"
                                             "&online_coupons[301][promo_no]=" + code + "&online_coupons[301][par_value]=10"
                                             "&is_need_invoice=0&remark=&merchant_freight=%7B%22301%22%3A%220.00%22%7D&goods_code=" + bag);
    ASSERT_EQ(added["code"].integerValue(), 200) << added["message"].stringValue();
    EXPECT_EQ(added["total_pay_amount"].stringValue(), "119.00");

    // The demo's cart: 潮流服饰's own coupons, the first proposed; the gift box's shop offers none it holds.
    EXPECT_EQ(offered("9015_9015-GREY_1,9016_9016-WHITE_2,9024_9024-RED_1"),
              (std::vector<std::vector<std::string>>{{"¥20 off orders over ¥100 (proposed)", "5% off the whole parcel"}, {}}));
    EXPECT_EQ(offered("9016_9016-WHITE_1"), (std::vector<std::vector<std::string>>{{"5% off the whole parcel (proposed)"}}))
        << "a mug alone does not reach ¥100";
}

// A store coupon is the member's once taken on the coupon tab, and not before: not among the member's
// coupons, nor among those about to expire, nor counted.
TEST_F(DemoCouponsTest, AStoreCouponTakenIsTheMembersAndNotBefore) {
    const auto expiring = [&] {
        std::vector<NSInteger> ids;
        const Value list = request("coupon/my_coupon_list_v2", "list_type=timeouting&coupon_source=offline&page_index=0")["couponlist"];
        for (const Value& coupon : list.allValues()) ids.push_back(coupon["cpid"].integerValue());
        return ids;
    };
    EXPECT_EQ(mine("offline"), (std::vector<NSInteger>{506}));
    EXPECT_EQ(expiring(), (std::vector<NSInteger>{506}));
    EXPECT_EQ(counts(), "1 1 2");

    EXPECT_EQ(request("coupon/receive_coupon_v2", "cp_id=101&source=offline")["code"].integerValue(), 200);
    EXPECT_EQ(mine("offline"), (std::vector<NSInteger>{501, 506}));
    EXPECT_EQ(expiring(), (std::vector<NSInteger>{501, 506}));
    EXPECT_EQ(counts(), "2 1 2");
    EXPECT_EQ(mine("shanghu"), (std::vector<NSInteger>{601})) << "the member's from before";
}

// The cart's coupon sheet lists what each shop's home offers, with the fields the sheet reads: its
// kind and value, its condition, its dates, its template and whether it can still be taken.
TEST_F(DemoCouponsTest, TheCartOffersEachShopsCouponsAsItsHomeDoes) {
    const auto offers = [&] { return request("cart/list", "cartType=mall")["cart"][0]["onlineCoupons"]; };
    const Value home = request("merchant", "merchant_id=9001&page_index=0&keyword=")["coupons"];
    ASSERT_EQ(offers().count(), home.count());
    ASSERT_GT(home.count(), 0u);
    for (NSUInteger i = 0; i < home.count(); ++i) {
        const Value coupon = offers()[i];
        for (const char* field : {"templateId", "merchantId", "type", "key_no", "coupon_content", "getstatus", "cp_use_start_time",
                                  "cp_use_end_time"}) {
            EXPECT_FALSE(coupon[field].description().empty()) << field;
            EXPECT_EQ(coupon[field].description(), home[i][field].description()) << field;
        }
    }
    EXPECT_EQ(offers()[0]["type"].stringValue(), "fullred");
    EXPECT_EQ(offers()[0]["coupon_content"].stringValue(), "满99可用");
    EXPECT_EQ(offers()[0]["getstatus"].stringValue(), "canget");
    ASSERT_TRUE(takeOnline("9001", offers()[0]["templateId"].description().c_str()));
    EXPECT_EQ(offers()[0]["getstatus"].stringValue(), "hasget") << "taken in the sheet, it reads taken";
    EXPECT_EQ(request("cart/list", "cartType=mall")["cart"][1]["onlineCoupons"][0]["templateId"].integerValue(), 32)
        << "进口食品's own";
}

// Vouchers bought in quantity: the cashier asks the quantity at the voucher's price, each buy is an
// order of its own, and once paid the member holds as many vouchers as were paid for, each with a code
// of its own.
TEST_F(DemoCouponsTest, VouchersBoughtInQuantityCostAndAreHeldByTheirQuantity) {
    const auto pay = [&](const std::string& order) {
        request("order/pay", "pay_way=2&order_type=1&is_batch=0&order_no=" + order + "&is_hwht=0");
    };
    const auto codes = [&] {
        std::vector<std::string> found;
        for (const Value& coupon : request("coupon/my_coupon_list_v2", "list_type=all&coupon_source=offline&page_index=0")["couponlist"].allValues())
            if (coupon["cpid"].integerValue() == 502) found.push_back(coupon["cp_code"].stringValue());
        return found;
    };
    const Value two = request("coupon/buycoupon", "cp_id=102&quantity=2");
    ASSERT_EQ(two["code"].integerValue(), 200);
    EXPECT_EQ(two["total_pay_amount"].stringValue(), "91.00");
    const Value one = request("coupon/buycoupon", "cp_id=102&quantity=1");
    EXPECT_EQ(one["total_pay_amount"].stringValue(), "45.50");
    EXPECT_NE(one["order_no"].stringValue(), two["order_no"].stringValue());
    EXPECT_EQ(request("coupon/buycoupon", "cp_id=102&quantity=0")["code"].integerValue(), 400);
    EXPECT_EQ(request("coupon/buycoupon", "cp_id=203&quantity=3")["total_pay_amount"].stringValue(), "75.00");

    EXPECT_EQ(codes(), std::vector<std::string>{}) << "nothing paid yet";
    pay(two["order_no"].stringValue());
    EXPECT_EQ(codes(), (std::vector<std::string>{"880000502", "880000502-2"}));
    EXPECT_EQ(counts(), "3 1 2");
    pay(two["order_no"].stringValue());
    EXPECT_EQ(codes().size(), 2u) << "an order is paid once";
    pay(one["order_no"].stringValue());
    EXPECT_EQ(codes(), (std::vector<std::string>{"880000502", "880000502-2", "880000502-3"}));
    EXPECT_EQ(counts(), "4 1 2");
}

// Every coupon a list offers to take is the member's once taken, among the member's coupons of its kind:
// a store or nearby coupon among the unused ones of its source, under the code its detail then names,
// with its title; an online one among the valid online coupons, of its shop and template. Each counts.
TEST_F(DemoCouponsTest, EveryCouponAListOffersToTakeIsKeptAmongTheMembersCouponsOfItsKind) {
    const auto offers = takeableCoupons();
    size_t online = 0;
    for (const Offer& offer : offers) {
        SCOPED_TRACE(offer.where + ": coupon " + (offer.online() ? "template " + offer.templateId : offer.id));
        const Value before = request("coupon/my_coupon_count", "");
        ASSERT_TRUE(take(offer));
        const Value after = request("coupon/my_coupon_count", "");
        if (offer.online()) {
            ++online;
            const auto mine = myOnlineRecords("valid");
            EXPECT_EQ(std::count_if(mine.begin(), mine.end(), [&](const Value& coupon) {
                          return coupon["templateId"].description() == offer.templateId && coupon["merchantId"].description() == offer.merchant;
                      }), 1);
            EXPECT_EQ(after["online"].integerValue(), before["online"].integerValue() + 1);
            continue;
        }
        ASSERT_FALSE(offer.source.empty()) << "a coupon offered outside the coupon lists";
        const std::string code = request("coupon/coupon_detail_v2", "cp_id=" + offer.id + "&order_id=&cp_code=&coupon_source=" + offer.source)["cp_code"].stringValue();
        ASSERT_FALSE(code.empty()) << "the detail names no code of the member's";
        const Value list = request("coupon/my_coupon_list_v2", "list_type=all&coupon_source=" + offer.source + "&page_index=0")["couponlist"];
        const auto mine = list.isArray() ? list.allValues() : std::vector<Value>();
        const auto held = std::find_if(mine.begin(), mine.end(), [&](const Value& coupon) { return coupon["cp_code"].stringValue() == code; });
        ASSERT_NE(held, mine.end()) << "not among the member's coupons";
        EXPECT_EQ((*held)["cp_title"].stringValue(), offer.title);
        EXPECT_EQ((*held)["getstatus"].stringValue(), "hasget");
        EXPECT_EQ(after[offer.source.c_str()].integerValue(), before[offer.source.c_str()].integerValue() + 1);
        const Value again = request("coupon/coupon_list_v2", "coupon_source=" + offer.source + "&shop_id=&sort=&type=&cate_id=0&page_index=0")["couponlist"];
        for (const Value& coupon : again.allValues()) {
            if (coupon["cpid"].description() == offer.id) {
                EXPECT_EQ(coupon["getstatus"].stringValue(), "hasget");
            }
        }
    }
    EXPECT_GE(offers.size(), 8u);
    EXPECT_GE(offers.size() - online, 2u) << "store and nearby coupons";
}

// Every coupon an order is given at submission is used from then on: among the member's used online
// coupons, not the valid ones, never offered again at a checkout, and refused if given again. An order
// cancelled before it is paid gives it back; a paid order cannot be cancelled, and keeps it used.
TEST_F(DemoCouponsTest, EveryCouponChosenAtSubmissionIsUsedAndNeverOfferedAgain) {
    for (const Offer& offer : takeableCoupons()) {
        if (offer.online()) {
            ASSERT_TRUE(take(offer));
        }
    }
    const auto mine = myOnlineRecords("valid");
    ASSERT_GE(mine.size(), 4u);
    for (const Value& coupon : mine) {
        const std::string code = coupon["coupon_code"].stringValue();
        const std::string merchant = coupon["merchantId"].description();
        SCOPED_TRACE(coupon["merchantName"].stringValue() + " " + coupon["describe"].stringValue() + " (" + code + ")");
        // A goods of the coupon's shop, as many as reach its least amount.
        const Value goods = request("merchant", "merchant_id=" + merchant + "&page_index=0&keyword=")["goodses"][0];
        const Value detail = request("goods/detail", "goods_id=" + goods["goods_id"].description())["goods"];
        ASSERT_TRUE(detail["sku"][0].isDictionary()) << "shop " << merchant << " sells nothing";
        const MoneyAmount price = MoneyAmount::fromValue(detail["sku"][0]["sale_price"]);
        long long quantity = 1;
        while (price * quantity < MoneyAmount::fromValue(coupon["min_amount"])) ++quantity;
        const std::string goodsCode =
            goods["goods_id"].description() + "_" + detail["sku"][0]["sku_code"].stringValue() + "_" + std::to_string(quantity);
        const auto offered = [&] {
            const Value parcels = request("order/split_parcel", "goods_code=" + goodsCode)["result"];
            for (const Value& parcel : parcels.allValues())
                if (holdsCode(parcel["onlineCoupons"].isArray() ? parcel["onlineCoupons"].allValues() : std::vector<Value>(), code)) return true;
            return false;
        };
        const auto submit = [&] {
            request("order/split_parcel", "goods_code=" + goodsCode);
            return request("order/add", "delivery_way=0&delivery_address_id=501&delivery_day=3&online_coupons[" + merchant + "][promo_no]=" +
                                            code + "&is_need_invoice=0&remark=&merchant_freight=%7B%7D&goods_code=" + goodsCode);
        };
        const auto state = [&] {
            return std::string(holdsCode(myOnlineRecords("valid"), code) ? "valid" : "") + (holdsCode(myOnlineRecords("used"), code) ? "used" : "");
        };
        ASSERT_TRUE(offered());
        const Value first = submit();
        ASSERT_EQ(first["code"].integerValue(), 200) << first["message"].stringValue();
        EXPECT_EQ(state(), "used");
        EXPECT_FALSE(offered()) << "a used coupon is offered again";
        EXPECT_EQ(submit()["code"].integerValue(), 400) << "the same coupon given again";

        // Cancelled unpaid, the order gives the coupon back.
        ASSERT_EQ(request("order/cancel", "order_id=" + first["order_items"][0]["order_id"].description())["code"].integerValue(), 200);
        EXPECT_EQ(state(), "valid");
        EXPECT_TRUE(offered());

        // Paid, the order keeps it.
        const Value second = submit();
        ASSERT_EQ(second["code"].integerValue(), 200) << second["message"].stringValue();
        request("order/pay", "pay_way=2&order_type=0&is_batch=0&is_hwht=0&order_no=" + second["order_no"].stringValue());
        EXPECT_NE(request("order/cancel", "order_id=" + second["order_items"][0]["order_id"].description())["code"].integerValue(), 200);
        EXPECT_EQ(state(), "used");
        EXPECT_FALSE(offered());
    }
    EXPECT_EQ(myOnlineRecords("valid").size(), 0u);
    EXPECT_EQ(request("coupon/my_coupon_count", "")["online"].integerValue(), 0) << "the count is of the coupons still to use";
}

// Each list of the member's store and nearby coupons holds only its kind, as each coupon's own detail
// tells it to the member: the unused ones and those about to expire are the member's to use, the used
// ones used, the expired ones expired, the refunded ones refunded or on their way; and every list's
// count of those about to expire is what the list they open holds. So as the demo starts, and once every
// coupon offered is taken and every sold one bought and paid.
TEST_F(DemoCouponsTest, EachListOfTheMembersCouponsHoldsOnlyItsKindAsEachDetailTellsIt) {
    using Detail = CouponDetailBaseViewController_iPhone;
    const std::set<NSInteger> usable = {Detail::CouponStateOwned, Detail::CouponStateBought};
    const struct {
        std::string source;
        std::string listType;
        std::set<NSInteger> states;
    } lists[] = {
        {"offline", "all", usable},
        {"offline", "timeouting", usable},
        {"offline", "used", {Detail::CouponStateUsed}},
        {"offline", "timeout", {Detail::CouponStateExpired}},
        {"offline", "refund", {Detail::CouponStateRefunded}},
        {"shanghu", "all", usable},
        {"shanghu", "timeouting", usable},
        {"shanghu", "used", {Detail::CouponStateUsed}},
        {"shanghu", "timeout", {Detail::CouponStateExpired}},
    };
    const auto listed = [&](const std::string& source, const std::string& listType) {
        return request("coupon/my_coupon_list_v2", "list_type=" + listType + "&coupon_source=" + source + "&page_index=0");
    };
    size_t coupons = 0;
    const auto checkEveryList = [&] {
        for (const auto& list : lists) {
            SCOPED_TRACE(list.source + " " + list.listType);
            const Value reply = listed(list.source, list.listType);
            ASSERT_EQ(reply["code"].integerValue(), 200) << reply.description();
            if (list.listType != "timeouting") {
                EXPECT_EQ(reply["timeouting"].integerValue(), static_cast<NSInteger>(listed(list.source, "timeouting")["couponlist"].count()));
            }
            for (const Value& coupon : reply["couponlist"].allValues()) {
                ++coupons;
                const Value detail = request("coupon/coupon_detail_v2", "cp_id=" + coupon["cp_id"].description() +
                                                                            "&order_id=" + coupon["order_id"].stringValue() + "&cp_code=" +
                                                                            coupon["cp_code"].stringValue() + "&coupon_source=" + list.source);
                ASSERT_EQ(detail["code"].integerValue(), 200) << "coupon " << coupon["cp_id"].description();
                EXPECT_EQ(detail["cp_code"].stringValue(), coupon["cp_code"].stringValue()) << "coupon " << coupon["cp_id"].description();
                EXPECT_TRUE(list.states.contains(Detail::couponStateForInfo(detail, true)))
                    << "coupon " << coupon["cp_id"].description() << " " << coupon["cp_title"].stringValue() << " reads "
                    << Detail::couponStateForInfo(detail, true) << " on its detail";
            }
        }
    };
    checkEveryList();
    EXPECT_GE(coupons, 5u);

    for (const Offer& offer : takeableCoupons()) {
        if (!offer.online()) {
            ASSERT_TRUE(take(offer));
        }
    }
    for (const char* sold : {"102", "203"}) {
        const std::string order = request("coupon/buycoupon", std::string("cp_id=") + sold + "&quantity=1")["order_no"].stringValue();
        ASSERT_FALSE(order.empty()) << sold;
        request("order/pay", "pay_way=2&order_type=1&is_batch=0&is_hwht=0&order_no=" + order);
    }
    coupons = 0;
    checkEveryList();
    EXPECT_GE(coupons, 10u);
}

// The coupon search asks the lists with the word typed, encoded once more than the request encodes it:
// every coupon of every list is found by a word of its title, only lists holding the word answer it,
// and a word no coupon holds finds nothing.
TEST_F(DemoCouponsTest, ASearchedWordKeepsOnlyTheCouponsHoldingItInEveryList) {
    const auto keyword = [](const std::string& word) {
        return "&keyword=" + KZLibraries::stringURIEncoding(KZLibraries::stringURIEncoding(word).value_or("")).value_or("");
    };
    const std::string lists[] = {
        "my_coupon_list_v2?list_type=all&coupon_source=offline",     "my_coupon_list_v2?list_type=timeouting&coupon_source=offline",
        "my_coupon_list_v2?list_type=used&coupon_source=offline",    "my_coupon_list_v2?list_type=timeout&coupon_source=offline",
        "my_coupon_list_v2?list_type=refund&coupon_source=offline",  "my_coupon_list_v2?list_type=all&coupon_source=shanghu",
        "my_coupon_list_v2?list_type=timeouting&coupon_source=shanghu", "my_coupon_list_v2?list_type=used&coupon_source=shanghu",
        "my_coupon_list_v2?list_type=timeout&coupon_source=shanghu", "coupon_list_v2?coupon_source=offline&shop_id=M100",
        "coupon_list_v2?coupon_source=shanghu&shop_id=M100",
    };
    const auto titles = [](const Value& reply) {
        std::vector<std::string> found;
        for (const Value& coupon : reply["couponlist"].isArray() ? reply["couponlist"].allValues() : std::vector<Value>())
            found.push_back(coupon["cp_title"].stringValue());
        return found;
    };
    size_t searched = 0;
    for (const std::string& list : lists) {
        SCOPED_TRACE(list);
        const std::string path = "coupon/" + list.substr(0, list.find('?'));
        const std::string parameters = list.substr(list.find('?') + 1) + "&page_index=0";
        const std::vector<std::string> whole = titles(request(path, parameters));
        for (const std::string& title : whole) {
            // The title's last four characters of three bytes each, as a person types part of a name.
            const std::string word = title.size() >= 12 ? title.substr(title.size() - 12) : title;
            const std::vector<std::string> found = titles(request(path, parameters + keyword(word)));
            std::vector<std::string> holding;
            std::copy_if(whole.begin(), whole.end(), std::back_inserter(holding),
                         [&](const std::string& t) { return t.find(word) != std::string::npos; });
            EXPECT_EQ(found, holding) << word;
            ++searched;
        }
        EXPECT_TRUE(titles(request(path, parameters + keyword("不存在的券"))).empty());
        EXPECT_EQ(titles(request(path, parameters + keyword(""))), whole);
    }
    EXPECT_GE(searched, 10u);
}

}  // namespace
