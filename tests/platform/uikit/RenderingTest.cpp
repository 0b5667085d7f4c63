/*
 * Builds small view trees, renders them to bitmaps and compares sampled pixels with colours worked
 * out by hand from the frames. A tree goes in through render(), which keeps the image together
 * with one reading of its bytes; Picture::at() turns points into pixels, renderedPixelAt() undoes
 * the premultiplying and expectColor() compares within a tolerance. The PNG test goes through a
 * file instead and samples in pixels. The last fixture renders one window repeatedly and watches
 * bitmap addresses and the BitmapPool count, so there it matters when an image is released
 * relative to the next render.
 */
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include <cairo.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "UIKitTestFixture.h"
#include "platform/graphics/BitmapPool.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/CAShapeLayer.h"
#include "platform/uikit/UIBezierPath.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"

namespace {

struct RGBA {
    int r, g, b, a;
};

// A pixel of premultiplied BGRA rows, unpremultiplied.
RGBA renderedPixelAt(const NSData& bgra, size_t width, size_t x, size_t y) {
    // Rows are taken as packed, four bytes a pixel, so width must be the bitmap's own width in
    // pixels. Neither x nor y is checked.
    const uint8_t* p = bgra.data() + (y * width + x) * 4;
    const int a = p[3];
    // Adding a / 2 before dividing rounds to the nearest value: a stored 64 under alpha 128 gives
    // (16320 + 64) / 128 = 128. Zero alpha answers 0, which avoids a division by zero and makes a
    // clear pixel equal kClear.
    auto un = [a](int c) { return a == 0 ? 0 : (c * 255 + a / 2) / a; };
    return {un(p[2]), un(p[1]), un(p[0]), a};
}

// Half alpha has no exact byte (0.5 × 255 = 127.5), so a blend may land a step or so from the 128
// written in the tests; the tolerance takes that up.
void expectColor(RGBA actual, RGBA expected, int tolerance = 3) {
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
    EXPECT_NEAR(actual.a, expected.a, tolerance);
}

constexpr RGBA kWhite{255, 255, 255, 255}, kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kClear{0, 0, 0, 0};

class RenderingTest : public UIKitTest {
protected:
    // Renders at the screen's scale and answers for pixels at points.
    struct Picture {
        std::shared_ptr<UIImage> image;
        NSData pixels;
        // Points are multiplied by the image's scale and cut down to whole pixels: at scale 2 the
        // point (5, 5) reads pixel (10, 10). The point must lie inside the picture, as an x past
        // the right edge would read the next row.
        RGBA at(double x, double y) const {
            const double scale = image->scale();
            return renderedPixelAt(pixels, image->pixelWidth(), static_cast<size_t>(x * scale), static_cast<size_t>(y * scale));
        }
    };
    Picture render(UIView& view) {
        auto image = view.renderedImage();
        // The bytes are read right after drawing. Tests that draw again compare this reading with
        // a later one to see whether the image's memory changed.
        return {image, image->bgraPixels()};
    }
};

TEST_F(RenderingTest, AViewTreeGoesToAPNGAtScaleTwoWithColoursAndRoundedCorners) {
    auto root = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 100, 100));
    root->setBackgroundColor(UIColor::whiteColor());
    auto red = make<UIView>(&UIView::initWithFrame, CGRectMake(10, 10, 40, 40));
    red->setBackgroundColor(UIColor::redColor());
    auto rounded = make<UIView>(&UIView::initWithFrame, CGRectMake(50, 50, 40, 40));
    rounded->setBackgroundColor(UIColor::blueColor());
    rounded->layer()->setCornerRadius(10);
    root->addSubview(red);
    root->addSubview(rounded);

    // The process id in the name keeps test processes running side by side from overwriting one
    // another's file.
    const auto path = (std::filesystem::temp_directory_path() / ("uikit-render-" + std::to_string(::getpid()) + ".png")).string();
    ASSERT_TRUE(root->renderToPNG(path));
    auto image = UIImage::imageWithContentsOfFile(path);
    // Removed before the assertion below, which would return early on a failed decode and leave
    // the file behind.
    std::filesystem::remove(path);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->pixelWidth(), 200u);
    const auto pixels = image->bgraPixels();
    auto at = [&](size_t x, size_t y) { return renderedPixelAt(pixels, 200, x, y); };

    expectColor(at(40, 40), kRed);        // (20, 20) points
    expectColor(at(19, 40), kWhite);      // just left of the red view
    expectColor(at(140, 140), kBlue);     // the middle of the rounded view
    // In pixels the rounded view spans 100 to 180 with a radius of 20, so this corner's arc is
    // centred on (120, 120). The pixel lies about 26 from that centre, outside the curve.
    expectColor(at(101, 101), kWhite);    // its corner is cut away
    expectColor(at(160, 101), kBlue);     // its straight top edge is not
    expectColor(at(177, 177), kWhite);
}

