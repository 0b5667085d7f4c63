/*
 * Turns every cart or order call into a dictionary of text parameters and a single request, which
 * requestWithUrl sends with the caller's two callbacks. A method starts from orderParameters,
 * cartParameters or an empty dictionary, depending on whether the user is named and how an empty
 * token is treated, then adds its own fields through the small setters below. Adding to the cart
 * and updating it share changeShoppingCart; the actions on a single order share orderAction. The
 * parameters depend on the arguments alone, so calls need no order among themselves.
 */
#include "orders/OrderApi.h"

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/KZRequestOperation.h"
#include "platform/foundation/NSString.h"

namespace {

// Writes the parameter whatever the text is, so an empty text is sent as an empty value. The three
// setters below end here and differ in what they leave out or convert.
void setText(Value& params, const std::string& text, const char* name) { params.setObject(Value(text), name); }

// For arguments whose empty text means "not given": the parameter is then missing from the
// request, not present with an empty value.
void setNonEmpty(Value& params, const std::string& text, const char* name) {
    if (!text.empty()) setText(params, text, name);
}

// Leaves the parameter out for std::nullopt only; a given but empty text is still sent. That is
// the difference from setNonEmpty, so swapping the two changes the request for empty texts.
void setGiven(Value& params, const std::optional<std::string>& text, const char* name) {
    if (text) setText(params, *text, name);
}

// Integers travel as decimal text and are never left out: 0 is sent as "0". A caller that wants a
// number omitted has to test it first, as refundOrder does.
void setInteger(Value& params, NSInteger value, const char* name) {
    setText(params, NSString::stringWithFormat("%ld", value), name);
}

// A value a record holds, nulls counting as none.
bool holds(const Value& value) { return value && !value.isNull(); }

// A text that becomes part of a parameter's name. Names travel as they stand, so whatever a reply put
// into an id is escaped here, where it could otherwise end the name or add a parameter of its own.
std::string nameText(const Value& value) {
    // The value is first written as text, so an id may arrive as a number or as a string. An
    // encoding without a result becomes an empty text, so the callers can build their names
    // without a further test.
    return KZLibraries::stringURIEncoding(NSString::stringWithFormat("%@", value)).value_or("");
}

}  // namespace

// Builds a new mutable dictionary per call, which the caller may extend freely. An empty token
// leaves "access_token" out; splitParcel, which must send it even then, does not start from here.
Value OrderApi::orderParameters(int64_t userId, const std::string& accessToken) {
    Value params = Value::mutableDictionary();
    setText(params, NSString::stringWithFormat("%lld", userId), "user_id");
    setNonEmpty(params, accessToken, "access_token");
    return params;
}

// Differs from orderParameters in the token alone: here an empty one is sent, and only
// std::nullopt drops the parameter.
Value OrderApi::cartParameters(int64_t userId, const std::optional<std::string>& accessToken) {
    Value params = Value::mutableDictionary();
    setText(params, NSString::stringWithFormat("%lld", userId), "user_id");
    setGiven(params, accessToken, "access_token");
    return params;
}

// The common body of adding and updating: both send the same five fields, and the path alone tells
// the server which is meant. The quantity goes as passed, 0 included.
std::shared_ptr<KZRequestOperation> OrderApi::changeShoppingCart(const std::string& path, int64_t userId,
                                                                 const std::optional<std::string>& accessToken,
                                                                 int64_t goodsId, const std::string& skuCode,
                                                                 NSUInteger quantity, ResponseBlock response,
                                                                 FailureBlock failure) {
    Value params = cartParameters(userId, accessToken);
    setText(params, NSString::stringWithFormat("%ld", goodsId), "goods_id");
    setText(params, skuCode, "sku_code");
    setText(params, NSString::stringWithFormat("%ld", quantity), "quantity");
    // The callbacks are moved into the request and must not be used after this line. The operation
    // is returned so that the caller can still cancel it.
    return requestWithUrl(urlStringWithPath(path), params, std::move(response), std::move(failure));
}

