/*
 * Keeps a list of goods rows for each person and writes it into the cart replies. The constructor
 * reads the demo's routes once, for the groups, the settlement and the first rows; after that only
 * carts_ changes, and mutex_ guards it. requestArrived, ordered and signedIn change the rows and
 * applyTo writes the list and the count, so a request has to reach requestArrived before its reply
 * goes through applyTo. answer works from the constructor's data alone and takes no lock.
 */
#include "tools/demo_service/DemoStoreCart.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/demo_service/DemoCartRecords.h"

namespace {

using Json = nlohmann::ordered_json;

// A store's code as a group's "merchant_id" holds it: a number when it is one, as the demo's groups have it.
Json idOf(const std::string& code) {
    // The whole code has to read as a number: "12" becomes 12, while "12a", an empty code or one
    // too large for long long stays text.
    long long id = 0;
    const auto [end, error] = std::from_chars(code.data(), code.data() + code.size(), id);
    if (error == std::errc() && end == code.data() + code.size()) return id;
    return code;
}

}  // namespace

DemoStoreCart::DemoStoreCart(const DemoData& data) : data_(data) {
    Json demoGoods = Json::array();
    bool listed = false;
    for (const auto& route : data_.routes()) {
        // The first matching route settles the cart, even when its "cart" is no array; later list
        // routes are passed over.
        if (!listed && route.path.ends_with(kListPath) && route.holds("cartType", "store")) {
            listed = true;
            const auto cart = route.reply.value("cart", Json());
            for (const auto& group : cart.is_array() ? cart : Json::array()) {
                if (!group.is_object()) continue;
                cartGroups_.push_back(group);
                const auto goods = group.value("goods", Json());
                for (const auto& row : goods.is_array() ? goods : Json::array()) demoGoods.push_back(row);
            }
        }
        const bool forAStore = std::any_of(route.parameters.begin(), route.parameters.end(),
                                           [](const auto& parameter) { return parameter.first == "store_code"; });
        // The parameter tells a store's settlement from other splits. The first such reply that is
        // an object is kept, and without one answer returns nothing.
        if (settlement_.is_null() && route.path.ends_with(kSplitPath) && forAStore && route.reply.is_object())
            settlement_ = route.reply;
    }
    carts_ = DemoCartsOfPeople(std::move(demoGoods));
}

std::string DemoStoreCart::storeOf(const std::string& goodsId) const {
    const auto* goods = DemoCartRecords::goodsDetail(data_, goodsId);
    const std::string code = goods ? DemoData::textOf(goods->value("store_code", Json())) : std::string();
    // An empty result covers a goods without a detail, one without a store code and one whose
    // store is unknown, so callers need just one test.
    return !code.empty() && data_.store(code) ? code : std::string();
}

bool DemoStoreCart::sells(const std::string& goodsId) const { return !storeOf(goodsId).empty(); }

nlohmann::ordered_json DemoStoreCart::groupOf(const std::string& storeCode, const nlohmann::ordered_json& demoGroups) const {
    const Json groups = demoGroups.is_array() ? demoGroups : Json::array();
    for (const auto& group : groups) {
        if (!group.is_object() || DemoData::textOf(group.value("merchant_code", Json())) != storeCode) continue;
        Json own = group;
        own.erase("goods");
        return own;
    }
    // No group is that store's: the first group serves as a pattern, so its other fields carry
    // over and the store's own are replaced below.
    Json group = !groups.empty() && groups[0].is_object() ? groups[0] : Json::object();
    group.erase("goods");
    const Json* store = data_.store(storeCode);
    group["merchant_id"] = idOf(storeCode);
    group["merchant_code"] = storeCode;
    group["merchant_name"] = store ? store->value("shop_name", Json("")) : Json("");
    if (group.contains("telephone")) group["telephone"] = store ? store->value("telephone", Json("")) : Json("");
    return group;
}

