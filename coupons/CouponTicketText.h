#pragma once

#include <string>

#include "platform/foundation/Value.h"

// What the coupon rows read alike from a coupon record: its kind and its validity line.
class CouponTicketText {
public:
    // Kind codes of the "type" texts; kNoKind for any other text.
    static constexpr int kNoKind = -1;
    static constexpr int kFullReduce = 0;   // "fullred"
    static constexpr int kDiscount = 1;     // "discount"
    static constexpr int kExchange = 2;     // "change"
    static constexpr int kCash = 3;         // "cash"

    static int kindCode(const std::string& type);

    // The date of a "date time" text: everything before its first blank.
    static std::string dateOf(const std::string& dateTime);
    // "start-end" of the record's "cp_use_start_time" and "cp_use_end_time" dates; empty unless both
    // are there.
    static std::string validityText(const Value& record);
};
