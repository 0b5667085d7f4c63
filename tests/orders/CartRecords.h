#pragma once

#include <string>

#include "platform/foundation/Value.h"

// Cart goods records as cart/list replies carry them, for the tests of the cart row, the SKU chooser
// and the quick-delivery cart.
namespace CartRecords {

// One SKU: code, stock, sale and market price as the reply writes them.
inline Value sku(const std::string& code, Value stock, Value salePrice, Value marketPrice = Value(),
                 const std::string& specification = "", const std::string& name = "") {
    Value record = Value::mutableDictionary({{"sku_code", code},
                                             {"sku_num", stock},
                                             {"sale_price", salePrice},
                                             {"sku_name", name.empty() ? "Goods " + code : name},
                                             {"images", Value::mutableArray()}});
    if (marketPrice) record.setObject(marketPrice, "market_price");
    if (!specification.empty()) record.setObject(Value(specification), "skuspec_data");
    return record;
}

// A goods of the cart with its chosen SKU first in "sku"; on sale unless told otherwise.
inline Value goods(long long goodsId, const Value& chosenSku, long long quantity, long long minimum = 0,
                   long long maximum = 0) {
    return Value::mutableDictionary({{"goods_id", goodsId},
                                     {"selected_sku_code", chosenSku["sku_code"]},
                                     {"sku", Value::mutableArray({chosenSku})},
                                     {"quantity", quantity},
                                     {"limit_buy_min_number", minimum},
                                     {"limit_buy_max_number", maximum},
                                     {"marketable", 1},
                                     {"is_deleted", 0}});
}

// A goods record with one more key set.
inline Value with(Value record, const std::string& key, Value value) {
    record.setObject(std::move(value), key);
    return record;
}

inline Value promotions(std::initializer_list<const char*> names) {
    Value list = Value::mutableArray();
    for (const char* name : names) list.addObject(Value::mutableDictionary({{"name", name}}));
    return list;
}

}  // namespace CartRecords