std::shared_ptr<KZRequestOperation> OrderApi::addShoppingCart(int64_t userId,
                                                              const std::optional<std::string>& accessToken,
                                                              int64_t goodsId, const std::string& skuCode,
                                                              NSUInteger quantity, ResponseBlock response,
                                                              FailureBlock failure) {
    return changeShoppingCart("cart/add", userId, accessToken, goodsId, skuCode, quantity, std::move(response),
                              std::move(failure));
}

void OrderApi::addShoppingCarts(int64_t userId, const std::optional<std::string>& accessToken,
                                const std::string& multipleIds, ResponseBlock response, FailureBlock failure) {
    Value params = cartParameters(userId, accessToken);
    // An empty list drops "ids" but the request still goes out, and the server decides what that
    // means. deleteShoppingCart works the same way.
    setNonEmpty(params, multipleIds, "ids");
    requestWithUrl(urlStringWithPath("cart/batch_add"), params, std::move(response), std::move(failure));
}

std::shared_ptr<KZRequestOperation> OrderApi::modifyShoppingCart(int64_t userId,
                                                                 const std::optional<std::string>& accessToken,
                                                                 int64_t goodsId, const std::string& skuCode,
                                                                 NSUInteger quantity, ResponseBlock response,
                                                                 FailureBlock failure) {
    return changeShoppingCart("cart/update", userId, accessToken, goodsId, skuCode, quantity, std::move(response),
                              std::move(failure));
}

void OrderApi::deleteShoppingCart(int64_t userId, const std::optional<std::string>& accessToken,
                                  const std::string& groupIds, ResponseBlock response, FailureBlock failure) {
    Value params = cartParameters(userId, accessToken);
    setNonEmpty(params, groupIds, "ids");
    requestWithUrl(urlStringWithPath("cart/delete"), params, std::move(response), std::move(failure));
}

void OrderApi::shoppingCartList(int64_t userId, const std::optional<std::string>& accessToken,
                                const std::string& cartType, ResponseBlock response, FailureBlock failure) {
    Value params = cartParameters(userId, accessToken);
    setNonEmpty(params, cartType, "cartType");
    requestWithUrl(urlStringWithPath("cart/list"), params, std::move(response), std::move(failure));
}

void OrderApi::pickingListWithStoreCode(const std::string& storeCode, ResponseBlock response, FailureBlock failure) {
    // Starts from an empty dictionary because this request names neither a user nor a token.
    Value params = Value::mutableDictionary();
    setNonEmpty(params, storeCode, "store_code");
    requestWithUrl(urlStringWithPath("get_pickup_list"), params, std::move(response), std::move(failure));
}

