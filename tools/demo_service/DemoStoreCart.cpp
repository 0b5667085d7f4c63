#include "tools/demo_service/DemoStoreCart.h"

#include <algorithm>
#include <string_view>

#include "tools/demo_service/DemoCartRecords.h"

namespace {

using Json = nlohmann::ordered_json;

}  // namespace

DemoStoreCart::DemoStoreCart(const DemoData& data) : data_(data) {
    for (const auto& route : data_.routes()) {
        if (!route.path.ends_with(kListPath) || !route.holds("cartType", "store")) continue;
        const auto cart = route.reply.value("cart", Json());
        if (!cart.is_array() || cart.empty() || !cart[0].is_object()) break;
        storeCode_ = DemoData::textOf(cart[0].value("merchant_code", Json()));
        const auto goods = cart[0].value("goods", Json());
        if (goods.is_array()) goods_ = goods;
        break;
    }
}

bool DemoStoreCart::sells(const std::string& goodsId) const {
    const auto* goods = DemoCartRecords::goodsDetail(data_, goodsId);
    return !storeCode_.empty() && goods && DemoData::textOf(goods->value("store_code", Json())) == storeCode_;
}

void DemoStoreCart::requestArrived(const std::string& path, const StandInParameters& parameters) {
    const auto quantity = DemoCartRecords::countOf(parameters["quantity"]);
    if (path.ends_with(kAddPath)) {
        if (quantity) add(parameters["goods_id"], parameters["sku_code"], *quantity);
        return;
    }
    if (path.ends_with(kUpdatePath)) {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (quantity) DemoCartRecords::setQuantity(goods_, {parameters["goods_id"], parameters["sku_code"], *quantity});
        return;
    }
    if (path.ends_with(kDeletePath) || path.ends_with(kOrderPath)) {
        const auto rows = path.ends_with(kDeletePath) ? DemoCartRecords::rowKeys(parameters["ids"])
                                                      : DemoCartRecords::goodsCode(parameters["goods_code"]);
        const std::lock_guard<std::mutex> lock(mutex_);
        DemoCartRecords::remove(goods_, rows);
        return;
    }
    const size_t flush = path.find(kFlushPath);
    if (flush != std::string::npos && path.substr(flush + std::string_view(kFlushPath).size()) != storeCode_) {
        const std::lock_guard<std::mutex> lock(mutex_);
        goods_ = Json::array();
    }
}

void DemoStoreCart::add(const std::string& goodsId, const std::string& skuCode, long long quantity) {
    const auto* goods = sells(goodsId) ? DemoCartRecords::goodsDetail(data_, goodsId) : nullptr;
    const auto made = goods ? DemoCartRecords::cartRow(*goods, goodsId, skuCode) : std::nullopt;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (DemoCartRecords::addQuantity(goods_, {goodsId, skuCode, quantity}) || !made) return;
    goods_.push_back(*made);
    goods_.back()["quantity"] = quantity;
}

void DemoStoreCart::applyTo(const std::string& path, const StandInParameters& parameters, nlohmann::ordered_json& reply) const {
    if (!reply.is_object() || storeCode_.empty()) return;
    if (path.ends_with(kListPath)) {
        if (parameters["cartType"] == "store") listInto(reply);
        const std::lock_guard<std::mutex> lock(mutex_);
        reply["cart_num_store"] = goods_.size();
    }
    if (path.ends_with(kSplitPath) && parameters["store_code"] == storeCode_) splitInto(parameters["goods_code"], reply);
}

void DemoStoreCart::listInto(nlohmann::ordered_json& reply) const {
    auto cart = reply.value("cart", Json());
    if (!cart.is_array() || cart.empty() || !cart[0].is_object()) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (goods_.empty()) {
        reply["cart"] = Json::array();
        // The tip about delivery speaks of the goods in the cart.
        reply.erase("tips");
    } else {
        reply["cart"] = Json::array({cart[0]});
        reply["cart"][0]["goods"] = goods_;
    }
}

void DemoStoreCart::splitInto(const std::string& goodsCode, nlohmann::ordered_json& reply) const {
    auto groups = reply.value("result", Json());
    if (!groups.is_array()) return;
    for (size_t g = 0; g < groups.size(); ++g) {
        if (!groups[g].is_object() || DemoData::textOf(groups[g].value("merchant_code", Json())) != storeCode_) continue;
        const auto settled = groups[g].value("goods", Json());
        Json parcel = Json::array();
        const std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& item : DemoCartRecords::goodsCode(goodsCode)) {
            if (const auto* known = DemoCartRecords::findRow(settled, item.goodsId, item.skuCode)) {
                parcel.push_back(*known);
                parcel.back()["quantity"] = item.quantity;
            } else if (const auto* row = DemoCartRecords::findRow(goods_, item.goodsId, item.skuCode)) {
                parcel.push_back(DemoCartRecords::parcelRow(*row, item.quantity));
            }
        }
        if (!parcel.empty()) reply["result"][g]["goods"] = std::move(parcel);
        return;
    }
}
