/*
 * Turns a checkout into orders and shows them in later replies. applyTo remembers the parcels of
 * each successful split reply under a key made from its goods code; submit finds them by the same
 * key, prices each parcel and makes one order of it. A new order goes to states_, and its coupon
 * is marked as used in coupons_. The records kept here go on saying "waiting for payment", so
 * DemoOrderStates::applyTo has to run on a reply after this class has filled it. mutex_ is held
 * wherever orders_, settled_ or nextId_ is touched.
 */
#include "tools/demo_service/DemoOrders.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <sstream>
#include <vector>

#include "tools/demo_service/DemoCartRecords.h"
#include "common/MoneyAmount.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr int kWaitingForPayment = 1;
// Enough for a person going back and forth between a cart and its confirmation.
constexpr size_t kSettlementsKept = 16;

// The items of a goods code in one order, so that a code names the same goods whatever their order.
std::string settlementKey(const std::string& goodsCode) {
    // Quantity is part of the key, so the same goods in another number count as a different
    // checkout. Goods 7 with sku "a", twice, gives "7_a_2,". A code without items gives an empty
    // key, which submit refuses.
    std::vector<std::string> items;
    for (const auto& item : DemoCartRecords::goodsCode(goodsCode))
        items.push_back(item.goodsId + "_" + item.skuCode + "_" + std::to_string(item.quantity));
    std::sort(items.begin(), items.end());
    std::string key;
    for (const auto& item : items) key += item + ",";
    return key;
}

// Text that does not begin with a number gives 0, which the callers read as the first page or as
// delivery to an address.
long long integerOf(const std::string& text) {
    long long value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

bool isOverseas(const Json& row) {
    const Json written = row.value("source", Json());
    std::string source = written.is_string() ? written.get<std::string>() : "";
    // Taken as unsigned char because tolower is undefined for the negative values a plain char can
    // have.
    std::transform(source.begin(), source.end(), source.begin(), [](unsigned char c) { return std::tolower(c); });
    return source == "ht" || source == "hwht" || source == "ht_hw";
}

// What the order's "source" says of its parcel: a store's, overseas, or the mall's.
std::string sourceOf(const Json& goods) {
    bool overseas = false;
    for (const auto& row : goods) {
        if (!row.is_object()) continue;
        // One row from a store settles it for the whole parcel, even after an overseas row, so
        // this returns at once while overseas is only noted.
        if (row.value("source", Json()) == "store") return "store";
        overseas = overseas || isOverseas(row);
    }
    return overseas ? "hwht" : "platform";
}

// The first record of a value, however deep, whose key holds that text.
const Json* findRecord(const Json& value, const char* key, const std::string& text) {
    // Searches depth first and returns a pointer into value, which is good only as long as value
    // lives unchanged. A record that matches is returned before its own members are searched.
    if (value.is_object() && value.contains(key) && DemoData::textOf(value[key]) == text) return &value;
    if (!value.is_structured()) return nullptr;
    for (const auto& item : value)
        if (const auto* found = findRecord(item, key, text)) return found;
    return nullptr;
}

// An amount of the demo's data, a decimal text or a JSON number, exactly as the app reads it.
MoneyAmount moneyOf(const Json& value) {
    if (value.is_string()) return MoneyAmount::fromText(value.get<std::string>());
    if (value.is_number()) return MoneyAmount::fromText(value.dump());
    return MoneyAmount();
}

// Rounded to cents, without trailing zeros of the fraction, as the demo's order replies write it:
// "338", "192.3", "7.94".
std::string shortText(const MoneyAmount& amount) { return amount.roundedToCents().decimalText(); }

// What the chosen coupon takes off the parcel's goods less their promotions.
MoneyAmount reductionOf(const Json& coupon, const MoneyAmount& payable) {
    // For "discount", key_no is the part still paid: 0.95 on 200 takes off 200 × 0.05 = 10. For
    // "change", a key_no of 2 on 100 takes off 100 × (1 - 0.5) = 50.
    const MoneyAmount value = moneyOf(coupon.value("key_no", Json()));
    const Json type = coupon.value("type", Json());
    const MoneyAmount one = MoneyAmount::fromText("1");
    // key_no is how many times the coupon's price buys: only 1 ÷ key_no of the amount is paid.
    if (type == "change")
        return value.isPositive() ? payable.multipliedBy(one - one.dividedBy(value).value_or(MoneyAmount())) : MoneyAmount();
    if (type == "discount") return payable.multipliedBy(one - value);
    // A fixed value is not held to what the parcel costs; submit stops the total at zero instead.
    if (type == "fullred" || type == "cash") return value;
    return MoneyAmount();
}

// The goods of an order, from the rows of its parcel. What their promotions took off is the order's
// "coupon_amount": the order list's rows have no room for promotion lines.
Json orderGoods(const Json& parcel) {
    Json goods = Json::array();
    for (const auto& row : parcel.value("goods", Json::array())) {
        if (!row.is_object()) continue;
        // The row's "selected_sku_code" becomes the order's "sku_code", and the merchant's name
        // comes from the parcel, as it is not read from the row.
        Json item = {{"goods_id", row.value("goods_id", Json())},
                     {"sku_code", row.value("selected_sku_code", Json(""))},
                     {"quantity", row.value("quantity", Json(0))},
                     {"product_name", row.value("product_name", Json(""))},
                     {"product_image", row.value("product_image", Json(""))},
                     {"attribute", row.value("attribute", Json(""))},
                     {"sale_price", row.value("sale_price", Json(""))},
                     {"source", row.value("source", Json(""))},
                     {"merchant_name", parcel.value("merchant_name", Json(""))}};
        if (row.contains("country_image")) item["country_image"] = row["country_image"];
        goods.push_back(std::move(item));
    }
    return goods;
}

}  // namespace

