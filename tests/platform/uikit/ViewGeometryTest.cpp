/*
 * Pins down how a view's frame follows from its centre, bounds, transform and anchor point, and
 * how resizing and conversion between views build on that. The tests make small view trees with
 * numbers worked out by hand, change properties step by step and compare, with a small tolerance
 * where rounding can enter. Later steps start from the state left by earlier ones, so their order
 * matters. Autoresizing masks run as a table through one parameterised test.
 */
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "UIKitTestFixture.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/CATransform3D.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"

namespace {

// Compares each component by itself, so a failure names the one that is off. The tolerance absorbs
// rounding: cos(pi / 2) in double is about 6e-17, not 0.
void expectRectNear(CGRect actual, CGRect expected, double tolerance = 1e-9) {
    EXPECT_NEAR(actual.origin.x, expected.origin.x, tolerance);
    EXPECT_NEAR(actual.origin.y, expected.origin.y, tolerance);
    EXPECT_NEAR(actual.size.width, expected.size.width, tolerance);
    EXPECT_NEAR(actual.size.height, expected.size.height, tolerance);
}

void expectPointNear(CGPoint actual, CGPoint expected, double tolerance = 1e-9) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

using ViewGeometryTest = UIKitTest;

TEST_F(ViewGeometryTest, FrameReportsTheTransformedBoxAroundAnUnchangedCenterAndBounds) {
    auto view = make<UIView>(&UIView::initWithFrame, CGRectMake(10, 20, 100, 50));
    EXPECT_EQ(view->center(), CGPointMake(60, 45));
    EXPECT_EQ(view->bounds(), CGRectMake(0, 0, 100, 50));

    // Twice the size about the centre (60, 45) is 200 × 100, starting at 60 - 100 = -40 and 45 -
    // 50 = -5.
    view->setTransform(CGAffineTransformMakeScale(2, 2));
    expectRectNear(view->frame(), CGRectMake(-40, -5, 200, 100));
    EXPECT_EQ(view->bounds(), CGRectMake(0, 0, 100, 50));
    EXPECT_EQ(view->center(), CGPointMake(60, 45));

    // This replaces the scale instead of adding to it. A quarter turn makes 100 × 50 into 50 ×
    // 100, so the box starts at 60 - 25 = 35 and 45 - 50 = -5.
    view->setTransform(CGAffineTransformMakeRotation(std::numbers::pi / 2));
    expectRectNear(view->frame(), CGRectMake(35, -5, 50, 100));

    view->setCenter(CGPointMake(100, 100));
    expectRectNear(view->frame(), CGRectMake(75, 50, 50, 100));

    // A new bounds size keeps the centre.
    view->setTransform(CGAffineTransformIdentity);
    view->setBounds(CGRectMake(0, 0, 20, 40));
    EXPECT_EQ(view->frame(), CGRectMake(90, 80, 20, 40));
}

TEST_F(ViewGeometryTest, SettingTheFrameUnderAScaleSizesTheBoundsBeforeTheScale) {
    auto view = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 10, 10));
    view->setTransform(CGAffineTransformMakeScale(2, 4));
    // The frame is the size after the scale, so the bounds are the frame divided by it: 100 / 2 =
    // 50 wide and 80 / 4 = 20 high.
    view->setFrame(CGRectMake(0, 0, 100, 80));
    EXPECT_EQ(view->bounds().size, CGSizeMake(50, 20));
    EXPECT_EQ(view->center(), CGPointMake(50, 40));
    expectRectNear(view->frame(), CGRectMake(0, 0, 100, 80));
}