TEST_F(RenderingTest, HiddenViewsAreSkippedAndAlphaTintsTheWholeSubtree) {
    auto root = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 60, 20));
    root->setBackgroundColor(UIColor::blackColor());
    auto hidden = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 20, 20));
    hidden->setBackgroundColor(UIColor::redColor());
    hidden->setHidden(true);
    auto faded = make<UIView>(&UIView::initWithFrame, CGRectMake(20, 0, 20, 20));
    faded->setBackgroundColor(UIColor::whiteColor());
    // The alpha applies to the group as a whole. Applied to each view separately, it would let the
    // white behind the red child through and give about (192, 64, 64) at (25, 5) instead of (128,
    // 0, 0).
    faded->setAlpha(0.5);
    auto inFaded = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 10, 20));
    inFaded->setBackgroundColor(UIColor::redColor());
    root->addSubview(hidden);
    root->addSubview(faded);
    faded->addSubview(inFaded);

    const auto picture = render(*root);
    expectColor(picture.at(5, 5), {0, 0, 0, 255});
    // The faded group is composed first, then laid at half strength over black.
    expectColor(picture.at(25, 5), {128, 0, 0, 255});
    expectColor(picture.at(35, 5), {128, 128, 128, 255});
}

TEST_F(RenderingTest, AFadedLayerKeepsEverythingItsTreePaintsBeyondItsBounds) {
    // A faded layer is drawn apart in a group around what its tree can paint: a subview hanging out
    // of it, its shadow, a picture wider than it, and a shape drawn wherever its path lies all still
    // show, at half strength, and nothing else changes.
    auto root = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 100, 100));
    root->setBackgroundColor(UIColor::blackColor());
    auto faded = make<UIView>(&UIView::initWithFrame, CGRectMake(40, 40, 10, 10));
    faded->setBackgroundColor(UIColor::whiteColor());
    faded->setAlpha(0.5);
    faded->layer()->setShadowColor(UIColor::greenColor());
    faded->layer()->setShadowOpacity(1);
    faded->layer()->setShadowRadius(0);
    faded->layer()->setShadowOffset(CGSizeMake(0, 30));
    // Placed relative to the faded view at (40, 40), so it lands at x 10–20, y 40–50 in the root.
    auto outside = make<UIView>(&UIView::initWithFrame, CGRectMake(-30, 0, 10, 10));
    outside->setBackgroundColor(UIColor::redColor());
    faded->addSubview(outside);
    auto shape = CAShapeLayer::layer();
    // Lands at x 45–55, y 5–15 in the root. The shape layer is given no frame, so a group sized
    // from layer frames alone would miss it.
    shape->setPath(UIBezierPath::bezierPathWithRect(CGRectMake(5, -35, 10, 10)));
    shape->setFillColor(UIColor::blueColor());
    faded->layer()->addSublayer(shape);
    root->addSubview(faded);
    auto wide = make<UIView>(&UIView::initWithFrame, CGRectMake(80, 10, 4, 4));
    wide->setAlpha(0.5);
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(16, 4), true, 1);
    UIGraphicsGetCurrentContext()->setFillColor(UIColor::redColor());
    UIGraphicsGetCurrentContext()->fillRect(CGRectMake(0, 0, 16, 4));
    // The image has to be taken while the context is still current, before
    // UIGraphicsEndImageContext pops it.
    wide->layer()->setContents(UIGraphicsGetImageFromCurrentImageContext());
    UIGraphicsEndImageContext();
    // Centre gravity keeps the picture at its own 16 × 4 points instead of stretching it. Around
    // the view's centre at x 82 it covers 74 to 90, while the view covers 80 to 84.
    wide->layer()->setContentsGravity(kCAGravityCenter);
    root->addSubview(wide);

    const auto picture = render(*root);
    expectColor(picture.at(45, 45), {128, 128, 128, 255});   // the faded view itself
    expectColor(picture.at(15, 45), {128, 0, 0, 255});       // its subview, 30 points out
    expectColor(picture.at(45, 75), {0, 128, 0, 255});       // its shadow, 30 points down
    expectColor(picture.at(50, 10), {0, 0, 128, 255});       // the shape, 35 points up
    expectColor(picture.at(76, 12), {128, 0, 0, 255});       // the picture, 6 points left of its view
    expectColor(picture.at(87, 12), {128, 0, 0, 255});       // and 3 points right
    // Points between and beyond the painted parts, such as (30, 45) between the subview and the
    // view. Black there shows that the group brings no background of its own.
    for (const auto& [x, y] : {std::pair{5.0, 5.0}, {30.0, 45.0}, {45.0, 85.0}, {70.0, 12.0}, {95.0, 95.0}}) {
        expectColor(picture.at(x, y), {0, 0, 0, 255});
    }
}