// The caller must hold mutex_ and be done with the pointer before orders_ changes, since submit
// inserts at the front and moves the orders.
nlohmann::ordered_json* DemoOrders::orderWithId(const std::string& id) {
    for (auto& order : orders_)
        if (DemoData::textOf(order["order_id"]) == id) return &order;
    return nullptr;
}

std::optional<nlohmann::ordered_json> DemoOrders::answer(const std::string& path, const StandInParameters& parameters) {
    // Comes before the lock because submit takes mutex_ itself; locking it here first would block
    // the thread on its own lock.
    if (path.ends_with(kAddPath)) return submit(parameters);
    const std::lock_guard<std::mutex> lock(mutex_);
    if (path.ends_with(kDetailPath)) {
        if (const auto* order = orderWithId(parameters["order_id"])) return Json{{"code", 200}, {"message", ""}, {"order", *order}};
        return std::nullopt;
    }
    const size_t verification = path.find(kVerificationPath);
    if (verification != std::string::npos) {
        std::istringstream ids(path.substr(verification + std::string(kVerificationPath).size()));
        bool own = false;
        for (std::string id; std::getline(ids, id, '_');) {
            // One id that was not ordered here leaves the whole request unanswered. Whether the
            // time to pay is over is not looked at here; DemoOrderStates::refusedPayment judges
            // that.
            if (!orderWithId(id)) return std::nullopt;
            own = true;
        }
        // own stays false when the path names no id, and the request then gets no answer from
        // here.
        if (own) return Json{{"code", 200}, {"message", "The order can be paid"}};
    }
    return std::nullopt;
}

// Handles three replies: a split is remembered, a payment has its tips filled in or removed, and
// the first page of the order list gets the orders made here.
void DemoOrders::applyTo(const std::string& path, const StandInParameters& parameters, nlohmann::ordered_json& reply) {
    if (!reply.is_object()) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (path.ends_with(kSplitPath)) {
        const auto parcels = reply.value("result", Json());
        // Only a successful split counts, so that goods whose checkout failed cannot be ordered.
        if (reply.value("code", Json()) != 200 || !parcels.is_array()) return;
        // Newest in front, so that submit's search finds the latest split when the same goods were
        // checked out twice, and the oldest is the one dropped below.
        settled_.emplace_front(settlementKey(parameters["goods_code"]), parcels);
        if (settled_.size() > kSettlementsKept) settled_.pop_back();
        return;
    }
    if (path.ends_with(kPayPath) && reply.value("result", Json()).is_object()) {
        auto& result = reply["result"];
        const std::string number = parameters["order_no"];
        // The orders of one submission share their order_no, so counting them gives its number of
        // parcels.
        const auto parcels = std::count_if(orders_.begin(), orders_.end(), [&](const Json& order) {
            return !number.empty() && DemoData::textOf(order.value("order_no", Json())) == number;
        });
        const Json tips = result.value("tips", Json());
        // The tips speak of several parcels: two orders under one number put "2" in place of
        // "{warehouses}", while for a single order the tips are removed.
        if (parcels > 1 && tips.is_string())
            result["tips"] = DemoData::replaced(tips.get<std::string>(), "{warehouses}", std::to_string(parcels));
        else
            result.erase("tips");
        return;
    }
    // Only the first page, or the new orders would appear again on each page.
    if (!path.ends_with(kListPath) || integerOf(parameters["page_index"]) != 0 || orders_.empty()) return;
    Json listed = Json::array();
    // All orders go in, whatever state was asked for. DemoOrderStates::applyTo drops those that do
    // not belong, which is why it has to come later.
    for (const auto& order : orders_) listed.push_back(order);
    const auto demo = reply.value("order", Json::array());
    for (const auto& order : demo.is_array() ? demo : Json::array()) listed.push_back(order);
    reply["order"] = std::move(listed);
}

