#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Make.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIScrollViewDelegate.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWindow.h"
#include "tools/runner/Finger.h"
#include "tools/runner/PhoneScreen.h"
#include "tools/window/ScreenInput.h"

namespace {

class DragLog : public UIScrollViewDelegate {
public:
    void scrollViewWillBeginDragging(UIScrollView&) override { calls.push_back("begin"); }
    void scrollViewDidScroll(UIScrollView& scrollView) override {
        calls.push_back("scroll " + std::to_string(static_cast<int>(scrollView.contentOffset().y)));
    }
    void scrollViewDidEndDragging(UIScrollView&, bool) override { calls.push_back("end"); }
    std::vector<std::string> calls;
};

// A screen of a list 2000 points tall holding a banner of three 320-point pages near its top, a
// button and a text field below the banner.
class ScreenInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        window->makeKeyAndVisible();
        list->setContentSize(CGSizeMake(320, 2000));
        list->setDelegate(listLog);
        window->addSubview(list);
        banner->setContentSize(CGSizeMake(960, 150));
        banner->setPagingEnabled(true);
        list->addSubview(banner);
        button->setFrame(CGRectMake(20, 200, 120, 44));
        button->addTarget(button, [this](UIControl&) { ++taps; }, UIControlEventTouchUpInside);
        list->addSubview(button);
        list->addSubview(field);
        runUntilIdle();
    }
    void runUntilIdle() {
        NSRunLoop::mainRunLoop().runUntilIdle();
        window->updateIfNeeded();
    }
    // A press, moves in steps a frame apart, and a release.
    void drag(CGPoint from, CGPoint to, int steps = 8) {
        ASSERT_TRUE(input.pointerDown(from));
        for (int i = 1; i <= steps; ++i) {
            clock->advance(1.0 / 60);
            const double t = static_cast<double>(i) / steps;
            input.pointerMoved({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
        }
        input.pointerUp(to);
        runUntilIdle();
    }

    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
    std::shared_ptr<UIWindow> window = make<UIWindow>();
    std::shared_ptr<UIScrollView> list = make<UIScrollView>(&UIScrollView::initWithFrame, CGRectMake(0, 0, 320, 568));
    std::shared_ptr<UIScrollView> banner = make<UIScrollView>(&UIScrollView::initWithFrame, CGRectMake(0, 0, 320, 150));
    std::shared_ptr<UIButton> button = UIButton::buttonWithType(UIButtonType::Custom);
    std::shared_ptr<UITextField> field = make<UITextField>(&UITextField::initWithFrame, CGRectMake(20, 260, 280, 30));
    std::shared_ptr<DragLog> listLog = std::make_shared<DragLog>();
    int taps = 0;
    ScreenInput input;
};

TEST_F(ScreenInputTest, APressAndReleaseIsATapThroughHitTesting) {
    EXPECT_EQ(Finger::hitTest({80, 222}).view, button);
    ASSERT_TRUE(input.pointerDown({80, 222}));
    EXPECT_TRUE(input.isPointerDown());
    EXPECT_TRUE(button->isHighlighted());
    EXPECT_TRUE(input.pointerUp({80, 222}));
    EXPECT_FALSE(input.isPointerDown());
    EXPECT_EQ(taps, 1);

    // Released outside the button: no tap.
    input.pointerDown({80, 222});
    input.pointerMoved({300, 500});
    input.pointerUp({300, 500});
    EXPECT_EQ(taps, 1);
}

TEST_F(ScreenInputTest, BlockedTouchesGoNowhereAndAReleaseStillEndsTheFinger) {
    UIApplication& app = *UIApplication::sharedApplication();
    app.beginIgnoringInteractionEvents();
    EXPECT_FALSE(input.pointerDown({80, 222}));
    EXPECT_FALSE(input.isPointerDown());
    EXPECT_EQ(input.wheel({160, 400}, {0, -40}), nullptr);
    app.endIgnoringInteractionEvents();

    // Blocking begun while the button is held: the release is dropped, the next press is a new finger.
    ASSERT_TRUE(input.pointerDown({80, 222}));
    app.beginIgnoringInteractionEvents();
    EXPECT_FALSE(input.pointerUp({80, 222}));
    EXPECT_FALSE(input.isPointerDown());
    app.endIgnoringInteractionEvents();
    EXPECT_EQ(taps, 0);
    ASSERT_TRUE(input.pointerDown({80, 222}));
    input.pointerUp({80, 222});
    EXPECT_EQ(taps, 1);
}

TEST_F(ScreenInputTest, ADragScrollsTheListAndASwipePagesTheBanner) {
    drag({160, 500}, {160, 300});
    EXPECT_GT(list->contentOffset().y, 150);   // followed the finger at least, flung maybe further
    clock->advance(3);
    EXPECT_FALSE(list->isDecelerating());
    EXPECT_EQ(taps, 0);

    list->setContentOffset(CGPointZero);
    runUntilIdle();
    drag({280, 75}, {60, 75}, 6);
    clock->advance(3);
    EXPECT_EQ(banner->contentOffset().x, 320);   // one page on
    EXPECT_EQ(list->contentOffset().y, 0);
}

TEST_F(ScreenInputTest, TheWheelScrollsTheFirstScrollViewUnderThePointerThatCanMoveThatWay) {
    // Over the banner, a vertical turn goes to the list (the banner cannot move up or down).
    EXPECT_EQ(input.wheel({160, 75}, {0, -120}), list);
    EXPECT_EQ(list->contentOffset().y, 120);
    EXPECT_EQ(listLog->calls, (std::vector<std::string>{"begin", "scroll 120", "end"}));
    EXPECT_FALSE(list->isDragging());

    // A sideways turn over the banner pages it: released without speed, it rests on the nearest page.
    list->setContentOffset(CGPointZero);
    EXPECT_EQ(input.wheel({160, 75}, {-200, 0}), banner);
    clock->advance(1);
    EXPECT_EQ(banner->contentOffset().x, 320);

    // Toward the top from the top of a list that does not bounce: nothing can move, nothing is told.
    listLog->calls.clear();
    list->setBounces(false);
    EXPECT_EQ(input.wheel({160, 400}, {0, 40}), nullptr);
    EXPECT_TRUE(listLog->calls.empty());
    list->setBounces(true);
    // A turn past the end: the list stops at its last offset, not beyond.
    EXPECT_EQ(input.wheel({160, 400}, {0, -5000}), list);
    EXPECT_EQ(list->contentOffset().y, 2000 - 568);
    clock->advance(1);
    EXPECT_EQ(list->contentOffset().y, 2000 - 568);

    // A turn both ways over the banner: the banner takes the sideways part, the list the upright one.
    list->setContentOffset(CGPointZero);
    banner->setContentOffset(CGPointZero);
    EXPECT_EQ(input.wheel({160, 75}, {-100, -30}), list);
    EXPECT_EQ(list->contentOffset().y, 30);
    EXPECT_EQ(banner->contentOffset().x, 100);
    clock->advance(1);
    EXPECT_EQ(banner->contentOffset().x, 0) << "released without speed, on the nearest page";

    // None while a finger is down.
    list->setContentOffset(CGPointZero);
    ASSERT_TRUE(input.pointerDown({160, 400}));
    EXPECT_EQ(input.wheel({160, 400}, {0, -40}), nullptr);
    input.pointerCancelled();
}

// At an end it rests at, the wheel pulls a list past it as a finger does, and lets go: the list
// springs back. Turns in a row, each while the list is still out, pull on as far as they travel
// together, so that a list whose screen moves on past a pull of 130 points (the goods' picture
// details) moves on under a wheel as under a finger.
TEST_F(ScreenInputTest, AtAnEndTheWheelPullsPastItAsAFingerAndTurnsInARowPullOn) {
    const CGFloat last = 2000 - 568;
    list->setContentOffset(CGPointMake(0, last));
    runUntilIdle();
    listLog->calls.clear();
    EXPECT_EQ(input.wheel({160, 400}, {0, -40}), list);
    EXPECT_EQ(list->contentOffset().y, last + 40);
    EXPECT_EQ(listLog->calls, (std::vector<std::string>{"begin", "scroll " + std::to_string(static_cast<int>(last) + 40), "end"}));
    EXPECT_TRUE(list->isDecelerating()) << "let go, it springs back";
    for (const CGFloat pulled : {80, 120, 160}) {
        EXPECT_EQ(input.wheel({160, 400}, {0, -40}), list);
        EXPECT_EQ(list->contentOffset().y, last + pulled) << "pulled on";
    }
    clock->advance(0.1);
    EXPECT_LT(list->contentOffset().y, last + 160);
    EXPECT_EQ(input.wheel({160, 400}, {0, -40}), list);
    EXPECT_EQ(list->contentOffset().y, last + 200) << "still out: pulled on from the pull before";
    clock->advance(1);
    EXPECT_EQ(list->contentOffset().y, last) << "back at its end";
    EXPECT_EQ(input.wheel({160, 400}, {0, -40}), list);
    EXPECT_EQ(list->contentOffset().y, last + 40) << "a new pull from the end";
    clock->advance(1);

    // The top alike; turned back meanwhile, the content comes in, and the next turn pulls on from there.
    list->setContentOffset(CGPointZero);
    EXPECT_EQ(input.wheel({160, 400}, {0, 40}), list);
    EXPECT_EQ(input.wheel({160, 400}, {0, 40}), list);
    EXPECT_EQ(list->contentOffset().y, -80);
    EXPECT_EQ(input.wheel({160, 400}, {0, -30}), list);
    EXPECT_EQ(list->contentOffset().y, -50);
    EXPECT_EQ(input.wheel({160, 400}, {0, 40}), list);
    EXPECT_EQ(list->contentOffset().y, -90);
    clock->advance(1);
    EXPECT_EQ(list->contentOffset().y, 0);

    // The banner at its last page, turned on sideways: pulled past it, it comes back to that page.
    banner->setContentOffset(CGPointMake(640, 0));
    EXPECT_EQ(input.wheel({160, 75}, {-40, 0}), banner);
    EXPECT_EQ(banner->contentOffset().x, 680);
    clock->advance(1);
    EXPECT_EQ(banner->contentOffset().x, 640);
}

TEST_F(ScreenInputTest, KeysTypeIntoTheFirstResponderWithCompositions) {
    EXPECT_FALSE(input.typeText("x"));   // no text input is first responder
    ASSERT_TRUE(input.pointerDown({160, 275}));
    input.pointerUp({160, 275});
    runUntilIdle();
    ASSERT_EQ(PhoneScreen::textInput(), field);

    EXPECT_TRUE(input.typeText("ab"));
    EXPECT_TRUE(input.setMarkedText("ni", 2));
    EXPECT_EQ(field->text(), "abni");
    EXPECT_TRUE(field->markedTextRange().has_value());
    EXPECT_TRUE(input.typeText("你"));   // the input method commits over its composition
    EXPECT_EQ(field->text(), "ab你");
    EXPECT_FALSE(field->markedTextRange().has_value());

    input.setMarkedText("hao", 3);
    input.setMarkedText("", 0);          // the composition is abandoned
    EXPECT_EQ(field->text(), "ab你");
    EXPECT_TRUE(input.deleteBackward());
    EXPECT_EQ(field->text(), "ab");
}

}  // namespace