TEST_F(ViewGeometryTest, AnchorPointMovesTheFrameAroundTheFixedPosition) {
    auto view = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 40, 20));
    // The centre is the point to which the anchor is pinned. With the anchor in the middle of the
    // bottom edge, the frame starts at 20 - 0.5 * 40 = 0 and 10 - 1 * 20 = -10.
    view->layer()->setAnchorPoint(CGPointMake(0.5, 1));
    EXPECT_EQ(view->center(), CGPointMake(20, 10));
    EXPECT_EQ(view->frame(), CGRectMake(0, -10, 40, 20));
    // A scale about the bottom edge keeps that edge in place.
    view->setTransform(CGAffineTransformMakeScale(0.5, 0.5));
    expectRectNear(view->frame(), CGRectMake(10, 0, 20, 10));
}

struct AutoresizingCase {
    const char* name;
    UIViewAutoresizing mask;
    CGRect expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the struct's
// raw bytes.
void PrintTo(const AutoresizingCase& c, std::ostream* os) { *os << c.name; }

class AutoresizingTest : public UIKitTest, public ::testing::WithParamInterface<AutoresizingCase> {};

// A child at (10, 20, 30, 40) in a 100 × 100 superview that grows to 200 × 150: margins 10 and 60
// across, 20 and 40 down; the flexible parts share the growth in proportion to their lengths.
TEST_P(AutoresizingTest, FlexiblePartsShareTheChangeInProportion) {
    auto parent = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 100, 100));
    auto child = make<UIView>(&UIView::initWithFrame, CGRectMake(10, 20, 30, 40));
    child->setAutoresizingMask(GetParam().mask);
    parent->addSubview(child);
    parent->setFrame(CGRectMake(0, 0, 200, 150));
    expectRectNear(child->frame(), GetParam().expected, 1e-9);
}

// L, W and R share out the 100 gained across, T, H and B the 50 gained down; neither axis affects
// the other.
constexpr auto L = UIViewAutoresizingFlexibleLeftMargin, W = UIViewAutoresizingFlexibleWidth,
               R = UIViewAutoresizingFlexibleRightMargin, T = UIViewAutoresizingFlexibleTopMargin,
               H = UIViewAutoresizingFlexibleHeight, B = UIViewAutoresizingFlexibleBottomMargin;

// The divisors are the sums of the flexible lengths on an axis. L | R splits 100 over 10 + 60 =
// 70, so the left margin gains about 14.3; W | R splits it over 30 + 60 = 90, so the width gains
// about 33.3; T | H splits 50 over 20 + 40 = 60. A lone flexible part takes all the growth.
// GoogleTest builds test names from these names, so they must be unique and hold just letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Masks, AutoresizingTest,
    ::testing::Values(AutoresizingCase{"None", UIViewAutoresizingNone, CGRectMake(10, 20, 30, 40)},
                      AutoresizingCase{"Width", W, CGRectMake(10, 20, 130, 40)},
                      AutoresizingCase{"LeftMargin", L, CGRectMake(110, 20, 30, 40)},
                      AutoresizingCase{"RightMargin", R, CGRectMake(10, 20, 30, 40)},
                      AutoresizingCase{"BothMargins", L | R, CGRectMake(10 + 100.0 * 10 / 70, 20, 30, 40)},
                      AutoresizingCase{"AllAcross", L | W | R, CGRectMake(20, 20, 60, 40)},
                      AutoresizingCase{"WidthAndRight", W | R, CGRectMake(10, 20, 30 + 100.0 * 30 / 90, 40)},
                      AutoresizingCase{"TopAndHeight", T | H, CGRectMake(10, 20 + 50.0 * 20 / 60, 30, 40 + 50.0 * 40 / 60)},
                      AutoresizingCase{"HeightAndBottom", H | B, CGRectMake(10, 20, 30, 40 + 50.0 * 40 / 80)},
                      AutoresizingCase{"WidthAndHeight", W | H, CGRectMake(10, 20, 130, 90)},
                      AutoresizingCase{"CentredBothWays", L | R | T | B,
                                       CGRectMake(10 + 100.0 * 10 / 70, 20 + 50.0 * 20 / 60, 30, 40)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ViewGeometryTest, AutoresizingCascadesAndCanBeSwitchedOff) {
    auto root = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 100, 100));
    auto middle = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 100, 100));
    middle->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    auto leaf = make<UIView>(&UIView::initWithFrame, CGRectMake(10, 10, 80, 10));
    leaf->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    root->addSubview(middle);
    middle->addSubview(leaf);

    // The 200 gained passes down: middle goes from 100 to 300, and that resize in turn takes leaf
    // from 80 to 280.
    root->setBounds(CGRectMake(0, 0, 300, 100));
    EXPECT_EQ(middle->frame(), CGRectMake(0, 0, 300, 100));
    EXPECT_EQ(leaf->frame(), CGRectMake(10, 10, 280, 10));

    // The switch covers middle's children, not middle itself: it still follows root back to 100,
    // while leaf keeps its 280.
    middle->setAutoresizesSubviews(false);
    root->setBounds(CGRectMake(0, 0, 100, 100));
    EXPECT_EQ(middle->frame(), CGRectMake(0, 0, 100, 100));
    EXPECT_EQ(leaf->frame(), CGRectMake(10, 10, 280, 10));

    // Moving the bounds' origin (scrolling) is no resize.
    middle->setAutoresizesSubviews(true);
    middle->setBounds(CGRectMake(0, 40, 100, 100));
    EXPECT_EQ(leaf->frame(), CGRectMake(10, 10, 280, 10));
}