// Collects the order fields that are the same for each parcel of a submission. It reads only the
// request and the demo's data, so submit can call it before taking the lock.
nlohmann::ordered_json DemoOrders::deliveryOf(const StandInParameters& parameters) const {
    Json delivery = Json::object();
    if (integerOf(parameters["delivery_way"]) != 0) {
        delivery["delivery_way"] = 1;
        const Json* point = nullptr;
        for (const auto& route : data_.routes())
            if (!point && route.path.ends_with("/plumora/get_pickup_list"))
                point = findRecord(route.reply, "id", parameters["self_fetch_address_id"]);
        // Stands in for a pickup point that was not found, so that the three fields below are
        // still written, as empty texts.
        const Json none = Json::object();
        delivery["take_delivery_point_name"] = (point ? *point : none).value("point_name", Json(""));
        delivery["take_delivery_address"] = (point ? *point : none).value("address", Json(""));
        delivery["take_delivery_tel"] = (point ? *point : none).value("contact_tel", Json(""));
        delivery["consignee_name"] = parameters["self_fetch_username"];
        delivery["mobile_phone_number"] = parameters["self_fetch_phone"];
    } else {
        delivery["delivery_way"] = 0;
        delivery["delivery_day"] = integerOf(parameters["delivery_day"]);
        const Json* address = nullptr;
        for (const auto& route : data_.routes())
            if (!address && route.path.ends_with("/member/fetch/address"))
                address = findRecord(route.reply, "member_address_id", parameters["delivery_address_id"]);
        // An address that was not found leaves its fields out altogether, unlike a pickup point.
        if (address) {
            std::string where;
            for (const char* part : {"province", "city", "area", "street", "detail"}) {
                const auto text = address->value(part, Json(""));
                // A city that is its own province (上海市) is written once.
                if (text.is_string() && where.find(text.get<std::string>()) == std::string::npos) where += text.get<std::string>();
            }
            delivery["consignee_name"] = address->value("name", Json(""));
            delivery["mobile_phone_number"] = address->value("phone", Json(""));
            delivery["delivery_address"] = where;
        }
    }
    // The hours are written only along with an arrival time.
    if (!parameters["arrival_time"].empty()) {
        delivery["arrival_time"] = parameters["arrival_time"];
        delivery["min_hours"] = integerOf(parameters["min_hours"]);
        delivery["max_hours"] = integerOf(parameters["max_hours"]);
    }
    delivery["is_need_invoice"] = parameters["is_need_invoice"] == "1";
    if (parameters["is_need_invoice"] == "1") {
        delivery["invoice_title"] = parameters["invoice_title"];
        delivery["invoice_content_type"] = integerOf(parameters["invoice_content_type"]);
    }
    delivery["remark"] = parameters["remark"];
    return delivery;
}

