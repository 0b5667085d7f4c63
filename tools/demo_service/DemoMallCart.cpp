/*
 * Keeps each person's mall cart in memory as a list of merchants' groups and writes it into
 * outgoing replies. Requests change the cart through requestArrived(), ordered() and signedIn();
 * applyTo() later copies the kept state into the reply, so a change has to be handed in before the
 * reply to the same request is finished. One mutex guards the carts, and the methods that touch
 * them take it themselves or are called with it held. Splitting parcels stands apart: it works
 * from the goods code and the reply, without the kept cart.
 */
#include "tools/demo_service/DemoMallCart.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

#include "tools/demo_service/DemoCartRecords.h"

namespace {

using Json = nlohmann::ordered_json;

bool isStoreList(const StandInParameters& parameters) { return parameters["cartType"] == "store"; }

// The group of a list with that merchant; null when none.
Json* groupWith(Json& groups, const std::string& merchantId) {
    // The pointer goes into the list itself, so it holds only until the list grows or is replaced.
    for (auto& group : groups)
        if (group.is_object() && DemoCartRecords::merchantOf(group) == merchantId) return &group;
    return nullptr;
}

}  // namespace

DemoMallCart::DemoMallCart(const DemoData& data, const DemoStoreCart& storeCart) : data_(data), storeCart_(storeCart) {
    // The starting cart comes from the first list route that does not ask for the store cart.
    // Groups without a goods array are dropped here, which lets the rest of the code use a group's
    // "goods" without checking it.
    Json demoGroups = Json::array();
    for (const auto& route : data_.routes()) {
        if (!route.path.ends_with(DemoStoreCart::kListPath)) continue;
        if (route.holds("cartType", "store")) continue;
        const auto cart = route.reply.value("cart", Json());
        for (const auto& group : cart.is_array() ? cart : Json::array())
            if (group.is_object() && group.value("goods", Json()).is_array()) demoGroups.push_back(group);
        break;
    }
    carts_ = DemoCartsOfPeople(std::move(demoGroups));
}

void DemoMallCart::requestArrived(const std::string& person, const std::string& path, const StandInParameters& parameters) {
    const auto quantity = DemoCartRecords::countOf(parameters["quantity"]);
    if (path.ends_with(DemoStoreCart::kAddPath)) {
        // Goods that the quick-delivery cart sells are left to that cart, so one add does not land
        // in both.
        if (quantity && !storeCart_.sells(parameters["goods_id"]))
            add(person, parameters["goods_id"], parameters["sku_code"], *quantity);
        return;
    }
    if (path.ends_with(DemoStoreCart::kUpdatePath)) {
        if (!quantity) return;
        // The lock is taken in this branch alone: add() and remove() lock for themselves, and a
        // std::mutex must not be locked twice by one thread.
        const std::lock_guard<std::mutex> lock(mutex_);
        // The search ends at the first group that has the row. An update for goods not in the cart
        // changes nothing.
        for (auto& group : carts_.of(person))
            if (DemoCartRecords::setQuantity(group["goods"], {parameters["goods_id"], parameters["sku_code"], *quantity})) return;
        return;
    }
    if (path.ends_with(DemoStoreCart::kDeletePath)) remove(person, DemoCartRecords::rowKeys(parameters["ids"]));
}

void DemoMallCart::ordered(const std::string& person, const std::string& goodsCode) {
    remove(person, DemoCartRecords::goodsCode(goodsCode));
}

void DemoMallCart::remove(const std::string& person, const std::vector<DemoCartRecords::Item>& keys) {
    const std::lock_guard<std::mutex> lock(mutex_);
    Json& groups = carts_.of(person);
    // The groups still holding goods are moved into a new list in their old order, which avoids
    // erasing from the list while walking it.
    Json kept = Json::array();
    for (auto& group : groups) {
        DemoCartRecords::remove(group["goods"], keys);
        if (!group["goods"].empty()) kept.push_back(std::move(group));
    }
    groups = std::move(kept);
}

