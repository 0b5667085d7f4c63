/*
 * Drives a price and brand filter panel with simulated touches and checks where its pins, bars,
 * borders and layers end up. The fixture places a shown panel in a controller's view and pumps a
 * manual clock past the opening animations, so tests start from a panel at rest. Touch points are
 * computed in the sheet's coordinates and converted to the window before the driver uses them.
 * Layout tests read frames, animation tests step the clock to either side of an expected end, and
 * the last test counts colours in a saved picture.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "common/StyleGuide_iPhone.h"
#include "goods/CategoryFilterView_iPhone.h"
#include "platform/foundation/Clock.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIViewController.h"
#include "tests/core/SavedScreen.h"
#include "tests/support/ui/UIDriver.h"

namespace {

// All three limits are strict and must hold together. White fails on green and blue and dark text
// fails on red, so a count over a label sees only the red strokes.
bool isRedTextPixel(const Pixel& p) { return p.red > 200 && p.green < 120 && p.blue < 120; }

// The panel over a screen's whole 320 × 568 view, shown.
class SideFilterPanelTest : public ::testing::Test {
protected:
    // The panel has to be in the view tree before it is shown, and the pump covers fade and slide
    // together. Without that wait the sheet would still be moving, and points converted from it
    // would not match where the pins come to rest.
    void SetUp() override {
        screen = make<UIViewController>();
        driver.showController(screen);
        screen->view()->setBackgroundColor(UIColor::whiteColor());
        panel = make<CategoryFilterView_iPhone>(&CategoryFilterView_iPhone::initWithFrame, screen->view()->bounds());
        screen->view()->addSubview(panel);
        panel->show();
        driver.pump(CategoryFilterView_iPhone::kFadeDuration + CategoryFilterView_iPhone::kSlideDuration);
    }
    // A frame is in its superview's coordinates, so two results can be compared only when both
    // views have the same parent.
    static CGFloat midX(const std::shared_ptr<UIView>& view) { return CGRectGetMidX(view->frame()); }
    // A point of the sheet in the window.
    CGPoint onScreen(CGPoint inSheet) const { return panel->containerView()->convertPointToView(inSheet, nullptr); }
    CGPoint pinCentre(const std::shared_ptr<UIImageView>& pin) const {
        return CGPointMake(CGRectGetMidX(pin->frame()), CGRectGetMidY(pin->frame()));
    }
    // A finger takes the pin and lets go at x (in the sheet); then the snap runs its course.
    void dragPin(const std::shared_ptr<UIImageView>& pin, CGFloat toX) {
        // The drag keeps the pin's own height and changes only x. A failed ASSERT in this helper
        // leaves the helper, not the calling test, which then goes on to its own checks with the
        // pin where it was.
        const CGPoint from = pinCentre(pin);
        ASSERT_TRUE(driver.dragTouch(onScreen(from), onScreen(CGPointMake(toX, from.y)), 0.3, 12));
        driver.pump(CategoryFilterView_iPhone::kSnapDuration);
    }
    // The index is not checked here. The first test asserts that there are five labels, so k runs
    // from 0 to 4.
    CGFloat stepCentre(size_t k) const { return midX(panel->stepLabels()[k]); }

    // Members are built in the order they are declared, so the manual clock is installed before
    // the driver exists and before SetUp makes any view. Moving it below the driver would change
    // that order.
    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
    UIDriver driver;
    std::shared_ptr<UIViewController> screen;
    std::shared_ptr<CategoryFilterView_iPhone> panel;
};

TEST_F(SideFilterPanelTest, ThePinsStartAtTheEndsOfTheScaleAndSnapToItsSteps) {
    ASSERT_EQ(panel->stepLabels().size(), 5u);
    EXPECT_EQ(panel->stepLabels().front()->text(), "0");
    EXPECT_EQ(panel->stepLabels().back()->text(), "更高");
    EXPECT_DOUBLE_EQ(midX(panel->leftPin()), stepCentre(0));
    EXPECT_DOUBLE_EQ(midX(panel->rightPin()), stepCentre(4));
    // Taken from the labels instead of a constant, so the drag targets below follow the scale's
    // real spacing.
    const CGFloat step = stepCentre(1) - stepCentre(0);

    // Distances count from "0", and each case starts with the pins on steps 0 and 4. A left pin
    // let go at 0.52 rounds to 1, at 0.48 to 0. Sent to 4.5 it meets the right pin on 4 and ends
    // on 3. A right pin let go at 0.2 would round to 0, but the left pin holds that step, so it
    // ends on 1.
    const struct {
        const char* name;
        bool leftPin;
        CGFloat to;           // where the finger lets go, in steps from "0"
        size_t leftStep;      // where the pins end
        size_t rightStep;
    } cases[] = {
        {"just past half a step: the next step", true, 0.52, 1, 4},
        {"just short of half a step: back", true, 0.48, 0, 4},
        {"past the right pin: stops before it, one step short of it", true, 4.5, 3, 4},
        {"the right pin, past half a step down", false, 3.45, 0, 3},
        {"the right pin onto the left one: one step above it", false, 0.2, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // From the whole range each time.
        panel->removeFromSuperview();
        // A new panel replaces the old one so that no case inherits pins moved by the one before.
        // It has the same frame, so the step width measured above still applies.
        panel = make<CategoryFilterView_iPhone>(&CategoryFilterView_iPhone::initWithFrame, screen->view()->bounds());
        screen->view()->addSubview(panel);
        panel->show();
        // A full second outlasts the fade and the slide, so the drag starts on a sheet that has
        // stopped.
        driver.pump(1);
        dragPin(c.leftPin ? panel->leftPin() : panel->rightPin(), stepCentre(0) + c.to * step);
        // The snapped pins may be up to a point off their label. The bars are then measured
        // against the pins' actual places and held much closer, to a hundredth.
        EXPECT_NEAR(midX(panel->leftPin()), stepCentre(c.leftStep), 1);
        EXPECT_NEAR(midX(panel->rightPin()), stepCentre(c.rightStep), 1);
        // The bars follow the pins, and the red steps span them.
        EXPECT_NEAR(CGRectGetMaxX(panel->leftBar()->frame()), midX(panel->leftPin()), 0.01);
        EXPECT_NEAR(CGRectGetMinX(panel->rightBar()->frame()), midX(panel->rightPin()), 0.01);
        // The red steps reach from the outer edge of one pin to the outer edge of the other, not
        // from centre to centre as the bars do.
        EXPECT_DOUBLE_EQ(CGRectGetMinX(panel->redStepsView()->frame()), CGRectGetMinX(panel->leftPin()->frame()));
        EXPECT_DOUBLE_EQ(CGRectGetMaxX(panel->redStepsView()->frame()), CGRectGetMaxX(panel->rightPin()->frame()));
    }
    EXPECT_EQ(panel->minimumPrice(), 0) << "the panel never writes its result";
    EXPECT_EQ(panel->hotBrand(), "");
}

TEST_F(SideFilterPanelTest, AReleasedPinGlidesToItsStepInAQuarterSecond) {
    const CGFloat step = stepCentre(1) - stepCentre(0);
    const CGPoint from = pinCentre(panel->leftPin());
    // Calls the driver directly, because dragPin would also pump the snap's duration and the glide
    // would be over before it could be seen. Letting go at 0.6 of a step rounds up to step 1.
    ASSERT_TRUE(driver.dragTouch(onScreen(from), onScreen(CGPointMake(stepCentre(0) + 0.6 * step, from.y)), 0.3, 12));
    EXPECT_NEAR(midX(panel->leftPin()), stepCentre(1), 1);
    // The frame already holds the final place while the glide runs, as the check above shows.
    // Whether the pin is still moving can be told only from the animations on its layer.
    const auto gliding = [&] { return !panel->leftPin()->layer()->animationKeys().empty(); };
    ASSERT_TRUE(gliding());
    // The glide is still there 0.2 s after the drag and gone after 0.235 s in all.
    driver.pump(0.2);
    EXPECT_TRUE(gliding()) << "still on its way";
    driver.pump(0.035);
    EXPECT_FALSE(gliding());
}

TEST_F(SideFilterPanelTest, ADraggedPinStopsBeforeTheOtherWhileMoving) {
    const CGPoint from = pinCentre(panel->leftPin());
    // Held, not released: the pin stays where the finger last was allowed.
    const auto right = panel->rightPin()->frame();
    // The target lies two points inside the right pin's far edge, so a drag without a limit would
    // leave the pins on top of each other.
    ASSERT_TRUE(driver.dragTouch(onScreen(from), onScreen(CGPointMake(CGRectGetMaxX(right) - 2, from.y)), 0.3, 30));
    driver.runUntilIdle();
    driver.pump(CategoryFilterView_iPhone::kSnapDuration);
    // Compares the facing edges, not the centres, so even a partial overlap fails.
    EXPECT_LT(CGRectGetMaxX(panel->leftPin()->frame()), CGRectGetMinX(panel->rightPin()->frame()));
}

TEST_F(SideFilterPanelTest, ABrandTakesTheRedBorderFromTheOthers) {
    const auto& buttons = panel->brandButtons();
    ASSERT_EQ(buttons.size(), 16u);
    EXPECT_EQ(buttons.front()->titleForState(UIControlStateNormal), "全部");
    EXPECT_EQ(buttons.back()->titleForState(UIControlStateNormal), "JJOT");
    EXPECT_DOUBLE_EQ(buttons[5]->frame().origin.x, 75);
    EXPECT_DOUBLE_EQ(buttons[5]->frame().origin.y, 39);
    EXPECT_DOUBLE_EQ(buttons[5]->frame().size.width, 65);
    const auto red = StyleGuide_iPhone::redTextColor();
    const auto plain = StyleGuide_iPhone::highlightedDarkTextColor();
    EXPECT_TRUE(buttons.front()->layer()->borderColor()->isEqual(*red));
    EXPECT_TRUE(buttons.back()->layer()->borderColor()->isEqual(*plain));
    ASSERT_TRUE(driver.tapText("JJOT"));
    EXPECT_TRUE(buttons.back()->layer()->borderColor()->isEqual(*red));
    // Covers indexes 0 to 14 and leaves out the last button, the one just tapped. Adding to i
    // instead of subtracting from the size avoids unsigned wrap-around on an empty list.
    for (size_t i = 0; i + 1 < buttons.size(); ++i)
        EXPECT_TRUE(buttons[i]->layer()->borderColor()->isEqual(*plain)) << i;
}

TEST_F(SideFilterPanelTest, ShowingFadesThenSlidesAndClosingSlidesThenFadesAway) {
    // A second panel is laid over the one from SetUp, which stays underneath and is used again at
    // the end of the test.
    auto fresh = make<CategoryFilterView_iPhone>(&CategoryFilterView_iPhone::initWithFrame, screen->view()->bounds());
    screen->view()->addSubview(fresh);
    EXPECT_DOUBLE_EQ(fresh->alpha(), 0);
    EXPECT_DOUBLE_EQ(fresh->containerView()->frame().origin.y, 568);
    const auto sliding = [&] { return !fresh->containerView()->layer()->animationKeys().empty(); };
    fresh->show();
    // Alpha reads 1 as soon as the fade begins, since the property takes its end value at once.
    // The sheet's place shows when the next stage starts: 568 until the fade is over, then 568 -
    // 350 = 218.
    EXPECT_DOUBLE_EQ(fresh->alpha(), 1);
    EXPECT_DOUBLE_EQ(fresh->containerView()->frame().origin.y, 568) << "the sheet waits for the fade";
    driver.pump(0.08);
    EXPECT_DOUBLE_EQ(fresh->containerView()->frame().origin.y, 568) << "a fade of 0.1 s";
    driver.pump(0.04);
    EXPECT_DOUBLE_EQ(fresh->containerView()->frame().origin.y, 568 - 350);
    // The pumps add up to 0.38 s here and 0.42 s after the next one, either side of the 0.4 s that
    // fade and slide take together.
    driver.pump(0.26);
    EXPECT_TRUE(sliding()) << "a slide of 0.3 s";
    driver.pump(0.04);
    EXPECT_FALSE(sliding());

    ASSERT_TRUE(driver.tap(fresh->closeButton()));
    EXPECT_DOUBLE_EQ(fresh->containerView()->frame().origin.y, 568);
    EXPECT_DOUBLE_EQ(fresh->alpha(), 1) << "the fade waits for the slide";
    // Closing is timed in the same way: 0.28 s is still within the slide, 0.32 s has started the
    // fade and set alpha to 0, and 0.42 s is past both. The panel leaves its superview only after
    // the fade ends, so it is still attached at 0.32 s.
    driver.pump(0.28);
    EXPECT_DOUBLE_EQ(fresh->alpha(), 1) << "a slide of 0.3 s";
    driver.pump(0.04);
    EXPECT_DOUBLE_EQ(fresh->alpha(), 0);
    EXPECT_NE(fresh->superview(), nullptr);
    driver.pump(0.1);
    EXPECT_EQ(fresh->superview(), nullptr);

    // Confirm closes it the same way; the close button answers a touch just outside its picture.
    const CGRect close = panel->closeButton()->convertRectToView(panel->closeButton()->bounds(), nullptr);
    ASSERT_TRUE(driver.tapAt(CGPointMake(CGRectGetMinX(close) - 8, CGRectGetMidY(close))));
    driver.pump(1);
    EXPECT_EQ(panel->superview(), nullptr);
}

TEST_F(SideFilterPanelTest, TheStepsBetweenThePinsAreRed) {
    // With the left pin on step 2 and the right one still on 4, labels 2 to 4 should be red and
    // labels 0 and 1 dark.
    dragPin(panel->leftPin(), stepCentre(2));
    driver.pump(1);
    const std::string path = driver.savePNG("side-filter-panel");
    SavedScreen shot(path);
    ASSERT_TRUE(shot.loaded());
    // Converting to the window's coordinates matches the label to its place in the saved picture.
    const auto stepRect = [&](size_t k) { return panel->stepLabels()[k]->convertRectToView(panel->stepLabels()[k]->bounds(), nullptr); };
    for (size_t k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        const int red = shot.count(stepRect(k), isRedTextPixel);
        const int dark = shot.count(stepRect(k), isDarkTextPixel);
        if (k < 2) {
            EXPECT_EQ(red, 0);
            EXPECT_GT(dark, 10);
        } else {
            EXPECT_GT(red, 10);
        }
    }
    // Left of the left pin the bar is grey, between the pins red.
    const CGRect leftBar = panel->leftBar()->convertRectToView(panel->leftBar()->bounds(), nullptr);
    // The inset keeps the bar's edges, where neighbouring colours may show, out of a count that
    // has to be exactly zero.
    EXPECT_EQ(shot.count(CGRectInset(leftBar, 2, 1), isRedTextPixel), 0);
    const CGRect between = panel->centreBar()->convertRectToView(panel->centreBar()->bounds(), nullptr);
    EXPECT_TRUE(isRedTextPixel(shot.at(CGRectGetMaxX(between) - 30, CGRectGetMidY(between))));
    // The Chinese names are drawn, in dark text.
    const auto name = panel->brandButtons()[1];
    EXPECT_GT(shot.count(name->convertRectToView(name->bounds(), nullptr), isDarkTextPixel), 20);
}

}  // namespace
