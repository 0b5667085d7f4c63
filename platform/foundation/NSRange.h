#pragma once

#include "platform/foundation/NSObjCRuntime.h"

// A span of a text or of a list. For texts, location and length count UTF-16 units (see NSString).
struct NSRange {
    NSUInteger location = 0;
    NSUInteger length = 0;

    friend bool operator==(NSRange, NSRange) = default;
};

inline NSRange NSMakeRange(NSUInteger location, NSUInteger length) { return NSRange{location, length}; }
inline NSUInteger NSMaxRange(NSRange r) { return r.location + r.length; }
inline bool NSLocationInRange(NSUInteger location, NSRange r) {
    return location >= r.location && location - r.location < r.length;
}
