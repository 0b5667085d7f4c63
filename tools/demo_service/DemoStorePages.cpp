/*
 * Turns the demo's store page into that of the store the request names, by changing the reply in
 * place. applyTo first decides whether the store delivers, then has shelvesOf list its goods once
 * and copies that list into the goods modules. Requests for other pages pass through unchanged.
 */
#include "tools/demo_service/DemoStorePages.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr long long kDelivers = 1;
constexpr long long kDoesNotDeliver = 0;

// Null means there is no first item, so callers test the type of the result before they read from
// it.
Json firstOf(const Json& list) { return list.is_array() && !list.empty() ? list[0] : Json(); }

}  // namespace

void DemoStorePages::applyTo(const std::string& path, const StandInParameters& parameters, nlohmann::ordered_json& reply) const {
    if (!path.ends_with(kPagePath) || parameters["position"] != kStorePosition || !reply.is_object()) return;
    // operator[] adds a null "pageinfo" where there is none; the test below then ends the work.
    auto& page = reply["pageinfo"];
    if (!page.is_object()) return;
    const std::string store = parameters["mall_id"];
    if (!page["tavio"].is_object()) page["tavio"] = Json::object();
    // A store without goods is treated as one that does not deliver, like an unknown or unnamed
    // one.
    if (store.empty() || !data_.store(store) || data_.goodsOfStore(store).empty()) {
        page["tavio"]["status"] = kDoesNotDeliver;
        page["modules"] = Json::array();
        return;
    }
    page["tavio"]["status"] = kDelivers;
    if (!page["modules"].is_array()) return;
    const Json shelves = shelvesOf(store);
    for (auto& module : page["modules"]) {
        if (!module.is_object() || !module.value("type", Json("")).is_string()) continue;
        if (!module["type"].get<std::string>().starts_with("goods") || !module.value("data", Json()).is_object()) continue;
        module["data"]["goods"] = shelves;
    }
}

nlohmann::ordered_json DemoStorePages::shelvesOf(const std::string& storeCode) const {
    Json shelves = Json::array();
    for (const auto& id : data_.goodsOfStore(storeCode)) {
        const Json* goods = data_.goods(id);
        if (!goods) continue;
        // Prices, stock and picture come from the first sku; a goods without one is still listed,
        // with empty prices and stock 0.
        const Json sku = firstOf(goods->value("sku", Json()));
        Json shown = {{"goods_id", goods->value("goods_id", Json())},
                      {"goods_name", goods->value("goods_name", Json(""))},
                      {"intro", goods->value("salepoint", Json(""))},
                      {"goods_sale_price", sku.is_object() ? sku.value("sale_price", Json("")) : Json("")},
                      {"goods_market_price", sku.is_object() ? sku.value("market_price", Json("")) : Json("")},
                      {"goods_stock", sku.is_object() ? sku.value("sku_num", Json(0)) : Json(0)},
                      {"sale_type_name", goods->value("sale_type_name", Json(""))},
                      {"transport_type_name", goods->value("transport_type_name", Json(""))},
                      {"goods_img_url", sku.is_object() ? firstOf(sku.value("images", Json())) : Json()},
                      {"source", goods->value("source", Json(""))}};
        if (!shown["goods_img_url"].is_string()) shown["goods_img_url"] = "";
        shelves.push_back(std::move(shown));
    }
    return shelves;
}
