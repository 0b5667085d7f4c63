/*
 * Reads the cart's loosely typed records and derives the figures and keys that cart screens work
 * with. Stock is found through the selected SKU, the limits come from the goods record, and
 * effectiveQuantity holds the wanted quantity to both. Only updateQuantity writes to a record;
 * goodsCode takes the stored quantity as it stands, so updateQuantity has to run first if the code
 * is to respect stock and limits.
 */
#include "orders/ShoppingCartRecord.h"

#include <algorithm>

#include "platform/foundation/NSString.h"

Value ShoppingCartRecord::cartOfReply(const Value& reply) {
    const Value cart = reply["cart"];
    return cart.isArray() && cart.count() > 0 ? cart : Value();
}

bool ShoppingCartRecord::hasOnlineCoupons(const Value& group) {
    const Value coupons = group["onlineCoupons"];
    return coupons.isArray() && coupons.count() > 0;
}

Value ShoppingCartRecord::selectedSku(const Value& goods) {
    const Value skus = goods["sku"];
    if (!skus.isArray()) return {};
    const std::string selected = goods["selected_sku_code"].stringValue();
    for (const Value& sku : skus.allValues()) {
        if (sku.isDictionary() && sku["sku_code"].stringValue() == selected) return sku;
    }
    return {};
}

NSInteger ShoppingCartRecord::stockWithGoodsInfo(const Value& goods) {
    return selectedSku(goods)["sku_num"].integerValue();
}

bool ShoppingCartRecord::isInvalidGood(const Value& goods) {
    return goods["marketable"].integerValue() == 0 || goods["is_deleted"].integerValue() == 1 ||
           stockWithGoodsInfo(goods) < 1;
}

NSInteger ShoppingCartRecord::minimumQuantity(const Value& goods) {
    return std::max<NSInteger>(goods["limit_buy_min_number"].integerValue(), 1);
}

std::optional<NSInteger> ShoppingCartRecord::maximumQuantity(const Value& goods) {
    const NSInteger minimum = goods["limit_buy_min_number"].integerValue();
    const NSInteger maximum = goods["limit_buy_max_number"].integerValue();
    if (minimum == 0 && maximum == 0) return std::nullopt;
    return std::max<NSInteger>(maximum, 0);
}

NSInteger ShoppingCartRecord::effectiveQuantity(const Value& goods) {
    NSInteger cap = std::max<NSInteger>(stockWithGoodsInfo(goods), 0);
    // With stock 5, limits 2 to 3 and quantity 9, the cap drops from 5 to 3 and the result is 3.
    // The cap also beats the minimum: stock 1 with a minimum of 2 gives 1.
    if (const auto maximum = maximumQuantity(goods)) cap = std::min(cap, *maximum);
    return std::min(cap, std::max(goods["quantity"].integerValue(), minimumQuantity(goods)));
}

NSInteger ShoppingCartRecord::updateQuantity(const Value& goods) {
    const NSInteger quantity = effectiveQuantity(goods);
    Value record = goods;   // the same record, through a handle that may change it
    record.setObject(Value(quantity), "quantity");
    return quantity;
}

std::string ShoppingCartRecord::primaryKey(const Value& goods) {
    if (!goods.isDictionary()) return {};
    return primaryKey(goods["goods_id"].integerValue(), goods["selected_sku_code"].stringValue());
}

std::string ShoppingCartRecord::primaryKey(NSInteger goodsId, const std::string& skuCode) {
    return NSString::stringWithFormat("%ld_%@", goodsId, skuCode);
}

std::string ShoppingCartRecord::goodsCode(const std::vector<Value>& goods) {
    std::string code;
    for (const Value& record : goods) {
        if (!record.isDictionary()) continue;
        // The comma depends on text already written, not on the position, so a skipped entry
        // leaves no empty item: two records may give "12_A_2,15_B_1".
        if (!code.empty()) code += ",";
        code += NSString::stringWithFormat("%@_%ld", primaryKey(record), record["quantity"].integerValue());
    }
    return code;
}