void DemoStoreCart::requestArrived(const std::string& person, const std::string& path, const StandInParameters& parameters) {
    const auto quantity = DemoCartRecords::countOf(parameters["quantity"]);
    if (path.ends_with(kAddPath)) {
        // add locks mutex_ itself, so it must be called without the lock. A quantity that countOf
        // cannot read changes nothing.
        if (quantity) add(person, parameters["goods_id"], parameters["sku_code"], *quantity);
        return;
    }
    if (path.ends_with(kUpdatePath)) {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (quantity) DemoCartRecords::setQuantity(carts_.of(person), {parameters["goods_id"], parameters["sku_code"], *quantity});
        return;
    }
    if (path.ends_with(kDeletePath)) {
        const auto rows = DemoCartRecords::rowKeys(parameters["ids"]);
        const std::lock_guard<std::mutex> lock(mutex_);
        DemoCartRecords::remove(carts_.of(person), rows);
        return;
    }
    // The store's code ends the path, so the prefix is searched for and what follows it is the
    // code: ".../flush/12" keeps the goods of store 12.
    const size_t flush = path.find(kFlushPath);
    if (flush == std::string::npos) return;
    const std::string kept = path.substr(flush + std::string_view(kFlushPath).size());
    const std::lock_guard<std::mutex> lock(mutex_);
    Json& goods = carts_.of(person);
    Json left = Json::array();
    for (auto& row : goods)
        if (row.is_object() && storeOf(DemoData::textOf(row.value("goods_id", Json()))) == kept) left.push_back(std::move(row));
    goods = std::move(left);
}

void DemoStoreCart::ordered(const std::string& person, const std::string& goodsCode) {
    const auto rows = DemoCartRecords::goodsCode(goodsCode);
    const std::lock_guard<std::mutex> lock(mutex_);
    DemoCartRecords::remove(carts_.of(person), rows);
}

void DemoStoreCart::signedIn(const std::string& guest, const std::string& member) {
    const std::lock_guard<std::mutex> lock(mutex_);
    // The exchange empties the guest's cart, so signing in twice does not bring the same goods
    // twice.
    Json brought = std::exchange(carts_.of(guest), Json::array());
    Json& rows = carts_.of(member);
    for (auto& row : brought) {
        // The item is copied out before the row may be moved. Two of a goods in the guest's cart
        // and three in the member's end as one row of five.
        const DemoCartRecords::Item item{DemoData::textOf(row.value("goods_id", Json())),
                                         DemoData::textOf(row.value("selected_sku_code", Json())), DemoCartRecords::quantityOf(row)};
        if (!DemoCartRecords::addQuantity(rows, item)) rows.push_back(std::move(row));
    }
}

bool DemoStoreCart::countsCarts(const std::string& path) {
    // The order path is here though requestArrived does nothing for it: ordered takes the rows
    // out, and the reply then needs the new count.
    for (const char* cartPath : {kListPath, kAddPath, kUpdatePath, kDeletePath, kOrderPath})
        if (path.ends_with(cartPath)) return true;
    return path.find(kFlushPath) != std::string::npos;
}

void DemoStoreCart::add(const std::string& person, const std::string& goodsId, const std::string& skuCode, long long quantity) {
    const auto* goods = sells(goodsId) ? DemoCartRecords::goodsDetail(data_, goodsId) : nullptr;
    const auto made = goods ? DemoCartRecords::cartRow(*goods, goodsId, skuCode) : std::nullopt;
    const std::lock_guard<std::mutex> lock(mutex_);
    Json& rows = carts_.of(person);
    // addQuantity comes first, so a row already in the cart grows even when no new row could be
    // made; only a new row needs made.
    if (DemoCartRecords::addQuantity(rows, {goodsId, skuCode, quantity}) || !made) return;
    rows.push_back(*made);
    rows.back()["quantity"] = quantity;
}