void OrderApi::submitOrder(int64_t userId, const std::string& accessToken, const std::optional<std::string>& idCard,
                           const std::optional<std::string>& realName, NSInteger deliveryWay,
                           NSInteger deliveryAddressId, NSInteger deliveryDay, NSInteger deliveryDayOrNight,
                           const std::string& takeDeliveryDate, const std::string& takeDeliveryName,
                           const std::string& takeDeliveryMobile, const std::optional<std::string>& pickingAddressId,
                           NSInteger isNeedInvoice, const std::string& invoiceTitle, NSInteger invoiceContentType,
                           const std::optional<std::string>& remark, const std::string& goodsCode,
                           const MoneyAmount& totalFreight, const std::string& merchantFreight, int64_t storeId,
                           const std::string& arrivalTime, NSInteger minHours, NSInteger maxHours,
                           const Value& onlineCoupons, ResponseBlock response, FailureBlock failure) {
    // The fields are built in independent blocks: identity, quick delivery, coupons, delivery,
    // freight, invoice and remark. An argument whose block does not apply is ignored, so a caller
    // may pass the values for home delivery and for pickup together.
    Value params = orderParameters(userId, accessToken);
    // The test is for presence, not content: two given but empty texts are sent as empty values,
    // while one std::nullopt drops both parameters.
    if (idCard && realName) {
        setText(params, *idCard, "id_card");
        setText(params, *realName, "id_name");
    }
    // Only an order with a store's quick-delivery goods has an arrival time, and only it names the store.
    if (!arrivalTime.empty()) {
        setText(params, arrivalTime, "arrival_time");
        setText(params, NSString::stringWithFormat("%lld", storeId), "store_id");
        setInteger(params, minHours, "min_hours");
        setInteger(params, maxHours, "max_hours");
    }
    // A value that is not an array, a null one for instance, sends no coupon at all; the order
    // itself still goes out.
    if (onlineCoupons.isArray()) {
        for (const Value& coupon : onlineCoupons.allValues()) {
            const Value code = coupon["coupon_code"];
            const Value name = coupon["name"];
            const Value keyNo = coupon["key_no"];
            // An incomplete coupon is skipped by itself and the loop goes on, so it neither stops
            // the order nor the coupons after it.
            if (!holds(code) || !holds(name) || !holds(keyNo)) continue;
            // Read as a number, the merchant id can hold nothing but digits and a sign when it
            // enters the parameter name, so it needs no nameText, unlike the order ids in
            // modifyOrderDeliveryTime.
            const long long merchantId = coupon["merchant_id"].longLongValue();
            // A later coupon of the same merchant writes the same four names, so it replaces the earlier.
            const auto couponField = [merchantId](const char* field) {
                // For merchant 12 and the field "promo_no" this gives
                // "online_coupons[12][promo_no]".
                return NSString::stringWithFormat("online_coupons[%lld][%@]", merchantId, field);
            };
            // The coupon's code is sent twice, as promo_no and as ticket_no, and key_no travels as
            // par_value. Code and key_no are turned into text first; the name goes as the record
            // holds it.
            params.setObject(Value(code.stringValue()), couponField("promo_no"));
            params.setObject(Value(code.stringValue()), couponField("ticket_no"));
            params.setObject(name, couponField("promo_name"));
            params.setObject(Value(keyNo.stringValue()), couponField("par_value"));
        }
    }
    // Any way other than 0 is sent as "1", so the server sees just two kinds. Each branch writes
    // its own fields and leaves the other's out, even if the caller passed them.
    if (deliveryWay != 0) {
        setText(params, "1", "delivery_way");
        setText(params, takeDeliveryDate, "take_delivery_date");
        setText(params, takeDeliveryName, "self_fetch_username");
        setText(params, takeDeliveryMobile, "self_fetch_phone");
        // A missing pickup address is sent as an empty value, so the parameter is present in each
        // pickup order.
        setText(params, pickingAddressId.value_or(""), "self_fetch_address_id");
    } else {
        setText(params, "0", "delivery_way");
        setInteger(params, deliveryAddressId, "delivery_address_id");
        setInteger(params, deliveryDay, "delivery_day");
        setInteger(params, deliveryDayOrNight, "delivery_day_or_night");
    }
    // Here the exact amount is rounded for sending, in the form with two decimals and without
    // grouping or currency sign: 1234.5 goes as "1234.50".
    setText(params, totalFreight.centsText(), "total_freight");
    // Sent as the caller wrote it; the confirmation screen passes the JSON text of the freight
    // reply's amounts per merchant.
    setText(params, merchantFreight, "merchant_freight");
    // Any value but 0 asks for an invoice and is sent as "1". Without one, title and content type
    // are dropped even if they are filled.
    if (isNeedInvoice != 0) {
        setText(params, "1", "is_need_invoice");
        setText(params, invoiceTitle, "invoice_title");
        setInteger(params, invoiceContentType, "invoice_content_type");
    } else {
        setText(params, "0", "is_need_invoice");
    }
    // Unlike the optional fields sent with setGiven, the remark is present in every order; none
    // becomes an empty text.
    setText(params, remark.value_or(""), "remark");
    setText(params, goodsCode, "goods_code");
    requestWithUrl(urlStringWithPath("order/add"), params, std::move(response), std::move(failure));
}

void OrderApi::orderStatus(int64_t userId, const std::string& accessToken, ResponseBlock response,
                           FailureBlock failure) {
    // Does not start from orderParameters, which would write the token under "access_token"
    // instead of "token".
    Value params = Value::mutableDictionary();
    setText(params, NSString::stringWithFormat("%lld", userId), "user_id");
    setNonEmpty(params, accessToken, "token");
    requestWithUrl(urlStringWithPath("order/status_stat"), params, std::move(response), std::move(failure));
}

