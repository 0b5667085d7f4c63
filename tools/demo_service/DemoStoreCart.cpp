#include "tools/demo_service/DemoStoreCart.h"

#include <algorithm>
#include <charconv>
#include <sstream>
#include <string_view>

namespace {

// More than any cart row holds: a larger quantity is taken as this many.
constexpr long long kMostInARow = 999;

bool holdsParameter(const DemoData::Route& route, const std::string& name, const std::string& value) {
    return std::find(route.parameters.begin(), route.parameters.end(), std::pair(name, value)) != route.parameters.end();
}

// A whole positive count written in decimal digits; nothing for anything else.
std::optional<long long> countOf(std::string_view text) {
    long long count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (error != std::errc() || end != text.data() + text.size() || count < 1) return std::nullopt;
    return std::min(count, kMostInARow);
}

bool isRow(const nlohmann::ordered_json& goods, const std::string& goodsId, const std::string& skuCode) {
    return goods.is_object() && DemoData::textOf(goods.value("goods_id", nlohmann::ordered_json())) == goodsId &&
           goods.value("selected_sku_code", nlohmann::ordered_json()) == skuCode;
}

const nlohmann::ordered_json* findRow(const nlohmann::ordered_json& goods, const std::string& goodsId,
                                      const std::string& skuCode) {
    if (!goods.is_array()) return nullptr;
    for (const auto& row : goods)
        if (isRow(row, goodsId, skuCode)) return &row;
    return nullptr;
}

// The specification of a cart row that it has chosen.
nlohmann::ordered_json chosenSku(const nlohmann::ordered_json& row) {
    const auto skus = row.value("sku", nlohmann::ordered_json());
    if (skus.is_array()) {
        for (const auto& sku : skus)
            if (sku.is_object() &&
                sku.value("sku_code", nlohmann::ordered_json()) == row.value("selected_sku_code", nlohmann::ordered_json()))
                return sku;
    }
    return nlohmann::ordered_json::object();
}

}  // namespace

DemoStoreCart::DemoStoreCart(const DemoData& data) : data_(data) {
    for (const auto& route : data_.routes()) {
        if (!route.path.ends_with(kListPath) || !holdsParameter(route, "cartType", "store")) continue;
        const auto cart = route.reply.value("cart", nlohmann::ordered_json());
        if (!cart.is_array() || cart.empty() || !cart[0].is_object()) break;
        storeCode_ = DemoData::textOf(cart[0].value("merchant_code", nlohmann::ordered_json()));
        const auto goods = cart[0].value("goods", nlohmann::ordered_json());
        if (goods.is_array()) goods_ = goods;
        break;
    }
}

void DemoStoreCart::requestArrived(const std::string& path, const StandInParameters& parameters) {
    if (path.ends_with(kAddPath)) {
        const auto quantity = countOf(parameters["quantity"]);
        if (quantity) add(parameters["goods_id"], parameters["sku_code"], *quantity);
        return;
    }
    const size_t flush = path.find(kFlushPath);
    if (flush != std::string::npos && path.substr(flush + std::string_view(kFlushPath).size()) != storeCode_) {
        const std::lock_guard<std::mutex> lock(mutex_);
        goods_ = nlohmann::ordered_json::array();
    }
}

std::optional<nlohmann::ordered_json> DemoStoreCart::rowFor(const std::string& goodsId, const std::string& skuCode) const {
    if (storeCode_.empty()) return std::nullopt;
    for (const auto& route : data_.routes()) {
        if (!route.path.ends_with(kDetailPath) || !holdsParameter(route, "goods_id", goodsId)) continue;
        const auto goods = route.reply.value("goods", nlohmann::ordered_json());
        if (!goods.is_object() || DemoData::textOf(goods.value("store_code", nlohmann::ordered_json())) != storeCode_)
            return std::nullopt;
        const auto skus = goods.value("sku", nlohmann::ordered_json());
        for (const auto& sku : skus.is_array() ? skus : nlohmann::ordered_json::array()) {
            if (!sku.is_object() || sku.value("sku_code", nlohmann::ordered_json()) != skuCode) continue;
            nlohmann::ordered_json chosen = sku;
            // The cart row names the goods; its specification's own name is only a part of it.
            chosen["sku_name"] = goods.value("goods_name", nlohmann::ordered_json(""));
            return nlohmann::ordered_json{{"goods_id", goods.value("goods_id", nlohmann::ordered_json())},
                                          {"selected_sku_code", skuCode},
                                          {"sku", nlohmann::ordered_json::array({chosen})},
                                          {"quantity", 0},
                                          {"limit_buy_min_number", 0},
                                          {"limit_buy_max_number", 0},
                                          {"marketable", 1},
                                          {"is_deleted", 0},
                                          {"source", "store"}};
        }
        return std::nullopt;
    }
    return std::nullopt;
}

