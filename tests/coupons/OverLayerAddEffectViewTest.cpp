/*
 * Checks the picture that zooms up, flies along a curve to an end point and then removes itself.
 * Time is a manual clock moved on by the driver, so the tests can look at exact moments of the
 * animation. The tests that start a flight hold the effect only weakly between looks, which lets
 * them prove at the end that nothing keeps it alive.
 */
#include "coupons/OverLayerAddEffectView.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "platform/foundation/Clock.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/ui/UIDriver.h"

namespace {

class FlightTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto screen = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 320, 568));
        screen->setBackgroundColor(UIColor::whiteColor());
        driver.showView(screen);
    }

    // As every caller does: made, pictured, placed, put in the window, started and let go.
    std::weak_ptr<OverLayerAddEffectView> fly(CGPoint from, CGPoint to) {
        auto effect = make<OverLayerAddEffectView>(&UIView::initWithFrame, CGRectMake(0, 0, 50, 50));
        effect->setAnimateImageName("icon_float_coupon_default");
        effect->setStartCenterPoint(from);
        effect->setEndCenterPoint(to);
        driver.window()->addSubview(effect);
        effect->startAnimation();
        // The caller gets a weak pointer and the local strong one ends here. From now on the
        // effect lives only as long as the window or its own animation holds it.
        return effect;
    }
    static double scaleOf(const std::shared_ptr<OverLayerAddEffectView>& effect) {
        // Without rotation, the a of the transform is the horizontal scale.
        return effect->animateImageView()->transform().a;
    }

    // Members are made in the order they are declared: the manual clock has to be installed before
    // the driver comes into being.
    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
    UIDriver driver;
};

TEST_F(FlightTest, ThePicturePopsUpPastFullSizeThenFliesOnACurveFadingAndIsGoneAfterAboutOnePointSixSeconds) {
    const CGPoint start = CGPointMake(160, 284);
    const CGPoint end = CGPointMake(290, 42);
    const double startTime = clock->now();
    const auto weak = fly(start, end);
    {
        // Strong pointers are kept to small blocks. One left alive would keep the effect from
        // expiring at the end.
        auto effect = weak.lock();
        ASSERT_TRUE(effect);
        EXPECT_EQ(effect->animateImageView()->image(), UIImage::imageNamed("icon_float_coupon_default"));
        EXPECT_DOUBLE_EQ(scaleOf(effect), 0.5);
        EXPECT_EQ(effect->animateImageView()->center(), start);
        EXPECT_FALSE(effect->clipsToBounds());
    }

    driver.pump(0.3);
    EXPECT_NEAR(scaleOf(weak.lock()), 1.25, 0.01) << "past full size";
    // 0.3 + 0.297 = 0.597 s, just past 18 steps of 0.033 s, which make 0.594 s.
    driver.pump(0.297);   // the last zoom tick, at 0.594 s: settled back at full size
    EXPECT_NEAR(scaleOf(weak.lock()), 1.0, 0.01);

    // The flight: x settles towards the end, y passes the end's line and comes back; the picture fades.
    double highest = start.y;
    double lastX = start.x;
    bool xMonotonic = true;
    // From 0.597 s it takes 31 steps of 0.033 s to pass 1.6 s, so the last look is at about 1.62
    // s. The 1e-9 absorbs the rounding of the summed steps.
    while (clock->now() - startTime < 1.6 - 1e-9) {
        driver.pump(0.033);
        auto effect = weak.lock();
        ASSERT_TRUE(effect) << clock->now() - startTime;
        const CGPoint at = effect->animateImageView()->center();
        // y grows downwards, so the smallest value is the highest point. It has to get above 37,
        // five points beyond the end's 42.
        highest = std::min(highest, at.y);
        xMonotonic = xMonotonic && at.x >= lastX - 1e-6;
        lastX = at.x;
    }
    EXPECT_TRUE(xMonotonic);
    EXPECT_LT(highest, end.y - 5);
    {
        auto effect = weak.lock();
        ASSERT_TRUE(effect);
        EXPECT_EQ(effect->superview(), driver.window());
        EXPECT_DOUBLE_EQ(effect->animateImageView()->alpha(), 0) << "transparent for the last ticks";
        EXPECT_LT(scaleOf(effect), 0.55);
    }
    driver.pump(0.1);
    EXPECT_TRUE(weak.expired()) << "removed and let go by 1.7 s";
}

TEST_F(FlightTest, ASecondStartChangesNothing) {
    const auto weak = fly(CGPointMake(160, 284), CGPointMake(290, 42));
    driver.pump(0.15);
    // Halfway through the rise. A restart would put the zoom back to its beginning and the scale
    // at 0.3 s would no longer be the 1.25 of an undisturbed flight.
    weak.lock()->startAnimation();
    driver.pump(0.15);
    EXPECT_NEAR(scaleOf(weak.lock()), 1.25, 0.01);
    driver.pump(1.4);
    EXPECT_TRUE(weak.expired());
}

TEST_F(FlightTest, WithoutDistanceItZoomsThenShrinksAndFadesInPlace) {
    const CGPoint spot = CGPointMake(100, 200);
    // Start and end are the same, so the distance is zero. A centre that became NaN by dividing by
    // it would fail the comparisons below as well.
    const auto weak = fly(spot, spot);
    driver.pump(1.2);
    auto effect = weak.lock();
    ASSERT_TRUE(effect);
    EXPECT_NEAR(effect->animateImageView()->center().x, spot.x, 1e-3);
    EXPECT_NEAR(effect->animateImageView()->center().y, spot.y, 1e-3);
    EXPECT_LT(scaleOf(effect), 0.9);
    EXPECT_LT(effect->animateImageView()->alpha(), 0.5);
    // The test's own reference has to go first, or the effect could not expire.
    effect.reset();
    driver.pump(0.5);
    EXPECT_TRUE(weak.expired());
}

TEST_F(FlightTest, ThePictureIsTheNamedOneOnTheStartPointAtHalfSize) {
    auto effect = make<OverLayerAddEffectView>(&UIView::initWithFrame, CGRectMake(0, 0, 50, 50));
    // Before a name is set there is already a default picture.
    EXPECT_EQ(effect->animateImageView()->image(), UIImage::imageNamed("icon_float_trolley_default"));
    // The start point is set before the name, so the picture made for the new name must take over
    // a point that was given earlier.
    effect->setStartCenterPoint(CGPointMake(30, 40));
    effect->setAnimateImageName("icon_float_coupon_default");
    const auto picture = effect->animateImageView();
    EXPECT_EQ(picture->center(), CGPointMake(30, 40));
    EXPECT_DOUBLE_EQ(picture->transform().a, 0.5);
    EXPECT_EQ(picture->superview(), effect);
    effect->setAnimateImageName("icon_float_coupon_default");
    EXPECT_EQ(effect->animateImageView(), picture) << "the same name keeps the picture";
    effect->setAnimateImageName("no_such_picture");
    EXPECT_EQ(effect->animateImageView()->image(), nullptr);
    EXPECT_EQ(picture->superview(), nullptr);
    // An unknown name still leaves one picture view, only without an image; the former view is
    // taken out rather than left underneath.
    EXPECT_EQ(effect->subviews().size(), 1u);
}

}  // namespace
