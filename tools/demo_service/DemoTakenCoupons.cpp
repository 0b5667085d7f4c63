/*
 * Follows what the member takes, buys, pays and uses, and rewrites the coupon replies to match.
 * The constructor indexes the demo's routes and makes a held record with a code for takeable
 * coupons that no take route gives a code. requestArrived notes takes and payments, answer opens
 * an order for a purchase, and applyTo puts the result into the replies. A purchase has to be
 * answered before its payment arrives, and a request noted before its reply is rewritten. mutex_
 * guards what changes; the helpers called under it take no lock themselves and need it held.
 */
#include "tools/demo_service/DemoTakenCoupons.h"

#include <algorithm>

#include "platform/foundation/NSString.h"
#include "tools/demo_service/DemoCartRecords.h"

namespace {

using Json = nlohmann::ordered_json;

// The "order_type" of a payment that requestArrived reads as one for a coupon; other payments are
// ignored there.
constexpr const char* kCouponOrder = "1";
// The list type of the member's unused coupons.
constexpr const char* kUnused = "all";
// The list type whose held coupons make up the "timeouting" count of the member's list.
constexpr const char* kExpiring = "timeouting";
// A coupon with this status can be used at a checkout; onlineCoupons turns it into kUsed while an
// order holds it.
constexpr const char* kValid = "valid";
constexpr const char* kUsed = "used";

bool isIn(const std::set<std::string>& ids, const Json& record, const char* key) {
    const auto id = record.find(key);
    return id != record.end() && ids.count(DemoData::textOf(*id)) > 0;
}

std::string parameterOf(const DemoData::Route& route, const std::string& name) {
    for (const auto& [key, value] : route.parameters)
        if (key == name) return value;
    return {};
}

std::string text(const Json& record, const char* key) {
    const Json value = record.is_object() ? record.value(key, Json()) : Json();
    return value.is_number() && !value.is_number_integer() ? value.dump() : DemoData::textOf(value);
}

// What a checkout row says of an online coupon its shop offers: "¥10 off orders over ¥99", "¥5 off".
std::string describe(const Json& offer) {
    const MoneyAmount least = DemoCartRecords::amountOf(offer.value("min_amount", Json()));
    const std::string value = DemoCartRecords::amountOf(offer.value("key_no", Json())).decimalText();
    return "¥" + value + " off" + (least.isPositive() ? " orders over ¥" + least.decimalText() : std::string());
}

}  // namespace

