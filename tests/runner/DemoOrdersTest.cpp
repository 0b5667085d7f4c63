#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/runner/DemoServiceFixture.h"

namespace {

namespace fs = std::filesystem;

// Every order record of a value, however deep: a dictionary with an "order_id" and a list of "goods".
void collectOrders(const Value& value, std::vector<Value>& orders) {
    if (value.isDictionary()) {
        if (value.objectForKey("order_id") && value["goods"].isArray()) orders.push_back(value);
        for (const std::string& key : value.allKeys()) collectOrders(value[key], orders);
    } else if (value.isArray()) {
        for (const Value& item : value.allValues()) collectOrders(item, orders);
    }
}

// What an order's figures say it costs: its goods at their prices, plus its freight, less its coupons.
MoneyAmount figuresOf(const Value& order) {
    MoneyAmount amount = MoneyAmount::fromValue(order["freight"]) - MoneyAmount::fromValue(order["coupon_amount"]);
    for (const Value& goods : order["goods"].allValues())
        amount += MoneyAmount::fromValue(goods["sale_price"]) * goods["quantity"].longLongValue();
    return amount;
}

// Each order of the demo, in the lists and on its detail, asks what its goods, freight and coupons add
// up to, and reads the same wherever it shows.
TEST(DemoOrderData, EveryOrderAddsUp) {
    std::map<std::string, std::string> amounts;   // by order id, as the first reply that shows it says
    size_t checked = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(PLUMORA_DEMO_DIRECTORY) / "replies")) {
        std::ifstream file(entry.path());
        std::ostringstream text;
        text << file.rdbuf();
        std::vector<Value> orders;
        collectOrders(KZLibraries::jsonObject(text.str()), orders);
        for (const Value& order : orders) {
            const std::string id = order["order_id"].stringValue();
            const MoneyAmount amount = MoneyAmount::fromValue(order["total_pay_amount"]);
            EXPECT_EQ(figuresOf(order).decimalText(), amount.decimalText()) << entry.path().filename() << " order " << id;
            const auto [known, first] = amounts.emplace(id, amount.decimalText());
            EXPECT_EQ(known->second, amount.decimalText()) << entry.path().filename() << " order " << id << " reads otherwise elsewhere";
            ++checked;
        }
    }
    EXPECT_GE(amounts.size(), 12u);
    EXPECT_GT(checked, amounts.size()) << "the lists and the details both hold orders";
}

class DemoOrdersTest : public DemoServiceFixture {
protected:
    // The freight the demo answers for the goods, as order confirmation sends it on: the JSON text of
    // its per-merchant freight.
    std::string merchantFreight(const std::string& goodsCode) const {
        const Value freight = request("order/freight", "area_id=310101&goods_code=" + goodsCode + "&delivery_way=0");
        return KZLibraries::jsonString(freight["merchant_freight"]).value_or("");
    }
    // The order submitted as order confirmation submits it after the split of the goods code.
    Value submit(const std::string& goodsCode, const std::string& splitParameters, const std::string& rest) const {
        EXPECT_EQ(request("order/split_parcel", "goods_code=" + goodsCode + splitParameters)["code"].integerValue(), 200);
        const auto encoded = KZLibraries::stringURIEncoding(merchantFreight(goodsCode));
        return request("order/add", "id_card=&id_name=&" + rest + "&total_freight=8.00&merchant_freight=" + encoded.value_or("") +
                                        "&is_need_invoice=0&remark=&goods_code=" + goodsCode);
    }
    std::vector<std::string> amountsOf(const Value& items) const {
        std::vector<std::string> found;
        for (const Value& item : items.allValues()) found.push_back(item["total_pay_amount"].stringValue());
        return found;
    }
};

constexpr const char* kHomeDelivery = "delivery_way=0&delivery_address_id=501&delivery_day=3&delivery_day_or_night=1";
constexpr const char* kMallCart = "9015_9015-GREY_1,9016_9016-WHITE_2,9024_9024-RED_1";