void OrderApi::orderList(int64_t userId, const std::string& accessToken, NSInteger orderState, NSInteger pageIndex,
                         NSInteger pageSize, ResponseBlock response, FailureBlock failure) {
    Value params = orderParameters(userId, accessToken);
    // State, page index and page size go unchecked, so a state of 0 is sent as "0" and not taken
    // as "no filter".
    setInteger(params, orderState, "order_status");
    setInteger(params, pageIndex, "page_index");
    setInteger(params, pageSize, "page_size");
    requestWithUrl(urlStringWithPath("order/list"), params, std::move(response), std::move(failure));
}

// The common body of the requests that name one order and nothing else: detail, cancel, delete,
// remind and confirm differ in their path. A request with further fields, such as a refund, builds
// its own parameters.
void OrderApi::orderAction(const std::string& path, int64_t userId, const std::string& accessToken,
                           const std::optional<std::string>& orderId, ResponseBlock response, FailureBlock failure) {
    Value params = orderParameters(userId, accessToken);
    setGiven(params, orderId, "order_id");
    requestWithUrl(urlStringWithPath(path), params, std::move(response), std::move(failure));
}

void OrderApi::orderDetail(int64_t userId, const std::string& accessToken, const std::optional<std::string>& orderId,
                           ResponseBlock response, FailureBlock failure) {
    orderAction("order/detail", userId, accessToken, orderId, std::move(response), std::move(failure));
}

void OrderApi::modifyOrderDeliveryTime(int64_t userId, const std::string& accessToken, const Value& orderIds,
                                       const Value& deliveryTimes, ResponseBlock response, FailureBlock failure) {
    Value params = orderParameters(userId, accessToken);
    if (orderIds.isArray() && deliveryTimes.isArray()) {
        // Ids and records belong together by index, and the loop ends with the shorter list: three
        // ids with two records send two times, and the third order is not mentioned.
        for (NSUInteger i = 0; i < deliveryTimes.count() && i < orderIds.count(); ++i) {
            const Value record = deliveryTimes[i];
            const Value arrivalTime = record["arrival_time"];
            const Value minHours = record["min_hours"];
            const Value maxHours = record["max_hours"];
            // Skipping a record must not shift the others, so i keeps counting for both lists and
            // the next id still meets its own record.
            if (!holds(arrivalTime) || !holds(minHours) || !holds(maxHours)) continue;
            const std::string orderId = nameText(orderIds[i]);
            // The order id is part of the name, so order 7 sends "delivery_times[7][arrival_time]"
            // and its two companions. An id that occurs twice keeps the values of its later
            // record.
            params.setObject(arrivalTime, NSString::stringWithFormat("delivery_times[%@][arrival_time]", orderId));
            params.setObject(minHours, NSString::stringWithFormat("delivery_times[%@][min_hours]", orderId));
            params.setObject(maxHours, NSString::stringWithFormat("delivery_times[%@][max_hours]", orderId));
        }
    }
    // Reached even when no record was usable; the request then carries just the user and the
    // token.
    requestWithUrl(urlStringWithPath("order/delivery_time"), params, std::move(response), std::move(failure));
}

void OrderApi::cancelOrder(int64_t userId, const std::string& accessToken, const std::optional<std::string>& orderId,
                           ResponseBlock response, FailureBlock failure) {
    orderAction("order/cancel", userId, accessToken, orderId, std::move(response), std::move(failure));
}

void OrderApi::deleteOrder(int64_t userId, const std::string& accessToken, const std::optional<std::string>& orderId,
                           ResponseBlock response, FailureBlock failure) {
    orderAction("order/delete", userId, accessToken, orderId, std::move(response), std::move(failure));
}

void OrderApi::remindOrder(int64_t userId, const std::string& accessToken, const std::optional<std::string>& orderId,
                           ResponseBlock response, FailureBlock failure) {
    orderAction("order/remind_delivery", userId, accessToken, orderId, std::move(response), std::move(failure));
}

void OrderApi::confirmReceivingOrder(int64_t userId, const std::string& accessToken,
                                     const std::optional<std::string>& orderId, ResponseBlock response,
                                     FailureBlock failure) {
    orderAction("order/confirm_receipt", userId, accessToken, orderId, std::move(response), std::move(failure));
}

