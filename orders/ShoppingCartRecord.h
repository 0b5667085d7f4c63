#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/MoneyAmount.h"
#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/Value.h"

// The rules of the cart's records, shared by the mall cart, the quick-delivery cart and the SKU
// chooser. The records are the cart/list reply's own mutable dictionaries, which the screens edit in
// place: a reply has "cart", a list of groups (one per merchant or store: "merchant_id",
// "merchant_name", "goods", "onlineCoupons"); a goods record names its SKU in "selected_sku_code"
// among the SKU records of "sku" ("sku_code", "sku_num" the stock, "sale_price", "market_price").
// Every value is read by conversion, so a record missing a key or holding the wrong kind reads as 0
// or the empty text.
class ShoppingCartRecord {
public:
    ShoppingCartRecord() = delete;

    // The cart types of cart/list.
    static constexpr const char* kMallCartType = "mall";
    static constexpr const char* kStoreCartType = "store";

    // The groups of a cart/list reply: its "cart" when that is a non-empty list, else nil (an empty cart).
    static Value cartOfReply(const Value& reply);
    // Whether a group offers coupons to take: its "onlineCoupons" is a non-empty list.
    static bool hasOnlineCoupons(const Value& group);

    // The first SKU record whose "sku_code" is the goods' "selected_sku_code" as text; nil for none.
    static Value selectedSku(const Value& goods);
    // The selected SKU's "sku_num"; 0 when no SKU is selected.
    static NSInteger stockWithGoodsInfo(const Value& goods);
    // Not on sale ("marketable" 0 or missing), deleted ("is_deleted" 1) or out of stock.
    static bool isInvalidGood(const Value& goods);

    // The purchase limits act as a pair: both 0 means no limit (at least 1, no most); otherwise at
    // least the minimum (1 at the lowest) and at most the maximum, so a maximum of 0 (or below) beside
    // a minimum admits no quantity at all.
    static NSInteger minimumQuantity(const Value& goods);
    static std::optional<NSInteger> maximumQuantity(const Value& goods);   // none without limits
    // The cart's quantity raised to the minimum, then held to the maximum and the stock (a stock
    // below 0 counts as 0); never below 0.
    static NSInteger effectiveQuantity(const Value& goods);
    // Writes the effective quantity back into "quantity" as a number, as the cart does for every
    // selected goods when it adds up, so a goods code never asks for more than can be bought.
    static NSInteger updateQuantity(const Value& goods);

    // "%ld_%@" of "goods_id" and "selected_sku_code": the key of a cart row, in the cart's selection
    // and in the delete request. The empty text for no record.
    static std::string primaryKey(const Value& goods);
    // The same of a goods id and a SKU code.
    static std::string primaryKey(NSInteger goodsId, const std::string& skuCode);
    // One "%ld_%@_%ld" item (the row key, "_" and "quantity") per goods record, joined by ",": the
    // goods code of the parcel split.
    static std::string goodsCode(const std::vector<Value>& goods);

    // A SKU's unit price and struck-out price, exactly as the reply wrote them.
    static MoneyAmount salePrice(const Value& sku) { return MoneyAmount::fromValue(sku["sale_price"]); }
    static MoneyAmount marketPrice(const Value& sku) { return MoneyAmount::fromValue(sku["market_price"]); }
};
