/*
 * Drives the prize wheel's screen from its first request to the result of a draw, and checks the
 * pure functions that choose the stopping angle and lay out sector titles. The fixture sets canned
 * replies by path, signs a member in and pushes the screen; spin() then presses start and pumps
 * through acceleration, cruising and deceleration. It returns inside the pause before the result,
 * so a test that wants the alert pumps one more second. Angles are compared through the face angle
 * under 12 o'clock, since a random jitter makes the exact stop vary. Other tests leave the screen
 * at awkward moments and look for timers, touch blocks or alerts left behind.
 */
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZLabel.h"
#include "KZLibraries/KZTweenUtils.h"
#include "KZLibraries/KZView.h"
#include "coupons/PrizeDetailViewController_iPhone.h"
#include "coupons/WheelRulesViewController_iPhone.h"
#include "coupons/WheelViewController_iPhone.h"
#include "platform/foundation/NSTimer.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "tests/coupons/CouponScreenFixture.h"
#include "tests/core/SavedScreen.h"

namespace {

class WheelTest : public CouponScreenFixture {
protected:
    static constexpr const char* kActivity = "/v2.1/plumora/lottery/activity";
    static constexpr const char* kDraw = "/v2.1/plumora/lottery/lottery";
    static constexpr const char* kAwardDetail = "/v2.1/plumora/lottery/award_detail";
    // Three sectors of 120°, with ids 5, 0 and 7 in that order. Id 0 is the "nothing" sector in
    // the middle of the list, and id 7 is sector 2, reaching from 180° to 300° clockwise from the
    // top.
    static constexpr const char* kThreeSectors =
        R"({"code":200,"lottery_id":77,"lefttimes":2,"share":true,"rule":"One draw a day",)"
        R"("winlist":["Ann won a tea set","Bo won a coupon","Cy won a mug"],)"
        R"("awards":[{"award_id":5,"award_level":"First","award_goods":"Tea set"},)"
        R"({"award_id":0,"award_level":"Thanks"},{"award_id":7,"award_level":"Third","award_goods":"Mug"}]})";