nlohmann::ordered_json DemoMallCart::groupOf(const nlohmann::ordered_json& goods) {
    const auto merchant = goods.value("merchant_info", Json());
    const auto info = merchant.is_object() ? merchant : Json::object();
    Json name = info.value("merchant_name", Json());
    // The shop's name stands in when the merchant record has no name held as text.
    if (!name.is_string()) name = goods.value("shop_name", Json(""));
    return Json{{"merchant_id", info.value("merchant_id", Json(0))},
                {"merchant_code", info.value("merchant_code", Json(""))},
                {"merchant_name", name},
                {"goods", Json::array()}};
}

void DemoMallCart::add(const std::string& person, const std::string& goodsId, const std::string& skuCode, long long quantity) {
    const auto* goods = DemoCartRecords::goodsDetail(data_, goodsId);
    // The row is prepared before locking, as it needs only the demo's data and not the carts.
    const auto made = goods ? DemoCartRecords::cartRow(*goods, goodsId, skuCode) : std::nullopt;
    const std::lock_guard<std::mutex> lock(mutex_);
    Json& groups = carts_.of(person);
    // Existing rows are tried before made is checked, so goods already in the cart can be added to
    // even when no row can be built from a detail.
    for (auto& group : groups)
        if (DemoCartRecords::addQuantity(group["goods"], {goodsId, skuCode, quantity})) return;
    if (!made) return;
    Json row = *made;
    row["quantity"] = quantity;
    addRow(groups, groupOf(*goods), std::move(row));
}

void DemoMallCart::addRow(nlohmann::ordered_json& groups, const nlohmann::ordered_json& group, nlohmann::ordered_json row) {
    // The key and quantity are read first because row is moved away at the end. A row of 2 meeting
    // a kept row of 1 for the same specification leaves one row of 3.
    const DemoCartRecords::Item item{DemoData::textOf(row.value("goods_id", Json())),
                                     DemoData::textOf(row.value("selected_sku_code", Json())), DemoCartRecords::quantityOf(row)};
    for (auto& kept : groups)
        if (DemoCartRecords::addQuantity(kept["goods"], item)) return;
    Json* into = groupWith(groups, DemoCartRecords::merchantOf(group));
    if (!into) {
        // The new group takes over the merchant's fields but not the goods, since the group passed
        // in may still carry rows that are added one by one.
        Json made = group;
        made["goods"] = Json::array();
        groups.push_back(std::move(made));
        // The pointer is taken after the append, which may move the list's elements.
        into = &groups.back();
    }
    (*into)["goods"].push_back(std::move(row));
}

void DemoMallCart::signedIn(const std::string& guest, const std::string& member) {
    const std::lock_guard<std::mutex> lock(mutex_);
    // The guest's cart is emptied as it is read, so a repeated sign-in does not add the goods
    // again. One lock covers both carts, and no request can see the goods in neither.
    Json brought = std::exchange(carts_.of(guest), Json::array());
    Json& groups = carts_.of(member);
    for (auto& group : brought) {
        for (auto& row : group["goods"]) addRow(groups, group, std::move(row));
    }
}

void DemoMallCart::applyTo(const std::string& person, const std::string& path, const StandInParameters& parameters,
                           nlohmann::ordered_json& reply) const {
    if (!reply.is_object()) return;
    if (DemoStoreCart::countsCarts(path)) {
        const std::lock_guard<std::mutex> lock(mutex_);
        const Json& groups = carts_.of(person);
        // The list is filled before the count below, and both read the same groups under one lock,
        // so they agree.
        if (path.ends_with(DemoStoreCart::kListPath) && !isStoreList(parameters)) listInto(groups, reply);
        if (reply.value("code", Json()) == 200) {
            // Rows are counted, not pieces: a row of 3 and a row of 1 give 2.
            size_t rows = 0;
            for (const auto& group : groups) rows += group["goods"].size();
            reply["cart_num_mall"] = rows;
        }
    }
    if (path.ends_with(DemoStoreCart::kSplitPath) && parameters["store_code"].empty()) splitInto(parameters["goods_code"], reply);
}

