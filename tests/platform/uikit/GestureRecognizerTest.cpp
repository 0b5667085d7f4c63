/*
 * Checks tap, pan, swipe and pinch recognizers by moving simulated fingers over a window while a
 * manual clock supplies the time. The fixture nests a view that logs its touches inside a plain
 * outer view, so a test can compare what the recognizers did with what the touched view heard.
 * Recognizers made by the fixture write each action down as a name and a state number, where 1 is
 * began, 2 changed, 3 ended or recognized and 4 cancelled. Nothing waits for real time: a result
 * that depends on a delay appears when the clock is advanced.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TouchSimulation.h"
#include "UIKitTestFixture.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIGestureRecognizerDelegate.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UIPinchGestureRecognizer.h"
#include "platform/uikit/UISwipeGestureRecognizer.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UIWindow.h"

namespace {

using State = UIGestureRecognizerState;

// The log shows who got the touch: "ended" means the view kept it to the lift, "cancelled" that it
// was taken away. The overrides do not call the base, so touches are not handed on from here.
class TouchLog : public UIView {
public:
    void touchesBegan(const UITouchSet&, UIEvent*) override { log.push_back("began"); }
    void touchesMoved(const UITouchSet&, UIEvent*) override { log.push_back("moved"); }
    void touchesEnded(const UITouchSet&, UIEvent*) override { log.push_back("ended"); }
    void touchesCancelled(const UITouchSet&, UIEvent*) override { log.push_back("cancelled"); }
    // This is the touched view's own veto, separate from the answer a recognizer's delegate gives.
    bool gestureRecognizerShouldBegin(UIGestureRecognizer&) override { return allowsRecognizers; }
    std::vector<std::string> log;
    bool allowsRecognizers = true;
};

// The answers are read at each call, so a test can change them between two touches without setting
// the delegate again. As they start out, a recognizer may receive touches and begin, but not
// together with another.
class Answers : public UIGestureRecognizerDelegate {
public:
    bool gestureRecognizerShouldBegin(UIGestureRecognizer&) override { return shouldBegin; }
    bool shouldReceiveTouch(UIGestureRecognizer&, UITouch&) override { return receive; }
    bool shouldRecognizeSimultaneouslyWithGestureRecognizer(UIGestureRecognizer&, UIGestureRecognizer&) override {
        return simultaneous;
    }
    bool shouldBegin = true;
    bool receive = true;
    bool simultaneous = false;
};

class GestureRecognizerTest : public UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        // The leading :: is needed because the fixture's own make, which builds recognizers, hides
        // the free function.
        window = ::make<UIWindow>();
        outer = ::make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 320, 400));
        // With its origin at (20, 20) in an outer view that starts at zero, the inner view sees
        // window point (50, 60) as (30, 40).
        inner = ::make<TouchLog>(&TouchLog::initWithFrame, CGRectMake(20, 20, 200, 200));
        window->addSubview(outer);
        outer->addSubview(inner);
        window->makeKeyAndVisible();
    }

    // A recognizer whose every action is written down with its state.
    template <class R>
    std::shared_ptr<R> make(const std::string& name) {
        auto recognizer = std::make_shared<R>();
        // The action captures the fixture, so a recognizer must not fire after the test is over.
        // The empty target ties the action to no object's lifetime.
        recognizer->addTarget({}, [this, name](UIGestureRecognizer& r) {
            actions.push_back(name + ":" + std::to_string(static_cast<int>(r.state())));
        });
        return recognizer;
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIView> outer;
    std::shared_ptr<TouchLog> inner;
    std::vector<std::string> actions;
};

TEST_F(GestureRecognizerTest, ATapOnASubviewFiresItsActionAndTakesTheTouchFromTheView) {
    auto tap = make<UITapGestureRecognizer>("tap");
    outer->addGestureRecognizer(tap);
    EXPECT_EQ(tap->view(), outer);

    CGPoint seen;
    // This is added beside the logging action, and both run for the same tap. The location has to
    // be read inside the action, while the touch is still the recognizer's.
    tap->addTarget({}, [&](UIGestureRecognizer& r) { seen = r.locationInView(inner); });
    tapAt(window, CGPointMake(50, 60));
    EXPECT_EQ(actions, std::vector<std::string>{"tap:3"});
    EXPECT_EQ(seen, CGPointMake(30, 40));
    // The view hears the touch begin straight away and gets "cancelled" in place of "ended" once
    // the tap is recognized.
    EXPECT_EQ(inner->log, (std::vector<std::string>{"began", "cancelled"}));
    EXPECT_EQ(tap->state(), State::Possible) << "ready for the next tap";

    tap->setCancelsTouchesInView(false);
    inner->log.clear();
    tapAt(window, CGPointMake(50, 60));
    EXPECT_EQ(actions.size(), 2u);
    EXPECT_EQ(inner->log, (std::vector<std::string>{"began", "ended"}));

    // The action's target is not kept: once it is gone, so is its action.
    auto target = std::make_shared<int>(0);
    int targeted = 0;
    tap->addTarget(target, [&](UIGestureRecognizer&) { ++targeted; });
    tapAt(window, CGPointMake(50, 60));
    // Only the action bound to this target stops. The logging action has no target and goes on, so
    // four taps give four entries while the targeted count stays at 1.
    target.reset();
    tapAt(window, CGPointMake(50, 60));
    EXPECT_EQ(targeted, 1);
    EXPECT_EQ(actions.size(), 4u);
}

// A button keeps its taps from the tap recognizers behind it (a screen's keyboard-closing tap), while
// its own recognizers and the recognizers of other views still work.
TEST_F(GestureRecognizerTest, AControlKeepsItsTapsFromTheRecognizersBehindIt) {
    auto tap = make<UITapGestureRecognizer>("behind");
    outer->addGestureRecognizer(tap);
    auto button = ::make<UIControl>(&UIControl::initWithFrame, CGRectMake(100, 100, 60, 40));
    int pressed = 0;
    button->addTarget({}, [&](UIControl&) { ++pressed; }, UIControlEventTouchUpInside);
    // The control is added after the inner view and so lies over it. It covers x 100 to 160 and y
    // 100 to 140, which puts the tap at (120, 110) on the control.
    outer->addSubview(button);

    tapAt(window, CGPointMake(120, 110));
    EXPECT_EQ(pressed, 1);
    EXPECT_TRUE(actions.empty());

    tapAt(window, CGPointMake(50, 60));   // outside the button the recognizer still takes taps
    EXPECT_EQ(actions, std::vector<std::string>{"behind:3"});

    auto own = make<UITapGestureRecognizer>("own");
    button->addGestureRecognizer(own);
    tapAt(window, CGPointMake(120, 110));
    // Only the newest entry is read, since the log still holds the earlier tap outside the button.
    EXPECT_EQ(actions.back(), "own:3");
}

struct TapCase {
    const char* name;
    NSUInteger taps;
    NSUInteger touches;
    // Gets the fixture's window and clock, so a case can put time between its touches.
    std::function<void(const std::shared_ptr<UIWindow>&, ManualClock&)> perform;
    bool recognized;
};

void PrintTo(const TapCase& c, std::ostream* os) { *os << c.name; }

class TapCaseTest : public GestureRecognizerTest, public ::testing::WithParamInterface<TapCase> {};

TEST_P(TapCaseTest, RecognizesOnlyTheTapItWasMadeFor) {
    auto tap = make<UITapGestureRecognizer>("tap");
    tap->setNumberOfTapsRequired(GetParam().taps);
    tap->setNumberOfTouchesRequired(GetParam().touches);
    outer->addGestureRecognizer(tap);
    GetParam().perform(window, *clock);
    // Time runs on after the touches so that a recognizer still waiting for another tap settles
    // before the actions are counted.
    clock->advance(1);
    EXPECT_EQ(actions.size(), GetParam().recognized ? 1u : 0u);
}

const CGPoint kAt{50, 60};

INSTANTIATE_TEST_SUITE_P(
    Cases, TapCaseTest,
    ::testing::Values(
        TapCase{"Single", 1, 1, [](auto& w, auto&) { tapAt(w, kAt); }, true},
        TapCase{"MovedTooFar",
                1, 1,
                [](auto& w, auto&) {
                    SimulatedFinger f(w, kAt);
                    // Eleven points is too far for a tap. The 6 by 6 move in the next case is
                    // about 8.5 points along the diagonal and still passes.
                    f.moveBy(11, 0);
                    f.lift();
                },
                false},
        TapCase{"MovedALittle",
                1, 1,
                [](auto& w, auto&) {
                    SimulatedFinger f(w, kAt);
                    f.moveBy(6, 6);
                    f.lift();
                },
                true},
        TapCase{"CancelledBySystem",
                1, 1,
                [](auto& w, auto&) {
                    SimulatedFinger f(w, kAt);
                    f.cancel();
                },
                false},
        TapCase{"DoubleInTime",
                2, 1,
                [](auto& w, auto& c) {
                    tapAt(w, kAt);
                    // Two taps 0.3 seconds apart make a double tap, and 0.4 is too long. The test
                    // of a waiting single tap below narrows the limit to between 0.34 and 0.36.
                    c.advance(0.3);
                    tapAt(w, kAt);
                },
                true},
        TapCase{"DoubleTooSlow",
                2, 1,
                [](auto& w, auto& c) {
                    tapAt(w, kAt);
                    c.advance(0.4);
                    tapAt(w, kAt);
                },
                false},
        TapCase{"TwoFingers",
                1, 2,
                [](auto& w, auto&) {
                    // Both fingers are down before either lifts. That is what makes this one tap
                    // with two touches and not two taps in a row.
                    SimulatedFinger a(w, kAt), b(w, CGPointMake(80, 60));
                    a.lift();
                    b.lift();
                },
                true},
        TapCase{"OneFingerForATwoFingerTap", 1, 2, [](auto& w, auto&) { tapAt(w, kAt); }, false},
        TapCase{"TwoFingersForAOneFingerTap",
                1, 1,
                [](auto& w, auto&) {
                    // The same gesture as above fails here: a second finger rules out a recognizer
                    // that asks for one.
                    SimulatedFinger a(w, kAt), b(w, CGPointMake(80, 60));
                    a.lift();
                    b.lift();
                },
                false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GestureRecognizerTest, ASingleTapWaitsForTheDoubleTapToFail) {
    auto single = make<UITapGestureRecognizer>("single");
    auto dbl = make<UITapGestureRecognizer>("double");
    dbl->setNumberOfTapsRequired(2);
    // The single tap may fire only after the double tap has failed, which happens by timeout when
    // no second tap comes.
    single->requireGestureRecognizerToFail(dbl);
    inner->addGestureRecognizer(single);
    inner->addGestureRecognizer(dbl);

    tapAt(window, kAt);
    EXPECT_TRUE(actions.empty()) << "held while a second tap may come";
    // Only the action is held back, not the view's touch. Nothing has been recognized when the
    // finger lifts, so the view gets an ordinary "ended".
    EXPECT_EQ(inner->log, (std::vector<std::string>{"began", "ended"}));
    clock->advance(0.34);
    EXPECT_TRUE(actions.empty());
    // Together with the step before this makes 0.36 seconds, enough for the double tap to give up
    // and release the single one.
    clock->advance(0.02);
    EXPECT_EQ(actions, std::vector<std::string>{"single:3"});

    actions.clear();
    tapAt(window, kAt);
    clock->advance(0.2);
    tapAt(window, kAt);
    // The extra second would bring out a single tap that was still waiting; none may follow the
    // double.
    clock->advance(1);
    EXPECT_EQ(actions, std::vector<std::string>{"double:3"}) << "the single tap fails with the double's success";

    // And the pair works again afterwards.
    actions.clear();
    tapAt(window, kAt);
    clock->advance(0.5);
    EXPECT_EQ(actions, std::vector<std::string>{"single:3"});
}

TEST_F(GestureRecognizerTest, APanReportsTranslationAndVelocityOnTheClock) {
    auto pan = make<UIPanGestureRecognizer>("pan");
    outer->addGestureRecognizer(pan);
    // The scaling tells the units apart: 20 points in the outer view are 10 in the inner one.
    inner->setTransform(CGAffineTransformMakeScale(2, 2));

    SimulatedFinger finger(window, CGPointMake(100, 100));
    finger.moveBy(6, 0);
    EXPECT_EQ(pan->state(), State::Possible) << "under ten points";
    clock->advance(0.1);
    // This brings the total to 20 points and starts the pan. The translation counts from where the
    // finger went down, the first 6 points included, while the velocity is that of the latest move
    // alone: 14 points in 0.1 seconds is 140.
    finger.moveBy(14, 0);
    EXPECT_EQ(pan->state(), State::Began);
    EXPECT_EQ(pan->translationInView(outer), CGPointMake(20, 0));
    EXPECT_EQ(pan->translationInView(inner), CGPointMake(10, 0)) << "in the scaled view's own units";
    EXPECT_NEAR(pan->velocityInView(outer).x, 140, 0.01);
    EXPECT_EQ(inner->log, (std::vector<std::string>{"began", "moved", "cancelled"}));

    clock->advance(0.05);
    // Thirty points up in 0.05 seconds gives -600, and the earlier sideways movement leaves no
    // trace in the velocity.
    finger.moveBy(0, -30);
    EXPECT_EQ(pan->state(), State::Changed);
    EXPECT_NEAR(pan->velocityInView(outer).y, -600, 0.01);
    EXPECT_NEAR(pan->velocityInView(outer).x, 0, 0.01);
    // No time has passed, so there is nothing to divide by: the translation grows to -60 and the
    // last velocity stays.
    finger.moveBy(0, -30);   // at the same instant: counted, not timed
    EXPECT_EQ(pan->translationInView(nullptr), CGPointMake(20, -60));
    EXPECT_NEAR(pan->velocityInView(outer).y, -600, 0.01);

    // Later translations count from this point, so a move of 5 reads as 5. The reset itself fires
    // no action, as the list at the end shows.
    pan->setTranslation(CGPointZero, outer);
    clock->advance(0.1);
    finger.moveBy(5, 0);
    EXPECT_EQ(pan->translationInView(outer), CGPointMake(5, 0));

    // Starts as something other than zero, so that the zero expected below proves the action ran.
    CGPoint velocityAtEnd{1, 1};
    pan->addTarget({}, [&](UIGestureRecognizer& r) {
        if (r.state() == State::Ended) velocityAtEnd = static_cast<UIPanGestureRecognizer&>(r).velocityInView(outer);
    });
    // A finger that rests before it lifts has lost its speed, so the -600 from the flick must not
    // survive to the end.
    clock->advance(0.2);   // the finger rests before it lifts
    finger.lift();
    EXPECT_EQ(velocityAtEnd, CGPointZero);
    EXPECT_EQ(actions, (std::vector<std::string>{"pan:1", "pan:2", "pan:2", "pan:2", "pan:3"}));
}

TEST_F(GestureRecognizerTest, SwitchingARecognizerOffCancelsItsGesture) {
    auto pan = make<UIPanGestureRecognizer>("pan");
    outer->addGestureRecognizer(pan);
    // The back swipe's rule: a mostly vertical pan is turned off and on again.
    pan->addTarget({}, [](UIGestureRecognizer& r) {
        // Switching off cancels the gesture, which runs these actions again from inside this one.
        // The check lets that inner call return at once.
        if (r.state() != State::Began) return;
        r.setEnabled(false);
        r.setEnabled(true);
    });
    SimulatedFinger finger(window, CGPointMake(100, 100));
    finger.moveBy(0, 30);
    // The recognizer is enabled again but leaves the rest of this touch alone: neither this move
    // nor the lift adds an entry.
    finger.moveBy(0, 30);
    finger.lift();
    EXPECT_EQ(actions, (std::vector<std::string>{"pan:1", "pan:4"}));
    EXPECT_EQ(pan->state(), State::Possible);

    actions.clear();
    SimulatedFinger again(window, CGPointMake(100, 100));
    again.moveBy(30, 0);
    // Only the first entry is checked, because the action above cancels this pan as well.
    EXPECT_EQ(actions.front(), "pan:1") << "it takes the next touches as usual";
    again.lift();
}

TEST_F(GestureRecognizerTest, DelegateAnswersDecideWhatARecognizerSeesAndDoes) {
    auto tap = make<UITapGestureRecognizer>("tap");
    auto answers = std::make_shared<Answers>();
    tap->setDelegate(answers);
    inner->addGestureRecognizer(tap);

    // Each step below holds back one permission while the others stand, so a missing action can be
    // put down to that one answer.
    answers->receive = false;
    tapAt(window, kAt);
    EXPECT_TRUE(actions.empty());
    EXPECT_EQ(inner->log, (std::vector<std::string>{"began", "ended"})) << "the view keeps its touch";

    answers->receive = true;
    answers->shouldBegin = false;
    tapAt(window, kAt);
    EXPECT_TRUE(actions.empty());

    answers->shouldBegin = true;
    inner->allowsRecognizers = false;   // the touched view refuses, as a control keeps its taps
    tapAt(window, kAt);
    EXPECT_TRUE(actions.empty());
    inner->allowsRecognizers = true;
    tapAt(window, kAt);
    EXPECT_EQ(actions, std::vector<std::string>{"tap:3"});

    // The count stays at the one tap recognized before.
    tap->setEnabled(false);
    tapAt(window, kAt);
    EXPECT_EQ(actions.size(), 1u);
}

TEST_F(GestureRecognizerTest, TheFirstToRecognizeWinsUnlessBothMayGoTogether) {
    auto innerTap = make<UITapGestureRecognizer>("inner");
    auto outerTap = make<UITapGestureRecognizer>("outer");
    inner->addGestureRecognizer(innerTap);
    outer->addGestureRecognizer(outerTap);
    tapAt(window, kAt);
    EXPECT_EQ(actions, std::vector<std::string>{"inner:3"}) << "the deepest view's recognizer goes first";

    actions.clear();
    auto answers = std::make_shared<Answers>();
    answers->simultaneous = true;
    // Only one of the two recognizers has a delegate, and its yes is enough for both to fire.
    outerTap->setDelegate(answers);
    tapAt(window, kAt);
    EXPECT_EQ(actions, (std::vector<std::string>{"inner:3", "outer:3"}));

    // Outside the inner view only the outer recognizer sees the touch.
    actions.clear();
    // The inner view ends at 220 in both directions, so this point lies in the outer view alone.
    tapAt(window, CGPointMake(300, 300));
    EXPECT_EQ(actions, std::vector<std::string>{"outer:3"});
}

TEST_F(GestureRecognizerTest, ARecognizerMayRemoveItselfFromItsAction) {
    auto tap = std::make_shared<UITapGestureRecognizer>();
    int fired = 0;
    // The action is stored in the recognizer, so capturing a shared pointer would make it own
    // itself and it would never be freed.
    std::weak_ptr<UITapGestureRecognizer> weak = tap;
    tap->addTarget({}, [&](UIGestureRecognizer&) {
        ++fired;
        // lock() gives a temporary owner that lasts until the call returns, so the removal cannot
        // free the recognizer halfway through.
        outer->removeGestureRecognizer(weak.lock());
    });
    outer->addGestureRecognizer(tap);
    // From here on the test holds no owning pointer, so the check for expiry shows that removal
    // from the view really lets the recognizer go.
    tap.reset();
    tapAt(window, kAt);
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(outer->gestureRecognizers().empty());
    EXPECT_TRUE(weak.expired());
    tapAt(window, kAt);
    EXPECT_EQ(fired, 1);
}

struct SwipeCase {
    const char* name;
    UISwipeGestureRecognizerDirection direction;
    // The whole way the finger travels, with the duration below as the whole time in seconds; the
    // test splits both into four equal steps.
    CGPoint move;
    double duration;
    bool recognized;
};

void PrintTo(const SwipeCase& c, std::ostream* os) { *os << c.name; }

class SwipeCaseTest : public GestureRecognizerTest, public ::testing::WithParamInterface<SwipeCase> {};

TEST_P(SwipeCaseTest, RecognizesItsDirectionsOnly) {
    auto swipe = make<UISwipeGestureRecognizer>("swipe");
    swipe->setDirection(GetParam().direction);
    outer->addGestureRecognizer(swipe);
    SimulatedFinger finger(window, CGPointMake(160, 200));
    for (int i = 0; i < 4; ++i) {
        // The clock moves before the finger, so each step takes time. For "Left" that is 20 points
        // to the left every 0.05 seconds.
        clock->advance(GetParam().duration / 4);
        finger.moveBy(GetParam().move.x / 4, GetParam().move.y / 4);
    }
    finger.lift();
    EXPECT_EQ(actions.size(), GetParam().recognized ? 1u : 0u);
}

// Directions are bits that can be combined, as "EitherWay" does. The failing cases mostly change
// one thing about a good 80 point swipe in 0.2 seconds: its direction, its length, its time or its
// sideways drift, where 5 points pass and 50 do not.
INSTANTIATE_TEST_SUITE_P(
    Cases, SwipeCaseTest,
    ::testing::Values(SwipeCase{"Left", UISwipeGestureRecognizerDirectionLeft, {-80, 5}, 0.2, true},
                      SwipeCase{"RightOnALeftRecognizer", UISwipeGestureRecognizerDirectionLeft, {80, 0}, 0.2, false},
                      SwipeCase{"EitherWay", UISwipeGestureRecognizerDirectionLeft | UISwipeGestureRecognizerDirectionRight,
                                {80, 0}, 0.2, true},
                      SwipeCase{"Down", UISwipeGestureRecognizerDirectionDown, {0, 80}, 0.2, true},
                      SwipeCase{"TooShort", UISwipeGestureRecognizerDirectionLeft, {-40, 0}, 0.2, false},
                      SwipeCase{"TooSlow", UISwipeGestureRecognizerDirectionLeft, {-80, 0}, 0.8, false},
                      SwipeCase{"TooSlanted", UISwipeGestureRecognizerDirectionLeft, {-80, -50}, 0.2, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GestureRecognizerTest, APinchScalesWithTheDistanceOfTwoFingers) {
    auto pinch = make<UIPinchGestureRecognizer>("pinch");
    outer->addGestureRecognizer(pinch);
    // The fingers start 100 points apart, which is the distance the scale is measured against.
    SimulatedFinger a(window, CGPointMake(100, 100)), b(window, CGPointMake(200, 100));
    clock->advance(0.5);
    // The distance grows to 150, a scale of 1.5. The gain of 0.5 in half a second is a velocity of
    // 1, and the location is the midpoint, (50 + 200) / 2 = 125.
    a.moveTo(CGPointMake(50, 100));
    EXPECT_EQ(pinch->state(), State::Began);
    EXPECT_NEAR(pinch->scale(), 1.5, 1e-9);
    EXPECT_NEAR(pinch->velocity(), 1.0, 1e-4) << "half again in half a second";
    EXPECT_EQ(pinch->locationInView(outer), CGPointMake(125, 100));
    b.moveTo(CGPointMake(250, 100));
    // The scale still refers to the first distance: 200 / 100 is 2, not 200 / 150.
    EXPECT_NEAR(pinch->scale(), 2, 1e-9);
    // Lifting one finger is enough to end the pinch; the other is still down when the actions are
    // checked.
    a.lift();
    EXPECT_EQ(actions, (std::vector<std::string>{"pinch:1", "pinch:2", "pinch:3"}));
    b.lift();
}

}  // namespace
