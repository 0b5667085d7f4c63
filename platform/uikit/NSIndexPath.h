#pragma once

#include <compare>

#include "platform/foundation/NSObjCRuntime.h"

// A row (or item) of a section of a table or collection view. A value, made row first as
// indexPathForRow:inSection: reads; index paths compare by section, then by row, as the phone orders them.
class NSIndexPath {
public:
    constexpr NSIndexPath() = default;
    constexpr NSIndexPath(NSInteger row, NSInteger section) : section_(section), row_(row) {}

    static constexpr NSIndexPath indexPathForRow(NSInteger row, NSInteger section) { return {row, section}; }
    static constexpr NSIndexPath indexPathForItem(NSInteger item, NSInteger section) { return {item, section}; }

    constexpr NSInteger section() const { return section_; }
    constexpr NSInteger row() const { return row_; }
    constexpr NSInteger item() const { return row_; }

    constexpr NSComparisonResult compare(const NSIndexPath& other) const {
        const auto order = *this <=> other;
        return order < 0 ? NSOrderedAscending : order > 0 ? NSOrderedDescending : NSOrderedSame;
    }

    friend constexpr auto operator<=>(const NSIndexPath&, const NSIndexPath&) = default;
    friend constexpr bool operator==(const NSIndexPath&, const NSIndexPath&) = default;

private:
    // Declared in this order so that the defaulted comparison runs section first.
    NSInteger section_ = 0;
    NSInteger row_ = 0;
};
