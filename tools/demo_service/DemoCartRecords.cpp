/*
 * Reads and changes the JSON rows of the demo's cart and parcels, and parses the texts that name
 * goods in requests. Texts become Items, made of a goods id, a specification code and a quantity;
 * isRow() then matches Items to rows for finding, setting, adding and removing. cartRow() builds a
 * row from a goods record, and parcelRow() turns such a row into the flatter form whose prices
 * goodsAmountOf() sums. Nothing is stored here: callers own the JSON, and the changing methods
 * edit it in place.
 */
#include "tools/demo_service/DemoCartRecords.h"

#include <algorithm>
#include <charconv>
#include <sstream>

namespace {

using Json = nlohmann::ordered_json;

// The specification of a cart row that it has chosen.
Json chosenSku(const Json& row) {
    // With no match an empty object is returned, so that callers can go on reading fields with
    // their defaults.
    const auto skus = row.value("sku", Json());
    if (skus.is_array()) {
        for (const auto& sku : skus)
            if (sku.is_object() && sku.value("sku_code", Json()) == row.value("selected_sku_code", Json())) return sku;
    }
    return Json::object();
}

// The goods id and what follows its first "_".
std::optional<std::pair<std::string, std::string>> splitKey(const std::string& key) {
    // The code may hold further underscores: "12_a_b" gives "12" and "a_b". A text with an empty
    // side, such as "_a" or "12_", is refused.
    const size_t at = key.find('_');
    if (at == std::string::npos || at == 0 || at + 1 == key.size()) return std::nullopt;
    return std::pair(key.substr(0, at), key.substr(at + 1));
}

// Neighbouring commas give an empty entry, which both callers drop because it holds no "_". An
// empty text gives an empty list.
std::vector<std::string> listOf(const std::string& text) {
    std::vector<std::string> items;
    std::istringstream entries(text);
    for (std::string entry; std::getline(entries, entry, ',');) items.push_back(entry);
    return items;
}

}  // namespace

// The whole text must be a number of at least 1, so "3x", "", "0" and "-2" give nothing. A number
// above kMostInARow is lowered to it, but one too large for long long is refused, since from_chars
// reports an error.
std::optional<long long> DemoCartRecords::countOf(std::string_view text) {
    long long count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (error != std::errc() || end != text.data() + text.size() || count < 1) return std::nullopt;
    return std::min(count, kMostInARow);
}

// The quantity follows the last "_" and the goods id ends at the first, so "12_ab_c_3" is goods
// 12, code "ab_c", quantity 3. "12_3" is skipped, as no code is left between them. Bad entries are
// dropped one by one without spoiling the rest.
std::vector<DemoCartRecords::Item> DemoCartRecords::goodsCode(const std::string& code) {
    std::vector<Item> items;
    for (const auto& entry : listOf(code)) {
        const size_t last = entry.rfind('_');
        if (last == std::string::npos) continue;
        const auto key = splitKey(entry.substr(0, last));
        const auto quantity = countOf(std::string_view(entry).substr(last + 1));
        if (key && quantity) items.push_back({key->first, key->second, *quantity});
    }
    return items;
}

// These entries carry no quantity, so the whole rest after the first "_" is the code. The 0 only
// fills the field; remove() does not look at it.
std::vector<DemoCartRecords::Item> DemoCartRecords::rowKeys(const std::string& keys) {
    std::vector<Item> items;
    for (const auto& entry : listOf(keys))
        if (const auto key = splitKey(entry)) items.push_back({key->first, key->second, 0});
    return items;
}

const nlohmann::ordered_json* DemoCartRecords::goodsDetail(const DemoData& data, const std::string& goodsId) {
    return data.goods(goodsId);
}

// The row starts with quantity 0, to be set by the caller. Nothing is returned when the goods have
// no specification with this code.
std::optional<nlohmann::ordered_json> DemoCartRecords::cartRow(const nlohmann::ordered_json& goods, const std::string& goodsId,
                                                               const std::string& skuCode) {
    const auto skus = goods.value("sku", Json());
    for (const auto& sku : skus.is_array() ? skus : Json::array()) {
        // The code is compared as a JSON string, so a record that holds it as a number does not
        // match.
        if (!sku.is_object() || sku.value("sku_code", Json()) != skuCode) continue;
        Json chosen = sku;
        // The cart row names the goods; its specification's own name is only a part of it.
        chosen["sku_name"] = goods.value("goods_name", Json(""));
        // Stays 0 when the id does not begin with a number.
        long long id = 0;
        std::from_chars(goodsId.data(), goodsId.data() + goodsId.size(), id);
        // The "sku" list holds just the chosen specification, under the same code as
        // "selected_sku_code", which is how chosenSku() finds it again.
        return Json{{"goods_id", id},
                    {"selected_sku_code", skuCode},
                    {"sku", Json::array({chosen})},
                    {"quantity", 0},
                    {"limit_buy_min_number", 0},
                    {"limit_buy_max_number", 0},
                    {"marketable", 1},
                    {"is_deleted", 0},
                    {"source", goods.value("source", Json(""))},
                    {"country_image", goods.value("country_image", Json(""))}};
    }
    return std::nullopt;
}