// The cashier asks what the order confirmation showed, on every road: the confirmation's total is each
// parcel's goods less promotions and its chosen coupon, plus its freight.
TEST_F(DemoOrdersTest, ASubmittedOrderAsksWhatItsConfirmationShowed) {
    struct Road {
        const char* name;
        std::string goodsCode;
        std::string splitParameters;
        std::string rest;
        std::string total;                   // as the confirmation shows it, to the cent
        std::vector<std::string> orders;     // one per parcel
        int overseas;
    };
    const std::string pickup = "delivery_way=1&take_delivery_date=&self_fetch_username=王小明&self_fetch_phone=13800138000"
                               "&self_fetch_address_id=P-310-1";
    const std::string ownCoupon = "&online_coupons[9001][promo_no]=DV-20&online_coupons[9001][ticket_no]=DV-20"
                                  "&online_coupons[9001][promo_name]=20 off 100&online_coupons[9001][par_value]=20";
    const std::string fivePerCent = "&online_coupons[9001][promo_no]=DV-95&online_coupons[9001][ticket_no]=DV-95"
                                    "&online_coupons[9001][promo_name]=5% off&online_coupons[9001][par_value]=0.95";
    const Road roads[] = {
        {"the checkout with the shop's first coupon", kMallCart, "", kHomeDelivery + ownCoupon, "192.30", {"138.80", "53.50"}, 0},
        {"the checkout with 5% off", kMallCart, "", kHomeDelivery + fivePerCent, "204.36", {"150.86", "53.50"}, 0},
        {"pickup in store", kMallCart, "", pickup + ownCoupon, "192.30", {"138.80", "53.50"}, 0},
        {"the scanned bag beside the cart", std::string(kMallCart) + ",1001_1001-NAVY_1", "", kHomeDelivery + ownCoupon, "321.30",
         {"138.80", "53.50", "129.00"}, 1},
        {"quick delivery", "2101_2101-10_2,2102_2102-1L_2", "&store_code=2002",
         "delivery_way=0&delivery_address_id=503&delivery_day=3&delivery_day_or_night=1&arrival_time=2017-05-18&store_id=2002"
         "&min_hours=14&max_hours=16",
         "45.40", {"45.40"}, 0},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        // Each road from the start: a coupon one road's order used is not the next road's to use.
        service.stop();
        ASSERT_TRUE(service.start(error)) << error;
        const Value added = submit(road.goodsCode, road.splitParameters, road.rest);
        ASSERT_EQ(added["code"].integerValue(), 200) << added["message"].stringValue();
        EXPECT_EQ(MoneyAmount::fromValue(added["total_pay_amount"]).centsText(), road.total);
        EXPECT_EQ(amountsOf(added["order_items"]), road.orders);
        EXPECT_EQ(added["has_hwht_order"].integerValue(), road.overseas);
        EXPECT_EQ(added["sub_order_no"].stringValue().empty(), road.orders.size() > 1)
            << "one order is paid by its sub-order number";
    }
}

