#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/MoneyAmount.h"
#include "tools/demo_service/DemoData.h"

// The records both demo carts and the orders settled from them share: the row of a goods in a cart
// ({"goods_id", "selected_sku_code", "sku": [the chosen specification], "quantity", ...}), the row of a
// goods in a parcel of "order/split_parcel" ({"goods_id", "selected_sku_code", "quantity", "sale_price",
// "product_name", ...}), and the texts the app names goods by: a row key "GOODSID_SKUCODE" and a goods
// code of "GOODSID_SKUCODE_QUANTITY" items joined by ",". A SKU code may itself hold "_".
class DemoCartRecords {
public:
    struct Item {
        std::string goodsId;
        std::string skuCode;
        long long quantity = 0;
    };

    // A whole count from 1 written in decimal digits, at most kMostInARow; nothing for anything else.
    static std::optional<long long> countOf(std::string_view text);
    // The items of a goods code; an item that is not one is left out.
    static std::vector<Item> goodsCode(const std::string& code);
    // The goods id and SKU code of each row key of a list joined by ",".
    static std::vector<Item> rowKeys(const std::string& keys);

    // The "goods" record of the goods detail the demo answers for that goods id; null when it sells none.
    static const nlohmann::ordered_json* goodsDetail(const DemoData& data, const std::string& goodsId);
    // The cart row of a goods in one of its specifications, from its goods detail record; nothing when
    // the goods has no such specification.
    static std::optional<nlohmann::ordered_json> cartRow(const nlohmann::ordered_json& goods, const std::string& goodsId,
                                                         const std::string& skuCode);
    // The parcel row of a cart row, for that quantity.
    static nlohmann::ordered_json parcelRow(const nlohmann::ordered_json& cartRow, long long quantity);

    // The merchant id of a merchant's group of a cart, or of its parcel.
    static std::string merchantOf(const nlohmann::ordered_json& group);

    static bool isRow(const nlohmann::ordered_json& row, const std::string& goodsId, const std::string& skuCode);
    // The first row of a list for that goods and specification; null when none.
    static const nlohmann::ordered_json* findRow(const nlohmann::ordered_json& rows, const std::string& goodsId,
                                                 const std::string& skuCode);
    // An amount of the demo's data, a decimal text or a JSON number, exactly as the app reads it; 0 for
    // anything else.
    static MoneyAmount amountOf(const nlohmann::ordered_json& value);
    // What the goods of parcel rows come to at their sale prices, less their promotions.
    static MoneyAmount goodsAmountOf(const nlohmann::ordered_json& rows);

    // The quantity of a row; 0 for one that holds none.
    static long long quantityOf(const nlohmann::ordered_json& row);

    // What "cart/update" and "cart/delete" do to a list of cart rows: the quantity of the row of that
    // goods and specification set (false when the list holds none), the rows of those keys taken away.
    static bool setQuantity(nlohmann::ordered_json& rows, const Item& item);
    // What "cart/add" does to the row of that goods and specification, when the list holds one: its
    // quantity raised by the item's, to kMostInARow at most; false when the list holds none.
    static bool addQuantity(nlohmann::ordered_json& rows, const Item& item);
    static void remove(nlohmann::ordered_json& rows, const std::vector<Item>& keys);

    // More than any cart row holds: a larger quantity is taken as this many.
    static constexpr long long kMostInARow = 999;
};