    // The reply must be set before the push, which sends the request. The id given here, 3,
    // differs from the 77 in the default reply, so a test can tell which of the two a later
    // request uses.
    std::shared_ptr<WheelViewController_iPhone> showWheel(const std::string& activity = kThreeSectors) {
        answerJSON(kActivity, activity);
        signInMember();
        auto wheel = make<WheelViewController_iPhone>();
        wheel->setWheelId(3);
        wheel->setStoreCode("M01");
        pushInNavigation(wheel);
        return wheel;
    }
    // Start, the draw's reply, then the acceleration, the 122 cruising ticks and the deceleration.
    void spin(const std::shared_ptr<WheelViewController_iPhone>& wheel) {
        ASSERT_TRUE(wheel->switchButton()->isEnabled());
        wheel->switchButtonAction(*wheel->switchButton());
        waitForRequests();
        driver.pump(4.05);
        EXPECT_EQ(wheel->acceleratingState(), 0);
        driver.pump(1.25);
        EXPECT_EQ(wheel->acceleratingState(), -1);
        driver.pump(4.1);
    }
    // The wheel face's angle (clockwise from its sector 0) that stands under 12 o'clock.
    static int angleUnderTop(int endAngle) { return (360 - endAngle % 360) % 360; }
};

// The angle is five full turns, plus one sector width for every step from the drawn sector to the
// end of the list, plus half a sector less 5°, minus the jitter. The jitter is the random number
// modulo the sector width less 10, which keeps the stop at least 5° from either edge. With no
// matching sector the result is a plain 1800, without jitter.
TEST(WheelEndAngle, TheDrawnSectorStopsUnderTwelveOClock) {
    const auto sectors = [](std::vector<int> ids) {
        Value list = Value::mutableArray();
        for (int id : ids) list.addObject(Value::dictionary({{"award_id", Value(id)}}));
        return list;
    };
    struct Case {
        std::vector<int> ids;
        int64_t pick;
        uint32_t random;
        int expected;
    };
    // For id 0 in the first list the sector is number 1, two steps from the end: 120 × 2 + 1800 +
    // 55 = 2095. Ids of zero or less all mean nothing won, so −1 falls back to such a sector, but
    // an exact match is tried first: 0 in {5, −2, 0} takes sector 2 and not sector 1.
    const std::vector<Case> cases = {
        {{5, 0, 7}, 7, 0, 1975},          // 120 × 1 + 1800 + (60 − 5)
        {{5, 0, 7}, 7, 109, 1866},        // the largest jitter of 120° sectors
        {{5, 0, 7}, 7, 110, 1975},        // jitter modulo 110
        {{5, 0, 7}, 9, 3, 1800},          // no sector of that id
        {{5, 0, 7}, 0, 0, 2095},          // a failed draw stops on the "nothing" sector
        {{5, 7, 7}, 7, 0, 2095},          // the first of two equal ids
        {{5, 0, 7}, -1, 0, 2095},         // any id of nothing stops on the "nothing" sector
        {{5, -1, 7}, -1, 0, 2095},
        {{5, -2, 0}, 0, 0, 1975},         // its very id first
        {{5, 7, 9}, -3, 0, 1800},         // no sector of nothing
        {{}, 7, 0, 1800},
        {std::vector<int>(30, 1), 1, 1, 1800 + 360 + 6 - 6},   // 12° sectors: jitter 0 or 1
        {std::vector<int>(32, 1), 1, 99, 2160 + 5 - 5},        // 11.25°: m is 1, always 0
        {std::vector<int>(33, 1), 1, 99, 2160 + 5 - 5},        // narrower: no jitter
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WheelViewController_iPhone::endAngle(sectors(c.ids), c.pick, c.random), c.expected)
            << "pick " << c.pick << " of " << c.ids.size() << " sectors, random " << c.random;
    }
    // The top stands inside sector 2 (180° to 300°), 5 to 114 degrees past its counter-clockwise edge.
    for (uint32_t j : {0u, 109u}) {
        const int under = (360 - WheelViewController_iPhone::endAngle(sectors({5, 0, 7}), 7, j) % 360) % 360;
        EXPECT_GE(under, 185);
        EXPECT_LE(under, 294);
    }
}

// Up to three characters stand one to a line; from four on they go in pairs, and an odd last one
// stands alone, as in "Grand". Characters are counted rather than bytes, so two emoji are two
// lines and "A🎁BC" counts as four.
TEST(WheelSectorTitle, StandsOneOrTwoCharactersALine) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"A", "A"},
        {"一等奖", "一\n等\n奖"},
        {"特等大奖", "特等\n大奖"},
        {"Grand", "Gr\nan\nd"},
        {"🎁🎁", "🎁\n🎁"},              // characters outside the basic plane stay whole
        {"A🎁BC", "A🎁\nBC"},
    };
    for (const auto& [title, laid] : cases) EXPECT_EQ(WheelViewController_iPhone::verticalTitle(title), laid) << title;
}

