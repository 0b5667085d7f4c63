/*
 * Compares the tween equations, called with time, start, change and duration, with the reference
 * values in kCurves. The parameterized tests run once per table row, so a new row is covered
 * without further code. The back curves' overshoot argument is tested apart, as the table's
 * four-argument pointers cannot pass it.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "KZLibraries/KZTweenUtils.h"
#include "tests/KZLibraries/TweenReferenceCurves.h"

namespace {

using namespace tween_reference;

// The equations work in single precision.
constexpr double kTolerance = 2e-6;

class TweenEquationTest : public ::testing::TestWithParam<Curve> {};

TEST_P(TweenEquationTest, FollowsThePublishedEquation) {
    const Curve& curve = GetParam();
    EXPECT_NEAR(curve.equation(0.25f, 0, 1, 1), curve.quarter, kTolerance);
    EXPECT_NEAR(curve.equation(0.5f, 0, 1, 1), curve.half, kTolerance);
    EXPECT_NEAR(curve.equation(0.75f, 0, 1, 1), curve.threeQuarters, kTolerance);
    // The change is −4 instead of 1, so rounding errors grow fourfold and the tolerance with them.
    EXPECT_NEAR(curve.equation(1.5f, 10, -4, 2), curve.shifted, 4 * kTolerance);
}

TEST_P(TweenEquationTest, StartsAtTheStartAndEndsAtTheTarget) {
    const Curve& curve = GetParam();
    EXPECT_NEAR(curve.equation(0, 10, -4, 2), 10, 4 * kTolerance);
    EXPECT_NEAR(curve.equation(2, 10, -4, 2), 6, 4 * kTolerance);
}

// The names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(EveryCurve, TweenEquationTest, ::testing::ValuesIn(kCurves),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TweenBackOvershootTest, TheFifthArgumentIsTheOvershoot) {
    // Without overshoot the back curves are the cubic ones; a larger one reaches further.
    for (float t : {0.1f, 0.4f, 0.6f, 0.9f}) {
        EXPECT_NEAR(KZTweenUtils::backEaseInWithT(t, 3, 5, 1, 0), KZTweenUtils::cubicEaseInWithT(t, 3, 5, 1), 1e-5);
        EXPECT_NEAR(KZTweenUtils::backEaseOutWithT(t, 3, 5, 1, 0), KZTweenUtils::cubicEaseOutWithT(t, 3, 5, 1), 1e-5);
        EXPECT_NEAR(KZTweenUtils::backEaseInOutWithT(t, 3, 5, 1, 0), KZTweenUtils::cubicEaseInOutWithT(t, 3, 5, 1),
                    1e-5);
    }
    // Overshoot 3 gives 0.09 × (4 × 0.3 − 3) = −0.162, deeper below the start than the default's
    // −0.080.
    EXPECT_LT(KZTweenUtils::backEaseInWithT(0.3f, 0, 1, 1, 3), KZTweenUtils::backEaseInWithT(0.3f, 0, 1, 1));
    EXPECT_GT(KZTweenUtils::backEaseOutWithT(0.7f, 0, 1, 1, 3), KZTweenUtils::backEaseOutWithT(0.7f, 0, 1, 1));
}

}  // namespace