// Works in two steps: the loop prices the parcels into made and used, and only after it do
// orders_, states_ and coupons_ change. A refusal on the way therefore leaves no half-made order
// behind.
nlohmann::ordered_json DemoOrders::submit(const StandInParameters& parameters) {
    const std::string key = settlementKey(parameters["goods_code"]);
    // With exceptions turned off, text that is not JSON gives a discarded value, which is no
    // object, so each parcel's freight is then zero.
    const Json freight = Json::parse(parameters["merchant_freight"], nullptr, false);
    const Json delivery = deliveryOf(parameters);
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto settlement =
        std::find_if(settled_.begin(), settled_.end(), [&](const auto& settled) { return settled.first == key; });
    if (key.empty() || settlement == settled_.end())
        return Json{{"code", 400}, {"message", "These goods have not been checked out: please check them out again"}};

    // The first id also forms the number shared by the whole submission. With nextId_ at 40, two
    // parcels become orders 40 and 41, both "D40", with sub-orders "D40-1" and "D40-2".
    const long long first = nextId_;
    const std::string orderNo = "D" + std::to_string(first);
    Json items = Json::array();
    std::vector<Json> made;
    std::vector<std::pair<std::string, std::string>> used;   // each coupon used, with its order's id
    MoneyAmount sum;
    bool overseas = false;
    for (const auto& parcel : settlement->second) {
        const auto rows = parcel.is_object() ? parcel.value("goods", Json()) : Json();
        // A parcel without rows makes no order and uses up no id, so the sub-order numbers stay
        // without gaps.
        if (!rows.is_array() || rows.empty()) continue;
        const std::string merchant = DemoCartRecords::merchantOf(parcel);
        const MoneyAmount parcelFreight = freight.is_object() && freight.contains(merchant) ? moneyOf(freight[merchant]) : MoneyAmount();
        MoneyAmount goodsAmount;
        MoneyAmount promotions;
        long long quantity = 0;
        for (const auto& row : rows) {
            if (!row.is_object()) continue;
            goodsAmount += moneyOf(row.value("sale_price", Json())) * DemoCartRecords::quantityOf(row);
            quantity += DemoCartRecords::quantityOf(row);
            const auto list = row.value("promotion", Json());
            // A promotion's amount is taken as it stands for the row and is not multiplied by the
            // quantity.
            for (const auto& promotion : list.is_array() ? list : Json::array())
                if (promotion.is_object()) promotions += moneyOf(promotion.value("promotionAmount", Json()));
        }
        const MoneyAmount payable = goodsAmount - promotions;
        MoneyAmount reduction;
        // Each merchant's coupon has a parameter of its own, for merchant M1
        // "online_coupons[M1][promo_no]".
        const std::string promo = parameters["online_coupons[" + merchant + "][promo_no]"];
        const auto coupons = parcel.value("onlineCoupons", Json());
        bool chosen = false;
        for (const auto& coupon : coupons.is_array() ? coupons : Json::array()) {
            if (promo.empty() || !coupon.is_object() || DemoData::textOf(coupon.value("coupon_code", Json())) != promo) continue;
            reduction = reductionOf(coupon, payable);
            chosen = true;
        }
        // A coupon the parcel was not offered, or one used since, takes nothing off: the order is refused.
        if (!promo.empty() && (!chosen || !coupons_.isUsable(promo))) {
            // Gives back the ids that earlier parcels of this submission took; made and used are
            // simply dropped.
            nextId_ = first;
            return Json{{"code", 400}, {"message", "The coupon chosen cannot be used: please check out again"}};
        }
        // Goods of 200 with promotions of 20, a 0.95 discount and freight of 10: payable is 180,
        // the reduction 9, the total 181. "coupon_amount" below is then 200 + 10 - 181 = 29,
        // promotions and coupon together.
        MoneyAmount total = parcelFreight + payable - reduction;
        // A fixed coupon can be worth more than goods and freight. Stopping at zero keeps it from
        // paying for other parcels, and "coupon_amount" then shows only what was really taken off.
        if (total.isNegative()) total = MoneyAmount();
        sum += total;

        const long long id = nextId_++;
        // Only noted here: the coupon is marked as used once all parcels have passed.
        if (chosen) used.emplace_back(promo, std::to_string(id));
        const std::string source = sourceOf(rows);
        overseas = overseas || source == "hwht";
        const std::string subOrderNo = orderNo + "-" + std::to_string(id - first + 1);
        Json order = {{"order_id", id},
                      {"order_no", orderNo},
                      {"sub_order_no", subOrderNo},
                      {"order_status", kWaitingForPayment},
                      {"over_delivery_time", 1},
                      {"source", source},
                      {"total_pay_amount", shortText(total)},
                      {"freight", shortText(parcelFreight)},
                      {"coupon_amount", shortText(goodsAmount + parcelFreight - total)},
                      {"goods", orderGoods(parcel)}};
        order.update(delivery);
        if (source == "store" && parcel.contains("telephone")) order["telephone"] = parcel["telephone"];
        order["created_at"] = clock_.localTime(0);
        // DemoOrderStates::add reads this text back as the end of the time to pay, so it must be
        // set before the order is handed over, in a form DemoClock::timeOf understands.
        order["end_payment_time"] = clock_.localTime(kSecondsToPay);
        made.push_back(order);
        items.push_back({{"order_id", id},
                         {"order_no", orderNo},
                         {"sub_order_no", subOrderNo},
                         {"source", source},
                         {"total_pay_amount", total.centsText()},
                         {"goods_quantity", quantity}});
    }
    // Reached with nothing made when no parcel had rows; nextId_ has not moved then.
    if (made.empty()) return Json{{"code", 400}, {"message", "There is nothing to order"}};
    // The newest submission stands first, its parcels in their own order, and the list shows them
    // so.
    orders_.insert(orders_.begin(), made.begin(), made.end());
    // Takes the lock of states_ while mutex_ is held. DemoOrderStates does not call back into this
    // class, and it has to stay so, or two threads could wait for each other.
    for (const auto& order : made) states_.add(order);
    for (const auto& [coupon, order] : used) coupons_.use(coupon, order);
    // A braced list is evaluated from left to right, so items is still whole when its size and
    // first entry are read; the move must stay behind them. "sub_order_no" is filled only for a
    // single order, as several have no one number to give.
    return Json{{"code", 200},
                {"message", ""},
                {"order_no", orderNo},
                {"sub_order_no", items.size() == 1 ? items[0]["sub_order_no"] : Json("")},
                {"total_pay_amount", sum.centsText()},
                {"has_hwht_order", overseas ? 1 : 0},
                {"order_items", std::move(items)}};
}
