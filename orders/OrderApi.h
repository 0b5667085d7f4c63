#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "common/MoneyAmount.h"
#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/Value.h"
#include "service/BaseModel.h"

class KZRequestOperation;

// The server-side cart (the mall's and a store's alike) and the orders: creating, paying, listing,
// changing and refunding them. Made for one call, like every service object; it never reads a reply.
// The methods that return the running operation are those whose callers may cancel it.
//
// Tokens: the cart requests send "access_token" whenever a token is passed, an empty one too; the
// order requests only a non-empty one; splitParcel always. Other arguments are sent as each request
// says: some only when given (std::nullopt leaves them out), some only when not empty, the rest as
// passed. Nothing is refused here; the server answers what it is sent.
class OrderApi : public BaseModel {
public:
    // "cart/add" and "cart/update": the goods' SKU with its new quantity.
    std::shared_ptr<KZRequestOperation> addShoppingCart(int64_t userId, const std::optional<std::string>& accessToken,
                                                        int64_t goodsId, const std::string& skuCode,
                                                        NSUInteger quantity, ResponseBlock response,
                                                        FailureBlock failure);
    // "cart/batch_add": the ids list as the caller joined it.
    void addShoppingCarts(int64_t userId, const std::optional<std::string>& accessToken,
                          const std::string& multipleIds, ResponseBlock response, FailureBlock failure);
    std::shared_ptr<KZRequestOperation> modifyShoppingCart(int64_t userId,
                                                           const std::optional<std::string>& accessToken,
                                                           int64_t goodsId, const std::string& skuCode,
                                                           NSUInteger quantity, ResponseBlock response,
                                                           FailureBlock failure);
    // "cart/delete": row keys joined by ",".
    void deleteShoppingCart(int64_t userId, const std::optional<std::string>& accessToken,
                            const std::string& groupIds, ResponseBlock response, FailureBlock failure);
    // "cart/list": cart type "mall" or "store".
    void shoppingCartList(int64_t userId, const std::optional<std::string>& accessToken, const std::string& cartType,
                          ResponseBlock response, FailureBlock failure);
    // "get_pickup_list": the pickup points of a store; no member.
    void pickingListWithStoreCode(const std::string& storeCode, ResponseBlock response, FailureBlock failure);

    // "order/add". A delivery way of 0 delivers to the address, any other is self-pickup; the ID card
    // goes only with both its number and its holder's name; the store's fields only with an arrival
    // time; an online coupon only with its code, name and value, the last of a merchant winning.
    void submitOrder(int64_t userId, const std::string& accessToken, const std::optional<std::string>& idCard,
                     const std::optional<std::string>& realName, NSInteger deliveryWay, NSInteger deliveryAddressId,
                     NSInteger deliveryDay, NSInteger deliveryDayOrNight, const std::string& takeDeliveryDate,
                     const std::string& takeDeliveryName, const std::string& takeDeliveryMobile,
                     const std::optional<std::string>& pickingAddressId, NSInteger isNeedInvoice,
                     const std::string& invoiceTitle, NSInteger invoiceContentType,
                     const std::optional<std::string>& remark, const std::string& goodsCode,
                     const MoneyAmount& totalFreight, const std::string& merchantFreight, int64_t storeId,
                     const std::string& arrivalTime, NSInteger minHours, NSInteger maxHours,
                     const Value& onlineCoupons, ResponseBlock response, FailureBlock failure);

    // "order/status_stat": the order counts per state. This one request names the token "token".
    void orderStatus(int64_t userId, const std::string& accessToken, ResponseBlock response, FailureBlock failure);
    // "order/list".
    void orderList(int64_t userId, const std::string& accessToken, NSInteger orderState, NSInteger pageIndex,
                   NSInteger pageSize, ResponseBlock response, FailureBlock failure);
    // "order/detail".
    void orderDetail(int64_t userId, const std::string& accessToken, const std::optional<std::string>& orderId,
                     ResponseBlock response, FailureBlock failure);
    // "order/delivery_time": each order id paired with the delivery-time record at its index
    // ("arrival_time", "min_hours", "max_hours"); a record missing one of them changes nothing.
    void modifyOrderDeliveryTime(int64_t userId, const std::string& accessToken, const Value& orderIds,
                                 const Value& deliveryTimes, ResponseBlock response, FailureBlock failure);
    // "order/cancel", "order/delete", "order/remind_delivery", "order/confirm_receipt".
    void cancelOrder(int64_t userId, const std::string& accessToken, const std::optional<std::string>& orderId,
                     ResponseBlock response, FailureBlock failure);
    void deleteOrder(int64_t userId, const std::string& accessToken, const std::optional<std::string>& orderId,
                     ResponseBlock response, FailureBlock failure);
    void remindOrder(int64_t userId, const std::string& accessToken, const std::optional<std::string>& orderId,
                     ResponseBlock response, FailureBlock failure);
    void confirmReceivingOrder(int64_t userId, const std::string& accessToken,
                               const std::optional<std::string>& orderId, ResponseBlock response,
                               FailureBlock failure);
    // "coupon_order/refund_apply" for a coupon order, else "order/return_apply"; the refund type goes
    // only when it is one of 1 to 5.
    void refundOrder(int64_t userId, const std::string& accessToken, const std::optional<std::string>& orderId,
                     NSInteger refundType, const std::string& content, bool isCouponOrder,
                     const std::optional<std::string>& couponCode, ResponseBlock response, FailureBlock failure);
    // "order/pay": pay way 1 WeChat Pay, 2 Alipay, 3 UnionPay; order type 0 goods, 1 coupon.
    void payOrder(int64_t userId, const std::string& accessToken, NSInteger payWay, NSInteger orderType,
                  NSInteger isBatch, const std::string& orderId, const std::string& subOrderId, bool isOverSeas,
                  ResponseBlock response, FailureBlock failure);
    // "order/freight"; no member. Delivery way 0 or 1 is sent, any other is left out.
    std::shared_ptr<KZRequestOperation> obtainFreight(const std::string& areaId,
                                                      const std::optional<std::string>& streetID,
                                                      NSInteger deliveryWay, const std::string& goodsCode,
                                                      ResponseBlock response, FailureBlock failure);
    // "order/split_parcel": the chosen goods split into the parcels of their merchants.
    std::shared_ptr<KZRequestOperation> splitParcel(int64_t userId, const std::string& accessToken,
                                                    const std::string& areaId, const std::string& goodsCode,
                                                    const std::string& storeCode, ResponseBlock response,
                                                    FailureBlock failure);
    // "order/verification/<ids>": the order ids as the caller joined them, as one path segment.
    void verificationOrder(int64_t userId, const std::string& accessToken, const std::string& orderIds,
                           ResponseBlock response, FailureBlock failure);

private:
    // "user_id" and the token as the order requests send them.
    static Value orderParameters(int64_t userId, const std::string& accessToken);
    // "user_id" and the token as the cart requests send them.
    static Value cartParameters(int64_t userId, const std::optional<std::string>& accessToken);
    std::shared_ptr<KZRequestOperation> changeShoppingCart(const std::string& path, int64_t userId,
                                                           const std::optional<std::string>& accessToken,
                                                           int64_t goodsId, const std::string& skuCode,
                                                           NSUInteger quantity, ResponseBlock response,
                                                           FailureBlock failure);
    void orderAction(const std::string& path, int64_t userId, const std::string& accessToken,
                     const std::optional<std::string>& orderId, ResponseBlock response, FailureBlock failure);
};
