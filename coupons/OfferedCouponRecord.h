#pragma once

#include <cstdint>
#include <string>

#include "coupons/CouponRecord.h"
#include "platform/foundation/Value.h"

// An online coupon that a goods detail ("goods_coupon") or a cart group ("onlineCoupons") offers for
// taking. The record is shared with the screen that offered it, so a take writes the coupon's new
// state into it and that screen sees the change too.
class OfferedCouponRecord {
public:
    explicit OfferedCouponRecord(Value record) : record_(std::move(record)) {}

    const Value& dictionary() const { return record_; }

    std::string faceValue() const;                // "key_no", a number printing as it reads
    CouponRecord::Kind kind() const;              // "type"
    std::string couponContent() const;            // the condition text
    std::string useStartDate() const;             // "cp_use_start_time" before its first blank
    std::string useEndDate() const;
    CouponRecord::GetStatus getStatus() const;    // "getstatus"
    int64_t templateId() const;
    int64_t merchantId() const;

    // Writes the state a take reply names into the record; false when the record is not one that may
    // change (an immutable or missing dictionary) or the state is no text.
    bool setGetStatus(const Value& getStatus);

private:
    Value record_;
};
