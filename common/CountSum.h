#pragma once

#include <limits>

#include "platform/foundation/NSObjCRuntime.h"

// Counts added up from what replies carry (quantities, stock, coupon counts, refund steps). A reply may
// hold any 64-bit number, and two large ones added would wrap round to a negative count, which C++
// leaves undefined; a sum stops at the limit of NSInteger instead, as far as a count can go.
class CountSum {
public:
    static NSInteger add(NSInteger total, NSInteger count) {
        NSInteger sum = 0;
        if (!__builtin_add_overflow(total, count, &sum)) return sum;
        return count > 0 ? std::numeric_limits<NSInteger>::max() : std::numeric_limits<NSInteger>::min();
    }
};
