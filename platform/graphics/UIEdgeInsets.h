/*
 * Holds edge distances as a plain value and shrinks rectangles by them.
 */
#pragma once

#include "platform/graphics/CGGeometry.h"

// Insets from each edge of a rectangle, in points.
struct UIEdgeInsets {
    CGFloat top = 0;
    CGFloat left = 0;
    CGFloat bottom = 0;
    CGFloat right = 0;
    friend bool operator==(const UIEdgeInsets&, const UIEdgeInsets&) = default;
};

inline constexpr UIEdgeInsets UIEdgeInsetsZero{};

inline UIEdgeInsets UIEdgeInsetsMake(CGFloat top, CGFloat left, CGFloat bottom, CGFloat right) {
    return {top, left, bottom, right};
}
inline bool UIEdgeInsetsEqualToEdgeInsets(const UIEdgeInsets& a, const UIEdgeInsets& b) { return a == b; }

// The size loses both opposite insets and is not held at zero: a width of 10 with 6 on the left
// and right gives -2. Negative insets enlarge the rectangle.
inline CGRect UIEdgeInsetsInsetRect(CGRect rect, const UIEdgeInsets& insets) {
    return CGRectMake(rect.origin.x + insets.left, rect.origin.y + insets.top,
                      rect.size.width - insets.left - insets.right, rect.size.height - insets.top - insets.bottom);
}
