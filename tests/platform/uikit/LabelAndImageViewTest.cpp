/*
 * Checks how labels measure, draw and reuse their text layout, and how image views place,
 * highlight and animate their pictures. Most drawing is judged by rendered pixels: rows that hold
 * ink, the colour at chosen points, or whole buffers compared with each other. Checks that depend
 * on glyph shapes leave a tolerance, while the comparisons of whole buffers are exact.
 * Highlighting and frame animation are checked through the layer's contents, with the animation
 * driven by the test clock.
 */
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "UIKitTestFixture.h"
#include "platform/graphics/TextLayout.h"
#include "platform/graphics/UIFont.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

using namespace control_test;

namespace {

// Has to be wider than 100 points at size 17 and wrap there to more than three lines, as the
// sizing test relies on both.
const std::string kLongText = "The quick brown fox jumps over the lazy dog and keeps running far away";

// The zero frame is enough for tests that only measure; those that draw pass a real one.
std::shared_ptr<UILabel> labelWith(const std::string& text, CGFloat fontSize, CGRect frame = CGRectZero) {
    auto label = make<UILabel>(&UILabel::initWithFrame, frame);
    label->setText(text);
    label->setFont(UIFont::systemFontOfSize(fontSize));
    return label;
}

// A white backdrop holding the view, so ink shows against it.
std::shared_ptr<UIView> onWhite(const std::shared_ptr<UIView>& view, CGSize size) {
    auto backdrop = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, size.width, size.height));
    backdrop->setBackgroundColor(UIColor::whiteColor());
    // Adding the view takes it out of an earlier backdrop, so the same label can be wrapped and
    // drawn again after a change.
    backdrop->addSubview(view);
    return backdrop;
}

using LabelTest = UIKitTest;

TEST_F(LabelTest, SizeThatFitsGrowsWithTheLinesAndNumberOfLinesCapsThem) {
    auto label = labelWith(kLongText, 17);
    const CGSize oneLine = label->sizeThatFits(CGSizeMake(100, 10));
    EXPECT_GT(oneLine.width, 100);   // a single line is never wrapped
    EXPECT_EQ(oneLine.height, std::ceil(label->font()->lineHeight()));

    label->setNumberOfLines(0);
    const CGSize wrapped = label->sizeThatFits(CGSizeMake(100, 10));   // the height is no limit
    EXPECT_LE(wrapped.width, 100);
    // The single line's height is rounded up by less than a point, so three lines may fall short
    // of three times that height by up to 3 points.
    EXPECT_GT(wrapped.height, 3 * oneLine.height - 3);

    label->setNumberOfLines(2);
    EXPECT_NEAR(label->sizeThatFits(CGSizeMake(100, 10)).height, 2 * label->font()->lineHeight(), 1);

    // Fitting wraps at the current width of 100, keeps the origin and replaces the height of 10.
    label->setFrame(CGRectMake(5, 5, 100, 10));
    label->sizeToFit();
    EXPECT_EQ(label->frame().origin, CGPointMake(5, 5));
    EXPECT_NEAR(label->frame().size.height, 2 * label->font()->lineHeight(), 1);

    // Empty text measures as nothing at all, not as one blank line.
    label->setText("");
    EXPECT_EQ(label->sizeThatFits(CGSizeMake(100, 100)), CGSizeZero);
}