// A submitted order takes its goods out of the cart, shows among the member's orders with what was
// submitted, waits for payment, and reads as paid once paid; goods never settled are not ordered.
TEST_F(DemoOrdersTest, ASubmittedOrderShowsWithItsGoodsDeliveryAndAmounts) {
    EXPECT_NE(request("order/add", std::string(kHomeDelivery) + "&goods_code=9024_9024-RED_1")["code"].integerValue(), 200)
        << "nothing was settled";
    const Value added = submit(kMallCart, "", "delivery_way=1&take_delivery_date=&self_fetch_username=王小明"
                                              "&self_fetch_phone=13800138000&self_fetch_address_id=P-310-1"
                                              "&online_coupons[9001][promo_no]=DV-20&online_coupons[9001][par_value]=20");
    ASSERT_EQ(added["code"].integerValue(), 200);
    EXPECT_EQ(unitsAndTotal(request("cart/list", "cartType=mall")["cart"]), "0 ¥0") << "the goods ordered left the cart";
    const std::string first = added["order_items"][0]["order_id"].stringValue();
    const Value order = request("order/detail", "order_id=" + first)["order"];
    ASSERT_TRUE(order.isDictionary());
    EXPECT_EQ(order["order_status"].integerValue(), 1);
    EXPECT_EQ(order["order_no"].stringValue(), added["order_no"].stringValue());
    EXPECT_EQ(MoneyAmount::fromValue(order["total_pay_amount"]).centsText(), "138.80");
    EXPECT_EQ(figuresOf(order).decimalText(), MoneyAmount::fromValue(order["total_pay_amount"]).decimalText())
        << "goods, freight and what the promotion and the coupon took off";
    ASSERT_EQ(order["goods"].count(), 2u);
    EXPECT_EQ(order["goods"][1]["product_name"].stringValue(), "Ceramic mug");
    EXPECT_EQ(order["goods"][1]["quantity"].integerValue(), 2);
    EXPECT_EQ(order["delivery_way"].integerValue(), 1);
    EXPECT_EQ(order["take_delivery_point_name"].stringValue(), "Dorvinth Xuhui");
    EXPECT_EQ(order["consignee_name"].stringValue(), "王小明");
    EXPECT_EQ(order["end_payment_time"].stringValue().size(), 19u) << "yyyy-MM-dd HH:mm:ss";

    const auto firstIds = [&](const std::string& state) {
        std::vector<std::string> ids;
        const Value list = request("order/list", "order_status=" + state + "&page_index=0&page_size=10")["order"];
        for (NSUInteger i = 0; i < list.count() && i < 2; ++i) ids.push_back(list[i]["order_id"].stringValue());
        return ids;
    };
    const std::string second = added["order_items"][1]["order_id"].stringValue();
    EXPECT_EQ(firstIds("0"), (std::vector<std::string>{first, second}));
    EXPECT_EQ(firstIds("1"), (std::vector<std::string>{first, second}));
    EXPECT_NE(firstIds("2"), (std::vector<std::string>{first, second}));
    EXPECT_EQ(request("order/verification/" + first + "_" + second, "")["code"].integerValue(), 200);

    // The cashier pays the submission by its order number; the orders read as waiting for delivery.
    request("order/pay", "pay_way=2&order_type=0&is_batch=0&order_no=" + added["order_no"].stringValue() + "&is_hwht=0");
    EXPECT_EQ(request("order/detail", "order_id=" + first)["order"]["order_status"].integerValue(), 2);
    EXPECT_EQ(firstIds("2"), (std::vector<std::string>{first, second}));
    EXPECT_EQ(request("order/detail", "order_id=880001")["order"]["order_status"].integerValue(), 1) << "the demo's own order";
}

// A split cashier pays one order of a submission by its sub-order number: that one alone reads as paid.
TEST_F(DemoOrdersTest, ASubOrderIsPaidAlone) {
    const Value added = submit(std::string(kMallCart) + ",1001_1001-NAVY_1", "", kHomeDelivery);
    ASSERT_EQ(added["order_items"].count(), 3u);
    const Value bag = added["order_items"][2];
    request("order/pay", "pay_way=2&order_type=0&is_batch=0&order_no=" + bag["order_no"].stringValue() +
                             "&sub_order_no=" + bag["sub_order_no"].stringValue() + "&is_hwht=1");
    std::vector<NSInteger> states;
    for (const Value& item : added["order_items"].allValues())
        states.push_back(request("order/detail", "order_id=" + item["order_id"].stringValue())["order"]["order_status"].integerValue());
    EXPECT_EQ(states, (std::vector<NSInteger>{1, 1, 2}));
    EXPECT_EQ(added["order_items"][2]["source"].stringValue(), "hwht");
}

}  // namespace

