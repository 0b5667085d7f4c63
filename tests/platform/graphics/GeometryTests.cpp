/*
 * Pins down the arithmetic of affine transforms, rectangles and edge insets by feeding in small
 * numbers whose results can be worked out by hand. The transform tests build a matrix, push points
 * or a rectangle through it and compare within a tolerance, since sines and cosines round. The
 * rectangle tests mostly compare exactly, and return several times to two special inputs: negative
 * sizes and the null rectangle. No test shares state with another, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/graphics/CGAffineTransform.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/UIEdgeInsets.h"

namespace {

constexpr double kPi = std::numbers::pi;

// The tolerance is needed because cos(π/2) does not come out as exactly 0 in floating point.
void expectPointNear(CGPoint actual, CGPoint expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
}

TEST(AffineTransform, ConcatAppliesTheFirstTransformFirst) {
    const CGAffineTransform scale = CGAffineTransformMakeScale(2, 3);
    const CGAffineTransform move = CGAffineTransformMakeTranslation(10, 20);
    // Scale then move: (1, 1) → (2, 3) → (12, 23); the other order gives (22, 63).
    expectPointNear(CGPointApplyAffineTransform({1, 1}, CGAffineTransformConcat(scale, move)), {12, 23});
    // Move then scale: (1, 1) → (11, 21) → (22, 63).
    expectPointNear(CGPointApplyAffineTransform({1, 1}, CGAffineTransformConcat(move, scale)), {22, 63});
}

TEST(AffineTransform, TweenOrderScalesThenRotatesThenTranslates) {
    // The tween builds scale(sx, sy), then rotation, then translation, scale applied first.
    CGAffineTransform t = CGAffineTransformConcat(CGAffineTransformMakeScale(2, 1), CGAffineTransformMakeRotation(kPi / 2));
    t = CGAffineTransformConcat(t, CGAffineTransformMakeTranslation(5, 0));
    // (1, 0) → (2, 0) → (0, 2) → (5, 2)
    expectPointNear(CGPointApplyAffineTransform({1, 0}, t), {5, 2});
}

TEST(AffineTransform, TranslateScaleAndRotateStepBeforeTheGivenTransform) {
    const CGAffineTransform base = CGAffineTransformMakeScale(2, 2);
    // The translation happens in the scaled space: (0, 0) → (3, 4) → (6, 8).
    expectPointNear(CGPointApplyAffineTransform({0, 0}, CGAffineTransformTranslate(base, 3, 4)), {6, 8});
    expectPointNear(CGPointApplyAffineTransform({1, 0}, CGAffineTransformRotate(base, kPi)), {-2, 0});
    // The new scale acts before the existing move: (1, 1) → (3, 4) → (4, 5). The opposite order
    // would give (6, 8).
    expectPointNear(CGPointApplyAffineTransform({1, 1}, CGAffineTransformScale(CGAffineTransformMakeTranslation(1, 1), 3, 4)),
                    {4, 5});
}

TEST(AffineTransform, InvertUndoesTheTransform) {
    // The negative factor adds a mirroring. The determinant is 2 × -3 = -6, which is not zero, so
    // an inverse exists.
    CGAffineTransform t = CGAffineTransformConcat(CGAffineTransformMakeScale(2, -3), CGAffineTransformMakeRotation(0.7));
    t = CGAffineTransformConcat(t, CGAffineTransformMakeTranslation(-4, 9));
    const CGAffineTransform inverse = CGAffineTransformInvert(t);
    for (const CGPoint p : {CGPoint{0, 0}, CGPoint{1, 2}, CGPoint{-7.5, 3.25}}) {
        expectPointNear(CGPointApplyAffineTransform(CGPointApplyAffineTransform(p, t), inverse), p);
    }
    const CGAffineTransform both = CGAffineTransformConcat(t, inverse);
    EXPECT_NEAR(both.a, 1, 1e-12);
    EXPECT_NEAR(both.b, 0, 1e-12);
    EXPECT_NEAR(both.tx, 0, 1e-12);
    EXPECT_NEAR(both.ty, 0, 1e-12);

    // A zero factor flattens x, so nothing can undo it. The inversion then returns its input
    // unchanged, and a caller gets no other sign of failure here.
    const CGAffineTransform singular = CGAffineTransformMakeScale(0, 1);
    EXPECT_EQ(CGAffineTransformInvert(singular), singular);
}

TEST(AffineTransform, RectBecomesTheBoundingBoxOfItsCorners) {
    // A quarter turn takes (x, y) to (-y, x), so the corner (10, 20) lands on (-20, 10). The box
    // spans x from -20 to 0 and y from 0 to 10, its sides swapped.
    const CGRect r = CGRectApplyAffineTransform(CGRectMake(0, 0, 10, 20), CGAffineTransformMakeRotation(kPi / 2));
    EXPECT_NEAR(CGRectGetMinX(r), -20, 1e-9);
    EXPECT_NEAR(CGRectGetMinY(r), 0, 1e-9);
    EXPECT_NEAR(r.size.width, 20, 1e-9);
    EXPECT_NEAR(r.size.height, 10, 1e-9);
    EXPECT_TRUE(CGRectIsNull(CGRectApplyAffineTransform(CGRectNull, CGAffineTransformMakeScale(2, 2))));
}

TEST(Rect, GettersStandardiseNegativeSizes) {
    // Spans x from 6 to 10 and y from 14 to 20, hence the middle at 17. Equality also compares the
    // standardised forms.
    const CGRect r = CGRectMake(10, 20, -4, -6);
    EXPECT_EQ(CGRectGetMinX(r), 6);
    EXPECT_EQ(CGRectGetMaxX(r), 10);
    EXPECT_EQ(CGRectGetMidY(r), 17);
    EXPECT_EQ(CGRectGetWidth(r), 4);
    EXPECT_TRUE(CGRectEqualToRect(r, CGRectMake(6, 14, 4, 6)));
}

struct TwoRects {
    CGRect a;
    CGRect b;
    CGRect intersection;
    // Kept apart from the intersection because touching rectangles give a zero-width result that
    // is not null, yet do not count as intersecting.
    bool intersects;
    CGRect unionRect;
};

TEST(Rect, IntersectionAndUnion) {
    // The union covers any gap between the two, and a null rectangle adds nothing to it.
    const TwoRects cases[] = {
        {CGRectMake(0, 0, 10, 10), CGRectMake(5, 5, 10, 10), CGRectMake(5, 5, 5, 5), true, CGRectMake(0, 0, 15, 15)},
        {CGRectMake(0, 0, 10, 10), CGRectMake(2, 3, 4, 4), CGRectMake(2, 3, 4, 4), true, CGRectMake(0, 0, 10, 10)},
        // Touching edges meet in a line: not an intersection.
        {CGRectMake(0, 0, 10, 10), CGRectMake(10, 0, 5, 10), CGRectMake(10, 0, 0, 10), false, CGRectMake(0, 0, 15, 10)},
        {CGRectMake(0, 0, 10, 10), CGRectMake(20, 20, 5, 5), CGRectNull, false, CGRectMake(0, 0, 25, 25)},
        {CGRectMake(1, 2, 3, 4), CGRectNull, CGRectNull, false, CGRectMake(1, 2, 3, 4)},
    };
    for (const TwoRects& c : cases) {
        SCOPED_TRACE(testing::Message() << c.b.origin.x << "," << c.b.origin.y);
        EXPECT_TRUE(CGRectEqualToRect(CGRectIntersection(c.a, c.b), c.intersection));
        EXPECT_EQ(CGRectIntersectsRect(c.a, c.b), c.intersects);
        // Swapping the arguments must not change the answer.
        EXPECT_EQ(CGRectIntersectsRect(c.b, c.a), c.intersects);
        EXPECT_TRUE(CGRectEqualToRect(CGRectUnion(c.a, c.b), c.unionRect));
    }
}

TEST(Rect, ContainsPointIncludesMinimumEdgesOnly) {
    const CGRect r = CGRectMake(0, 0, 10, 10);
    EXPECT_TRUE(CGRectContainsPoint(r, {0, 0}));
    EXPECT_TRUE(CGRectContainsPoint(r, {9.99, 5}));
    EXPECT_FALSE(CGRectContainsPoint(r, {10, 5}));
    EXPECT_FALSE(CGRectContainsPoint(r, {5, -0.01}));
    EXPECT_FALSE(CGRectContainsPoint(CGRectNull, {0, 0}));
    // Unlike a point, an inner rectangle may reach the maximum edge: 2 + 8 = 10 fits, 2 + 9 = 11
    // does not.
    EXPECT_TRUE(CGRectContainsRect(r, CGRectMake(2, 2, 8, 8)));
    EXPECT_FALSE(CGRectContainsRect(r, CGRectMake(2, 2, 9, 8)));
}

TEST(Rect, InsetOffsetAndEmptiness) {
    EXPECT_EQ(CGRectInset(CGRectMake(0, 0, 10, 20), 2, 3), CGRectMake(2, 3, 6, 14));
    EXPECT_EQ(CGRectInset(CGRectMake(0, 0, 10, 20), -1, -1), CGRectMake(-1, -1, 12, 22));
    // Taking 6 from both sides of a width of 10 leaves -2. The result is null, not a negative size
    // that would standardise into a real rectangle.
    EXPECT_TRUE(CGRectIsNull(CGRectInset(CGRectMake(0, 0, 10, 20), 6, 0)));
    EXPECT_EQ(CGRectOffset(CGRectMake(1, 2, 3, 4), 10, -2), CGRectMake(11, 0, 3, 4));
    EXPECT_TRUE(CGRectIsNull(CGRectOffset(CGRectNull, 1, 1)));

    EXPECT_TRUE(CGRectIsEmpty(CGRectZero));
    EXPECT_TRUE(CGRectIsEmpty(CGRectMake(5, 5, 0, 10)));
    EXPECT_TRUE(CGRectIsEmpty(CGRectNull));
    // Null implies empty, but empty does not imply null.
    EXPECT_FALSE(CGRectIsNull(CGRectZero));
    // A width of -1 standardises to 1, so there is area.
    EXPECT_FALSE(CGRectIsEmpty(CGRectMake(0, 0, -1, 1)));
    // Edges round outwards: x from 0.5 to 2.7 becomes 0 to 3, y from 1.2 to 4.7 becomes 1 to 5.
    EXPECT_EQ(CGRectIntegral(CGRectMake(0.5, 1.2, 2.2, 3.5)), CGRectMake(0, 1, 3, 4));
}

TEST(EdgeInsets, InsetRectShrinksEachSide) {
    // Insets go top, left, bottom, right: width 100 - 10 - 20 = 70, height 50 - 5 - 15 = 30.
    EXPECT_EQ(UIEdgeInsetsInsetRect(CGRectMake(0, 0, 100, 50), UIEdgeInsetsMake(5, 10, 15, 20)), CGRectMake(10, 5, 70, 30));
    EXPECT_EQ(UIEdgeInsetsInsetRect(CGRectMake(3, 4, 10, 10), UIEdgeInsetsZero), CGRectMake(3, 4, 10, 10));
}

}  // namespace
