/*
 * Answers goods requests straight from the loaded data and reshapes one kind of route reply.
 * answer() chooses by the end of the path and returns nothing for other paths, while applyTo()
 * edits a reply already built, replacing two lists inside its promotion record. Freight takes two
 * passes: the ordered goods are summed into parcels, then each parcel's sum is held against its
 * rule. Merchant and store goods share one kind of parcel key, from parcelOf().
 */
#include "tools/demo_service/DemoGoods.h"

#include <map>
#include <vector>

#include "common/MoneyAmount.h"
#include "tools/demo_service/DemoCartRecords.h"

namespace {

using Json = nlohmann::ordered_json;

// A strip of the shop's goods is a glance, not the shop's page.
constexpr size_t kMostShopGoods = 6;

// A price as the shop strip shows it whole: "129.00" is "129", "16.80" is "16.8".
std::string shortPrice(const Json& price) { return DemoCartRecords::amountOf(price).decimalText(); }

// The merchant id of a goods' shop, or the code of its quick-delivery store: what its parcel is named by.
std::string parcelOf(const Json& goods) {
    const Json merchant = goods.value("merchant_info", Json::object());
    // A merchant id wins over a store code. The type is checked first because value() throws on
    // anything but an object.
    const std::string id = merchant.is_object() ? DemoData::textOf(merchant.value("merchant_id", Json())) : std::string();
    return id.empty() ? DemoData::textOf(goods.value("store_code", Json())) : id;
}

}  // namespace

std::optional<nlohmann::ordered_json> DemoGoods::answer(const std::string& path, const StandInParameters& parameters) const {
    if (path.ends_with(kDetailPath)) {
        const auto* detail = data_.goodsDetail(parameters["goods_id"]);
        return detail ? std::optional<Json>(*detail) : std::nullopt;
    }
    if (path.ends_with(kScanPath)) {
        // Two lookups: the decoded code gives a goods id, and the id gives the detail. An unknown
        // code yields an empty id and ends at the same null check as an unsold goods.
        const auto* detail = data_.goodsDetail(data_.goodsWithBarCode(StandInParameters::percentDecode(parameters["c"])));
        return detail ? std::optional<Json>(*detail) : std::nullopt;
    }
    if (path.ends_with(kFreightPath)) return freightOf(parameters["goods_code"]);
    return std::nullopt;
}

void DemoGoods::applyTo(const std::string& path, const StandInParameters& parameters, nlohmann::ordered_json& reply) const {
    if (!path.ends_with(kAreaPromotionPath) || !reply.is_object() || !reply.value("promotion", Json()).is_object()) return;
    const auto* goods = data_.goods(parameters["goods_id"]);
    const auto* home = goods ? data_.merchantHome(parcelOf(*goods)) : nullptr;
    // Both lists start empty and are written back whatever is found, so a goods without a shop
    // home clears what the route's file held.
    Json coupons = Json::array(), shopGoods = Json::array();
    if (home) {
        const Json offered = home->value("coupons", Json());
        if (offered.is_array()) coupons = offered;
        const Json listed = home->value("goodses", Json());
        for (const auto& other : listed.is_array() ? listed : Json::array()) {
            if (shopGoods.size() >= kMostShopGoods) break;
            // goods cannot be null here, since home was looked up through it. Skipped entries do
            // not count towards the limit.
            if (!other.is_object() || other.value("goods_id", Json()) == goods->value("goods_id", Json())) continue;
            Json shown = {{"goods_id", other.value("goods_id", Json())},
                          {"goods_name", other.value("goods_name", Json(""))},
                          {"goods_img", other.value("goods_img", Json(""))},
                          {"sale_price", shortPrice(other.value("sale_price", Json()))}};
            const Json market = other.value("market_price", Json(""));
            // A market price of zero is left out of the entry rather than shown as a price.
            if (!DemoCartRecords::amountOf(market).isZero()) shown["market_price"] = shortPrice(market);
            shopGoods.push_back(std::move(shown));
        }
    }
    reply["promotion"]["coupons"] = std::move(coupons);
    reply["promotion"]["hotGoodsList"] = std::move(shopGoods);
}

nlohmann::ordered_json DemoGoods::freightOf(const std::string& goodsCode) const {
    struct Parcel {
        MoneyAmount goods;
        const Json* rule = nullptr;
    };
    std::map<std::string, Parcel> parcels;
    std::vector<std::string> order;
    for (const auto& item : DemoCartRecords::goodsCode(goodsCode)) {
        const auto* goods = data_.goods(item.goodsId);
        const auto skus = goods ? goods->find("sku") : Json::const_iterator();
        const Json* sku = nullptr;
        // goods is tested first: without it skus is a default iterator, which must not be compared
        // with an end.
        if (goods && skus != goods->end() && skus->is_array()) {
            for (const auto& candidate : *skus)
                if (!sku && candidate.is_object() && candidate.value("sku_code", Json()) == item.skuCode) sku = &candidate;
        }
        // An unknown goods or specification is passed over before a parcel is made, so it adds
        // neither a charge nor an entry.
        if (!sku) continue;
        const std::string key = parcelOf(*goods);
        auto [parcel, made] = parcels.try_emplace(key);
        if (made) {
            order.push_back(key);
            // The rule is chosen once, by the source of the first goods in the parcel; goods
            // joining later only raise the sum.
            for (const auto& rule : data_.freightRules()) {
                if (rule.contains("source") && rule["source"] != goods->value("source", Json())) continue;
                parcel->second.rule = &rule;
                break;
            }
        }
        parcel->second.goods += DemoCartRecords::amountOf(sku->value("sale_price", Json())) * item.quantity;
    }
    Json merchantFreight = Json::object();
    MoneyAmount total;
    // Going by order keeps the parcels as the goods code first names them; the map alone would
    // sort them by key.
    for (const auto& key : order) {
        const Parcel& parcel = parcels[key];
        MoneyAmount freight;
        // The comparison is strict. With free_from 99.00 and freight 10.00, two pieces at 45.00
        // make 90.00 and pay 10.00, while two at 49.50 make 99.00 and ship free.
        if (parcel.rule && parcel.goods < DemoCartRecords::amountOf((*parcel.rule)["free_from"]))
            freight = DemoCartRecords::amountOf((*parcel.rule)["freight"]);
        merchantFreight[key] = freight.centsText();
        total += freight;
    }
    return Json{{"code", 200}, {"message", ""}, {"merchant_freight", std::move(merchantFreight)}, {"total_freight", total.centsText()}};
}
