#pragma once

#include <climits>

#include "platform/foundation/NSObjCRuntime.h"

// The fields of a date in a calendar. A field that was not given holds NSDateComponentUndefined.
// weekday counts from 1 = Sunday to 7 = Saturday, as the Gregorian calendar does on the phone.
constexpr NSInteger NSDateComponentUndefined = LONG_MAX;

struct NSDateComponents {
    NSInteger year = NSDateComponentUndefined;
    NSInteger month = NSDateComponentUndefined;    // 1 – 12
    NSInteger day = NSDateComponentUndefined;      // 1 – 31
    NSInteger hour = NSDateComponentUndefined;     // 0 – 23
    NSInteger minute = NSDateComponentUndefined;
    NSInteger second = NSDateComponentUndefined;
    NSInteger weekday = NSDateComponentUndefined;  // 1 = Sunday … 7 = Saturday
};