TEST_F(LabelTest, DrawsTheTextVerticallyCentredAndShowsALineEvenWhenTooLow) {
    auto tall = labelWith("HHHH", 20, CGRectMake(0, 0, 100, 80));
    const auto rows = Picture(*onWhite(tall, CGSizeMake(100, 80))).inkRows();
    // Stops the test before front() and back() are called on an empty list.
    ASSERT_FALSE(rows.empty());
    // Capital H has no descender, so the middle of its ink lies close to the middle of the line;
    // the 3 points allow for the font's metrics.
    EXPECT_NEAR((rows.front() + rows.back()) / 2, 40, 3);

    tall->setHighlighted(true);
    tall->setHighlightedTextColor(UIColor::redColor());
    const auto red = Picture(*onWhite(tall, CGSizeMake(100, 80)));
    bool sawRed = false;
    // Walks along the middle row in half point steps, because a fixed x could fall between two
    // strokes. The thresholds accept slightly blended edges.
    for (double x = 0; x < 100 && !sawRed; x += 0.5) {
        const auto c = red.at(x, 40);
        sawRed = c.r > 200 && c.g < 60 && c.b < 60;
    }
    EXPECT_TRUE(sawRed);

    // The frame is 8 points high, too low for a line at size 20, and yet the text must not vanish.
    auto low = labelWith("HHHH", 20, CGRectMake(0, 20, 100, 8));
    EXPECT_FALSE(Picture(*onWhite(low, CGSizeMake(100, 50))).inkRows().empty());
}

TEST_F(LabelTest, ShrinksATooWideLineDownToTheMinimumScale) {
    auto label = labelWith("HHHHHHHHHHHHHHHHHHHH", 40, CGRectMake(0, 0, 60, 60));
    // Clipping keeps an ellipsis from taking the place of the letters whose height is measured.
    label->setLineBreakMode(NSLineBreakMode::ByClipping);
    const auto fullRows = Picture(*onWhite(label, CGSizeMake(60, 60))).inkRows();
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumScaleFactor(0.5);
    const auto shrunkRows = Picture(*onWhite(label, CGSizeMake(60, 60))).inkRows();
    ASSERT_FALSE(fullRows.empty());
    ASSERT_FALSE(shrunkRows.empty());
    // The height of an H grows in proportion to the font size, so the ratio of the ink heights
    // gives the scale that was applied.
    const double ratio = (shrunkRows.back() - shrunkRows.front()) / (fullRows.back() - fullRows.front());
    EXPECT_NEAR(ratio, 0.5, 0.1);   // it needed far less than half, and stops at half
}

// A label keeps the text it laid out for drawing; each change after a drawing must show in the next
// one exactly as in a label made with the changed state, and the change must show at all.
TEST_F(LabelTest, AChangeAfterDrawingIsDrawnAsANewLabelDrawsIt) {
    // One row of the table. Both steps run on the label that has drawn and on the fresh one, so
    // the two end in the same state and differ only in their history.
    struct Change {
        const char* what;
        std::function<void(UILabel&)> apply;
        std::function<void(UILabel&)> before = [](UILabel&) {};   // set up ahead of the first drawing
    };
    NSTextAttributes large;
    large.font = UIFont::boldSystemFontOfSize(24);
    // The alignment case needs the lines unlimited first: wrapped lines are shorter than the label
    // and have room to move, while a single truncated line fills the width and might look the same
    // on either side.
    const std::vector<Change> changes = {
        {"text", [](UILabel& l) { l.setText("Other words entirely"); }},
        {"attributed text", [&](UILabel& l) { l.setAttributedText(NSAttributedString("Large words", large)); }},
        {"font", [](UILabel& l) { l.setFont(UIFont::boldSystemFontOfSize(12)); }},
        {"colour", [](UILabel& l) { l.setTextColor(UIColor::redColor()); }},
        {"alignment", [](UILabel& l) { l.setTextAlignment(NSTextAlignment::Right); },
         [](UILabel& l) { l.setNumberOfLines(0); }},
        {"number of lines", [](UILabel& l) { l.setNumberOfLines(0); }},
        {"line break mode", [](UILabel& l) { l.setLineBreakMode(NSLineBreakMode::ByTruncatingHead); }},
        {"width", [](UILabel& l) { l.setFrame(CGRectMake(0, 0, 110, 60)); }},
        {"highlight", [](UILabel& l) { l.setHighlightedTextColor(UIColor::blueColor()); l.setHighlighted(true); }},
        {"shadow", [](UILabel& l) { l.setShadowColor(UIColor::redColor()); l.setShadowOffset(CGSizeMake(2, 2)); }},
        {"shrinking", [](UILabel& l) { l.setAdjustsFontSizeToFitWidth(true); l.setMinimumScaleFactor(0.5); }},
    };
    const auto pixels = [](UILabel& label) { return label.renderedImage()->bgraPixels(); };
    for (const auto& change : changes) {
        auto drawn = labelWith(kLongText, 17, CGRectMake(0, 0, 160, 60));
        change.before(*drawn);
        // This drawing makes the label lay out and keep its text. Without it the change would meet
        // a label with nothing stored, and stale text could not show up.
        const NSData before = pixels(*drawn);
        change.apply(*drawn);
        auto fresh = labelWith(kLongText, 17, CGRectMake(0, 0, 160, 60));
        change.before(*fresh);
        change.apply(*fresh);
        const NSData after = pixels(*drawn);
        // Equality catches a layout kept too long. The inequality after it catches a change that
        // both labels ignore, which equality alone would let pass.
        EXPECT_EQ(after, pixels(*fresh)) << change.what;
        EXPECT_NE(after, before) << change.what << " shows";
    }
}