TEST_F(RenderingTest, ClippingBordersTransformsAndBoundsOriginsShowAsOnThePhone) {
    auto root = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 100, 100));
    root->setBackgroundColor(UIColor::whiteColor());
    auto clip = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 20, 20));
    clip->setClipsToBounds(true);
    clip->setBounds(CGRectMake(0, 10, 20, 20));   // content moved up by 10
    // The shifted bounds put content y 10 at the top, so this strip shows at y 0–10 of the root,
    // and its 40 points of width are cut to the clipping view's 20.
    auto overflow = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 10, 40, 10));
    overflow->setBackgroundColor(UIColor::redColor());
    clip->addSubview(overflow);
    auto scaled = make<UIView>(&UIView::initWithFrame, CGRectMake(60, 60, 10, 10));
    scaled->setBackgroundColor(UIColor::blueColor());
    // Scaling leaves the centre at (65, 65), so the 30 points reach 15 to either side of it.
    scaled->setTransform(CGAffineTransformMakeScale(3, 3));   // covers (50, 50)-(80, 80)
    auto bordered = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 50, 40, 40));
    bordered->layer()->setBorderWidth(4);
    bordered->layer()->setBorderColor(UIColor::blueColor());
    root->addSubview(clip);
    root->addSubview(scaled);
    root->addSubview(bordered);

    const auto picture = render(*root);
    expectColor(picture.at(5, 5), kRed);      // shown at the top, not 10 points down
    expectColor(picture.at(5, 15), kWhite);
    expectColor(picture.at(30, 5), kWhite);   // cut off at the clipping edge
    expectColor(picture.at(52, 78), kBlue);
    expectColor(picture.at(82, 65), kWhite);
    expectColor(picture.at(1, 70), kBlue);    // inside the border line
    expectColor(picture.at(20, 70), kWhite);  // a border leaves the middle alone
}