TEST_F(WheelTest, TheActivityFillsTheWheel) {
    const auto wheel = showWheel();
    const auto requests = standIn.requestsTo(kActivity);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].parameters["user_id"], "42");
    EXPECT_EQ(requests[0].parameters["lottery_id"], "3");
    EXPECT_EQ(requests[0].parameters["mall_id"], "M01");
    EXPECT_FALSE(requests[0].parameters.contains("lo")) << "no place known";

    // The id in the reply replaces the one the screen was opened with.
    EXPECT_EQ(wheel->wheelId(), 77);
    EXPECT_EQ(wheel->timesLabel()->text(), "You have 2 draws left");
    ASSERT_EQ(wheel->timesLabel()->otherTextColorInRanges().size(), 1u);
    // "You have " is 9 characters long, so the coloured range starts at the number.
    EXPECT_EQ(wheel->timesLabel()->otherTextColorInRanges()[0].range.location, 9u);
    EXPECT_EQ(wheel->recordLabel()->text(), "Ann won a tea set\nBo won a coupon");
    EXPECT_TRUE(wheel->wheelView()->image());
    EXPECT_TRUE(wheel->isFlashing());
    EXPECT_TRUE(wheel->switchButton()->isEnabled());
    const auto items = wheel->navigationItem()->rightBarButtonItems();
    ASSERT_EQ(items.size(), 2u) << "my prizes and share";
    const char* const pictures[] = {"icon_myprize", "icon_nav_share"};
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_TRUE(items[i]->customView());
        EXPECT_DOUBLE_EQ(items[i]->customView()->frame().size.width, UIImage::imageNamed(pictures[i])->size().width + 6)
            << pictures[i] << " stands 6 points wider than its picture";
    }

    // Winners turn over every 3.2 s: items 0 and 1, then 2 alone, then 0 and 1 again; the lights blink.
    const bool lit = !CGAffineTransformIsIdentity(wheel->flashView()->transform());
    driver.pump(0.85);
    EXPECT_NE(!CGAffineTransformIsIdentity(wheel->flashView()->transform()), lit);
    // Together with the 0.85 above this makes 3.25 seconds, just past the first turn at 3.2; the
    // next pump reaches 6.45, just past the second at 6.4.
    driver.pump(2.4);
    EXPECT_EQ(wheel->recordLabel()->text(), "Cy won a mug");
    driver.pump(3.2);
    EXPECT_EQ(wheel->recordLabel()->text(), "Ann won a tea set\nBo won a coupon");
}

// A refusal disables the start button and shows the server's message. Too few sectors, or awards
// that are not a list, leave the button enabled but draw no face and light no lamps. Signed out,
// the screen sends no request at all.
TEST_F(WheelTest, ActivitiesThatCannotTurnTheWheel) {
    struct Case {
        const char* name;
        std::string reply;
        bool signedIn;
        bool startEnabled;
        bool face;
        std::string tip;
    };
    const std::vector<Case> cases = {
        {"refused", R"({"code":500,"message":"Activity over"})", true, false, false, "Activity over"},
        {"two sectors", R"({"code":200,"lefttimes":1,"awards":[{"award_id":1},{"award_id":2}]})", true, true, false, ""},
        {"awards of the wrong kind", R"({"code":200,"lefttimes":1,"awards":{"a":1},"winlist":"x"})", true, true, false, ""},
        {"signed out", R"({"code":200})", false, true, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the tip of the case before, which would otherwise still be there to read.
        TipsHUD_iPhone::resetForTesting();
        answerJSON(kActivity, c.reply);
        if (c.signedIn) signInMember();
        // Comes after signInMember so that it has the last word: in the signed-out case the member
        // of the earlier cases would still count as signed in.
        delegate->signedIn = c.signedIn;
        auto wheel = make<WheelViewController_iPhone>();
        // Requests pile up over the cases, so what counts is the difference made by this push.
        const size_t before = standIn.requestsTo(kActivity).size();
        pushInNavigation(wheel);
        EXPECT_EQ(standIn.requestsTo(kActivity).size(), before + (c.signedIn ? 1u : 0u));
        EXPECT_EQ(wheel->switchButton()->isEnabled(), c.startEnabled);
        EXPECT_EQ(static_cast<bool>(wheel->wheelView()->image()), c.face);
        EXPECT_EQ(wheel->isFlashing(), c.face);
        if (!c.tip.empty()) {
            EXPECT_EQ(tipText(), c.tip);
        }
    }
}

TEST_F(WheelTest, AWinningSpinStopsOnItsSectorThenOpensThePrize) {
    const auto wheel = showWheel();
    // The log id is 2^32 + 1, which would shrink to 1 if any step on the way to the detail screen
    // kept just 32 bits. The 5 draws left are more than the 2 at the start, so counting down
    // locally could not give the same text.
    answerJSON(kDraw, R"({"code":200,"award_id":7,"log_id":4294967297,"win_msg":"A mug is yours","lefttimes":5})");
    answerJSON(kAwardDetail, R"({"code":200,"log_id":4294967297})");
    spin(wheel);
    const auto draws = standIn.requestsTo(kDraw);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].parameters["lottery_id"], "77");
    EXPECT_EQ(wheel->timesLabel()->text(), "You have 5 draws left") << "the reply's count, not a local decrement";

    EXPECT_FALSE(wheel->isSpinning());
    // Sector 2 starts at 180°, the stop keeps 5° from its edge and the jitter adds up to 109,
    // hence 185 to 294.
    const int under = angleUnderTop(wheel->currentAngle());
    EXPECT_GE(under, 185);
    EXPECT_LE(under, 294);
    EXPECT_GT(wheel->currentAngle(), 1800);
    EXPECT_TRUE(ignoringTouches()) << "the pause before the result";
    EXPECT_FALSE(shownAlert());
    driver.pump(1.0);
    EXPECT_FALSE(wheel->isHoldingTouches());
    ASSERT_TRUE(shownAlert());
    EXPECT_EQ(shownAlert()->numberOfButtons(), 2);
    EXPECT_TRUE(wheel->switchButton()->isEnabled());
    driver.savePNG("wheel-result");
    ASSERT_TRUE(pressAlert(localized("ViewPrize")));
    driver.pump(1);
    const auto detail = topAs<PrizeDetailViewController_iPhone>();
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->logId(), 4294967297);
    EXPECT_FALSE(ignoringTouches());
}

