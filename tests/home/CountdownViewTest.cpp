/*
 * Checks the countdown view in its three looks: one text label (0), six digit boxes (1) and six
 * flip cards (2). The countdown helper puts a view on the screen, lets it lay out and then sets
 * the seconds; start sets the timer going, and pumped time stands in for the clock. The tests
 * follow the count through stopping, restarting, scrolling and the release of the view, with
 * completions counting the calls of the completion block. Others look at layers, frames and saved
 * pictures while a digit changes.
 */
#include "home/CountdownView_iPhone.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Make.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/CATransition.h"
#include "platform/uikit/UILabel.h"
#include "tests/core/SavedScreen.h"
#include "tests/support/ui/WhiteScreenTest.h"

namespace {

class CountdownViewTest : public WhiteScreenTest<> {
protected:
    // A view of the look on the screen, laid out, counting the given seconds.
    std::shared_ptr<CountdownView_iPhone> countdown(int32_t type, uint64_t seconds, const std::string& format = "") {
        auto view = make<CountdownView_iPhone>(&CountdownView_iPhone::initWithFrameType, CGRectMake(20, 40, 200, 40), type);
        // An empty format means that none is set, so the view keeps its default, which shows as
        // HH:mm:ss.
        if (!format.empty()) view->setFormatString(format);
        view->setCompletedBlock([this] { ++completions; });
        root->addSubview(view);
        // The layout has to come before the seconds are set, otherwise the view would go on
        // showing zeros until its first tick.
        driver.runUntilIdle();
        view->setCountdownSeconds(seconds);
        return view;
    }

    // What the view shows: the text of look 0, the six digits of the other looks as "HH:mm:ss".
    static std::string shown(const CountdownView_iPhone& view) {
        // Look 0 has one label for the whole time. The other looks have no such text, so it is put
        // together from their digits.
        if (view.type() == 0) return view.timeLabel()->text();
        return view.tensHoursLabel()->text() + view.hoursLabel()->text() + ":" + view.tensMinutesLabel()->text() +
               view.minutesLabel()->text() + ":" + view.tensSecondsLabel()->text() + view.secondsLabel()->text();
    }

    static std::vector<std::shared_ptr<UILabel>> digits(const CountdownView_iPhone& view) {
        return {view.tensHoursLabel(), view.hoursLabel(),       view.tensMinutesLabel(),
                view.minutesLabel(),   view.tensSecondsLabel(), view.secondsLabel()};
    }