TEST_F(ViewGeometryTest, PointsConvertBetweenSiblingsThroughBoundsOriginsAndTransforms) {
    auto root = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 320, 480));
    auto scrolled = make<UIView>(&UIView::initWithFrame, CGRectMake(10, 20, 100, 100));
    scrolled->setBounds(CGRectMake(0, 50, 100, 100));   // content moved up by 50
    auto scaled = make<UIView>(&UIView::initWithFrame, CGRectMake(150, 200, 80, 40));
    scaled->setTransform(CGAffineTransformMakeScale(2, 2));
    root->addSubview(scrolled);
    root->addSubview(scaled);

    // (5, 60) in the scrolled view's content lies 10 below its top edge: (15, 30) in the root.
    expectPointNear(scrolled->convertPointToView(CGPointMake(5, 60), nullptr), CGPointMake(15, 30));
    // A null target gave the same point above, because root is the top of this tree and there is
    // no window.
    expectPointNear(scrolled->convertPointToView(CGPointMake(5, 60), root), CGPointMake(15, 30));
    // In the scaled view: half the distance from its centre (190, 220), around its own middle (40, 20).
    const CGPoint inScaled = scrolled->convertPointToView(CGPointMake(5, 60), scaled);
    // This comes to (-47.5, -75), outside the view's bounds: conversion does not clip.
    expectPointNear(inScaled, CGPointMake(40 + (15 - 190) / 2.0, 20 + (30 - 220) / 2.0));
    expectPointNear(scaled->convertPointToView(inScaled, scrolled), CGPointMake(5, 60));
    expectPointNear(scaled->convertPointFromView(CGPointMake(5, 60), scrolled), inScaled);

    // A turned view's rectangle comes back as its bounding box.
    auto turned = make<UIView>(&UIView::initWithFrame, CGRectMake(100, 100, 40, 20));
    turned->setTransform(CGAffineTransformMakeRotation(std::numbers::pi / 2));
    root->addSubview(turned);
    // Around the centre (120, 110) the turned 40 × 20 box measures 20 × 40 and so starts at (110,
    // 90).
    expectRectNear(turned->convertRectToView(turned->bounds(), root), turned->frame());
    expectRectNear(turned->frame(), CGRectMake(110, 90, 20, 40));
}