std::optional<nlohmann::ordered_json> DemoStoreCart::answer(const std::string& path, const StandInParameters& parameters) const {
    const std::string code = parameters["store_code"];
    if (!path.ends_with(kSplitPath) || code.empty() || settlement_.is_null()) return std::nullopt;
    const Json* store = data_.store(code);
    const Json demoGroups = settlement_.value("result", Json()).is_array() ? settlement_["result"] : Json::array();
    Json parcel = Json::array();
    for (const auto& item : DemoCartRecords::goodsCode(parameters["goods_code"])) {
        if (storeOf(item.goodsId) != code) continue;
        const Json* known = nullptr;
        for (const auto& group : demoGroups) {
            const auto goods = group.is_object() ? group.find("goods") : group.end();
            // The first match wins. The pointer leads into demoGroups, which must stay unchanged
            // until the row is copied below.
            if (!known && goods != group.end()) known = DemoCartRecords::findRow(*goods, item.goodsId, item.skuCode);
        }
        if (known) {
            parcel.push_back(*known);
            // The demo's row brings its own quantity; the one asked for replaces it.
            parcel.back()["quantity"] = item.quantity;
            continue;
        }
        const auto* goods = DemoCartRecords::goodsDetail(data_, item.goodsId);
        if (const auto row = goods ? DemoCartRecords::cartRow(*goods, item.goodsId, item.skuCode) : std::nullopt)
            parcel.push_back(DemoCartRecords::parcelRow(*row, item.quantity));
    }
    // A store missing from the data also ends here, as storeOf never returns its code.
    if (!store || parcel.empty()) return Json{{"code", 400}, {"message", "This store sells none of these goods"}};

    Json reply = settlement_;
    Json group = groupOf(code, demoGroups);
    // The demo's tip names its own store.
    const Json tips = reply.value("tips", Json());
    const Json demoName = demoGroups.is_array() && !demoGroups.empty() && demoGroups[0].is_object()
                              ? demoGroups[0].value("merchant_name", Json())
                              : Json();
    if (tips.is_string() && demoName.is_string() && !demoName.get<std::string>().empty() && group["merchant_name"].is_string())
        reply["tips"] = DemoData::replaced(tips.get<std::string>(), demoName.get<std::string>(), group["merchant_name"].get<std::string>());
    group["goods"] = std::move(parcel);
    reply["result"] = Json::array({std::move(group)});
    return reply;
}

void DemoStoreCart::applyTo(const std::string& person, const std::string& path, const StandInParameters& parameters,
                            nlohmann::ordered_json& reply) const {
    if (!reply.is_object() || !countsCarts(path)) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (path.ends_with(kListPath) && parameters["cartType"] == "store") listInto(person, reply);
    // The list is written whatever the code, but only a reply of 200 is counted; a missing code
    // reads as null and ends here too.
    if (reply.value("code", Json()) != 200) return;
    // Rows are counted, not pieces: one row with quantity 5 counts as 1.
    reply["cart_num_store"] = carts_.of(person).size();
}

void DemoStoreCart::listInto(const std::string& person, nlohmann::ordered_json& reply) const {
    const Json& goods = carts_.of(person);
    if (goods.empty()) {
        reply["cart"] = Json::array();
        // The tip about delivery speaks of the goods in the cart.
        reply.erase("tips");
        return;
    }
    std::vector<std::string> stores;
    Json groups = Json::array();
    for (const auto& row : goods) {
        const std::string store = row.is_object() ? storeOf(DemoData::textOf(row.value("goods_id", Json()))) : std::string();
        // stores and groups run in parallel, so an index into one fits the other: rows of stores
        // A, B, A make groups A and B, and the third row joins group 0. Rows of no store share the
        // group of the empty code.
        const size_t at = static_cast<size_t>(std::find(stores.begin(), stores.end(), store) - stores.begin());
        if (at == stores.size()) {
            stores.push_back(store);
            groups.push_back(groupOf(store, cartGroups_));
            groups.back()["goods"] = Json::array();
        }
        groups[at]["goods"].push_back(row);
    }
    reply["cart"] = std::move(groups);
}