// A draw without a usable prize still spins to the end. Winning an unknown id stops on 1800 and
// offers two buttons; winning nothing offers "try again" alone. Without a message, or after a
// refusal, no alert comes.
TEST_F(WheelTest, DrawsThatWinNothingOrFail) {
    struct Case {
        const char* name;
        std::string reply;   // empty: the draw's transport fails
        int expectedAngle;   // -1: anywhere in the "nothing" sector
        bool alert;
        int buttons;
    };
    const std::vector<Case> cases = {
        {"unknown prize", R"({"code":200,"award_id":99,"log_id":1,"win_msg":"Lucky you","lefttimes":1})", 1800, true, 2},
        {"nothing won", R"({"code":200,"award_id":0,"log_id":1,"win_msg":"Next time","lefttimes":1})", -1, true, 1},
        {"nothing won, by a negative id", R"({"code":200,"award_id":-1,"log_id":1,"win_msg":"Next time","lefttimes":1})", -1,
         true, 1},
        {"no message", R"({"code":200,"award_id":5,"log_id":1,"lefttimes":1})", -2, false, 0},
        {"refused", R"({"code":500,"message":"Try later"})", -1, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto wheel = showWheel();
        answerJSON(kDraw, c.reply);
        spin(wheel);
        EXPECT_FALSE(wheel->isSpinning());
        // The value −2 meets neither this check nor the next, so the case without a message leaves
        // its angle open.
        if (c.expectedAngle >= 0) {
            EXPECT_EQ(wheel->currentAngle(), c.expectedAngle);
        }
        if (c.expectedAngle == -1) {
            // The "nothing" sector is number 1, from 60° to 180°; with the 5° margin and a jitter
            // of up to 109 the top stands between 65 and 174.
            const int under = angleUnderTop(wheel->currentAngle());
            EXPECT_TRUE(under >= 65 && under <= 174) << under << " lies outside the \"nothing\" sector";
        }
        driver.pump(1.0);
        EXPECT_EQ(static_cast<bool>(shownAlert()), c.alert);
        // The alert flag also gives the expected state of the start button: it is enabled again
        // when an alert comes and stays disabled in the two cases without one.
        EXPECT_EQ(wheel->switchButton()->isEnabled(), c.alert);
        if (c.alert) {
            EXPECT_EQ(shownAlert()->numberOfButtons(), c.buttons);
            ASSERT_TRUE(pressAlert(localized("TryAgain")));
            EXPECT_EQ(topScreen(), wheel);
        }
        EXPECT_FALSE(ignoringTouches());
    }
}

TEST_F(WheelTest, TheWheelSlowsDownOnThe122ndCruisingTickWithAKnownResult) {
    const auto wheel = showWheel();
    answerJSON(kDraw, R"({"code":200,"award_id":7,"log_id":1,"win_msg":"A mug is yours","lefttimes":1})");
    wheel->switchButtonAction(*wheel->switchButton());
    // The ticks by hand from here on, each one counted.
    wheel->wheelTimer()->invalidate();
    waitForRequests();
    ASSERT_TRUE(wheel->isResultKnown());
    // This tick belongs to the acceleration and does not count towards the 122. The acceleration
    // then ends through pumped time alone, without further ticks.
    wheel->wheelTimerTick();
    EXPECT_EQ(wheel->acceleratingState(), 1);
    driver.pump(4.05);
    ASSERT_EQ(wheel->acceleratingState(), 0);
    for (int tick = 1; tick <= 121; ++tick) wheel->wheelTimerTick();
    EXPECT_EQ(wheel->acceleratingState(), 0) << "121 cruising ticks";
    wheel->wheelTimerTick();
    EXPECT_EQ(wheel->acceleratingState(), -1) << "the 122nd";
}

TEST_F(WheelTest, NoDrawsLeftSpinsNothing) {
    // Three awards make a complete wheel, so the missing draws are the one thing that can stop the
    // spin. The action is called directly and must refuse before any draw request goes out.
    const auto wheel = showWheel(R"({"code":200,"lefttimes":0,"awards":[{"award_id":1},{"award_id":2},{"award_id":3}]})");
    wheel->switchButtonAction(*wheel->switchButton());
    waitForRequests();
    EXPECT_EQ(tipText(), localized("NoTimesLeft"));
    EXPECT_TRUE(standIn.requestsTo(kDraw).empty());
    EXPECT_FALSE(wheel->isSpinning());
    EXPECT_FALSE(wheel->switchButton()->isEnabled());
}

TEST_F(WheelTest, LeavingMidSpinStopsEverything) {
    const auto wheel = showWheel();
    answerJSON(kDraw, R"({"code":200,"award_id":7,"log_id":1,"win_msg":"Mug","lefttimes":1})");
    wheel->switchButtonAction(*wheel->switchButton());
    waitForRequests();
    // One second is well inside the acceleration, which lasts about four.
    driver.pump(1);
    ASSERT_TRUE(wheel->isSpinning());
    auto pan = std::make_shared<UIPanGestureRecognizer>(std::weak_ptr<void>(), nullptr);
    EXPECT_FALSE(wheel->gestureRecognizerShouldBegin(*pan)) << "no swipe back while the wheel turns";
    // Nothing else opens mid-spin.
    wheel->myPrizesButtonAction(*wheel->switchButton());
    wheel->rulesButtonAction(*wheel->rulesButton());
    EXPECT_EQ(topScreen(), wheel);

    wheel->backButtonAction(nullptr);
    driver.pump(0.5);
    EXPECT_FALSE(wheel->isSpinning());
    EXPECT_FALSE(wheel->isFlashing());
    EXPECT_FALSE(wheel->wheelContainer()->tween()->isAnimating());
    const int angle = wheel->currentAngle();
    // A whole spin with its pause takes about 10.4 seconds. With the 1.5 already pumped this
    // reaches 11.5, so anything left running would have moved the wheel or raised the alert by
    // now.
    driver.pump(10);
    EXPECT_EQ(wheel->currentAngle(), angle);
    EXPECT_FALSE(shownAlert());
    EXPECT_FALSE(ignoringTouches());
}

TEST_F(WheelTest, LeavingDuringTheResultPauseFreesTouches) {
    std::weak_ptr<WheelViewController_iPhone> weakWheel;
    {
        const auto wheel = showWheel();
        weakWheel = wheel;
        answerJSON(kDraw, R"({"code":200,"award_id":7,"log_id":1,"win_msg":"Mug","lefttimes":1})");
        spin(wheel);
        ASSERT_TRUE(ignoringTouches());
        navigation->popToRootViewControllerAnimated(false);
    }
    // Touches must be free almost at once and not when the pause would have ended; the longer pump
    // after it shows that the result does not come up over another screen.
    driver.pump(0.1);
    EXPECT_FALSE(ignoringTouches());
    driver.pump(1.5);
    EXPECT_FALSE(shownAlert());
}

// Goes from the wheel to the prize and from there to the activity again. The old wheel must leave
// the stack instead of staying under a second one; the test holds on to it so that its lights can
// still be checked.
TEST_F(WheelTest, ThePrizeDetailsActivityRowLeavesOneWheelAndOneLightsTimer) {
    const auto wheel = showWheel();
    answerJSON(kDraw, R"({"code":200,"award_id":7,"log_id":11,"win_msg":"Mug","lefttimes":1})");
    answerJSON(kAwardDetail, R"({"code":200,"log_id":11,"lottery_id":77,"mall_id":"M01","get":0,"award_code":"C1"})");
    spin(wheel);
    driver.pump(1.0);
    ASSERT_TRUE(pressAlert(localized("ViewPrize")));
    driver.pump(1);
    const auto detail = topAs<PrizeDetailViewController_iPhone>();
    ASSERT_TRUE(detail);
    settle();
    detail->didSelectRowAtIndexPath(*detail->tableView(), NSIndexPath::indexPathForRow(2, 0));
    driver.pump(1);
    waitForRequests();

    int wheels = 0;
    for (const auto& screen : navigation->viewControllers()) {
        if (const auto w = std::dynamic_pointer_cast<WheelViewController_iPhone>(screen)) {
            ++wheels;
            EXPECT_NE(w, wheel);
            EXPECT_TRUE(w->isFlashing());
        }
    }
    EXPECT_EQ(wheels, 1);
    EXPECT_FALSE(wheel->isFlashing()) << "the wheel popped past keeps no lights running";
}

TEST_F(WheelTest, RulesListOnlyRealPrizes) {
    const auto wheel = showWheel();
    wheel->rulesButtonAction(*wheel->rulesButton());
    driver.pump(1);
    std::shared_ptr<WheelRulesViewController_iPhone> sheet;
    // The sheet need not be the first thing presented, so the chain is walked from the navigation
    // controller upwards until a rules sheet turns up.
    for (auto presented = navigation->presentedViewController(); presented && !sheet;
         presented = presented->presentedViewController()) {
        sheet = std::dynamic_pointer_cast<WheelRulesViewController_iPhone>(presented);
    }
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->activityRules(), "One draw a day");
    // The sector with id 0, "Thanks", is left out, and the others are joined as level:goods, one
    // to a line.
    EXPECT_EQ(sheet->activityPrizes(), "First:Tea set\nThird:Mug");
}

