#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/MoneyAmount.h"
#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/Value.h"

// One coupon as the coupon replies carry it, read the same way by every coupon screen: an element of
// a coupon list (the store's, the online mall's, the member's own) or the reply of the detail
// request. The two differ only in the keys of the id and the price ("cpid" and "sell_price" in a
// list, "cp_id" and "cash_sell_amount" in a detail); everything else reads alike.
//
// A view over the dictionary, which it shares and never changes. Every key is optional and may carry
// the wrong type: a missing number reads 0, a missing text empty.
class CouponRecord {
public:
    // The kind codes are those the ticket lays out by.
    enum class Kind : NSInteger { None = -1, FullReduce = 0, Discount = 1, Change = 2, Cash = 3 };
    enum class GetStatus { Other, CanGet, HasGet, GetOver };

    static CouponRecord listRecord(Value record) { return CouponRecord(std::move(record), false); }
    static CouponRecord detailRecord(Value record) { return CouponRecord(std::move(record), true); }

    const Value& dictionary() const { return record_; }
    bool isDetailRecord() const { return detail_; }

    // "cpid", or "cp_id" of a detail; a number or its text.
    int64_t couponId() const;
    // "type", else "cp_type": "change", "discount", "fullred" or "cash"; anything else is no kind.
    Kind kind() const;
    // A cash coupon with "is_need_buy" 1 is bought, not taken.
    bool isNeedBuy() const;
    // "cp_title"; without one, an online coupon's "merchantName" followed by its "name".
    std::string title() const;
    // "sell_price", or "cash_sell_amount" of a detail, exactly as the reply wrote it (0 when there is
    // none); what a purchase sends, never read through a float.
    MoneyAmount price() const;
    // The face value as shown: "amount", else "key_no"; a number prints as it reads.
    std::string faceValue() const;
    // The short condition beside the value: "amount_detail", else "describe".
    std::string condition() const;
    // The validity's days: the part of "cp_use_start_time" and "cp_use_end_time" before the first blank.
    std::string useStartDate() const;
    std::string useEndDate() const;
    // The card level the coupon is meant for: the first of "1", "2", "3" that "cp_join_card_type"
    // contains, 0 when it contains none of them, nothing when the key is absent.
    std::optional<NSInteger> joinCardLevel() const;
    std::string mallsLimit() const;      // "cp_malls_limit", verbatim
    GetStatus getStatus() const;         // "getstatus"
    int64_t totals() const;              // "cp_totals": how many were issued
    int64_t takenNumber() const;         // "cp_geted_number": how many were taken
    bool isTimeout() const;              // "timeout" 1: the member's coupon expired
    bool isUsed() const;                 // "is_used" 1
    NSInteger refundStatus() const;      // "refund_status"; 1014 is refunded
    std::string status() const;          // a member's online coupon: "valid", "used" or "expired"
    std::string imageUrl() const;        // "cp_img"

    // Online coupons.
    int64_t merchantId() const;          // "merchantId": the shop
    int64_t templateId() const;          // "templateId", sent back as "template_id" to take it
    std::string clientType() const;      // "clientType"
    bool hasMerchantHome() const;        // "clientType" "bbc": a shop of the online mall with a home
    std::string merchantName() const;
    std::string name() const;

    // The member's side of a detail.
    // "cp_code", text or integer (its exact digits); non-empty: the member owns it.
    std::string couponCode() const;
    NSInteger couponStatus() const;      // "cp_status"; 1: used
    bool isRefund() const;               // "is_refund" 1
    std::string orderId() const;         // "order_id", text or integer; non-empty: it was bought
    NSInteger myCardType() const;        // "my_card_type": the member's card level
    std::string myCardNo() const;        // "my_card_no", text or integer: the member's card number

    // What buying the coupon hands order confirmation: "coupon_id" (the id), "name" ("cp_title" or
    // empty), "price" (the number whose shortest text is the price as the reply wrote it, so "19.9"
    // stays 19.9 and never drifts through a float), "quantity" 1 and "stock" 999.
    Value purchaseInfo() const;

    // Readings shared with the other coupon records.
    static Kind kindOf(std::string_view text);
    static GetStatus getStatusOf(std::string_view text);
    static std::string datePart(std::string_view dateTime);
    // A text or a number as the text it shows; containers and nothing read empty.
    static std::string textOf(const Value& value);
    // A number that names something (a card, a code, an order): a text as it stands, an integer as its
    // exact digits. A floating number names nothing, since its digits are no longer the sender's
    // (above 2^53, or beyond 64 bits where the reader makes integers floating, it names another one);
    // booleans, containers and nothing neither.
    static std::string identifierTextOf(const Value& value);

private:
    CouponRecord(Value record, bool detail) : record_(std::move(record)), detail_(detail) {}

    Value record_;
    bool detail_ = false;
};