DemoTakenCoupons::DemoTakenCoupons(const DemoData& data, const DemoOrderStates& orderStates)
    : data_(data), orderStates_(orderStates) {
    std::set<std::string> codes;   // every code of the member's coupons in the demo's lists
    for (const auto& route : data_.routes()) {
        if (!route.reply.is_object()) continue;
        const std::string coupon = parameterOf(route, "cp_id");
        if (route.path.ends_with(kBuyPath)) {
            const std::string order = DemoData::textOf(route.reply.value("order_no", Json()));
            // Both are needed to link order and coupon. An empty order number must stay out, or
            // records with an empty "order_id" would pass for bought ones in held.
            if (coupon.empty() || order.empty()) continue;
            couponOfOrder_[order] = coupon;
            // One coupon costs what its detail sells it for.
            MoneyAmount price = DemoCartRecords::amountOf(route.reply.value("total_pay_amount", Json()));
            // The buy reply's total is the price only when no detail has one; of several details
            // the last one counts.
            for (const auto& detail : data_.routes())
                if (detail.path.ends_with(kCouponDetailPath) && detail.holds("cp_id", coupon) && detail.reply.contains("cash_sell_amount"))
                    price = DemoCartRecords::amountOf(detail.reply["cash_sell_amount"]);
            // Set for each coupon in couponOfOrder_, which answer relies on when it calls at.
            priceOf_[coupon] = price;
        }
        if (route.path.ends_with(kTakePath) && !coupon.empty()) {
            const std::string code = DemoData::textOf(route.reply.value("cp_code", Json()));
            if (!code.empty()) takeOfCode_[code] = coupon;
        }
        if (route.path.ends_with(kMyCouponsPath)) {
            const Json held = route.reply.value("couponlist", Json());
            for (const auto& record : held.is_array() ? held : Json::array()) codes.insert(text(record, "cp_code"));
        }
        // The coupons a list offers to take, each once, as the list it is first offered by shows it.
        if (route.path.ends_with(kCouponListPath)) {
            const Json offered = route.reply.value("couponlist", Json());
            for (const auto& record : offered.is_array() ? offered : Json::array()) {
                const std::string id = text(record, "cpid");
                const std::string buy = text(record, "is_need_buy");
                const bool bought = !buy.empty() && buy != "0";
                // Only coupons that are free and not yet taken get in: "is_need_buy" must be
                // absent, empty or "0", and "getstatus" must be "canget".
                if (id.empty() || bought || text(record, "getstatus") != "canget") continue;
                takeable_.try_emplace(id, Takeable{parameterOf(route, "coupon_source"), record});
            }
        }
        // A shop's online coupons as its home offers them, each once.
        if (route.path.ends_with("/plumora/merchant")) {
            const Json shop = route.reply.value("merchant_info", Json::object());
            const Json coupons = route.reply.value("coupons", Json());
            for (const auto& offer : coupons.is_array() ? coupons : Json::array()) {
                const std::string templateId = text(offer, "templateId");
                if (templateId.empty() || offers_.contains(templateId)) continue;
                offers_[templateId] = offer;
                // The shop's name stands beside the offers in the reply, so it is copied into the
                // offer for onlineCoupons to use.
                offers_[templateId]["merchantName"] = shop.is_object() ? shop.value("merchant_name", Json("")) : Json("");
            }
        }
    }
    // A coupon whose take names the member's coupon in the demo's lists brings that one; every other
    // one is made, with a code no coupon of the lists has.
    for (auto taken = takeable_.begin(); taken != takeable_.end();) {
        // This waits until the routes are all read, as a take route may come after the list that
        // offers its coupon.
        const bool named = std::any_of(takeOfCode_.begin(), takeOfCode_.end(), [&](const auto& take) { return take.second == taken->first; });
        if (named) {
            taken = takeable_.erase(taken);
            continue;
        }
        std::string code = taken->first;
        // The id is padded with zeros to seven characters: "123" gives "880000123". The size test
        // keeps the unsigned subtraction from wrapping for longer ids.
        code = "88" + std::string(code.size() < 7 ? 7 - code.size() : 0, '0') + code;
        while (codes.contains(code)) code = "8" + code;
        codes.insert(code);
        Json& held = taken->second.held;
        held["getstatus"] = "hasget";
        held["cp_code"] = code;
        Json shops;
        // The first detail that has a "mall" field counts; its first shop is named only if the
        // record has no limit of its own.
        for (const auto& detail : data_.routes())
            if (shops.is_null() && detail.path.ends_with(kCouponDetailPath) && detail.holds("cp_id", taken->first) && detail.reply.is_object())
                shops = detail.reply.value("mall", Json());
        if (!held.contains("cp_malls_limit") && shops.is_array() && !shops.empty() && shops[0].is_object())
            held["cp_malls_limit"] = shops[0].value("mall_name", Json(""));
        ++taken;
    }
}

bool DemoTakenCoupons::isUsable(const std::string& couponCode) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (couponCode.empty()) return false;
    // Reading the status through onlineCoupons makes a coupon usable again once the order that
    // used it is cancelled.
    for (const auto& coupon : onlineCoupons())
        if (text(coupon, "coupon_code") == couponCode && text(coupon, "status") == kValid) return true;
    return false;
}

void DemoTakenCoupons::use(const std::string& couponCode, const std::string& orderId) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!couponCode.empty()) usedBy_[couponCode] = orderId;
}

std::string DemoTakenCoupons::codeOfTaken(const std::string& couponId) const {
    const auto made = takeable_.find(couponId);
    if (made != takeable_.end()) return text(made->second.held, "cp_code");
    // The constructor took the coupons found here out of takeable_, so an id is in one of the two
    // at most. Whether the coupon was taken is for the caller to check.
    for (const auto& [code, take] : takeOfCode_)
        if (take == couponId) return code;
    return {};
}

nlohmann::ordered_json DemoTakenCoupons::takenOf(const std::string& source) const {
    Json taken = Json::array();
    // Walked backwards, so the newest take comes first. Ids missing from takeable_ are skipped;
    // those the demo's lists hold come through held instead.
    for (auto id = takenIdOrder_.rbegin(); id != takenIdOrder_.rend(); ++id) {
        const auto made = takeable_.find(*id);
        if (made != takeable_.end() && made->second.source == source) taken.push_back(made->second.held);
    }
    return taken;
}