namespace {

// The account tab's badges, "To pay,To ship,To receive,Refunds".
std::string badges(const Value& reply) {
    const Value stat = reply["stat"];
    return stat["1"].stringValue() + "," + stat["2"].stringValue() + "," + stat["3"].stringValue() + "," + stat["4"].stringValue();
}

// The orders submitted move the account tab's badges as the member buys, pays and cancels, and leave
// "To pay" once cancelled.
TEST_F(DemoOrdersTest, TheOrderBadgesFollowWhatIsBoughtPaidAndCancelled) {
    EXPECT_EQ(badges(request("order/status_stat", "")), "3,3,1,1") << "the demo's own orders";
    const Value added = submit(kMallCart, "", kHomeDelivery);
    ASSERT_EQ(added["order_items"].count(), 2u);
    EXPECT_EQ(badges(request("order/status_stat", "")), "5,3,1,1");

    const Value first = added["order_items"][0];
    const Value second = added["order_items"][1];
    request("order/pay", "pay_way=2&order_type=0&is_batch=0&is_hwht=0&order_no=" + first["order_no"].stringValue() +
                             "&sub_order_no=" + first["sub_order_no"].stringValue());
    EXPECT_EQ(badges(request("order/status_stat", "")), "4,4,1,1");

    EXPECT_EQ(request("order/cancel", "order_id=" + second["order_id"].stringValue())["code"].integerValue(), 200);
    EXPECT_EQ(badges(request("order/status_stat", "")), "3,4,1,1");
    EXPECT_EQ(request("order/detail", "order_id=" + second["order_id"].stringValue())["order"]["order_status"].integerValue(), 5);
    const Value toPay = request("order/list", "order_status=1&page_index=0&page_size=10")["order"];
    for (const Value& order : toPay.allValues())
        EXPECT_NE(order["order_id"].stringValue(), second["order_id"].stringValue()) << "a cancelled order has left To pay";
    EXPECT_EQ(toPay.count(), 3u);
    EXPECT_EQ(request("order/list", "order_status=0&page_index=0&page_size=10")["order"][1]["order_status"].integerValue(), 5)
        << "all orders show it closed";
    EXPECT_EQ(request("order/cancel", "order_id=" + first["order_id"].stringValue())["code"].integerValue(), 400)
        << "a paid order is not cancelled";
}

// The split cashier's note after a payment names as many warehouses as the submission has parcels;
// one order alone has no note.
TEST_F(DemoOrdersTest, TheCashiersNoteCountsTheParcels) {
    const Value three = submit(std::string(kMallCart) + ",1001_1001-NAVY_1", "", kHomeDelivery);
    ASSERT_EQ(three["order_items"].count(), 3u);
    const Value bag = three["order_items"][2];
    const Value paid = request("order/pay", "pay_way=2&order_type=0&is_batch=0&is_hwht=1&order_no=" + bag["order_no"].stringValue() +
                                                "&sub_order_no=" + bag["sub_order_no"].stringValue());
    EXPECT_EQ(paid["result"]["tips"].stringValue(), "Your parcels leave from 3 warehouses.");
    const Value one = request("order/pay", "pay_way=2&order_type=0&is_batch=0&is_hwht=0&order_no=D880001");
    EXPECT_EQ(one["code"].integerValue(), 200);
    EXPECT_FALSE(one["result"].objectForKey("tips")) << one["result"]["tips"].stringValue();
}

// Tracking: the page the app's web view opens for an order, made from the order as it is now.
TEST_F(DemoOrdersTest, TrackingShowsTheOrderAsItIsNow) {
    const auto page = [&](const std::string& id) {
        httplib::Client client("127.0.0.1", service.port());
        client.set_read_timeout(5, 0);
        const auto result = client.Get("/v2.1/plumora/order/view_logistics?order_id=" + id);
        return result ? std::make_pair(result->status, result->body) : std::make_pair(0, std::string());
    };
    const auto [status, shipping] = page("880003");
    EXPECT_EQ(status, 200);
    for (const char* shown : {"Order D880003-1", "To ship", "包裹已到达杭州转运中心", "Paid", "Order placed"})
        EXPECT_NE(shipping.find(shown), std::string::npos) << shown;
    EXPECT_LT(shipping.find("包裹已到达杭州转运中心"), shipping.find("Paid")) << "the latest step first";
    for (const char* place : {"{number}", "{state}", "{delivery}", "{note}", "{steps}"})
        EXPECT_EQ(shipping.find(place), std::string::npos) << place;

    const auto [pickupStatus, pickup] = page("880004");
    EXPECT_NE(pickup.find("Ready for pickup"), std::string::npos);
    EXPECT_NE(pickup.find("Pickup at "), std::string::npos);

    // A submitted order, paid: placed and paid, no step beyond yet; its refund then shows on the page.
    const Value added = submit("1003_1003-01_1", "", kHomeDelivery);
    const std::string id = added["order_items"][0]["order_id"].stringValue();
    EXPECT_EQ(page(id).second.find("Paid"), std::string::npos) << "not paid yet";
    request("order/pay", "pay_way=2&order_type=0&is_batch=0&is_hwht=0&order_no=" + added["order_no"].stringValue());
    const auto [ownStatus, own] = page(id);
    EXPECT_EQ(ownStatus, 200);
    EXPECT_NE(own.find("To ship"), std::string::npos);
    EXPECT_NE(own.find("has not left the warehouse"), std::string::npos);
    ASSERT_NE(own.find("Paid"), std::string::npos);
    EXPECT_LE(own.find("Paid"), own.find("Order placed")) << "the latest step first";
    EXPECT_FALSE(request("order/detail", "order_id=" + id)["order"]["deal_date"].stringValue().empty()) << "the detail says when";

    // The demo's own order waiting for payment, paid here, shows its payment too.
    request("order/pay", "pay_way=2&order_type=0&is_batch=0&is_hwht=0&order_no=D880001");
    EXPECT_NE(page("880001").second.find("Paid"), std::string::npos);
    request("order/return_apply", "order_id=" + id + "&return_type=1");
    EXPECT_NE(page(id).second.find("Refunding"), std::string::npos);

    EXPECT_EQ(page("990001").first, 404);
    EXPECT_EQ(page("%3Cb%3E").first, 404);
    const auto unanswered = service.unanswered();
    EXPECT_EQ(std::count(unanswered.begin(), unanswered.end(), "GET /v2.1/plumora/order/view_logistics"), 2);
}

// A time the service writes ("yyyy-MM-dd HH:mm:ss") in seconds, read as if it were UTC, so that two of
// them are as far apart as they read; nothing for any other text.
std::optional<long long> secondsOf(const std::string& text) {
    std::tm time{};
    std::istringstream in(text);
    in >> std::get_time(&time, "%Y-%m-%d %H:%M:%S");
    if (in.fail() || text.size() != 19) return std::nullopt;
    return static_cast<long long>(timegm(&time));
}

// Every order of the demo waiting for payment, in each list and on its detail and tracking page, was
// placed before now and has its half hour to pay from that placing, not yet up; wherever it shows it
// reads the same.
TEST_F(DemoOrdersTest, AnOrderWaitingForPaymentHasItsTimeToPayFromItsPlacing) {
    std::vector<Value> orders;
    for (const char* list : {"order_status=0&page_index=0", "order_status=0&page_index=1", "order_status=1&page_index=0"})
        collectOrders(request("order/list", std::string(list) + "&page_size=10"), orders);
    for (int id = 880001; id <= 880012; ++id) collectOrders(request("order/detail", "order_id=" + std::to_string(id)), orders);
    const std::string now = service.clock().localTime(0);
    std::map<std::string, std::string> times;   // placing and deadline, by order id, as first shown
    for (const Value& order : orders) {
        if (order["order_status"].integerValue() != 1) continue;
        const std::string id = order["order_id"].description(), placed = order["created_at"].stringValue(),
                          deadline = order["end_payment_time"].stringValue();
        SCOPED_TRACE("order " + id + " placed " + placed + ", to be paid by " + deadline);
        const auto from = secondsOf(placed), to = secondsOf(deadline);
        ASSERT_TRUE(from && to);
        EXPECT_EQ(*to - *from, DemoOrders::kSecondsToPay);
        EXPECT_LE(placed, now);
        EXPECT_GT(deadline, now);
        EXPECT_EQ(times.emplace(id, placed + " " + deadline).first->second, placed + " " + deadline);
    }
    EXPECT_GE(times.size(), 3u);
    for (const auto& [id, placedAndDeadline] : times) {
        httplib::Client client("127.0.0.1", service.port());
        client.set_read_timeout(5, 0);
        const auto page = client.Get("/v2.1/plumora/order/view_logistics?order_id=" + id);
        ASSERT_TRUE(page);
        EXPECT_NE(page->body.find(placedAndDeadline.substr(0, 16)), std::string::npos) << "order " << id << " placed when it was";
    }
}

// On the demo's clock, every order waiting for payment (the demo's own, placed as the service starts,
// and one submitted ten minutes later) can be paid to the last second of its half hour, as its detail's
// deadline and the replies' server clock count it down; from its deadline on it is closed, as the
// service closes it: it reads as closed in its detail, leaves "To pay" and its count, cannot be verified
// for payment, paid or cancelled, and gives its coupon back.
TEST_F(DemoOrdersTest, AnOrderWaitingForPaymentIsClosedOnceItsTimeToPayHasRunOut) {
    // Started on the held clock, so that the demo's orders are placed when the test says.
    service.stop();
    service.clock().hold();
    ASSERT_TRUE(service.start(error)) << error;
    struct Due {
        std::string id;
        std::time_t payBy = 0;
    };
    std::vector<Due> dues;
    for (const Value& order : request("order/list", "order_status=1&page_index=0&page_size=10")["order"].allValues())
        dues.push_back({order["order_id"].description()});
    ASSERT_GE(dues.size(), 3u);
    service.clock().advance(600);
    const std::string ownCoupon = "&online_coupons[9001][promo_no]=DV-20&online_coupons[9001][par_value]=20";
    const Value added = submit(kMallCart, "", kHomeDelivery + ownCoupon);
    ASSERT_EQ(added["code"].integerValue(), 200) << added["message"].stringValue();
    for (const Value& item : added["order_items"].allValues()) dues.push_back({item["order_id"].description()});
    const std::string submitted = dues.back().id;
    std::vector<std::time_t> deadlines;
    for (Due& due : dues) {
        const auto payBy = DemoClock::timeOf(request("order/detail", "order_id=" + due.id)["order"]["end_payment_time"].stringValue());
        ASSERT_TRUE(payBy) << "order " << due.id;
        due.payBy = *payBy;
        if (std::find(deadlines.begin(), deadlines.end(), *payBy) == deadlines.end()) deadlines.push_back(*payBy);
    }
    ASSERT_EQ(deadlines.size(), 2u) << "the demo's own orders' and the one submitted";
    std::sort(deadlines.begin(), deadlines.end());
    EXPECT_EQ(deadlines[1] - deadlines[0], 600);

    const auto expectPayableBefore = [&](const std::string& when) {
        const std::time_t now = service.clock().now();
        const std::vector<Value> waiting = request("order/list", "order_status=1&page_index=0&page_size=10")["order"].allValues();
        long long payable = 0;
        for (const Due& due : dues) {
            SCOPED_TRACE(when + ": order " + due.id);
            const bool open = now < due.payBy;
            payable += open ? 1 : 0;
            const Value detail = request("order/detail", "order_id=" + due.id);
            EXPECT_EQ(detail["order"]["order_status"].integerValue(), open ? 1 : 5);
            EXPECT_EQ(detail["timestamp"].longLongValue(), now) << "the server clock the countdown runs from";
            const Value verified = request("order/verification/" + due.id, "");
            EXPECT_EQ(verified["code"].integerValue() == 200, open) << verified["message"].stringValue();
            const auto listed = std::count_if(waiting.begin(), waiting.end(),
                                              [&](const Value& order) { return order["order_id"].description() == due.id; });
            EXPECT_EQ(listed, open ? 1 : 0) << "in To pay";
        }
        EXPECT_EQ(request("order/status_stat", "")["stat"]["1"].integerValue(), payable) << when;
    };
    for (const std::time_t deadline : deadlines) {
        service.clock().advance(deadline - 1 - service.clock().now());
        expectPayableBefore("a second before " + DemoClock::textOf(deadline));
        service.clock().advance(1);
        expectPayableBefore("at " + DemoClock::textOf(deadline));
    }

    // Closed, it is neither paid nor cancelled; its coupon can be used again.
    request("order/pay", "pay_way=2&order_type=0&is_batch=0&is_hwht=0&order_no=" + added["order_no"].stringValue());
    EXPECT_EQ(request("order/detail", "order_id=" + submitted)["order"]["order_status"].integerValue(), 5);
    EXPECT_EQ(request("order/cancel", "order_id=" + submitted)["code"].integerValue(), 400);
    EXPECT_EQ(submit(kMallCart, "", kHomeDelivery + ownCoupon)["code"].integerValue(), 200);
    EXPECT_EQ(request("order/delete", "order_id=" + submitted)["code"].integerValue(), 200) << "a closed order can be deleted";
}

}  // namespace