struct ContentsCase {
    // Doubles as the suffix of the test's name, which GoogleTest wants unique and free of spaces
    // and punctuation.
    const char* name;
    UIViewContentMode mode;
    CGPoint covered;
    std::optional<CGPoint> uncovered;   // none where the picture covers the whole view
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// ContentsCase; without it a failure would print the struct's raw bytes.
void PrintTo(const ContentsCase& c, std::ostream* os) { *os << c.name; }

class ContentModeTest : public RenderingTest, public ::testing::WithParamInterface<ContentsCase> {};

// A 20 × 10 red picture in a 40 × 40 view.
TEST_P(ContentModeTest, PlacesTheContentsPicture) {
    CGContext painter(CGSizeMake(20, 10), false, 1);
    painter.setFillColor(UIColor::redColor());
    painter.fillRect(CGRectMake(0, 0, 20, 10));
    // The view gets no background, so wherever the picture does not reach, the rendering stays
    // transparent and matches kClear.
    auto view = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 40, 40));
    view->setContentMode(GetParam().mode);
    view->layer()->setContents(painter.makeImage());

    const auto picture = render(*view);
    expectColor(picture.at(GetParam().covered.x, GetParam().covered.y), kRed);
    if (const auto uncovered = GetParam().uncovered) expectColor(picture.at(uncovered->x, uncovered->y), kClear);
}

// Fit scales by min(40/20, 40/10) = 2 to 40 × 20 and fills y 10–30, so (20, 12) is in and (20, 8)
// out. Fill scales by 4 to 80 × 40 and leaves nothing bare. The placing modes keep 20 × 10: Center
// fills x 10–30, y 15–25, Left fills x 0–20, y 15–25, and BottomRight fills x 20–40, y 30–40.
INSTANTIATE_TEST_SUITE_P(
    Modes, ContentModeTest,
    ::testing::Values(ContentsCase{"ScaleToFill", UIViewContentMode::ScaleToFill, {2, 38}, std::nullopt},
                      ContentsCase{"AspectFit", UIViewContentMode::ScaleAspectFit, {20, 12}, CGPoint{20, 8}},
                      ContentsCase{"AspectFill", UIViewContentMode::ScaleAspectFill, {1, 1}, std::nullopt},
                      ContentsCase{"Center", UIViewContentMode::Center, {20, 20}, CGPoint{20, 12}},
                      ContentsCase{"Top", UIViewContentMode::Top, {20, 1}, CGPoint{20, 20}},
                      ContentsCase{"Bottom", UIViewContentMode::Bottom, {20, 38}, CGPoint{20, 20}},
                      ContentsCase{"Left", UIViewContentMode::Left, {1, 20}, CGPoint{30, 20}},
                      ContentsCase{"BottomRight", UIViewContentMode::BottomRight, {39, 39}, CGPoint{15, 35}}),
    [](const auto& info) { return std::string(info.param.name); });

class CrossView : public UIView {
public:
    // Draws past its own bounds; only the part inside shows.
    void drawRect(CGContext& context, CGRect rect) override {
        ++draws;
        drawnRect = rect;
        context.setFillColor(UIColor::blueColor());
        // Reaches from x -10 to 90 in a view 20 wide. Unclipped, it would run across the whole
        // root and turn the samples at x 5 and x 35 blue.
        context.fillRect(CGRectMake(-10, 5, 100, 10));
    }
    int draws = 0;
    CGRect drawnRect;
};

TEST_F(RenderingTest, DrawRectPaintsInsideTheBoundsBetweenBackgroundAndSubviews) {
    auto root = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 60, 20));
    auto cross = make<CrossView>(&CrossView::initWithFrame, CGRectMake(10, 0, 20, 20));
    cross->setBackgroundColor(UIColor::whiteColor());
    auto over = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 5, 20));
    over->setBackgroundColor(UIColor::redColor());
    root->addSubview(cross);
    cross->addSubview(over);

    const auto picture = render(*root);
    EXPECT_EQ(cross->draws, 1);
    // The rectangle is in the view's own coordinates, so the frame's x of 10 does not appear in
    // it.
    EXPECT_EQ(cross->drawnRect, CGRectMake(0, 0, 20, 20));
    expectColor(picture.at(20, 2), kWhite);
    expectColor(picture.at(20, 10), kBlue);
    expectColor(picture.at(12, 10), kRed);     // the subview lies over the drawing
    expectColor(picture.at(5, 10), kClear);    // left of the view
    expectColor(picture.at(35, 10), kClear);   // right of it
}

