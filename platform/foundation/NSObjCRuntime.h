#pragma once

#include <cstdint>

// The integer types, their largest value, the "not found" marker and the comparison result that the
// app's code shares with every foundation class.
using NSInteger = long;            // 64-bit, as on the phones the app targets
using NSUInteger = unsigned long;

constexpr NSUInteger NSNotFound = static_cast<NSUInteger>(INT64_MAX);
constexpr NSInteger NSIntegerMax = INT64_MAX;

enum NSComparisonResult : NSInteger { NSOrderedAscending = -1, NSOrderedSame = 0, NSOrderedDescending = 1 };
