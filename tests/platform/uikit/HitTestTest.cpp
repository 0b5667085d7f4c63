/*
 * Checks which view hitTest returns for a point given in the root view's coordinates. Each test
 * builds a small tree in which later siblings lie in front of earlier ones, then probes points
 * whose owner follows from the frames. The parameterized test blocks a front view in different
 * ways; the plain tests cover nesting, parts that reach out of their parent, and geometry changed
 * by a transform or a bounds origin.
 */
#include <functional>

#include <gtest/gtest.h>

#include "UIKitTestFixture.h"
#include "platform/uikit/UIView.h"

namespace {

struct Blocker {
    const char* name;
    std::function<void(UIView&)> apply;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Blocker.
void PrintTo(const Blocker& b, std::ostream* os) { *os << b.name; }

class HitTestBlockerTest : public UIKitTest, public ::testing::WithParamInterface<Blocker> {};

// A front view over the target, with a child of its own: the blocked front view and everything in it
// are passed over, so the touch reaches the target underneath.
TEST_P(HitTestBlockerTest, SkipsTheViewAndItsSubviews) {
    auto root = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 200, 200));
    auto target = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 100, 100));
    auto front = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 100, 100));
    auto frontChild = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 50, 50));
    root->addSubview(target);
    root->addSubview(front);
    front->addSubview(frontChild);

    // The child wins before the blocker is applied, so the change of result below can come only
    // from the blocker.
    EXPECT_EQ(root->hitTest(CGPointMake(10, 10), nullptr), frontChild);
    GetParam().apply(*front);
    EXPECT_EQ(root->hitTest(CGPointMake(10, 10), nullptr), target);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, HitTestBlockerTest,
    ::testing::Values(Blocker{"Hidden", [](UIView& v) { v.setHidden(true); }},
                      Blocker{"NearlyTransparent", [](UIView& v) { v.setAlpha(0.005); }},
                      Blocker{"NoInteraction", [](UIView& v) { v.setUserInteractionEnabled(false); }}),
    [](const auto& info) { return std::string(info.param.name); });

using HitTestTest = UIKitTest;

TEST_F(HitTestTest, ReturnsTheDeepestFrontMostViewInsideEveryBounds) {
    auto root = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 200, 200));
    auto back = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 200, 200));
    auto box = make<UIView>(&UIView::initWithFrame, CGRectMake(50, 50, 50, 50));
    auto inner = make<UIView>(&UIView::initWithFrame, CGRectMake(10, 10, 20, 20));
    auto sticking = make<UIView>(&UIView::initWithFrame, CGRectMake(40, 40, 40, 40));   // reaches out of the box
    root->addSubview(back);
    root->addSubview(box);
    box->addSubview(inner);
    box->addSubview(sticking);

    // (65, 65) is (15, 15) in the box and (5, 5) in inner; sticking starts at (40, 40) in the box
    // and is not hit.
    EXPECT_EQ(root->hitTest(CGPointMake(65, 65), nullptr), inner);
    EXPECT_EQ(root->hitTest(CGPointMake(95, 95), nullptr), sticking);
    // Outside the box its subview is out of reach, clipping or not.
    EXPECT_FALSE(box->clipsToBounds());
    // (110, 110) is (60, 60) in the box: within sticking, which spans 40 to 80, but beyond the
    // box's own 50 points.
    EXPECT_EQ(root->hitTest(CGPointMake(110, 110), nullptr), back);
    EXPECT_EQ(root->hitTest(CGPointMake(250, 10), nullptr), nullptr);

    // Alpha 0.01 still takes touches.
    inner->setAlpha(0.01);
    EXPECT_EQ(root->hitTest(CGPointMake(65, 65), nullptr), inner);
}

TEST_F(HitTestTest, FollowsTransformsAndBoundsOrigins) {
    auto root = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 300, 300));
    auto scaled = make<UIView>(&UIView::initWithFrame, CGRectMake(100, 100, 20, 20));
    // The scale works about the centre (110, 110): 20 points become 80, so 40 lie on each side.
    scaled->setTransform(CGAffineTransformMakeScale(4, 4));   // covers (70, 70)-(150, 150)
    auto scrolled = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 200, 100, 100));
    // The bounds origin shifts what is inside: content at y 120 shows at 200 + 120 - 100 = 220.
    scrolled->setBounds(CGRectMake(0, 100, 100, 100));
    auto content = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 120, 10, 10));   // shows at (0, 220)
    root->addSubview(scaled);
    root->addSubview(scrolled);
    scrolled->addSubview(content);

    EXPECT_EQ(root->hitTest(CGPointMake(72, 148), nullptr), scaled);
    EXPECT_EQ(root->hitTest(CGPointMake(68, 100), nullptr), root);
    EXPECT_EQ(root->hitTest(CGPointMake(5, 225), nullptr), content);
    // (5, 205) is (5, 105) in the scrolled bounds, above the content's top at 120.
    EXPECT_EQ(root->hitTest(CGPointMake(5, 205), nullptr), scrolled);
}

}  // namespace