// The quantity comes from the caller and not from the cart row. The product name is read from
// "sku_name", where cartRow() has put the goods' name. Without images the picture is an empty
// text.
nlohmann::ordered_json DemoCartRecords::parcelRow(const nlohmann::ordered_json& cartRow, long long quantity) {
    const auto sku = chosenSku(cartRow);
    const auto images = sku.value("images", Json());
    return Json{{"goods_id", cartRow.value("goods_id", Json())},
                {"selected_sku_code", cartRow.value("selected_sku_code", Json(""))},
                {"quantity", quantity},
                {"sale_price", sku.value("sale_price", Json(""))},
                {"source", cartRow.value("source", Json(""))},
                {"product_name", sku.value("sku_name", Json(""))},
                {"attribute", sku.value("skuspec_data", Json(""))},
                {"product_image", images.is_array() && !images.empty() ? images[0] : Json("")},
                {"country_image", cartRow.value("country_image", Json(""))}};
}

std::string DemoCartRecords::merchantOf(const nlohmann::ordered_json& group) {
    return DemoData::textOf(group.value("merchant_id", Json()));
}

// The goods id is compared as text because cartRow() stores it as a number while requests name it
// in text.
bool DemoCartRecords::isRow(const nlohmann::ordered_json& row, const std::string& goodsId, const std::string& skuCode) {
    return row.is_object() && DemoData::textOf(row.value("goods_id", Json())) == goodsId &&
           row.value("selected_sku_code", Json()) == skuCode;
}

// The pointer leads into the caller's rows, so it holds only until they are changed or destroyed.
// With repeated rows the first is found.
const nlohmann::ordered_json* DemoCartRecords::findRow(const nlohmann::ordered_json& rows, const std::string& goodsId,
                                                       const std::string& skuCode) {
    if (!rows.is_array()) return nullptr;
    for (const auto& row : rows)
        if (isRow(row, goodsId, skuCode)) return &row;
    return nullptr;
}

// A JSON number goes through its printed text, so that both forms are parsed alike. Anything else,
// null included, counts as a default amount.
MoneyAmount DemoCartRecords::amountOf(const nlohmann::ordered_json& value) {
    if (value.is_string()) return MoneyAmount::fromText(value.get<std::string>());
    if (value.is_number()) return MoneyAmount::fromText(value.dump());
    return MoneyAmount();
}

// Promotions come off once per row, not per piece: a price of 10 with quantity 3 and one promotion
// of 5 adds 25. The price is read from the row itself, as parcelRow() lays it out, and not from a
// nested "sku".
MoneyAmount DemoCartRecords::goodsAmountOf(const nlohmann::ordered_json& rows) {
    MoneyAmount amount;
    for (const auto& row : rows.is_array() ? rows : Json::array()) {
        if (!row.is_object()) continue;
        amount += amountOf(row.value("sale_price", Json())) * quantityOf(row);
        const auto promotions = row.value("promotion", Json());
        for (const auto& promotion : promotions.is_array() ? promotions : Json::array())
            if (promotion.is_object()) amount -= amountOf(promotion.value("promotionAmount", Json()));
    }
    return amount;
}

// A quantity held as text or as a fraction counts as 0, and so does a negative one, so sums are
// never lowered by it.
long long DemoCartRecords::quantityOf(const nlohmann::ordered_json& row) {
    const auto held = row.value("quantity", Json());
    return held.is_number_integer() ? std::max(held.get<long long>(), 0LL) : 0;
}

// Replaces the quantity as given, without a cap of its own; countOf() has already limited those
// that come from goodsCode(). False means that no row matched and nothing changed.
bool DemoCartRecords::setQuantity(nlohmann::ordered_json& rows, const Item& item) {
    if (!rows.is_array()) return false;
    for (auto& row : rows) {
        if (!isRow(row, item.goodsId, item.skuCode)) continue;
        row["quantity"] = item.quantity;
        return true;
    }
    return false;
}

// Adds to what the row holds and caps the sum at kMostInARow. On false the caller still has to
// make the row, for this does not add one.
bool DemoCartRecords::addQuantity(nlohmann::ordered_json& rows, const Item& item) {
    if (!rows.is_array()) return false;
    for (auto& row : rows) {
        if (!isRow(row, item.goodsId, item.skuCode)) continue;
        row["quantity"] = std::min(quantityOf(row) + item.quantity, kMostInARow);
        return true;
    }
    return false;
}

// Rows that stay are moved to a new array in their old order, which replaces the old one at the
// end. The match is made before the move, since a moved-from row no longer has its fields.
void DemoCartRecords::remove(nlohmann::ordered_json& rows, const std::vector<Item>& keys) {
    if (!rows.is_array()) return;
    Json kept = Json::array();
    for (auto& row : rows) {
        const bool named = std::any_of(keys.begin(), keys.end(), [&](const Item& key) { return isRow(row, key.goodsId, key.skuCode); });
        if (!named) kept.push_back(std::move(row));
    }
    rows = std::move(kept);
}