void DemoMallCart::listInto(const nlohmann::ordered_json& groups, nlohmann::ordered_json& reply) const {
    // This is a copy, so the coupons set below stay out of the kept cart.
    reply["cart"] = groups;
    // A merchant's group offers the coupons its home offers, to be taken in the cart's coupon sheet.
    for (auto& group : reply["cart"]) {
        const auto* home = data_.merchantHome(DemoCartRecords::merchantOf(group));
        const Json offered = home ? home->value("coupons", Json()) : Json();
        if (offered.is_array() && !offered.empty()) {
            group["onlineCoupons"] = offered;
        } else {
            // Coupons that came with the demo's group go when the merchant's home offers none.
            group.erase("onlineCoupons");
        }
    }
    // The tip about the freight speaks of the goods in the cart: an empty cart has none to ship.
    if (groups.empty()) reply.erase("tips");
}

void DemoMallCart::splitInto(const std::string& goodsCode, nlohmann::ordered_json& reply) const {
    const auto settled = reply.value("result", Json());
    if (!settled.is_array()) return;
    Json parcels = Json::array();
    // The parcel of a merchant in the answer: the one made already, else the demo's own, else a new one.
    const auto parcelFor = [&](const Json& group) -> Json& {
        // The returned reference points into parcels and is good only until the next parcel is
        // appended; the callers use it at once.
        if (Json* made = groupWith(parcels, DemoCartRecords::merchantOf(group))) return *made;
        Json parcel = group;
        if (!parcel.contains("shipping_tpye")) parcel["shipping_tpye"] = Json::array({"0"});
        parcel["goods"] = Json::array();
        parcels.push_back(std::move(parcel));
        return parcels.back();
    };
    for (const auto& item : DemoCartRecords::goodsCode(goodsCode)) {
        bool found = false;
        // The demo's own settled row is preferred, and the first match wins. Only its quantity is
        // replaced, by the one in the goods code.
        for (const auto& group : settled) {
            const auto goods = group.is_object() ? group.find("goods") : group.end();
            const Json* known = goods != group.end() ? DemoCartRecords::findRow(*goods, item.goodsId, item.skuCode) : nullptr;
            if (!known) continue;
            Json row = *known;
            row["quantity"] = item.quantity;
            parcelFor(group)["goods"].push_back(std::move(row));
            found = true;
            break;
        }
        if (found) continue;
        const auto* goods = DemoCartRecords::goodsDetail(data_, item.goodsId);
        const auto row = goods ? DemoCartRecords::cartRow(*goods, item.goodsId, item.skuCode) : std::nullopt;
        // Goods with neither a settled row nor a detail to build one from are left out of the
        // answer.
        if (!row) continue;
        Json group = groupOf(*goods);
        const std::string merchant = DemoCartRecords::merchantOf(group);
        // A merchant the demo already settles lends its whole group, so the parcel keeps that
        // group's fields instead of the few groupOf() fills in.
        for (const auto& demo : settled)
            if (demo.is_object() && DemoCartRecords::merchantOf(demo) == merchant) group = demo;
        if (!group.contains("onlineCoupons")) group["onlineCoupons"] = Json::array();
        parcelFor(group)["goods"].push_back(DemoCartRecords::parcelRow(*row, item.quantity));
    }
    // When no goods could be settled, the reply goes out as the demo wrote it, tip included.
    if (parcels.empty()) return;
    // The tip counts the parcels there are now: a goods bought alone ships in one, which needs no word.
    static const char* const kMany[] = {"two", "three", "four", "five"};
    const size_t count = parcels.size();
    if (count == 1) {
        reply["tips"] = "";
    } else {
        // Here count is at least 2, so the subtraction cannot wrap. Three parcels take index 1,
        // "three"; six give index 4, past the words, and are written as "6".
        reply["tips"] = "Your goods ship in " + (count - 2 < std::size(kMany) ? std::string(kMany[count - 2]) : std::to_string(count)) + " parcels";
    }
    reply["result"] = std::move(parcels);
}