void DemoTakenCoupons::requestArrived(const std::string& path, const StandInParameters& parameters) {
    const std::lock_guard<std::mutex> lock(mutex_);
    // insert reports true only for a new id, so a repeated take does not list the coupon twice.
    if (path.ends_with(kTakePath) && !parameters["cp_id"].empty() && takenIds_.insert(parameters["cp_id"]).second)
        takenIdOrder_.push_back(parameters["cp_id"]);
    const std::string templateId = parameters["template_id"];
    if (path.ends_with(kOnlineTakePath) && !templateId.empty() && takenTemplates_.insert(templateId).second)
        takenTemplateIds_.push_back(templateId);
    if (path.ends_with(kPayPath) && parameters["order_type"] == kCouponOrder) {
        const auto order = orders_.find(parameters["order_no"]);
        if (order != orders_.end()) {
            // Payments add up under the demo's order number, the one its coupon records carry:
            // orders X for 2 and X-2 for 1 make 3.
            paid_[order->second.demoOrder] += order->second.quantity;
            // The id goes into takenIds_ but not takenIdOrder_, so lists mark the coupon as taken
            // while its copies come from held.
            takenIds_.insert(order->second.coupon);
            // Erasing the order keeps a repeated payment from counting again.
            orders_.erase(order);
        }
    }
}

std::optional<nlohmann::ordered_json> DemoTakenCoupons::answer(const std::string& path, const StandInParameters& parameters) {
    if (!path.ends_with(kBuyPath)) return std::nullopt;
    const auto* route = data_.routeFor(path, parameters);
    if (!route || !route->reply.is_object()) return std::nullopt;
    const std::string demoOrder = DemoData::textOf(route->reply.value("order_no", Json()));
    const auto coupon = couponOfOrder_.find(demoOrder);
    if (coupon == couponOfOrder_.end()) return std::nullopt;
    const auto quantity = DemoCartRecords::countOf(parameters["quantity"]);
    if (!quantity) return Json{{"code", 400}, {"message", "Please choose how many to buy"}};
    Json reply = route->reply;
    const std::lock_guard<std::mutex> lock(mutex_);
    const long long buy = ++buys_[demoOrder];
    // The first purchase keeps the demo's number and later ones get "-2", "-3" and so on, so each
    // waits for its own payment.
    const std::string order = buy == 1 ? demoOrder : demoOrder + "-" + std::to_string(buy);
    orders_[order] = {coupon->second, demoOrder, *quantity};
    reply["order_no"] = order;
    // The total is worked out anew: a price of 9.90 and a quantity of 3 make 29.70.
    reply["total_pay_amount"] = (priceOf_.at(coupon->second) * *quantity).centsText();
    return reply;
}

void DemoTakenCoupons::applyTo(const std::string& path, const StandInParameters& parameters, nlohmann::ordered_json& reply) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    markTaken(reply);
    if (!reply.is_object()) return;
    if (path.ends_with(kMyCouponsPath)) {
        // The demo's records are filtered first; those made for takes are put in afterwards and do
        // not go through held.
        holdIn(reply);
        // The count of those about to expire is of the list that opens from it.
        if (reply.contains("timeouting")) reply["timeouting"] = heldCountIn(kExpiring, parameters["coupon_source"]);
        const std::string page = parameters["page_index"];
        // Made coupons go on the first page only, or they would show again on each further page.
        if (parameters["list_type"] == kUnused && (page.empty() || page == "0") && reply.value("couponlist", Json()).is_array()) {
            Json listed = takenOf(parameters["coupon_source"]);
            for (auto& record : reply["couponlist"]) listed.push_back(std::move(record));
            reply["couponlist"] = std::move(listed);
        }
    }
    // A code already in the reply is kept; only a taken coupon without one gets its code here.
    if (path.ends_with(kCouponDetailPath) && takenIds_.contains(parameters["cp_id"]) && text(reply, "cp_code").empty()) {
        const std::string code = codeOfTaken(parameters["cp_id"]);
        if (!code.empty()) reply["cp_code"] = code;
    }
    if (path.ends_with(kMyOnlineCouponsPath)) {
        const std::string status = parameters["status"];
        Json listed = Json::array();
        for (auto& coupon : onlineCoupons())
            if (status.empty() || text(coupon, "status") == status) listed.push_back(std::move(coupon));
        reply["couponlist"] = std::move(listed);
    }
    if (path.ends_with(kMyCouponCountPath)) {
        for (const char* source : {"offline", "shanghu", "online"})
            if (reply.contains(source)) reply[source] = heldCount(source);
    }
    if (path.ends_with(kSplitPath)) offerAtCheckout(reply);
    // The search runs last, so it also covers the coupons added above.
    if (path.ends_with(kMyCouponsPath) || path.ends_with(kCouponListPath)) keepFound(parameters, reply);
}

