/*
 * Checks a label that draws a line through, over, under or beside its text. The geometry tests set
 * up a label that is on no screen and compare the two end points from calculatePoints with
 * worked-out numbers. The drawing tests add the label to the driver's root view, save a picture,
 * load it back and turn single pixel rows into strings of '#' and '.'. End points are in the
 * label's own coordinates, so those tests add the label's origin and double the sum to reach
 * picture pixels.
 */
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZLinyLabel.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScreen.h"
#include "tests/support/ui/PixelReading.h"
#include "tests/support/ui/UIDriver.h"
#include "tests/support/ui/WhiteScreenTest.h"

namespace {

// The size check is fatal because the lines below index both entries. The order counts too: the
// start point comes first, so a line drawn from the other end fails.
void expectPoints(const std::vector<CGPoint>& actual, CGPoint from, CGPoint to) {
    ASSERT_EQ(actual.size(), 2u);
    EXPECT_NEAR(actual[0].x, from.x, 1e-9);
    EXPECT_NEAR(actual[0].y, from.y, 1e-9);
    EXPECT_NEAR(actual[1].x, to.x, 1e-9);
    EXPECT_NEAR(actual[1].y, to.y, 1e-9);
}

TEST(KZLinyLabelTest, StartsSolidOneWideAlongTheTopAndRedrawsOnlyForANewFrame) {
    auto label = make<KZLinyLabel>(&KZLinyLabel::initWithFrame, CGRectMake(0, 0, 100, 20));
    EXPECT_EQ(label->linyMode(), 0);
    EXPECT_FALSE(label->lineColor());
    EXPECT_EQ(label->lineWidth(), 1);
    EXPECT_FALSE(label->isDashLine());
    EXPECT_TRUE(label->dashLengths().empty());
    EXPECT_EQ(label->dashPhase(), 0);

    // Fatal, since the next check on needsDisplay proves something about the setters only if the
    // label was clean before them.
    ASSERT_FALSE(label->needsDisplay());
    label->setLinyMode(1);
    label->setLineColor(UIColor::redColor());
    label->setLineWidth(2);
    label->setIsDashLine(true);
    label->setDashLengths({3, 3});
    label->setDashPhase(1);
    EXPECT_FALSE(label->needsDisplay());
    label->setFrame(CGRectMake(0, 0, 100, 20));   // even the same frame
    EXPECT_TRUE(label->needsDisplay());
}

// With no text the block is the whole frame (100 × 20), which shows the table of modes plainly.
struct ModeCase {
    int mode;
    CGPoint from;
    CGPoint to;
};
class KZLinyLabelModeTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(KZLinyLabelModeTest, EachModePutsTheLineOnItsSideOfTheBlock) {
    // The origin (30, 40) is away from zero so that points given in the superview's coordinates
    // would fail. Mode 1, for instance, has to answer y = 20 / 2 = 10, not 50.
    auto label = make<KZLinyLabel>(&KZLinyLabel::initWithFrame, CGRectMake(30, 40, 100, 20));
    label->setLinyMode(GetParam().mode);
    expectPoints(label->calculatePoints(), GetParam().from, GetParam().to);
}

INSTANTIATE_TEST_SUITE_P(Modes, KZLinyLabelModeTest,
                         ::testing::Values(ModeCase{0, {0, 0}, {100, 0}}, ModeCase{1, {0, 10}, {100, 10}},
                                           ModeCase{2, {0, 20}, {100, 20}}, ModeCase{3, {0, 0}, {0, 20}},
                                           ModeCase{4, {50, 0}, {50, 20}}, ModeCase{5, {100, 0}, {100, 20}},
                                           ModeCase{6, {0, 0}, {100, 20}}, ModeCase{7, {0, 20}, {100, 0}}));

TEST(KZLinyLabelTest, AModeOutsideTheTableHasNoLine) {
    auto label = make<KZLinyLabel>(&KZLinyLabel::initWithFrame, CGRectMake(0, 0, 100, 20));
    // The table runs from 0 to 7, so -1 and 8 are its nearest neighbours outside, and 100 lies far
    // beyond.
    for (int mode : {-1, 8, 100}) {
        label->setLinyMode(mode);
        EXPECT_TRUE(label->calculatePoints().empty()) << mode;
    }
}

// The block of a text: its measured size, placed by the alignment and centred vertically.
struct AlignmentCase {
    NSTextAlignment alignment;
    double share;   // of the free width left of the block
};
class KZLinyLabelAlignmentTest : public ::testing::TestWithParam<AlignmentCase> {};

TEST_P(KZLinyLabelAlignmentTest, TheBlockFollowsTheTextsAlignment) {
    auto label = make<KZLinyLabel>(&KZLinyLabel::initWithFrame, CGRectMake(0, 0, 200, 30));
    label->setText("128.00");
    label->setFont(UIFont::systemFontOfSize(14));
    label->setTextAlignment(GetParam().alignment);
    // Mode 6 runs from the block's top left corner to its bottom right, so its two points give
    // away the position and size of the whole block.
    label->setLinyMode(6);
    // Measured with the same font, bounds and line break mode as the label has, so the expectation
    // follows the font in use instead of a fixed width.
    const CGSize text = sizeWithFont("128.00", UIFont::systemFontOfSize(14), CGSizeMake(200, 30), label->lineBreakMode());
    // These bounds keep the cases apart. A text as wide as the frame would leave no free width,
    // and each alignment would then start at 0; below 100 points, centred text starts at least 50
    // points in.
    ASSERT_GT(text.width, 20);
    ASSERT_LT(text.width, 100);
    // A text 40 points wide leaves 160 free: it starts at 0 for share 0, at 80 for 0.5 and at 160
    // for 1.
    const double x0 = (200 - text.width) * GetParam().share;
    const double y0 = (30 - text.height) / 2;
    expectPoints(label->calculatePoints(), {x0, y0}, {x0 + text.width, y0 + text.height});
}

INSTANTIATE_TEST_SUITE_P(Alignments, KZLinyLabelAlignmentTest,
                         ::testing::Values(AlignmentCase{NSTextAlignment::Left, 0}, AlignmentCase{NSTextAlignment::Natural, 0},
                                           AlignmentCase{NSTextAlignment::Center, 0.5},
                                           AlignmentCase{NSTextAlignment::Right, 1}));

TEST(KZLinyLabelTest, ATextTallerThanTheFrameIsMeasuredAsTheFrame) {
    // Not one line of a 17-point font fits 10 points: the block is the frame.
    auto label = make<KZLinyLabel>(&KZLinyLabel::initWithFrame, CGRectMake(0, 0, 120, 10));
    label->setText("A long market price");
    label->setLinyMode(1);
    // The midline of a block 10 points high is at y = 5. It spans the full 120 points, where a
    // block measured from the text could be narrower.
    expectPoints(label->calculatePoints(), {0, 5}, {120, 5});
}

// Drawing, looked at in a picture of the screen ---------------------------------------------------------

class KZLinyLabelDrawingTest : public WhiteScreenTest<> {
protected:

    // Has to run before pixel() or row(), which read the image and bytes stored here. The view
    // must already be under root, as the picture is of the screen.
    void takePicture(const std::string& name) {
        const std::string path = driver.savePNG(name);
        image = UIImage::imageWithContentsOfFile(path);
        ASSERT_TRUE(image) << path;
        pixels = image->bgraPixels();
    }
    // Takes picture pixels, not points: at scale 2 the point (20, 100) begins at pixel (40, 200).
    Pixel pixel(int px, int py) const {
        return pixelAt(pixels, image->pixelWidth(), static_cast<size_t>(px), static_cast<size_t>(py));
    }
    // Which pixels of a pixel row, from x0 to x1, pass the test.
    template <class Test>
    std::string row(int py, int x0, int x1, Test&& test) const {
        // Holds one character per pixel with x1 left out, so the result has x1 - x0 characters and
        // a failed comparison prints the pattern itself.
        std::string marks;
        for (int px = x0; px < x1; ++px) marks += test(pixel(px, py)) ? '#' : '.';
        return marks;
    }

    // Kept next to the bytes because its pixel width is needed to find where a row starts.
    std::shared_ptr<UIImage> image;
    NSData pixels;
};

// White fails on its green and blue, and so does red blended half into white, at about (255, 128,
// 128). A faint edge pixel therefore doesn't count as line.
bool linyIsRed(const Pixel& c) { return c.red > 150 && c.green < 110 && c.blue < 110; }
bool linyIsBlue(const Pixel& c) { return c.blue > 150 && c.red < 110 && c.green < 110; }
// Nearly equal channels rule out red, and the limit of 200 rules out the white background. Black
// passes as well.
bool isGrey(const Pixel& c) {
    return c.red < 200 && std::abs(c.red - c.green) < 20 && std::abs(c.green - c.blue) < 20;
}

TEST_F(KZLinyLabelDrawingTest, AStruckOutPriceHasTheLineThroughItsMiddleUnderTheText) {
    auto label = make<KZLinyLabel>(&KZLinyLabel::initWithFrame, CGRectMake(20, 100, 200, 30));
    label->setText("128.00");
    label->setFont(UIFont::systemFontOfSize(16));
    label->setTextColor(UIColor::grayColor());
    label->setLineColor(UIColor::redColor());
    label->setLinyMode(1);
    root->addSubview(label);
    takePicture("kz-liny-label-struck-price");

    const auto points = label->calculatePoints();
    ASSERT_EQ(points.size(), 2u);
    // From label points to picture pixels: the label starts at x = 20, so a block beginning 75
    // points into it starts at pixel (20 + 75) * 2 = 190.
    const int x0 = static_cast<int>((20 + points[0].x) * 2);
    const int x1 = static_cast<int>((20 + points[1].x) * 2);
    // The line, a point wide, covers the two pixel rows around the middle (115) across the block;
    // the text's strokes lie over it here and there.
    for (int py : {229, 230}) {
        // One pixel is left off at each end, where the block's edge may fall inside a pixel and
        // blend with white.
        const std::string marks = row(py, x0 + 1, x1 - 1, linyIsRed);
        // More than half is enough, because the grey strokes hide part of the line. A complete row
        // of red would mean the text lay under it.
        EXPECT_GT(std::count(marks.begin(), marks.end(), '#'), (x1 - x0) / 2) << marks;
        EXPECT_EQ(row(py, x1 + 2, 2 * 220, linyIsRed).find('#'), std::string::npos);   // nothing past the block
        EXPECT_NE(row(py, x0, x1, isGrey).find('#'), std::string::npos);           // the text over the line
    }
    // Rows 222 and 238 are at 111 and 119 points, four to either side of the middle. Red there
    // would mean a line that is too thick or in the wrong place.
    EXPECT_EQ(row(222, x0, x1, linyIsRed).find('#'), std::string::npos);
    EXPECT_EQ(row(238, x0, x1, linyIsRed).find('#'), std::string::npos);
}

TEST_F(KZLinyLabelDrawingTest, WithoutALineColourTheTextColourUnderlinesTheText) {
    auto label = make<KZLinyLabel>(&KZLinyLabel::initWithFrame, CGRectMake(20, 100, 200, 40));
    label->setText("Shop");
    label->setTextColor(UIColor::blueColor());
    label->setLinyMode(2);
    label->setLineWidth(2);
    root->addSubview(label);
    takePicture("kz-liny-label-underline");
    const auto points = label->calculatePoints();
    ASSERT_EQ(points.size(), 2u);
    // The line is two points, or four pixel rows, thick, so cutting the fraction off here still
    // picks a row inside it.
    const int y = static_cast<int>((100 + points[0].y) * 2);
    const int x0 = static_cast<int>((20 + points[0].x) * 2);
    const int x1 = static_cast<int>((20 + points[1].x) * 2);
    // Here the text has the line's own blue, so strokes crossing the line leave no gap and the
    // full width can be demanded.
    EXPECT_EQ(row(y, x0, x1, linyIsBlue), std::string(static_cast<size_t>(x1 - x0), '#'));
}

// A dotted separator: no text, a dashed line through the middle of a thin label.
struct DashCase {
    const char* name;
    std::vector<double> lengths;
    NSInteger phase;
    // Its length also decides how many pixels the test compares.
    const char* start;   // the first pixels of the line at scale 2
};
// googletest finds this overload by argument lookup and prints the case's name in place of its raw
// bytes.
void PrintTo(const DashCase& c, std::ostream* os) { *os << c.name; }
class KZLinyLabelDashTest : public KZLinyLabelDrawingTest, public ::testing::WithParamInterface<DashCase> {};

TEST_P(KZLinyLabelDashTest, TheDashPatternRunsAlongTheLine) {
    auto label = make<KZLinyLabel>(&KZLinyLabel::initWithFrame, CGRectMake(20, 200, 100, 2));
    label->setLinyMode(1);
    label->setLineColor(UIColor::redColor());
    label->setIsDashLine(true);
    label->setDashLengths(GetParam().lengths);
    label->setDashPhase(GetParam().phase);
    root->addSubview(label);
    takePicture(std::string("kz-liny-label-dash-") + GetParam().name);
    const std::string start = GetParam().start;
    // The label's middle is at 201 points, so a line one point wide covers pixel rows 401 and 402;
    // pixel 40 is the label's left edge. Three points of dash make six '#'.
    EXPECT_EQ(row(401, 40, 40 + static_cast<int>(start.size()), linyIsRed), start);
}

// Phase 2 starts two points into the first dash, which leaves one point, "##", before the gap.
// Phase -4 gives the same picture as phase 0: wrapped round the period of 6 it would be 2 and
// start with "##" as well.
INSTANTIATE_TEST_SUITE_P(
    Patterns, KZLinyLabelDashTest,
    ::testing::Values(DashCase{"none", {}, 0, "##..##..##..##.."},
                      DashCase{"oneEntry", {3}, 0, "##..##..##..##.."},   // 1 on, 1 off
                      DashCase{"threeThree", {3, 3}, 0, "######......######......"},
                      DashCase{"phase", {3, 3}, 2, "##......######......"},
                      DashCase{"negativePhase", {3, 3}, -4, "######......######......"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
