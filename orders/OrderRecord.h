#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/Value.h"

// How the order screens read an order record of order/list and order/detail, and the signed-in member
// they send with every order request. Every read goes through the value conversions, so a record
// missing a key, or holding the wrong kind of value, reads as empty or 0.
class OrderRecord {
public:
    OrderRecord() = delete;

    // "order_status" 1 waiting for payment … 6 completed.
    static constexpr NSInteger kWaitingForPayment = 1;
    static constexpr NSInteger kWaitingForDelivery = 2;
    static constexpr NSInteger kWaitingForReceiving = 3;
    static constexpr NSInteger kInRefunding = 4;
    static constexpr NSInteger kClosed = 5;
    static constexpr NSInteger kCompleted = 6;

    // The text of an "order_id" that may be a number or a text: "201612250001234", "a&b".
    static std::string idText(const Value& orderId);
    // The localisation key of a status's text; empty for a status outside 1 to 6.
    static std::string statusTextKey(NSInteger status);
    // "source" "hwht" or "ht_hw" in any case: an order of overseas goods, paid on its own.
    static bool isOverseasOrder(const Value& order);
    // The whole seconds left to pay an order: its "end_payment_time" ("yyyy-MM-dd HH:mm:ss") less the
    // server clock, never below 0; nothing when the record names no deadline that reads as a time.
    static std::optional<double> secondsLeftToPay(const Value& order);
    // "source" "store" in any case: an order of the quick-delivery mode.
    static bool isStoreOrder(const Value& order);
    // Whether the order may have used a coupon, which its cancel gives back: the record names no
    // coupon, only its goods discount ("coupon_amount", a coupon's and the promotions' together), so
    // an order with a discount, or one whose record does not tell it, may have; one without none.
    static bool mayHaveUsedCoupon(const Value& order);
    // A goods record's "source" "ht", "hwht" or "ht_hw" in any case.
    static bool isOverseasGoods(const Value& goods);
    // The shop mark of an order's first goods: the chain's own for its platform, stores and overseas
    // shop, a merchant's otherwise.
    static std::string shopIconName(const Value& firstGoods);
    // The goods ids text of buying an order again: "%ld_%@_%ld" of "goods_id", "sku_code" and
    // "quantity" for each goods record, joined by ","; empty without a goods list.
    static std::string repurchaseIds(const Value& order);

    // The logistics page of an order: "<service base>/plumora/order/view_logistics?order_id=<id>", the
    // id escaped as one query value, so that "a&b" cannot add a parameter of its own.
    static std::string logisticsAddress(std::string_view orderId);

    // The signed-in member as the session record holds it: 0 and the empty text without one.
    static int64_t userId();
    static std::string accessToken();
};
