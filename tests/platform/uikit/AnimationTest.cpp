/*
 * Drives view block animations, named animations, layer animations and transitions against a clock
 * that the test moves by hand, so an end time can be checked from both sides without waiting. Two
 * things push work forward: clock->advance passes animation time, and loop.runUntilIdle delivers
 * what was queued for the next main queue turn. Model values change at once, while the layer's
 * animationKeys show what is still running. Completions and delegate calls are collected in locals
 * or in a shared log, and their order and finished flag are then compared.
 */
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UIKitTestFixture.h"
#include "platform/uikit/CAAnimationDelegate.h"
#include "platform/uikit/CABasicAnimation.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/CATransition.h"
#include "platform/uikit/UIView.h"

namespace {

using AnimationTest = UIKitTest;
using Keys = std::vector<std::string>;

// The first number is the duration and the second the delay, so the end lies at 0.2 + 0.3 = 0.5.
// The clock stops at 0.49, where the completion must still be unset, and the last 0.01 brings it.
TEST_F(AnimationTest, BlockAnimationSetsValuesAtOnceAndCompletesWhenTheClockPassesDelayPlusDuration) {
    auto view = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 10, 10));
    std::optional<bool> finished;
    UIView::animateWithDuration(0.3, 0.2, UIViewAnimationOptionCurveEaseOut, [&] {
        view->setAlpha(0);
        view->setFrame(CGRectMake(5, 5, 20, 20));
    }, [&](bool f) { finished = f; });

    EXPECT_EQ(view->alpha(), 0);
    EXPECT_EQ(view->frame(), CGRectMake(5, 5, 20, 20));
    // Setting the frame yields two animations, position and bounds, because a layer has no frame
    // animation of its own. The comparison is ordered: opacity comes first since alpha was changed
    // first.
    EXPECT_EQ(view->layer()->animationKeys(), (Keys{"opacity", "position", "bounds"}));
    clock->advance(0.49);
    EXPECT_FALSE(finished.has_value());
    clock->advance(0.01);
    ASSERT_TRUE(finished.has_value());
    EXPECT_TRUE(*finished);
    EXPECT_TRUE(view->layer()->animationKeys().empty());
}

TEST_F(AnimationTest, ABlockThatChangesNothingStillCompletesOnTheClock) {
    bool done = false;
    // With no property changed there is no layer animation to carry the completion, so the
    // duration alone must decide when it runs: not at 0.22, but at 0.23.
    UIView::animateWithDuration(0.23, [] {}, [&](bool) { done = true; });
    clock->advance(0.22);
    EXPECT_FALSE(done);
    clock->advance(0.01);
    EXPECT_TRUE(done);
}

TEST_F(AnimationTest, WithAnimationsOffTheCompletionRunsOnTheNextMainQueueTurn) {
    auto view = make<UIView>();
    std::optional<bool> finished;
    UIView::setAnimationsEnabled(false);
    UIView::animateWithDuration(5, [&] { view->setAlpha(0.5); }, [&](bool f) { finished = f; });
    // Animations are on again before the loop turns, so the outcome depends on the switch at the
    // time of the call. The clock never moves here, which rules out the 5 second duration as the
    // cause of the completion.
    UIView::setAnimationsEnabled(true);
    EXPECT_FALSE(finished.has_value());   // never inside the call
    EXPECT_TRUE(view->layer()->animationKeys().empty());
    loop.runUntilIdle();
    ASSERT_TRUE(finished.has_value());
    EXPECT_TRUE(*finished);

    // performWithoutAnimation switches them off only for its block.
    finished.reset();
    // The reset just before matters: the true left by the first completion would otherwise satisfy
    // the last check even if this block's completion never ran.
    UIView::performWithoutAnimation([&] {
        EXPECT_FALSE(UIView::areAnimationsEnabled());
        UIView::animateWithDuration(5, [&] { view->setAlpha(1); }, [&](bool f) { finished = f; });
    });
    EXPECT_TRUE(UIView::areAnimationsEnabled());
    loop.runUntilIdle();
    EXPECT_TRUE(finished.value_or(false));
}

TEST_F(AnimationTest, ALaterAnimationOfTheSamePropertyLeavesTheEarlierCompletionAlone) {
    auto view = make<UIView>();
    std::vector<std::pair<int, bool>> completions;
    // The first animation runs from 0 to 0.5 and the second from 0.1 to 0.3. The later one
    // therefore completes first, and the pairs record both that order and each finished flag.
    UIView::animateWithDuration(0.5, [&] { view->setAlpha(0.5); }, [&](bool f) { completions.emplace_back(1, f); });
    clock->advance(0.1);
    UIView::animateWithDuration(0.2, [&] { view->setAlpha(0); }, [&](bool f) { completions.emplace_back(2, f); });
    // The key "opacity" is still taken by the running animation, so the second gets a numbered key
    // instead of replacing it. Replacing it would end the first block early with false.
    EXPECT_EQ(view->layer()->animationKeys(), (Keys{"opacity", "opacity-2"}));
    clock->advance(0.2);
    EXPECT_EQ(completions, (std::vector<std::pair<int, bool>>{{2, true}}));
    clock->advance(0.2);
    EXPECT_EQ(completions, (std::vector<std::pair<int, bool>>{{2, true}, {1, true}}));
    EXPECT_EQ(view->alpha(), 0);
}