TEST_F(RenderingTest, ShapeLayersStrokeTheirStretchOfThePathAndShadowsFallOutside) {
    auto root = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 100, 60));
    root->setBackgroundColor(UIColor::whiteColor());
    auto line = CAShapeLayer::layer();   // no bounds of its own: a shape is not clipped
    auto path = UIBezierPath::bezierPath();
    path->moveToPoint(CGPointMake(0, 10));
    path->addLineToPoint(CGPointMake(100, 10));
    line->setPath(path);
    line->setStrokeColor(UIColor::redColor());
    line->setLineWidth(4);
    // Half of a path 100 long: the stroke stops at x 50, so x 25 is painted and x 75 bare.
    line->setStrokeEnd(0.5);
    root->layer()->addSublayer(line);

    auto dashed = CAShapeLayer::layer();
    auto dashes = UIBezierPath::bezierPath();
    dashes->moveToPoint(CGPointMake(10, 20));
    dashes->addLineToPoint(CGPointMake(90, 20));
    dashed->setPath(dashes);
    dashed->setFillColor(nullptr);
    dashed->setStrokeColor(UIColor::blueColor());
    dashed->setLineWidth(2);
    // Five points drawn, five left out, counted from the path's start at x 10: a dash at 10–15, a
    // gap at 15–20.
    dashed->setLineDashPattern({5, 5});
    root->layer()->addSublayer(dashed);

    auto card = make<UIView>(&UIView::initWithFrame, CGRectMake(20, 30, 20, 20));
    card->setBackgroundColor(UIColor::whiteColor());
    card->layer()->setShadowOpacity(1);
    card->layer()->setShadowRadius(0);
    // The card spans (20, 30)–(40, 50) and its shadow (24, 34)–(44, 54), so (42, 52) lies in the
    // shadow alone and (18, 40) in neither.
    card->layer()->setShadowOffset(CGSizeMake(4, 4));
    root->addSubview(card);

    const auto picture = render(*root);
    expectColor(picture.at(25, 10), kRed);
    expectColor(picture.at(75, 10), kWhite);
    expectColor(picture.at(12, 20), kBlue);     // in the first dash
    expectColor(picture.at(17, 20), kWhite);    // in the first gap
    expectColor(picture.at(30, 40), kWhite);    // the card itself
    expectColor(picture.at(42, 52), {0, 0, 0, 255});   // its shadow below and to the right
    expectColor(picture.at(18, 40), kWhite);

    card->layer()->setMasksToBounds(true);   // clipping takes the shadow away
    expectColor(render(*root).at(42, 52), kWhite);
}

TEST_F(RenderingTest, AWindowIsLaidOutBeforeItIsDrawn) {
    class Filler : public UIView {
    public:
        // The test gives this view no frame elsewhere, so it gets its size from a layout pass or
        // not at all.
        void layoutSubviews() override {
            if (auto parent = superview()) setFrame(parent->bounds());
        }
    };
    auto window = make<UIWindow>(&UIWindow::initWithFrame, CGRectMake(0, 0, 30, 30));
    auto filler = make<Filler>();
    filler->setBackgroundColor(UIColor::greenColor());
    window->addSubview(filler);   // no run loop turn in between
    const auto picture = render(*window);
    // Green in the window's far corner means that layout ran within the render call, ahead of the
    // painting.
    expectColor(picture.at(29, 29), {0, 255, 0, 255});
}

