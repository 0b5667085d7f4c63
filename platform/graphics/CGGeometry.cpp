/*
 * Rectangle arithmetic on doubles that accepts negative sizes and a null rectangle marked by an
 * infinite origin. The edge getters go through CGRectStandardize, and the tests and combinations
 * build on those getters, so a rectangle drawn backwards behaves like its forward twin. Functions
 * that would do arithmetic on a null origin check for it first, since infinity would spread into
 * the result.
 */
#include "platform/graphics/CGGeometry.h"

#include <algorithm>
#include <cmath>

// The origin moves before the sign flips: x 10 with width -4 becomes x 6 with width 4.
CGRect CGRectStandardize(CGRect rect) {
    if (CGRectIsNull(rect)) return rect;
    if (rect.size.width < 0) {
        rect.origin.x += rect.size.width;
        rect.size.width = -rect.size.width;
    }
    if (rect.size.height < 0) {
        rect.origin.y += rect.size.height;
        rect.size.height = -rect.size.height;
    }
    return rect;
}

bool CGRectEqualToRect(CGRect a, CGRect b) {
    // Null rectangles equal each other whatever their sizes or finite coordinate, so they are
    // settled before fields are compared.
    if (CGRectIsNull(a) || CGRectIsNull(b)) return CGRectIsNull(a) && CGRectIsNull(b);
    return CGRectStandardize(a) == CGRectStandardize(b);
}

CGFloat CGRectGetMinX(CGRect rect) { return CGRectStandardize(rect).origin.x; }
CGFloat CGRectGetMinY(CGRect rect) { return CGRectStandardize(rect).origin.y; }
CGFloat CGRectGetWidth(CGRect rect) { return std::fabs(rect.size.width); }
CGFloat CGRectGetHeight(CGRect rect) { return std::fabs(rect.size.height); }
CGFloat CGRectGetMidX(CGRect rect) { return CGRectGetMinX(rect) + CGRectGetWidth(rect) / 2; }
CGFloat CGRectGetMidY(CGRect rect) { return CGRectGetMinY(rect) + CGRectGetHeight(rect) / 2; }
CGFloat CGRectGetMaxX(CGRect rect) { return CGRectGetMinX(rect) + CGRectGetWidth(rect); }
CGFloat CGRectGetMaxY(CGRect rect) { return CGRectGetMinY(rect) + CGRectGetHeight(rect); }

// One infinite coordinate, of either sign, is enough.
bool CGRectIsNull(CGRect rect) { return std::isinf(rect.origin.x) || std::isinf(rect.origin.y); }

bool CGRectIsEmpty(CGRect rect) {
    return CGRectIsNull(rect) || rect.size.width == 0 || rect.size.height == 0;
}

bool CGRectContainsPoint(CGRect rect, CGPoint point) {
    if (CGRectIsNull(rect)) return false;
    // Half-open edges give a point on the border between two adjoining rectangles to just one of
    // them.
    return point.x >= CGRectGetMinX(rect) && point.x < CGRectGetMaxX(rect) &&
           point.y >= CGRectGetMinY(rect) && point.y < CGRectGetMaxY(rect);
}

bool CGRectContainsRect(CGRect rect, CGRect other) {
    if (CGRectIsNull(rect) || CGRectIsNull(other)) return false;
    return CGRectGetMinX(other) >= CGRectGetMinX(rect) && CGRectGetMaxX(other) <= CGRectGetMaxX(rect) &&
           CGRectGetMinY(other) >= CGRectGetMinY(rect) && CGRectGetMaxY(other) <= CGRectGetMaxY(rect);
}

CGRect CGRectIntersection(CGRect a, CGRect b) {
    if (CGRectIsNull(a) || CGRectIsNull(b)) return CGRectNull;
    const CGFloat minX = std::max(CGRectGetMinX(a), CGRectGetMinX(b));
    const CGFloat minY = std::max(CGRectGetMinY(a), CGRectGetMinY(b));
    const CGFloat maxX = std::min(CGRectGetMaxX(a), CGRectGetMaxX(b));
    const CGFloat maxY = std::min(CGRectGetMaxY(a), CGRectGetMaxY(b));
    // Strict comparison: spans 0 to 10 and 10 to 20 give a zero-width rectangle at 10, not null.
    // CGRectIntersectsRect relies on its empty test to reject that case.
    if (maxX < minX || maxY < minY) return CGRectNull;
    return CGRectMake(minX, minY, maxX - minX, maxY - minY);
}

bool CGRectIntersectsRect(CGRect a, CGRect b) { return !CGRectIsEmpty(CGRectIntersection(a, b)); }

CGRect CGRectUnion(CGRect a, CGRect b) {
    // Only null is skipped. An empty rectangle at 0, 0 still stretches the union to reach it.
    if (CGRectIsNull(a)) return CGRectStandardize(b);
    if (CGRectIsNull(b)) return CGRectStandardize(a);
    const CGFloat minX = std::min(CGRectGetMinX(a), CGRectGetMinX(b));
    const CGFloat minY = std::min(CGRectGetMinY(a), CGRectGetMinY(b));
    const CGFloat maxX = std::max(CGRectGetMaxX(a), CGRectGetMaxX(b));
    const CGFloat maxY = std::max(CGRectGetMaxY(a), CGRectGetMaxY(b));
    return CGRectMake(minX, minY, maxX - minX, maxY - minY);
}

CGRect CGRectInset(CGRect rect, CGFloat dx, CGFloat dy) {
    if (CGRectIsNull(rect)) return rect;
    // Standardised first, so that a positive dx moves both edges inward; a negative one grows the
    // rectangle.
    rect = CGRectStandardize(rect);
    const CGFloat width = rect.size.width - 2 * dx;
    const CGFloat height = rect.size.height - 2 * dy;
    // Width 10 with dx 5 leaves a valid zero width; dx 6 gives -2 and so null.
    if (width < 0 || height < 0) return CGRectNull;
    return CGRectMake(rect.origin.x + dx, rect.origin.y + dy, width, height);
}

// A negative size is kept as it came.
CGRect CGRectOffset(CGRect rect, CGFloat dx, CGFloat dy) {
    if (CGRectIsNull(rect)) return rect;
    rect.origin.x += dx;
    rect.origin.y += dy;
    return rect;
}

CGRect CGRectIntegral(CGRect rect) {
    if (CGRectIsNull(rect)) return rect;
    // Edges are rounded, not the size: x 0.5 with width 1 spans 0.5 to 1.5 and becomes 0 to 2.
    const CGFloat minX = std::floor(CGRectGetMinX(rect));
    const CGFloat minY = std::floor(CGRectGetMinY(rect));
    const CGFloat maxX = std::ceil(CGRectGetMaxX(rect));
    const CGFloat maxY = std::ceil(CGRectGetMaxY(rect));
    return CGRectMake(minX, minY, maxX - minX, maxY - minY);
}