TEST_F(LabelTest, DrawingAgainWithNothingChangedLaysNoTextOut) {
    auto label = labelWith(kLongText, 17, CGRectMake(0, 0, 160, 60));
    // Set before the first drawing, so the count taken below already includes any layout the
    // shadow needs.
    label->setShadowColor(UIColor::grayColor());
    const NSData first = label->renderedImage()->bgraPixels();
    // The counter is shared by all labels, so only its difference around the second drawing means
    // anything.
    const uint64_t made = TextLayout::layoutsMade();
    label->setText(kLongText);   // the same text again, as a reused row sets it
    EXPECT_EQ(label->renderedImage()->bgraPixels(), first);
    EXPECT_EQ(TextLayout::layoutsMade(), made);
}

// Image view content modes: a 20 × 10 point red picture (at scale 2) in a 40 × 40 white view.
struct ModeCase {
    const char* name;
    UIViewContentMode mode;
    // A point in the view's coordinates that the picture must cover; white is one where the
    // background must still show.
    CGPoint red;
    CGPoint white;   // x < 0: the picture covers the view
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class ImageViewModeTest : public UIKitTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ImageViewModeTest, PlacesThePictureByTheContentMode) {
    const auto& c = GetParam();
    auto view = make<UIImageView>(&UIImageView::initWithFrame, CGRectMake(0, 0, 40, 40));
    view->setBackgroundColor(UIColor::whiteColor());
    // At scale 2 the picture has 40 × 20 pixels but measures 20 × 10 points. Placed by its pixels,
    // the centred one would reach the left edge and colour the white point (9, 20).
    view->setImage(solidImage(CGSizeMake(20, 10), UIColor::redColor(), 2));
    view->setContentMode(c.mode);
    const Picture picture(*view);
    expectColor(picture.at(c.red.x, c.red.y), kRed);
    if (c.white.x >= 0) expectColor(picture.at(c.white.x, c.white.y), kWhite);
}

// The points lie close to the edges the mode should give. AspectFit scales by min(40 / 20, 40 /
// 10) = 2 to 40 × 20, which covers y 10 to 30: 12 is red and 8 is white. AspectFill scales by 4 to
// 80 × 40 and leaves no white. Center keeps the size and covers (10, 15)-(30, 25), so x 11 is red
// and x 9 is white.
INSTANTIATE_TEST_SUITE_P(
    Modes, ImageViewModeTest,
    ::testing::Values(ModeCase{"ScaleToFill", UIViewContentMode::ScaleToFill, {2, 38}, {-1, 0}},
                      ModeCase{"AspectFit", UIViewContentMode::ScaleAspectFit, {20, 12}, {20, 8}},
                      ModeCase{"AspectFill", UIViewContentMode::ScaleAspectFill, {1, 1}, {-1, 0}},
                      ModeCase{"Center", UIViewContentMode::Center, {11, 16}, {9, 20}},
                      ModeCase{"Top", UIViewContentMode::Top, {20, 1}, {20, 11}},
                      ModeCase{"Bottom", UIViewContentMode::Bottom, {20, 39}, {20, 29}},
                      ModeCase{"Left", UIViewContentMode::Left, {1, 20}, {21, 20}},
                      ModeCase{"Right", UIViewContentMode::Right, {39, 20}, {19, 20}},
                      ModeCase{"TopLeft", UIViewContentMode::TopLeft, {1, 1}, {21, 11}},
                      ModeCase{"TopRight", UIViewContentMode::TopRight, {39, 1}, {19, 11}},
                      ModeCase{"BottomLeft", UIViewContentMode::BottomLeft, {1, 39}, {21, 29}},
                      ModeCase{"BottomRight", UIViewContentMode::BottomRight, {39, 39}, {19, 29}}),
    [](const auto& info) { return std::string(info.param.name); });