TEST_F(ViewGeometryTest, ViewsOfDifferentWindowsMeetInScreenCoordinates) {
    auto lower = make<UIWindow>(&UIWindow::initWithFrame, CGRectMake(0, 0, 320, 568));
    auto upper = make<UIWindow>(&UIWindow::initWithFrame, CGRectMake(0, 100, 320, 200));
    auto inUpper = make<UIView>(&UIView::initWithFrame, CGRectMake(20, 30, 50, 50));
    upper->addSubview(inUpper);
    // The point is (21, 32) in upper, whose origin adds 100 down on the screen; lower starts at
    // the screen's origin, so it sees (21, 132). A null target stops at the view's own window and
    // leaves that 100 out.
    expectPointNear(inUpper->convertPointToView(CGPointMake(1, 2), lower), CGPointMake(21, 132));
    expectPointNear(inUpper->convertPointToView(CGPointMake(1, 2), nullptr), CGPointMake(21, 32));
}

class FixedSizeView : public UIView {
public:
    // Ignores the size offered, so the result cannot depend on the 100 × 100 the view starts with.
    CGSize sizeThatFits(CGSize) const override { return CGSizeMake(30, 12); }
};

TEST_F(ViewGeometryTest, SizeToFitTakesTheFittingSizeAndKeepsTheTopLeft) {
    auto plain = make<UIView>(&UIView::initWithFrame, CGRectMake(5, 6, 7, 8));
    plain->sizeToFit();
    EXPECT_EQ(plain->frame(), CGRectMake(5, 6, 7, 8));
    auto fixed = make<FixedSizeView>(&FixedSizeView::initWithFrame, CGRectMake(5, 6, 100, 100));
    fixed->sizeToFit();
    EXPECT_EQ(fixed->frame(), CGRectMake(5, 6, 30, 12));
}

TEST_F(ViewGeometryTest, LayerTransformsKeepPerspectiveWhileTheViewSeesTheirPlanePart) {
    // A flip card: perspective first, then a turn about the x axis.
    CATransform3D perspective = CATransform3DIdentity;
    perspective.m34 = -0.002;
    // The turn is multiplied in ahead of the perspective, so m34 is scaled by the same cosine that
    // gives m22: cos(pi / 3) = 0.5.
    const CATransform3D flip = CATransform3DRotate(perspective, -std::numbers::pi / 3, 1, 0, 0);
    EXPECT_FALSE(CATransform3DIsAffine(flip));
    EXPECT_NEAR(flip.m22, 0.5, 1e-12);
    EXPECT_NEAR(flip.m34, -0.002 * 0.5, 1e-12);   // the turn carries the perspective with it

    auto view = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 22, 32));
    view->layer()->setTransform(flip);
    // The layer hands back the whole matrix, perspective included. The view's transform keeps just
    // the part within the plane, so its frame is the height halved about y = 16: 16 high, starting
    // at 8.
    EXPECT_EQ(view->layer()->transform(), flip);
    const CGAffineTransform plane = view->transform();
    EXPECT_NEAR(plane.d, 0.5, 1e-12);
    expectRectNear(view->frame(), CGRectMake(0, 8, 22, 16), 1e-9);

    // Concatenation applies the first transform first; the Translate form puts its step first.
    const auto moveThenScale = CATransform3DConcat(CATransform3DMakeTranslation(10, 0, 0), CATransform3DMakeScale(2, 2, 1));
    // The move of 10 comes first and is then doubled to 20; in the other order it would stay 10.
    EXPECT_EQ(moveThenScale.m41, 20);
    EXPECT_EQ(CATransform3DTranslate(CATransform3DMakeScale(2, 2, 1), 10, 0, 0), moveThenScale);
    const CGAffineTransform quarter = CGAffineTransformMakeRotation(std::numbers::pi / 2);
    const CGAffineTransform fromLayer =
        CATransform3DGetAffineTransform(CATransform3DMakeRotation(std::numbers::pi / 2, 0, 0, 1));
    // The sine sits in b and c with opposite signs, so a 3D rotation turning the other way would
    // fail here.
    EXPECT_NEAR(fromLayer.b, quarter.b, 1e-12);
    EXPECT_NEAR(fromLayer.c, quarter.c, 1e-12);
}

}  // namespace
