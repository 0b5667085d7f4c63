#pragma once

#include <limits>

// Points, sizes and rectangles in points, with the phone's rules: a rectangle may have a negative
// size (the getters standardise it), and the null rectangle (an infinite origin) is what an empty
// intersection gives.
using CGFloat = double;

struct CGPoint {
    CGFloat x = 0;
    CGFloat y = 0;
    friend bool operator==(CGPoint, CGPoint) = default;
};

struct CGSize {
    CGFloat width = 0;
    CGFloat height = 0;
    friend bool operator==(CGSize, CGSize) = default;
};

struct CGRect {
    CGPoint origin;
    CGSize size;
    friend bool operator==(CGRect, CGRect) = default;
};

inline constexpr CGPoint CGPointZero{};
inline constexpr CGSize CGSizeZero{};
inline constexpr CGRect CGRectZero{};
inline constexpr CGRect CGRectNull{{std::numeric_limits<CGFloat>::infinity(), std::numeric_limits<CGFloat>::infinity()}, {}};

inline CGPoint CGPointMake(CGFloat x, CGFloat y) { return {x, y}; }
inline CGSize CGSizeMake(CGFloat width, CGFloat height) { return {width, height}; }
inline CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat width, CGFloat height) { return {{x, y}, {width, height}}; }

inline bool CGPointEqualToPoint(CGPoint a, CGPoint b) { return a == b; }
inline bool CGSizeEqualToSize(CGSize a, CGSize b) { return a == b; }
bool CGRectEqualToRect(CGRect a, CGRect b);   // compares the standardised rectangles

CGRect CGRectStandardize(CGRect rect);
CGFloat CGRectGetMinX(CGRect rect);
CGFloat CGRectGetMidX(CGRect rect);
CGFloat CGRectGetMaxX(CGRect rect);
CGFloat CGRectGetMinY(CGRect rect);
CGFloat CGRectGetMidY(CGRect rect);
CGFloat CGRectGetMaxY(CGRect rect);
CGFloat CGRectGetWidth(CGRect rect);
CGFloat CGRectGetHeight(CGRect rect);

bool CGRectIsNull(CGRect rect);
bool CGRectIsEmpty(CGRect rect);              // null, or no width or no height
bool CGRectContainsPoint(CGRect rect, CGPoint point);   // min edges inside, max edges outside
bool CGRectContainsRect(CGRect rect, CGRect other);
bool CGRectIntersectsRect(CGRect a, CGRect b);           // rectangles that only touch do not intersect
CGRect CGRectIntersection(CGRect a, CGRect b);           // CGRectNull when they do not meet
CGRect CGRectUnion(CGRect a, CGRect b);                  // the null rectangle adds nothing
CGRect CGRectInset(CGRect rect, CGFloat dx, CGFloat dy); // CGRectNull when the size would turn negative
CGRect CGRectOffset(CGRect rect, CGFloat dx, CGFloat dy);
CGRect CGRectIntegral(CGRect rect);                      // the smallest rectangle on whole points around it