TEST_F(AnimationTest, RemovingTheLayersAnimationsEndsARepeatingBlockWithNo) {
    auto strip = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 100, 10));
    std::optional<bool> finished;
    UIView::animateWithDuration(25, 0, UIViewAnimationOptionRepeat | UIViewAnimationOptionCurveLinear,
                                [&] { strip->setFrame(CGRectMake(-50, 0, 100, 10)); }, [&](bool f) { finished = f; });
    // 100 seconds is four full passes of 25, so a repeating block that completed after a pass
    // would show up here.
    clock->advance(100);
    EXPECT_FALSE(finished.has_value());
    EXPECT_FALSE(strip->layer()->animationKeys().empty());

    strip->layer()->removeAllAnimations();
    EXPECT_FALSE(finished.has_value());   // told on the next turn
    loop.runUntilIdle();
    ASSERT_TRUE(finished.has_value());
    EXPECT_FALSE(*finished);
}

// Writes delegate calls as text in arrival order, so one comparison covers both order and outcome.
// An animation is named by its "AnimationId" value, not by its layer key, which lets two
// animations under one key be told apart.
class AnimationLog : public CAAnimationDelegate {
public:
    void animationDidStart(CAAnimation& a) override { events.push_back("start " + a.associatedValue("AnimationId").stringValue()); }
    void animationDidStop(CAAnimation& a, bool finished) override {
        events.push_back("stop " + a.associatedValue("AnimationId").stringValue() + (finished ? " YES" : " NO"));
    }
    std::vector<std::string> events;
};

// Builds a quarter turn that is not yet on any layer; the caller picks the key and may change
// timing or fill first. Several animations may share one log.
std::shared_ptr<CABasicAnimation> rotation(const std::string& id, double duration, const std::shared_ptr<AnimationLog>& log) {
    auto animation = CABasicAnimation::animationWithKeyPath("transform.rotation.x");
    animation->setFromValue(0.0);
    animation->setToValue(-M_PI / 2);
    animation->setDuration(duration);
    animation->setDelegate(log);
    animation->setAssociatedValue("AnimationId", id);
    return animation;
}

TEST_F(AnimationTest, BasicAnimationTellsItsDelegateWhenItStartsAndWhenTheClockEndsIt) {
    auto layer = CALayer::layer();
    auto log = std::make_shared<AnimationLog>();
    auto top = rotation("TopAnimation", 0.3, log);
    // Keeps the animation under its key after its end. With the default it would be gone by then,
    // as the next test shows for "flip".
    top->setRemovedOnCompletion(false);
    top->setFillMode(kCAFillModeForwards);
    layer->addAnimation(top, "TopAnimation");
    // Adding does not call the delegate from inside addAnimation; the start is told when the loop
    // runs.
    EXPECT_TRUE(log->events.empty());
    loop.runUntilIdle();
    EXPECT_EQ(log->events, (Keys{"start TopAnimation"}));

    clock->advance(0.29);
    EXPECT_EQ(log->events.size(), 1u);
    clock->advance(0.01);
    EXPECT_EQ(log->events, (Keys{"start TopAnimation", "stop TopAnimation YES"}));
    // Kept after its end, as asked.
    EXPECT_EQ(layer->animationForKey("TopAnimation"), top);
    layer->removeAnimationForKey("TopAnimation");
    loop.runUntilIdle();
    EXPECT_EQ(log->events.size(), 2u);   // an ended animation is not stopped twice
    EXPECT_EQ(layer->animationForKey("TopAnimation"), nullptr);
}

TEST_F(AnimationTest, ANewAnimationUnderTheSameKeyStopsTheOldOneUnfinished) {
    auto layer = CALayer::layer();
    auto log = std::make_shared<AnimationLog>();
    layer->addAnimation(rotation("first", 1.0, log), "flip");
    loop.runUntilIdle();
    // The first animation would end at 1.0. The second starts here at 0.5 and ends at 1.5, so the
    // later steps land on 1.1, past the first one's end, and then on 1.5.
    clock->advance(0.5);
    auto second = rotation("second", 1.0, log);
    layer->addAnimation(second, "flip");
    EXPECT_EQ(layer->animationForKey("flip"), second);
    loop.runUntilIdle();
    // The replaced animation's stop arrives before its successor's start, although both are
    // delivered in the same run of the loop.
    EXPECT_EQ(log->events, (Keys{"start first", "stop first NO", "start second"}));

    clock->advance(0.6);   // past the first one's end: nothing more from it
    EXPECT_EQ(log->events.size(), 3u);
    clock->advance(0.4);
    EXPECT_EQ(log->events.back(), "stop second YES");
    EXPECT_EQ(layer->animationForKey("flip"), nullptr);   // removed on completion by default
}

