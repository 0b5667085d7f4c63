/*
 * Runs a view's frame, alpha and transform animations on a clock that moves only when a test
 * advances it. Each animation call hands its end values to the view's one tween, whose timer on
 * the main run loop steps the view until the duration is over and then runs the completion. The
 * tests stop the clock part of the way, compare the view with the curve's value there, then go
 * past the end. Others push run loop modes, replace a running animation or drop the view to see
 * what the timer does.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZTweenUtils.h"
#include "KZLibraries/KZView.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/KZLibraries/TweenReferenceCurves.h"

namespace {

// The length of one timer step: advancing the clock by this much lets a running tween fire once.
constexpr double kTick = 1.0 / 60.0;

class KZViewTest : public ::testing::Test {
protected:
    std::shared_ptr<KZView> makeView(CGRect frame, double alpha = 1) {
        auto view = make<KZView>(&KZView::initWithFrame, frame);
        view->setAlpha(alpha);
        return view;
    }

    // The main loop is shared by the whole process, so a test that pushes a mode has to pop it
    // again.
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    // Installed while the fixture is built, before a test can start an animation, so the tween's
    // timer is scheduled on this clock.
    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
};

// Near 200 a float resolves only about 0.000015, so the default tolerance leaves room for
// coordinates that went through single precision.
void expectFrameNear(CGRect actual, CGRect expected, double tolerance = 1e-4) {
    EXPECT_NEAR(actual.origin.x, expected.origin.x, tolerance);
    EXPECT_NEAR(actual.origin.y, expected.origin.y, tolerance);
    EXPECT_NEAR(actual.size.width, expected.size.width, tolerance);
    EXPECT_NEAR(actual.size.height, expected.size.height, tolerance);
}

// Every tween type, driven by the timer on the clock, follows its curve: which also pins the table
// from type codes to curves.
class KZViewCurveTest : public KZViewTest, public ::testing::WithParamInterface<tween_reference::Curve> {};

TEST_P(KZViewCurveTest, TheFrameFollowsTheTypesCurveOnTheClock) {
    const auto& curve = GetParam();
    auto view = makeView(CGRectMake(0, 50, 20, 20));
    // Going from 0 to 1 in one second makes origin.x the curve's own progress, which can be
    // compared with the reference values directly.
    view->animationToRect(CGRectMake(1, 50, 20, 20), 1.0f, curve.type, nullptr);
    clock->advance(0.25);
    EXPECT_NEAR(view->frame().origin.x, curve.quarter, 1e-5);
    clock->advance(0.25);
    EXPECT_NEAR(view->frame().origin.x, curve.half, 1e-5);
    clock->advance(0.25);
    EXPECT_NEAR(view->frame().origin.x, curve.threeQuarters, 1e-5);

    // A start other than 0, a negative change and a duration other than 1 show whether the curve
    // uses all three. On a straight line, 1.5 of 2 seconds gives 10 - 4 * 0.75 = 7.
    auto shifted = makeView(CGRectMake(10, 0, 20, 20));
    shifted->animationToRect(CGRectMake(6, 0, 20, 20), 2.0f, curve.type, nullptr);
    clock->advance(1.5);
    EXPECT_NEAR(shifted->frame().origin.x, curve.shifted, 1e-4);
    EXPECT_NEAR(shifted->frame().size.width, 20, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(EveryType, KZViewCurveTest, ::testing::ValuesIn(tween_reference::kCurves),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KZViewTest, ReachesItsEndFrameAndAlphaAfterTheDurationAndCompletesOnce) {
    auto view = makeView(CGRectMake(0, 0, 100, 40), 0.2);
    int completions = 0;
    // In this form the end alpha comes before the duration: alpha goes from 0.2 to 1 within half a
    // second.
    view->animationToRect(CGRectMake(60, 30, 200, 80), 1.0f, 0.5f, KZTweenUtils::QuadEaseOut, [&] { ++completions; });
    EXPECT_TRUE(view->tween()->isAnimating());

    clock->advance(0.25);
    // Half-way on a quadratic ease-out is three quarters of the change.
    expectFrameNear(view->frame(), CGRectMake(45, 22.5, 175, 70));
    // The share is 1 - (1 - 0.5)² = 0.75, which gives an alpha of 0.8, an x of 60 * 0.75 = 45 and
    // a width of 100 + 100 * 0.75 = 175.
    EXPECT_NEAR(view->alpha(), 0.2 + 0.75 * 0.8, 1e-5);
    EXPECT_EQ(completions, 0);

    clock->advance(0.25);
    expectFrameNear(view->frame(), CGRectMake(60, 30, 200, 80));
    EXPECT_NEAR(view->alpha(), 1.0, 1e-6);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(view->tween()->isAnimating());

    clock->advance(1);   // the timer is gone: nothing moves, nothing completes again
    expectFrameNear(view->frame(), CGRectMake(60, 30, 200, 80));
    EXPECT_EQ(completions, 1);
}

TEST_F(KZViewTest, TheAlphaAndRectFormsKeepWhatTheyDoNotAnimate) {
    auto view = makeView(CGRectMake(5, 5, 10, 10), 0.4);
    view->animationToAlpha(0.9f, 0.2f, KZTweenUtils::Linear, nullptr);
    clock->advance(0.2);
    expectFrameNear(view->frame(), CGRectMake(5, 5, 10, 10));
    EXPECT_NEAR(view->alpha(), 0.9, 1e-6);

    // By now alpha is 0.9, neither the initial 0.4 nor the default 1, so the rect form has to read
    // the view's present alpha to leave it alone.
    view->animationToRect(CGRectMake(0, 0, 30, 30), 0.2f, KZTweenUtils::Linear, nullptr);
    clock->advance(0.2);
    expectFrameNear(view->frame(), CGRectMake(0, 0, 30, 30));
    EXPECT_NEAR(view->alpha(), 0.9, 1e-6);
}

TEST_F(KZViewTest, ZeroDurationEndsOnTheFirstTickThenCompletesWithTheTweenReset) {
    auto view = makeView(CGRectMake(0, 0, 10, 10), 1);
    bool completed = false;
    view->animationToRect(CGRectMake(40, 50, 60, 70), 0.5f, 0, KZTweenUtils::BounceEaseOut, [&] {
        completed = true;
        // The end state is set and the tween is idle and reset before the completion runs.
        expectFrameNear(view->frame(), CGRectMake(40, 50, 60, 70));
        EXPECT_NEAR(view->alpha(), 0.5, 1e-6);
        const auto& tween = view->tween();
        EXPECT_FALSE(tween->isAnimating());
        // 0.3 is the tween's resting duration, not the 0 that was passed, which proves that the
        // reset came before this block.
        EXPECT_FLOAT_EQ(tween->duration(), 0.3f);
        EXPECT_EQ(tween->tweenType(), 0);
        EXPECT_EQ(tween->view(), nullptr);
        EXPECT_FALSE(tween->completedBlock());
    });
    // Even with no duration nothing happens inside the call itself: the end state and the
    // completion wait for the timer.
    EXPECT_FALSE(completed);
    expectFrameNear(view->frame(), CGRectMake(0, 0, 10, 10));

    clock->advance(kTick);
    EXPECT_TRUE(completed);
}

TEST_F(KZViewTest, ANewAnimationDropsTheRunningOnesCompletionAndStartsWhereItStands) {
    auto view = makeView(CGRectMake(0, 0, 10, 10));
    int firstCompletions = 0;
    int secondCompletions = 0;
    view->animationToRect(CGRectMake(100, 0, 10, 10), 1.0f, KZTweenUtils::Linear, [&] { ++firstCompletions; });
    // Kept to show below that the second call reuses this object instead of making another.
    const auto tween = view->tween();
    clock->advance(0.5);
    EXPECT_NEAR(view->frame().origin.x, 50, 1e-4);

    view->animationToRect(CGRectMake(0, 0, 10, 10), 0.5f, KZTweenUtils::Linear, [&] { ++secondCompletions; });
    EXPECT_EQ(view->tween(), tween);   // one tween serves every animation of the view
    // The way back starts at 50, so half of it leaves 25. Starting from the first animation's
    // target of 100 would give 50.
    clock->advance(0.25);
    EXPECT_NEAR(view->frame().origin.x, 25, 1e-4);

    // Two more seconds go beyond the ends of both animations, so a completion of the first that
    // was merely postponed would be counted too.
    clock->advance(2);
    EXPECT_NEAR(view->frame().origin.x, 0, 1e-4);
    EXPECT_EQ(firstCompletions, 0);
    EXPECT_EQ(secondCompletions, 1);
}

TEST_F(KZViewTest, ACompletionMayChainTheNextAnimation) {
    auto view = makeView(CGRectMake(0, 0, 10, 10), 0);
    std::vector<std::string> steps;
    // The completion starts an animation on the tween that is calling it. This works because the
    // tween is reset before the block runs; a reset afterwards would wipe out the new animation.
    view->animationToAlpha(1.0f, 0.1f, KZTweenUtils::Linear, [&] {
        steps.push_back("shown");
        view->animationToRect(CGRectMake(0, 80, 10, 10), 0.1f, KZTweenUtils::Linear, [&] { steps.push_back("moved"); });
    });
    // One advance carries both runs of 0.1 s: the timer started inside the completion fires during
    // the same advance.
    clock->advance(0.5);
    EXPECT_EQ(steps, (std::vector<std::string>{"shown", "moved"}));
    expectFrameNear(view->frame(), CGRectMake(0, 80, 10, 10));
    EXPECT_NEAR(view->alpha(), 1, 1e-6);
}

class KZViewOutOfRangeTypeTest : public KZViewTest, public ::testing::WithParamInterface<int> {};

TEST_P(KZViewOutOfRangeTypeTest, DrivesEveryValueToZero) {
    auto view = makeView(CGRectMake(10, 20, 30, 40), 0.8);
    bool completed = false;
    view->animationToRect(CGRectMake(50, 60, 70, 80), 1.0f, 0.5f, GetParam(), [&] { completed = true; });
    // A single tick is enough: an unknown type gives zero for each value from the first step, not
    // only at the end, and the size collapses too. The completion still comes.
    clock->advance(kTick);
    expectFrameNear(view->frame(), CGRectZero);
    EXPECT_EQ(view->alpha(), 0);
    clock->advance(1);
    EXPECT_TRUE(completed);
}

INSTANTIATE_TEST_SUITE_P(BeyondTheTable, KZViewOutOfRangeTypeTest, ::testing::Values(31, -1, 1000));

TEST_F(KZViewTest, TheTimerKeepsFiringWhileTheLoopTracksADrag) {
    auto view = makeView(CGRectMake(0, 0, 10, 10));
    bool completed = false;
    // Pushed before the animation starts, as when a finger is already dragging. A timer scheduled
    // for the default mode alone would not fire here, and the height would stay at 10.
    loop.pushMode(UITrackingRunLoopMode);
    view->animationToRect(CGRectMake(0, 0, 10, 90), 0.5f, KZTweenUtils::Linear, [&] { completed = true; });
    clock->advance(0.25);
    EXPECT_NEAR(view->frame().size.height, 50, 1e-4);
    clock->advance(0.25);
    EXPECT_TRUE(completed);
    loop.popMode();
}

TEST_F(KZViewTest, ALateFiringStillStepsOneSixtieth) {
    // A stalled main thread slows the animation down rather than skipping frames. The stall: the
    // loop runs in a mode of its own for a second, then the overdue timer fires once.
    auto view = makeView(CGRectMake(0, 0, 10, 10));
    view->animationToRect(CGRectMake(60, 0, 10, 10), 1.0f, KZTweenUtils::Linear, nullptr);
    // The tween's timer is not scheduled for this mode, so the second passes without a step and
    // leaves it overdue.
    loop.pushMode("StallMode");
    clock->advance(1);
    loop.popMode();
    loop.runUntilIdle();
    // 60 points in one second are one point per step of a sixtieth. A tween that measured the
    // elapsed time would already stand at 60.
    EXPECT_NEAR(view->frame().origin.x, 1, 1e-4);
    EXPECT_TRUE(view->tween()->isAnimating());
}

TEST_F(KZViewTest, TheTransformIsScaleThenRotationThenTranslationFromTheGivenStart) {
    auto view = makeView(CGRectMake(0, 0, 10, 10));
    view->setTransform(CGAffineTransformMakeTranslation(99, 99));   // not read: the start values rule
    bool completed = false;
    // Scale, rotation and translation are each given as end value, then start value; the end alpha
    // and the duration follow.
    view->animationToScale(CGPointMake(2, 3), CGPointMake(1, 1), float(std::numbers::pi / 2), 0, CGPointMake(10, 0),
                           CGPointZero, 0.5f, 0.5f, KZTweenUtils::Linear, [&] { completed = true; });
    clock->advance(kTick);
    // One of 30 steps moves tx to about 10 / 30 = 0.33. Had the transform set above been the
    // start, tx would still be near 99.
    EXPECT_LT(std::abs(view->transform().tx), 1);

    clock->advance(0.5);
    ASSERT_TRUE(completed);
    // (1, 0) scaled to (2, 0), turned a quarter to (0, 2), moved to (10, 2); (0, 1) to (−3, 0) to (7, 0).
    const CGPoint x = CGPointApplyAffineTransform(CGPointMake(1, 0), view->transform());
    // The unequal scales reveal the order: turned before scaling, (1, 0) would become (0, 1), then
    // (0, 3), and end at (10, 3).
    const CGPoint y = CGPointApplyAffineTransform(CGPointMake(0, 1), view->transform());
    EXPECT_NEAR(x.x, 10, 1e-5);
    EXPECT_NEAR(x.y, 2, 1e-5);
    EXPECT_NEAR(y.x, 7, 1e-5);
    EXPECT_NEAR(y.y, 0, 1e-5);
    EXPECT_NEAR(view->alpha(), 0.5, 1e-6);
}

TEST_F(KZViewTest, GrowingInWithBackEaseOutOvershootsThenSettles) {
    auto view = makeView(CGRectMake(0, 0, 100, 100), 0);
    view->animationToScale(CGPointMake(1, 1), CGPointMake(0.3, 0.3), 0, 0, CGPointZero, CGPointZero, 1, 0.3f,
                           KZTweenUtils::BackEaseOut, nullptr);
    double largest = 0;
    // Goes tick by tick because the overshoot lies between start and end, where a single long
    // advance would miss it. The usual back curve exceeds its change by about a tenth: 0.7 * 0.1
    // above 1 is 1.07.
    while (view->tween()->isAnimating()) {
        clock->advance(kTick);
        largest = std::max(largest, view->transform().a);
        ASSERT_NEAR(view->transform().a, view->transform().d, 1e-9);
    }
    EXPECT_GT(largest, 1.05);
    EXPECT_NEAR(view->transform().a, 1, 1e-5);
    EXPECT_NEAR(view->alpha(), 1, 1e-6);
}

TEST_F(KZViewTest, AViewThatGoesStopsItsTweenWithoutTheCompletion) {
    auto view = makeView(CGRectMake(0, 0, 10, 10));
    bool completed = false;
    view->animationToAlpha(0, 0.5f, KZTweenUtils::Linear, [&] { completed = true; });
    // Weak on purpose: a shared pointer here would itself keep the tween alive and expired() could
    // not become true.
    const std::weak_ptr<KZTweenUtils> tween = view->tween();
    clock->advance(0.1);
    // Drops the test's only reference to the view; the completion captures just the flag and
    // doesn't hold the view either.
    view.reset();
    EXPECT_TRUE(tween.expired());   // the timer let it go
    clock->advance(1);
    EXPECT_FALSE(completed);
}

}  // namespace