void DemoTakenCoupons::keepFound(const StandInParameters& parameters, nlohmann::ordered_json& reply) {
    // The app encodes a searched word once more than the request does, as the service reads it.
    const std::string word = NSString::lowercaseString(StandInParameters::percentDecode(parameters["keyword"]));
    // A blank word leaves the list whole. Both sides are put in lower case, so the search ignores
    // case.
    if (word.find_first_not_of(" \t") == std::string::npos || !reply.value("couponlist", Json()).is_array()) return;
    Json found = Json::array();
    for (auto& coupon : reply["couponlist"]) {
        for (const char* key : {"cp_title", "amount_detail", "cp_malls_limit"}) {
            if (NSString::lowercaseString(text(coupon, key)).find(word) == std::string::npos) continue;
            found.push_back(std::move(coupon));
            break;
        }
    }
    reply["couponlist"] = std::move(found);
}

void DemoTakenCoupons::markTaken(nlohmann::ordered_json& value) const {
    // Only "canget" records change, so a record marked once is not counted up again.
    if (value.is_object() && value.value("getstatus", Json()) == "canget" &&
        (isIn(takenIds_, value, "cpid") || isIn(takenTemplates_, value, "templateId"))) {
        value["getstatus"] = "hasget";
        const auto taken = value.find("cp_geted_number");
        if (taken != value.end() && taken->is_number_integer()) *taken = taken->get<long long>() + 1;
    }
    if (value.is_structured()) {
        // Goes into nested objects and arrays, as coupons may sit at any depth.
        for (auto& item : value) markTaken(item);
    }
}

nlohmann::ordered_json DemoTakenCoupons::held(const nlohmann::ordered_json& records) const {
    Json kept = Json::array();
    for (const auto& record : records) {
        // A record of a bought coupon shows once for each paid piece, one whose code a take names
        // shows after that take, and the rest always show.
        const std::string order = text(record, "order_id");
        if (couponOfOrder_.contains(order)) {
            // A coupon bought in quantity is held that many times, each with its own code.
            const auto paid = paid_.find(order);
            const long long copies = paid == paid_.end() ? 0 : paid->second;
            const std::string code = text(record, "cp_code");
            for (long long copy = 1; copy <= copies; ++copy) {
                kept.push_back(record);
                // The first copy keeps its code: three copies of "A1" read "A1", "A1-2" and
                // "A1-3".
                if (copy > 1 && !code.empty()) kept.back()["cp_code"] = code + "-" + std::to_string(copy);
            }
            continue;
        }
        const auto take = takeOfCode_.find(text(record, "cp_code"));
        if (take != takeOfCode_.end() && !takenIds_.contains(take->second)) continue;
        kept.push_back(record);
    }
    return kept;
}

void DemoTakenCoupons::holdIn(nlohmann::ordered_json& value) const {
    // Filtering comes before the walk, so dropped records are not visited. It meets arrays of
    // other things too; items that name no bought order and no taken code stay.
    if (value.is_array()) value = held(value);
    if (value.is_structured()) {
        for (auto& item : value) holdIn(item);
    }
}

