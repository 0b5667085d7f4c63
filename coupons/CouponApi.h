#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/NSObjCRuntime.h"
#include "service/BaseModel.h"

class KZRequestOperation;

// Everything about coupons: a store's coupon lists, the online mall's, the member's own, their
// counts, taking, buying, one coupon's detail, the picture of a coupon code's QR symbol, and a coupon
// order's refund. Made for one call, like every service object.
//
// Coupon sources are the texts "offline" (a store's), "shanghu" (merchants near or inside a store)
// and "online" (shops of the online mall, whose requests name the member "member_id"). An empty
// access token is left out of every request that carries one, but the online take sends it empty.
// The list requests return the running operation, for callers that cancel a search still running.
class CouponApi : public BaseModel {
public:
    // "coupon/my_coupon_count": "offline", "shanghu", "online" — how many coupons of each the member holds.
    void myCouponCounts(int64_t userId, const std::string& accessToken, ResponseBlock response,
                        FailureBlock failure);

    // A store's coupons of one source. The kind filter goes as "type" and a category of 0 means all;
    // an empty keyword is left out. Pages count from 0; the server chooses their size.
    std::shared_ptr<KZRequestOperation> couponList(const std::string& storeId, const std::string& source,
                                                   const std::string& sort, NSInteger categoryId,
                                                   const std::string& categoryKey, const std::string& keyWord,
                                                   NSInteger pageIndex, ResponseBlock response,
                                                   FailureBlock failure);
    // The online mall's coupons of one category ("client_type", empty for all).
    std::shared_ptr<KZRequestOperation> onlineCouponList(const std::string& clientType, const std::string& sort,
                                                         NSInteger pageIndex, ResponseBlock response,
                                                         FailureBlock failure);
    // The member's own coupons of a store or merchant source: "all", "used", "timeout", "refund", or
    // "timeouting" for those about to expire.
    std::shared_ptr<KZRequestOperation> myCouponList(int64_t userId, const std::string& accessToken,
                                                     const std::string& listType, const std::string& couponSource,
                                                     const std::string& keyWord, NSInteger pageIndex,
                                                     ResponseBlock response, FailureBlock failure);
    // The member's own online coupons: "valid", "used" or "expired".
    std::shared_ptr<KZRequestOperation> myOnlineCouponList(int64_t userId, const std::string& accessToken,
                                                           const std::string& listType, NSInteger pageIndex,
                                                           ResponseBlock response, FailureBlock failure);

    // Taking a store or merchant coupon, and an online one (whose reply carries its new "getstatus").
    void fetchCoupon(int64_t userId, const std::string& accessToken, int64_t couponId,
                     const std::string& couponSource, ResponseBlock response, FailureBlock failure);
    void fetchOnlineCoupon(int64_t userId, const std::string& accessToken, int64_t merchantId, int64_t templateId,
                           ResponseBlock response, FailureBlock failure);
    // Buying a coupon: the reply names the order made for it ("order_no", "total_pay_amount").
    void purchaseCoupon(int64_t userId, const std::string& accessToken, int64_t couponId, NSUInteger quantity,
                        ResponseBlock response, FailureBlock failure);
    // One coupon as the member sees it; the values go as the caller holds them, empty where it has none.
    void couponDetail(int64_t userId, const std::string& couponId, const std::string& orderId,
                      const std::string& couponCode, const std::string& couponSource, ResponseBlock response,
                      FailureBlock failure);

    // The picture of a coupon code's QR symbol, from the asset server: a plain GET whose whole body is
    // the picture's path under the asset base address. The response gets that path as text, or nil
    // when the body is not UTF-8; no central handling runs. The user id is accepted and not sent.
    void couponQrCodeImage(int64_t userId, const std::string& couponCode, ResponseBlock response,
                           FailureBlock failure);

    // The progress of a coupon order's refund, and withdrawing it.
    void couponRefundDetail(int64_t userId, const std::string& accessToken, const std::string& orderId,
                            const std::string& couponCode, ResponseBlock response, FailureBlock failure);
    void cancelCouponRefund(int64_t userId, const std::string& accessToken, const std::string& orderId,
                            const std::string& couponCode, ResponseBlock response, FailureBlock failure);
};
