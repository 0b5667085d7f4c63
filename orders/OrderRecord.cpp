/*
 * Turns raw order and goods records into the answers the order screens need: status keys, kinds of
 * order, time left to pay, and request texts. The methods are static and keep no state; what does
 * not come from the record passed in is read at the moment of the call, from the app delegate's
 * clock or the stored "user" session.
 */
#include "orders/OrderRecord.h"

#include <algorithm>
#include <cmath>

#include "KZLibraries/Additions/NSDate+KZLibraries.h"
#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "app/AppDelegate.h"
#include "common/MoneyAmount.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "service/BaseModel.h"

namespace {

// Lower-casing here lets the callers compare with lower-case literals only.
std::string lowerSource(const Value& record) { return NSString::lowercaseString(record["source"].stringValue()); }

// Fetched again on every call, so a changed session shows at the next read.
Value session() { return NSUserDefaults::standardUserDefaults()->persistentDomainForName("user"); }

}  // namespace

std::string OrderRecord::idText(const Value& orderId) { return orderId.stringValue(); }

std::string OrderRecord::statusTextKey(NSInteger status) {
    switch (status) {
    case kWaitingForPayment: return "WaitingForPayment";
    case kWaitingForDelivery: return "WaitingForDelivery";
    case kWaitingForReceiving: return "WaitingForReceiving";
    case kInRefunding: return "InRefunding";
    case kClosed: return "HasClosed";
    case kCompleted: return "TransactionSuccess";
    default: return {};
    }
}

bool OrderRecord::isOverseasOrder(const Value& order) {
    const std::string source = lowerSource(order);
    return source == "hwht" || source == "ht_hw";
}

std::optional<double> OrderRecord::secondsLeftToPay(const Value& order) {
    if (!order.objectForKey("end_payment_time")) return std::nullopt;
    const auto deadline = KZLibraries::dateFromString(order["end_payment_time"].stringValue(), "yyyy-MM-dd HH:mm:ss");
    // No value means no readable deadline, which callers must keep apart from 0, a deadline
    // already reached.
    if (!deadline) return std::nullopt;
    const auto delegate = AppDelegate::sharedAppDelegate();
    const double serverClock = delegate ? delegate->timeInterval() : 0;
    // A deadline 59.6 seconds ahead gives 59; one already past gives 0 instead of a negative
    // count.
    return std::max(0.0, std::floor(deadline->timeIntervalSince1970 - serverClock));
}

bool OrderRecord::isStoreOrder(const Value& order) { return lowerSource(order) == "store"; }

bool OrderRecord::mayHaveUsedCoupon(const Value& order) {
    const Value discount = order["coupon_amount"];
    // An absent or null amount counts as maybe, while a known amount of 0 or less gives false.
    return discount.isNil() || discount.isNull() || MoneyAmount::fromValue(discount).isPositive();
}

bool OrderRecord::isOverseasGoods(const Value& goods) {
    const std::string source = lowerSource(goods);
    // Goods also accept plain "ht", which isOverseasOrder does not.
    return source == "ht" || source == "hwht" || source == "ht_hw";
}

std::string OrderRecord::shopIconName(const Value& firstGoods) {
    const std::string source = lowerSource(firstGoods);
    if (source == "platform" || source == "store" || source == "hwht" ||
        firstGoods["source"].stringValue() == "invoiceOrg")
        return "icon_dorvinth";
    return "icon_shops";
}

std::string OrderRecord::repurchaseIds(const Value& order) {
    const Value goods = order["goods"];
    if (!goods.isArray()) return {};
    std::string ids;
    for (const Value& item : goods.allValues()) {
        // Each entry holds at least its two underscores, so an empty text can only mean the first
        // one. Goods 12, "A1", 2 and goods 7, no sku, 1 give "12_A1_2,7__1".
        if (!ids.empty()) ids += ",";
        ids += NSString::stringWithFormat("%ld_%@_%ld", item["goods_id"].integerValue(),
                                          Value(item["sku_code"].stringValue()), item["quantity"].integerValue());
    }
    return ids;
}

std::string OrderRecord::logisticsAddress(std::string_view orderId) {
    // Only the id is escaped, not the whole address, whose own "?" and "=" must stay as they are.
    return BaseModel::baseUrlWithPath("plumora/order/view_logistics") + "?order_id=" +
           KZLibraries::stringURIEncoding(orderId).value_or(std::string());
}

int64_t OrderRecord::userId() { return session()["user_id"].longLongValue(); }

std::string OrderRecord::accessToken() { return session()["access_token"].stringValue(); }