using ImageViewTest = UIKitTest;

TEST_F(ImageViewTest, SizesToItsPictureAndShowsTheHighlightedOneWhileHighlighted) {
    auto normal = solidImage(CGSizeMake(20, 10), UIColor::redColor(), 2);
    auto highlighted = solidImage(CGSizeMake(30, 30), UIColor::blueColor());
    auto view = make<UIImageView>(&UIImageView::initWithImageHighlightedImage, normal, highlighted);
    // The frame comes from the normal picture and in points, not from its 40 × 20 pixels or the
    // larger highlighted one.
    EXPECT_EQ(view->frame(), CGRectMake(0, 0, 20, 10));
    EXPECT_FALSE(view->isUserInteractionEnabled());
    view->setHighlighted(true);
    EXPECT_EQ(view->layer()->contents(), highlighted);
    // Fitting measures the picture being shown, so while highlighted the size comes from the
    // second one.
    view->sizeToFit();
    EXPECT_EQ(view->frame().size, CGSizeMake(30, 30));
    view->setHighlighted(false);
    EXPECT_EQ(view->layer()->contents(), normal);
}

TEST_F(ImageViewTest, FrameAnimationRunsOnTheClockForItsRoundsThenShowsTheImage) {
    auto still = solidImage(CGSizeMake(4, 4), UIColor::whiteColor());
    std::vector<std::shared_ptr<UIImage>> frames{solidImage(CGSizeMake(4, 4), UIColor::redColor()),
                                                 solidImage(CGSizeMake(4, 4), UIColor::greenColor()),
                                                 solidImage(CGSizeMake(4, 4), UIColor::blueColor())};
    auto view = make<UIImageView>(&UIImageView::initWithImage, still);
    view->setAnimationImages(frames);
    // The duration is that of one round: three frames in 0.3 seconds give each 0.1.
    view->setAnimationDuration(0.3);
    view->setAnimationRepeatCount(2);

    view->startAnimating();
    EXPECT_TRUE(view->isAnimating());
    EXPECT_EQ(view->layer()->contents(), frames[0]);
    // Frame 0 shows from the start, so the list begins with 1. With that first frame, the five
    // steps make up the six frames of two rounds.
    const std::vector<size_t> expected{1, 2, 0, 1, 2};
    for (const size_t shown : expected) {
        clock->advance(0.1);
        EXPECT_EQ(view->layer()->contents(), frames[shown]);
    }
    // The sixth step reaches 0.6 seconds, which is 2 × 0.3, and the still image returns.
    clock->advance(0.1);   // two rounds done
    EXPECT_FALSE(view->isAnimating());
    EXPECT_EQ(view->layer()->contents(), still);

    // Zero repeats without end: 10.05 seconds is 33.5 rounds, and the view still animates until it
    // is stopped.
    view->setAnimationRepeatCount(0);
    view->startAnimating();
    clock->advance(10.05);
    EXPECT_TRUE(view->isAnimating());
    view->stopAnimating();
    EXPECT_EQ(view->layer()->contents(), still);
}

}  // namespace