void OrderApi::refundOrder(int64_t userId, const std::string& accessToken, const std::optional<std::string>& orderId,
                           NSInteger refundType, const std::string& content, bool isCouponOrder,
                           const std::optional<std::string>& couponCode, ResponseBlock response,
                           FailureBlock failure) {
    Value params = orderParameters(userId, accessToken);
    setGiven(params, orderId, "order_id");
    // A type outside the range, such as 0 or 6, is dropped without stopping the refund; the server
    // then sees a request without "return_type".
    if (refundType >= 1 && refundType <= 5) setInteger(params, refundType, "return_type");
    setNonEmpty(params, content, "content");
    setGiven(params, couponCode, "cp_code");
    // The flag picks the path alone. The coupon code is sent whenever it is given, for either kind
    // of order.
    const char* path = isCouponOrder ? "coupon_order/refund_apply" : "order/return_apply";
    requestWithUrl(urlStringWithPath(path), params, std::move(response), std::move(failure));
}

void OrderApi::payOrder(int64_t userId, const std::string& accessToken, NSInteger payWay, NSInteger orderType,
                        NSInteger isBatch, const std::string& orderId, const std::string& subOrderId,
                        bool isOverSeas, ResponseBlock response, FailureBlock failure) {
    Value params = orderParameters(userId, accessToken);
    setInteger(params, payWay, "pay_way");
    setInteger(params, orderType, "order_type");
    setInteger(params, isBatch, "is_batch");
    // The order number is sent even when empty, while an empty sub-order number is left out, which
    // is how a caller says that there is none.
    setText(params, orderId, "order_no");
    setNonEmpty(params, subOrderId, "sub_order_no");
    setText(params, isOverSeas ? "1" : "0", "is_hwht");
    requestWithUrl(urlStringWithPath("order/pay"), params, std::move(response), std::move(failure));
}

std::shared_ptr<KZRequestOperation> OrderApi::obtainFreight(const std::string& areaId,
                                                            const std::optional<std::string>& streetID,
                                                            NSInteger deliveryWay, const std::string& goodsCode,
                                                            ResponseBlock response, FailureBlock failure) {
    Value params = Value::mutableDictionary();
    setText(params, areaId, "area_id");
    setText(params, goodsCode, "goods_code");
    setGiven(params, streetID, "street_id");
    // Two separate tests instead of an if and else, so that a way such as 2 sends no
    // "delivery_way". submitOrder is different: it sends any way but 0 as "1".
    if (deliveryWay == 1) setText(params, "1", "delivery_way");
    if (deliveryWay == 0) setText(params, "0", "delivery_way");
    return requestWithUrl(urlStringWithPath("order/freight"), params, std::move(response), std::move(failure));
}

std::shared_ptr<KZRequestOperation> OrderApi::splitParcel(int64_t userId, const std::string& accessToken,
                                                          const std::string& areaId, const std::string& goodsCode,
                                                          const std::string& storeCode, ResponseBlock response,
                                                          FailureBlock failure) {
    // Built by hand because orderParameters would leave out an empty token, and this request sends
    // it in any case. Area and store are dropped when empty.
    Value params = Value::mutableDictionary();
    setText(params, NSString::stringWithFormat("%lld", userId), "user_id");
    setText(params, accessToken, "access_token");
    setText(params, goodsCode, "goods_code");
    setNonEmpty(params, areaId, "area_id");
    setNonEmpty(params, storeCode, "store_code");
    return requestWithUrl(urlStringWithPath("order/split_parcel"), params, std::move(response), std::move(failure));
}

void OrderApi::verificationOrder(int64_t userId, const std::string& accessToken, const std::string& orderIds,
                                 ResponseBlock response, FailureBlock failure) {
    // The ids go into the path, not into the parameters, so they pass through pathSegment first
    // and the parameters hold just the user and the token.
    const std::string path = NSString::stringWithFormat("order/verification/%@", pathSegment(orderIds));
    requestWithUrl(urlStringWithPath(path), orderParameters(userId, accessToken), std::move(response),
                   std::move(failure));
}