void DemoStoreCart::add(const std::string& goodsId, const std::string& skuCode, long long quantity) {
    const auto made = rowFor(goodsId, skuCode);
    const std::lock_guard<std::mutex> lock(mutex_);
    for (auto& row : goods_) {
        if (!isRow(row, goodsId, skuCode)) continue;
        const auto held = row.value("quantity", nlohmann::ordered_json());
        const long long before = held.is_number_integer() ? std::max(held.get<long long>(), 0LL) : 0;
        row["quantity"] = std::min(before + quantity, kMostInARow);
        return;
    }
    if (!made) return;
    goods_.push_back(*made);
    goods_.back()["quantity"] = quantity;
}

void DemoStoreCart::applyTo(const std::string& path, const StandInParameters& parameters,
                            nlohmann::ordered_json& reply) const {
    if (!reply.is_object() || storeCode_.empty()) return;
    if (path.ends_with(kListPath) && parameters["cartType"] == "store") listInto(reply);
    if (path.ends_with(kSplitPath) && parameters["store_code"] == storeCode_) splitInto(parameters["goods_code"], reply);
}

void DemoStoreCart::listInto(nlohmann::ordered_json& reply) const {
    auto cart = reply.value("cart", nlohmann::ordered_json());
    if (!cart.is_array() || cart.empty() || !cart[0].is_object()) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (goods_.empty()) {
        reply["cart"] = nlohmann::ordered_json::array();
    } else {
        reply["cart"] = nlohmann::ordered_json::array({cart[0]});
        reply["cart"][0]["goods"] = goods_;
    }
    reply["cart_num_store"] = goods_.size();
}

void DemoStoreCart::splitInto(const std::string& goodsCode, nlohmann::ordered_json& reply) const {
    auto groups = reply.value("result", nlohmann::ordered_json());
    if (!groups.is_array()) return;
    for (size_t g = 0; g < groups.size(); ++g) {
        if (!groups[g].is_object() ||
            DemoData::textOf(groups[g].value("merchant_code", nlohmann::ordered_json())) != storeCode_)
            continue;
        const auto settled = groups[g].value("goods", nlohmann::ordered_json());
        nlohmann::ordered_json parcel = nlohmann::ordered_json::array();
        std::istringstream entries(goodsCode);
        const std::lock_guard<std::mutex> lock(mutex_);
        for (std::string entry; std::getline(entries, entry, ',');) {
            // The goods id, then the SKU code (which may hold "_"), then the quantity.
            const size_t first = entry.find('_');
            const size_t last = entry.rfind('_');
            if (first == std::string::npos || last <= first) continue;
            const std::string goodsId = entry.substr(0, first);
            const std::string skuCode = entry.substr(first + 1, last - first - 1);
            const auto quantity = countOf(std::string_view(entry).substr(last + 1));
            if (!quantity) continue;
            if (const auto* known = findRow(settled, goodsId, skuCode)) {
                parcel.push_back(*known);
            } else if (const auto* row = findRow(goods_, goodsId, skuCode)) {
                const auto sku = chosenSku(*row);
                const auto images = sku.value("images", nlohmann::ordered_json());
                parcel.push_back({{"goods_id", row->value("goods_id", nlohmann::ordered_json())},
                                  {"selected_sku_code", skuCode},
                                  {"quantity", 0},
                                  {"sale_price", sku.value("sale_price", nlohmann::ordered_json(""))},
                                  {"source", "store"},
                                  {"product_name", sku.value("sku_name", nlohmann::ordered_json(""))},
                                  {"attribute", ""},
                                  {"product_image", images.is_array() && !images.empty() ? images[0] : nlohmann::ordered_json("")}});
            } else {
                continue;
            }
            parcel.back()["quantity"] = *quantity;
        }
        if (!parcel.empty()) reply["result"][g]["goods"] = std::move(parcel);
        return;
    }
}