    int completions = 0;
};

TEST_F(CountdownViewTest, ThreeSecondsCountDownOnceASecondAndCompleteOnTheTickAfterZero) {
    for (const int32_t type : {0, 1, 2}) {
        SCOPED_TRACE(type);
        // The three looks share one fixture, so the count starts afresh for each of them.
        completions = 0;
        auto view = countdown(type, 3);
        EXPECT_EQ(shown(*view), "00:00:03");
        view->start();
        EXPECT_TRUE(view->inCounting());
        EXPECT_TRUE(view->inCountDown());
        // The third tick shows zero but does not complete yet. Completion takes a fourth tick, so
        // a count of 3 is over after 4 seconds.
        for (const char* expected : {"00:00:02", "00:00:01", "00:00:00"}) {
            driver.pump(1);
            EXPECT_EQ(shown(*view), expected);
            EXPECT_EQ(completions, 0);
        }
        driver.pump(1);
        EXPECT_EQ(completions, 1);
        EXPECT_FALSE(view->inCounting());
        EXPECT_FALSE(view->inCountDown());
        // The last tick adds nothing: the count stays at the 3 seconds that were set, which is
        // also why a new start finds nothing left.
        EXPECT_EQ(view->currentTimes(), 3u);

        // Over is over: starting again counts nothing and calls nobody.
        view->start();
        driver.pump(3);
        EXPECT_FALSE(view->inCounting());
        EXPECT_EQ(completions, 1);
        view->removeFromSuperview();
    }
}

TEST_F(CountdownViewTest, NothingToCountNeverStarts) {
    auto view = countdown(0, 0);
    view->start();
    EXPECT_FALSE(view->inCounting());
    EXPECT_FALSE(view->inCountDown());
    // Even after 5 seconds the completion is not called, so a caller cannot count on it when the
    // seconds are 0.
    driver.pump(5);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(shown(*view), "00:00:00");
}

TEST_F(CountdownViewTest, TheTimeShowsInEveryLookAndFormat) {
    // 3725 is 3600 + 2 × 60 + 5, and 45296 is 12 × 3600 + 34 × 60 + 56. 360000 is 100 hours, which
    // the digit looks show as 10 in the label for the tens and 0 in the one after it.
    const struct {
        int32_t type;
        const char* format;
        uint64_t seconds;
        const char* shown;
    } cases[] = {
        {0, "", 360000, "100:00:00"},            // the tens of hours grow past 9
        {1, "", 360000, "100:00:00"},
        {2, "", 360000, "100:00:00"},
        {0, "", 3725, "01:02:05"},
        {0, "mm:ss", 3725, "02:05"},             // the minutes of the current hour only
        {0, "HH:mm", 3725, "01:02"},
        {0, "HH h mm min ss s", 45296, "12 h 34 min 56 s"},
        {0, "ss%d", 7, "07%d"},                  // a stray conversion is shown, never read
        {1, "", 45296, "12:34:56"},
        {2, "", 45296, "12:34:56"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.format + " " + std::to_string(c.seconds));
        auto view = countdown(c.type, c.seconds, c.format);
        EXPECT_EQ(shown(*view), c.shown);
        view->removeFromSuperview();
    }
}

TEST_F(CountdownViewTest, SecondsSetBeforeTheFirstLayoutShowOnlyWithTheFirstTick) {
    auto view = make<CountdownView_iPhone>(&CountdownView_iPhone::initWithFrameType, CGRectMake(0, 0, 200, 40), 0);
    // Set before the view is on the screen, so the labels miss the 125 seconds. The count itself
    // has them: the first tick leaves 124, which is 00:02:04.
    view->setCountdownSeconds(125);
    root->addSubview(view);
    driver.runUntilIdle();
    EXPECT_EQ(view->timeLabel()->text(), "00:00:00");
    view->start();
    driver.pump(1);
    EXPECT_EQ(view->timeLabel()->text(), "00:02:04");
    view->stop();
}

TEST_F(CountdownViewTest, StopKeepsTheCountAndStartGoesOnFromThere) {
    auto view = countdown(0, 10);
    view->start();
    driver.pump(3);
    view->stop();
    EXPECT_FALSE(view->inCounting());
    // Stopped at 7, the view must not catch up on these 5 seconds when it starts again.
    driver.pump(5);
    EXPECT_EQ(shown(*view), "00:00:07");
    view->start();
    driver.pump(1);
    EXPECT_EQ(shown(*view), "00:00:06");

    // A start while counting begins a fresh second without losing what was counted.
    driver.pump(0.5);
    view->start();
    driver.pump(0.6);
    EXPECT_EQ(shown(*view), "00:00:06");
    driver.pump(0.4);
    EXPECT_EQ(shown(*view), "00:00:05");
    view->stop();
}

TEST_F(CountdownViewTest, TheCountGoesOnWhileTheUserScrolls) {
    auto view = countdown(0, 5);
    view->start();
    // In this mode the loop serves only what is registered for it, so a timer added for the
    // default mode alone would stand still during the 2 seconds.
    loop.pushMode(UITrackingRunLoopMode);
    driver.pump(2);
    loop.popMode();
    EXPECT_EQ(shown(*view), "00:00:03");
    view->stop();
}

TEST_F(CountdownViewTest, ACountingViewLivesUntilItsCountIsOver) {
    auto view = countdown(0, 2);
    view->start();
    std::weak_ptr<CountdownView_iPhone> watched = view;
    // With the view off the screen and the test's pointer gone, only the running count keeps the
    // view alive.
    view->removeFromSuperview();
    view.reset();
    driver.pump(2);
    ASSERT_FALSE(watched.expired());
    EXPECT_EQ(shown(*watched.lock()), "00:00:00");
    // This is the tick after zero: it calls the completion and then drops the last hold on the
    // view.
    driver.pump(1);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(watched.expired()) << "the timer lets the view go once the count is over";
}

TEST_F(CountdownViewTest, AStartFromTheCompletionRunsTheCompletionOnlyOnce) {
    auto view = make<CountdownView_iPhone>(&CountdownView_iPhone::initWithFrameType, CGRectMake(0, 0, 200, 40), 0);
    root->addSubview(view);
    driver.runUntilIdle();
    view->setCountdownSeconds(1);
    // The block holds the view weakly, because the view owns the block and a strong pointer would
    // make the view keep itself alive. The lock succeeds here since the test still holds the view.
    view->setCompletedBlock([this, weakView = std::weak_ptr<CountdownView_iPhone>(view)] {
        ++completions;
        auto self = weakView.lock();
        self->setCountdownSeconds(1);
        self->start();
    });
    view->start();
    // One tick brings the count to zero and the next completes it. The block starts a new second
    // at once, so the view is counting again here.
    driver.pump(2);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(view->inCounting());
    // The second count ends in the same way but finds no block left, so a caller who wants to be
    // told again has to set the completion anew.
    driver.pump(2);
    EXPECT_EQ(completions, 1) << "the completion was released before it ran";
    EXPECT_FALSE(view->completedBlock());
}

TEST_F(CountdownViewTest, BoxesTurnOnlyTheDigitThatChanges) {
    auto view = countdown(1, 65);
    EXPECT_EQ(shown(*view), "00:01:05");
    view->start();
    driver.pump(1);
    EXPECT_EQ(shown(*view), "00:01:04");
    for (const auto& label : digits(*view)) {
        const bool seconds = label == view->secondsLabel();
        // Without a transition the cast gives null, so turn also tells whether the digit is
        // moving. From 65 to 64 only the last digit changes.
        auto turn = std::dynamic_pointer_cast<CATransition>(label->layer()->animationForKey("transition"));
        EXPECT_EQ(static_cast<bool>(turn), seconds);
        if (!turn) continue;
        EXPECT_EQ(turn->type(), "cube");
        EXPECT_EQ(turn->subtype(), kCATransitionFromTop);
        EXPECT_DOUBLE_EQ(turn->duration(), 1.0);
    }
    view->stop();
}

TEST_F(CountdownViewTest, CardsFoldOnlyTheDigitThatChangesInTwoStages) {
    auto view = countdown(2, 65);
    view->start();
    driver.pump(1);
    EXPECT_EQ(shown(*view), "00:01:04");

    const auto effectLayers = [](const std::shared_ptr<UILabel>& digit) {
        std::vector<std::string> names;
        // The digit's superview is the face of the card, and the layers of the fold lie on it.
        // They are told apart from the face's own layers by having a name.
        for (const auto& layer : digit->superview()->layer()->sublayers()) {
            if (!layer->name().empty()) names.push_back(layer->name());
        }
        return names;
    };
    for (const auto& label : digits(*view)) {
        if (label != view->secondsLabel()) {
            EXPECT_TRUE(effectLayers(label).empty());
        }
    }
    const auto face = view->secondsLabel()->superview();
    ASSERT_EQ(effectLayers(view->secondsLabel()), (std::vector<std::string>{"BottomEffectLayer", "TopEffectLayer"}));
    // The layer for the top half was added last and so lies above the other.
    const auto top = face->layer()->sublayers().back();
    // The anchor is the middle of the layer's lower edge and is placed at the centre of the face,
    // so the half turns about the card's middle line like a hinge.
    EXPECT_EQ(top->anchorPoint(), CGPointMake(0.5, 1.0));
    EXPECT_EQ(top->bounds(), CGRectMake(0, 0, face->bounds().size.width, face->bounds().size.height / 2));
    EXPECT_EQ(top->position(), CGPointMake(face->bounds().size.width / 2, face->bounds().size.height / 2));
    EXPECT_FALSE(CATransform3DIsAffine(top->transform())) << "seen in perspective";
    EXPECT_EQ(top->animationKeys(), std::vector<std::string>{"TopAnimation"});

    // At 0.3 seconds the second stage is running, and by 0.6 both layers are gone, so a fold ends
    // well before the next tick.
    driver.pump(0.3);
    EXPECT_EQ(top->animationKeys(), (std::vector<std::string>{"TopAnimation", "BottomAnimation"}))
        << "the first stage stays at its end while the second runs";
    driver.pump(0.3);
    EXPECT_TRUE(effectLayers(view->secondsLabel()).empty());
    view->stop();
}

TEST_F(CountdownViewTest, TheLooksHaveTheirSizesAndPlaces) {
    auto boxes = countdown(1, 0);
    auto cards = countdown(2, 0);
    const auto leftsOf = [](const CountdownView_iPhone& view) {
        std::vector<CGFloat> lefts;
        for (const auto& label : digits(view)) {
            // A box digit lies straight in the row. A card digit lies in a face inside its card,
            // so the card's place is two views up.
            lefts.push_back(view.type() == 1 ? label->frame().origin.x : label->superview()->superview()->frame().origin.x);
        }
        return lefts;
    };
    // Boxes are 10 wide and touch, with 3 between pairs for the colon: 10 + 10 + 3 = 23. Cards are
    // 22 wide with gaps of 2, and 9 between pairs: 24 + 22 + 9 = 55.
    EXPECT_EQ(leftsOf(*boxes), (std::vector<CGFloat>{0, 10, 23, 33, 46, 56}));
    EXPECT_EQ(leftsOf(*cards), (std::vector<CGFloat>{0, 24, 55, 79, 110, 134}));
    EXPECT_EQ(boxes->tensHoursLabel()->superview()->frame(), CGRectMake(67, 12, 66, 16)) << "centred in 200 × 40";
    // The row ends at 134 + 22 = 156, so centring puts it at (200 - 156) / 2 = 22 and (40 - 32) /
    // 2 = 4.
    EXPECT_EQ(cards->tensHoursLabel()->superview()->superview()->superview()->frame(), CGRectMake(22, 4, 156, 32));
    EXPECT_EQ(boxes->secondsLabel()->frame().size, CGSizeMake(10, 16));
    EXPECT_DOUBLE_EQ(boxes->secondsLabel()->layer()->borderWidth(), 0.5);
    EXPECT_EQ(cards->secondsLabel()->tag(), 199);
    EXPECT_FALSE(cards->isUserInteractionEnabled());
}

TEST_F(CountdownViewTest, TheFlipCardsShowLightDigitsOnDarkCards) {
    auto view = countdown(2, 45296);
    view->start();
    driver.pump(1.7);   // a fold done, the next not begun
    EXPECT_EQ(shown(*view), "12:34:55");
    const SavedScreen screen(driver.savePNG("home-countdown-flip-cards"));
    ASSERT_TRUE(screen.loaded());

    const auto isDark = [](const Pixel& p) { return p.red < 90 && p.green < 90 && p.blue < 90; };
    const auto isLight = [](const Pixel& p) { return p.red > 200 && p.green > 200 && p.blue > 200; };
    for (const auto& label : digits(*view)) {
        const CGRect card = SavedScreen::frameOf(label->superview()->superview());
        SCOPED_TRACE(label->text());
        EXPECT_GT(screen.count(CGRectInset(card, 2, 2), isDark), 200) << "the dark card";
        EXPECT_GT(screen.count(CGRectInset(card, 4, 6), isLight), 15) << "the digit";
        // One point to the left lies in the gap before the card, which is only 2 wide within a
        // pair, and 16 is half the height of the card.
        EXPECT_TRUE(isWhitePixel(screen.at(card.origin.x - 1, card.origin.y + 16))) << "the screen beside it";
    }
    // The area starts where the hours card ends, 22 from its left edge, and covers the 9 points up
    // to the minutes.
    const CGRect firstColon = CGRectMake(SavedScreen::frameOf(view->hoursLabel()->superview()->superview()).origin.x + 22,
                                         SavedScreen::frameOf(view->hoursLabel()).origin.y, 9, 30);
    EXPECT_GT(screen.count(firstColon, isDark), 8) << "the colon between hours and minutes";
    // Half-way the top half already shows the new digit while the old one's lower half waits.
    driver.pump(0.45);
    const SavedScreen folding(driver.savePNG("home-countdown-flip-cards-folding"));
    const CGRect seconds = SavedScreen::frameOf(view->secondsLabel()->superview());
    const CGRect tens = SavedScreen::frameOf(view->tensSecondsLabel()->superview());
    // Counts the light pixels in a band of the card, given as fractions of its height. The bands
    // used for the seconds stop at 0.45 and start at 0.55 to keep clear of the middle line, where
    // the halves meet.
    const auto inkOf = [&](const SavedScreen& s, const CGRect& card, double from, double to) {
        return s.count(CGRectMake(card.origin.x + 2, card.origin.y + card.size.height * from, card.size.width - 4,
                                  card.size.height * (to - from)),
                       isLight);
    };
    EXPECT_NE(inkOf(folding, seconds, 0.1, 0.45), inkOf(screen, seconds, 0.1, 0.45)) << "a new upper half";
    EXPECT_EQ(inkOf(folding, seconds, 0.55, 0.9), inkOf(screen, seconds, 0.55, 0.9)) << "the old lower half";
    // The seconds go from 55 to 54, so the tens card must look the same in both pictures.
    EXPECT_EQ(inkOf(folding, tens, 0.1, 0.9), inkOf(screen, tens, 0.1, 0.9)) << "an unchanged card";
    view->stop();
}

}  // namespace