// A screen as the app scrolls it, frame after frame: a table of text rows under a half-transparent badge,
// which is drawn apart at the window's size.
class RepeatedRenderTest : public RenderingTest {
protected:
    class TextRows : public UITableViewDataSource {
    public:
        NSInteger numberOfRowsInSection(UITableView&, NSInteger) override { return 100; }
        std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table, const NSIndexPath& p) override {
            auto cell = table.dequeueReusableCellWithIdentifier("row");
            if (!cell) cell = make<UITableViewCell>(&UITableViewCell::initWithStyle, UITableViewCellStyle::Default, "row");
            // Set for new and reused cells alike, since a reused cell still carries the text of
            // its former row.
            cell->textLabel()->setText("Row " + std::to_string(p.row()));
            return cell;
        }
    };

    void SetUp() override {
        RenderingTest::SetUp();
        window = make<UIWindow>();   // the screen: 320 × 568 at scale 2
        table = make<UITableView>(&UITableView::initWithFrame, CGRectMake(0, 0, 320, 568));
        table->setDataSource(rows);
        window->addSubview(table);
        badge->setBackgroundColor(UIColor::redColor());
        badge->setAlpha(0.5);
        window->addSubview(badge);
    }

    // The address of an image's bitmap, for telling buffers apart. It may be kept after the image
    // is gone because the tests compare it without reading through it.
    static const unsigned char* pixelMemory(const std::shared_ptr<UIImage>& image) {
        return cairo_image_surface_get_data(image->cairoSurface());
    }
    static constexpr CGPoint kOnBadge{300, 16};

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UITableView> table;
    std::shared_ptr<TextRows> rows = std::make_shared<TextRows>();
    // Member initialisers run before SetUp, so the badge and the rows already exist there, while
    // the window and the table are made in it.
    std::shared_ptr<UIView> badge = make<UIView>(&UIView::initWithFrame, CGRectMake(290, 6, 20, 20));
};

TEST_F(RepeatedRenderTest, TheNextFrameDrawsIntoThePixelsOfTheFrameLetGo) {
    auto frame = window->renderedImage();
    ASSERT_EQ(frame->pixelWidth(), 640u);
    const unsigned char* memory = pixelMemory(frame);
    // Lets go of the buffer so that it can be handed out again. With the frame still held, the
    // next render has to use other memory, as the following test shows.
    frame.reset();

    // Counted after the first frame, when the window's bitmap and whatever the badge's group needs
    // have been allocated. An unchanged count then means that the second frame made do with pooled
    // buffers.
    const size_t before = BitmapPool::buffersAllocated();
    table->setContentOffset(CGPointMake(0, 40));
    const auto next = render(*window);
    EXPECT_EQ(BitmapPool::buffersAllocated(), before);
    EXPECT_EQ(pixelMemory(next.image), memory);   // taken over by the image, not copied out of it
    expectColor(next.at(kOnBadge.x, kOnBadge.y), {255, 128, 128, 255});
}

TEST_F(RepeatedRenderTest, AFrameStillHeldKeepsItsPixelsWhileLaterFramesAreDrawn) {
    auto first = render(*window);
    badge->setBackgroundColor(UIColor::blueColor());
    table->setContentOffset(CGPointMake(0, 200));
    auto second = render(*window);
    EXPECT_NE(pixelMemory(second.image), pixelMemory(first.image));
    // A fresh read of the first image against the reading made when it was drawn.
    EXPECT_TRUE(first.image->bgraPixels() == first.pixels);
    expectColor(first.at(kOnBadge.x, kOnBadge.y), {255, 128, 128, 255});
    expectColor(second.at(kOnBadge.x, kOnBadge.y), {128, 128, 255, 255});

    // Once the first goes, its memory draws the third frame; the second stays as it was.
    first = {};
    // A third colour, so that pixels left over from either earlier frame would show on the badge.
    badge->setBackgroundColor(UIColor::greenColor());
    const size_t before = BitmapPool::buffersAllocated();
    const auto third = render(*window);
    EXPECT_EQ(BitmapPool::buffersAllocated(), before);
    EXPECT_TRUE(second.image->bgraPixels() == second.pixels);
    expectColor(third.at(kOnBadge.x, kOnBadge.y), {128, 255, 128, 255});
}

}  // namespace