TEST_F(AnimationTest, TimingAddsUpRepeatsAndReversalsAndKeylessTransitionsGoUnderTransition) {
    auto layer = CALayer::layer();
    auto log = std::make_shared<AnimationLog>();
    auto twice = rotation("twice", 0.5, log);
    twice->setRepeatCount(2);
    twice->setAutoreverses(true);
    // Reversing doubles each pass and the repeat count multiplies that: 0.5 * 2 * 2 = 2.0. The
    // delegate must hear the stop only after all of it, hence the steps to 1.99 and 2.0.
    EXPECT_DOUBLE_EQ(twice->activeDuration(), 2.0);
    // No duration was set on this one, so 0.25 is the default.
    EXPECT_DOUBLE_EQ(CABasicAnimation::animationWithKeyPath("opacity")->activeDuration(), 0.25);
    layer->addAnimation(twice, "twice");
    loop.runUntilIdle();
    clock->advance(1.99);
    EXPECT_EQ(log->events, (Keys{"start twice"}));
    clock->advance(0.01);
    EXPECT_EQ(log->events.back(), "stop twice YES");

    auto cube = CATransition::animation();
    cube->setType("cube");
    cube->setSubtype(kCATransitionFromTop);
    cube->setDuration(1.0);
    layer->addAnimation(cube, "");
    EXPECT_EQ(layer->animationKeys(), (Keys{"transition"}));
    clock->advance(1.0);
    EXPECT_TRUE(layer->animationKeys().empty());
}

TEST_F(AnimationTest, NamedAnimationsReportTheirNameWhenTheyStop) {
    auto view = make<UIView>();
    std::vector<std::pair<std::string, bool>> stops;
    UIView::beginAnimations("StartRefreshLoading");
    UIView::setAnimationDuration(0.5);
    UIView::setAnimationCurve(UIViewAnimationCurve::EaseInOut);
    // The duration, curve and callback are set between begin and commit, before the change they
    // apply to. The callback gets the name passed to beginAnimations, so one callback could serve
    // several animations.
    UIView::setAnimationDidStopCallback([&](const std::string& id, bool f) { stops.emplace_back(id, f); });
    view->setBounds(CGRectMake(0, -50, 0, 0));
    UIView::commitAnimations();
    EXPECT_EQ(view->bounds(), CGRectMake(0, -50, 0, 0));
    clock->advance(0.49);
    EXPECT_TRUE(stops.empty());
    clock->advance(0.01);
    EXPECT_EQ(stops, (std::vector<std::pair<std::string, bool>>{{"StartRefreshLoading", true}}));
}

TEST_F(AnimationTest, TransitionWithViewPutsATransitionOnTheLayerUntilTheClockEndsIt) {
    auto view = make<UIView>();
    std::optional<bool> finished;
    UIView::transitionWithView(view, 0.4, UIViewAnimationOptionTransitionCrossDissolve, [&] { view->setAlpha(0.2); },
                               [&](bool f) { finished = f; });
    EXPECT_EQ(view->alpha(), 0.2);
    // animationForKey hands back the general animation type, so the cast both proves that this is
    // a transition and gives access to its type. The assertion that follows must stop the test on
    // null, because the next check dereferences it.
    auto transition = std::dynamic_pointer_cast<CATransition>(view->layer()->animationForKey("transition"));
    ASSERT_NE(transition, nullptr);
    EXPECT_EQ(transition->type(), kCATransitionFade);
    EXPECT_EQ(view->layer()->animationKeys(), (Keys{"transition"}));   // the change itself is not animated
    clock->advance(0.4);
    EXPECT_TRUE(finished.value_or(false));
}

TEST_F(AnimationTest, FreeingAnAnimatedViewEndsItsBlockUnfinished) {
    auto view = make<UIView>();
    std::optional<bool> finished;
    UIView::animateWithDuration(1, [&] { view->setAlpha(0); }, [&](bool f) { finished = f; });
    // Drops the test's reference while the animation is under way. The change block captured the
    // variable by reference and has already run, and the completion does not touch the view. The
    // clock stays still, so the false can only come from the view going away.
    view.reset();
    loop.runUntilIdle();
    ASSERT_TRUE(finished.has_value());
    EXPECT_FALSE(*finished);
}

}  // namespace