TEST_F(WheelTest, TheFaceAlternatesYellowAndOrangeWithSectorZeroAtTheTop) {
    const auto wheel = showWheel(R"({"code":200,"lefttimes":1,"awards":[{"award_id":1,"award_level":"一等奖"},)"
                                 R"({"award_id":2,"award_level":"二等奖"},{"award_id":3,"award_level":"三等奖"},)"
                                 R"({"award_id":4,"award_level":"四等奖"},{"award_id":0,"award_level":"谢谢"},)"
                                 R"({"award_id":6,"award_level":"🎁"}]})");
    driver.pump(0.1);
    const SavedScreen saved(driver.savePNG("wheel-six-sectors"));
    ASSERT_TRUE(saved.loaded());
    const CGRect face = SavedScreen::frameOf(wheel->wheelView());
    const double cx = CGRectGetMidX(face);
    const double cy = CGRectGetMidY(face);
    const double r = face.size.width / 2;
    // Sector k lies k × 60° clockwise from the top; looked at 20° past its middle, beside its title.
    for (int k = 0; k < 6; ++k) {
        // Sectors are 60° wide, so 20° past the middle is still 10° short of the edge. For sector
        // 1 the angle is 80°, which gives a point 0.74 r right of the centre and 0.13 r above it;
        // the cosine is subtracted because y grows downwards on the screen.
        const double a = (k * 60 + 20) * 3.14159265358979 / 180;
        const Pixel p = saved.at(cx + 0.75 * r * std::sin(a), cy - 0.75 * r * std::cos(a));
        EXPECT_TRUE(isColourNear(p, k % 2 == 0 ? 0xFFE13A : 0xFFBF26, 24)) << "sector " << k;
    }
}

}  // namespace