nlohmann::ordered_json DemoTakenCoupons::onlineCoupons() const {
    Json coupons = Json::array();
    for (const auto& route : data_.routes()) {
        if (!route.path.ends_with(kMyOnlineCouponsPath)) continue;
        const Json demo = route.reply.value("couponlist", Json());
        if (demo.is_array()) coupons = demo;
        break;
    }
    for (const auto& templateId : takenTemplateIds_) {
        const auto offer = offers_.find(templateId);
        if (offer == offers_.end()) continue;
        const Json& o = offer->second;
        // The code is made from the template: "57" becomes "T57", by which isUsable and use know
        // the coupon.
        coupons.push_back({{"merchantId", o.value("merchantId", Json())},
                           {"templateId", o.value("templateId", Json())},
                           {"clientType", "bbc"},
                           {"merchantName", o.value("merchantName", Json(""))},
                           {"name", o.value("name", Json(""))},
                           {"type", o.value("type", Json(""))},
                           {"key_no", o.value("key_no", Json())},
                           {"amount_detail", o.value("coupon_content", Json(""))},
                           {"cp_use_start_time", o.value("cp_use_start_time", Json(""))},
                           {"cp_use_end_time", o.value("cp_use_end_time", Json(""))},
                           {"status", kValid},
                           {"coupon_code", "T" + templateId},
                           {"describe", describe(o)},
                           {"min_amount", o.value("min_amount", Json("0"))}});
    }
    // A coupon stays used while the order that used it is not cancelled.
    for (auto& coupon : coupons) {
        // The status is worked out from usedBy_ on each call, so nothing has to be undone when an
        // order is cancelled. wasCancelled runs with mutex_ held and must not call back into a
        // method that locks it.
        const auto used = usedBy_.find(text(coupon, "coupon_code"));
        if (coupon.is_object() && used != usedBy_.end() && !orderStates_.wasCancelled(used->second)) coupon["status"] = kUsed;
    }
    return coupons;
}

long long DemoTakenCoupons::heldCount(const std::string& source) const {
    if (source == "online") {
        const Json coupons = onlineCoupons();
        return std::count_if(coupons.begin(), coupons.end(), [](const Json& coupon) { return text(coupon, "status") == kValid; });
    }
    // The member's coupons of a source are those its list of unused coupons answers.
    return static_cast<long long>(takenOf(source).size()) + heldCountIn(kUnused, source);
}

long long DemoTakenCoupons::heldCountIn(const std::string& listType, const std::string& source) const {
    for (const auto& route : data_.routes()) {
        if (!route.path.ends_with(kMyCouponsPath)) continue;
        // Asks for the first page as a request would, so the count follows that one page after
        // held has filtered it; a coupon paid for three times counts as 3.
        const auto* list = data_.routeFor(
            route.path, StandInParameters::parse("list_type=" + listType + "&coupon_source=" + source + "&page_index=0"));
        const Json coupons = list && list->reply.is_object() ? list->reply.value("couponlist", Json()) : Json();
        return coupons.is_array() ? static_cast<long long>(held(coupons).size()) : 0;
    }
    return 0;
}

void DemoTakenCoupons::offerAtCheckout(nlohmann::ordered_json& reply) const {
    const auto parcels = reply.find("result");
    if (parcels == reply.end() || !parcels->is_array()) return;
    const Json mine = onlineCoupons();
    for (auto& parcel : *parcels) {
        if (!parcel.is_object()) continue;
        const std::string merchant = DemoCartRecords::merchantOf(parcel);
        const MoneyAmount goods = DemoCartRecords::goodsAmountOf(parcel.value("goods", Json()));
        Json offered = Json::array();
        for (const auto& coupon : mine) {
            if (text(coupon, "merchantId") != merchant || text(coupon, "status") != "valid" || text(coupon, "coupon_code").empty()) continue;
            // The goods must reach the minimum: with 99 asked, goods of 80 rule the coupon out and
            // goods of 99 allow it.
            if (DemoCartRecords::amountOf(coupon.value("min_amount", Json())) > goods) continue;
            // A discount reads as tenths among the member's coupons (9.5 of 10) and as the share paid at a
            // checkout (0.95).
            Json value = coupon.value("key_no", Json());
            if (coupon.value("type", Json()) == "discount")
                value = DemoCartRecords::amountOf(value).dividedBy(MoneyAmount::fromCents(1000)).value_or(MoneyAmount()).decimalText();
            // offered is still empty while the first row is built, so that coupon alone gets
            // "isCheck" 1.
            offered.push_back({{"coupon_code", coupon["coupon_code"]},
                               {"name", coupon.value("name", Json(""))},
                               {"describe", coupon.value("describe", Json(""))},
                               {"type", coupon.value("type", Json(""))},
                               {"key_no", std::move(value)},
                               {"isCheck", offered.empty() ? 1 : 0}});
        }
        // Set even when empty, so what the demo's parcel offered does not remain.
        parcel["onlineCoupons"] = std::move(offered);
    }
}
