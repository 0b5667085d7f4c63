/*
 * Tests the image, blur and view helpers by building tiny pictures with known pixels and comparing
 * what comes out. Pictures are read in two ways: Shown draws them first, so their orientation
 * counts, while storedPixel looks at the raw bitmap, where it does not. Several tests set the
 * scale or bounds of the shared main screen because the helpers draw at a scale taken from it. The
 * view tests at the end use plain views and windows instead.
 */
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/UIImage+KZLibraries.h"
#include "KZLibraries/Additions/UIView+KZLibraries.h"
#include "KZLibraries/KZViewUtils.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"

using namespace KZLibraries;

namespace {

// Channels are in the bitmap's byte order, blue first, and colours are premultiplied by alpha, as
// in the bytes they are compared with.
struct ImagePixel {
    int b, g, r, a;
};

// The picture as shown (orientation applied), one pixel per point.
class Shown {
public:
    // The context has scale 1, so a point is one pixel and the width in points also serves as the
    // row length in at().
    explicit Shown(const UIImage& image)
        : width_(static_cast<size_t>(image.size().width)),
          context_(std::make_unique<CGContext>(image.size(), false, 1)) {
        context_->drawImage(image, CGRectMake(0, 0, image.size().width, image.size().height));
        pixels_ = context_->bgraPixels();
    }
    ImagePixel at(size_t x, size_t y) const {
        // Rows are taken as tightly packed, four bytes a pixel. Nothing checks the range, so
        // callers must stay inside the picture's size.
        const uint8_t* p = &pixels_[(y * width_ + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

private:
    size_t width_;
    std::unique_ptr<CGContext> context_;
    NSData pixels_;
};

// Coordinates are pixels of the bitmap, not points: an 8 × 6 picture at scale 2 has its last pixel
// at (15, 11). The local buffer has to outlive the pointer into it, which it does until the values
// are copied out.
ImagePixel storedPixel(const UIImage& image, size_t x, size_t y) {
    NSData pixels = image.bgraPixels();
    const uint8_t* p = &pixels[(y * image.pixelWidth() + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// The default tolerance of 2 absorbs rounding in premultiplying and drawing. Tests that resample
// pass a wider one, and the grey test a narrower one.
void expectPixel(ImagePixel actual, ImagePixel expected, int tolerance = 2) {
    EXPECT_NEAR(actual.b, expected.b, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.a, expected.a, tolerance);
}

// A scale-1 picture from rows of opaque BGRA pixels given as (b, g, r).
std::shared_ptr<UIImage> pictureFromRows(const std::vector<std::vector<ImagePixel>>& rows,
                                         UIImageOrientation orientation = UIImageOrientation::Up) {
    // The first row sets the width and the stride, so there must be at least one row and all rows
    // must be equally long.
    size_t width = rows[0].size();
    std::vector<uint8_t> bytes;
    for (const auto& row : rows)
        for (const auto& p : row) bytes.insert(bytes.end(), {uint8_t(p.b), uint8_t(p.g), uint8_t(p.r), uint8_t(p.a)});
    return UIImage::imageWithBGRAPixels(bytes.data(), width, rows.size(), width * 4, 1, orientation);
}

const ImagePixel kRed{0, 0, 255, 255}, kGreen{0, 255, 0, 255}, kBlue{255, 0, 0, 255}, kWhite{255, 255, 255, 255},
    kClear{0, 0, 0, 0};

class ImageAdditionsTest : public ::testing::Test {
protected:
    // ImagePixel comparisons: one pixel a point, so no resampling blurs the edges.
    void useScaleOne() { UIScreen::mainScreen()->setScale(1); }
};

TEST_F(ImageAdditionsTest, SolidColourFillsTheCanvasAtTheScreensScale) {
    // At scale 2 the canvas is 16 × 12 pixels. Half of 255 rounds to 128, and premultiplying
    // brings red down to the same value as alpha. The scale is not set here, so the test needs a
    // main screen that starts at 2.
    auto image = imageWithSolidColor(UIColor::colorWithRed(1, 0, 0, 1), CGSizeMake(8, 6), 0.5);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), CGSizeMake(8, 6));
    EXPECT_EQ(image->scale(), 2);
    expectPixel(storedPixel(*image, 0, 0), {0, 0, 128, 128});   // premultiplied
    expectPixel(storedPixel(*image, 15, 11), {0, 0, 128, 128});
}

TEST_F(ImageAdditionsTest, NonRetinaModesDrawAtScaleOne) {
    // Modes of 320 × 480 and 768 × 1024 pixels draw at scale 1 whatever the screen's scale says.
    for (CGRect bounds : {CGRectMake(0, 0, 160, 240), CGRectMake(0, 0, 384, 512)}) {
        // The bounds are in points: 160 × 240 and 384 × 512 at scale 2 give the two pixel modes
        // named above.
        UIScreen::mainScreen()->setBounds(bounds);
        UIScreen::mainScreen()->setScale(2);
        EXPECT_EQ(imageWithSolidColor(UIColor::whiteColor(), CGSizeMake(8, 8), 1)->scale(), 1);
    }
    // 414 × 736 at scale 3 is 1242 × 2208 pixels, which is neither of those modes, so the screen's
    // own scale is used.
    UIScreen::mainScreen()->setBounds(CGRectMake(0, 0, 414, 736));
    UIScreen::mainScreen()->setScale(3);
    EXPECT_EQ(imageWithSolidColor(UIColor::whiteColor(), CGSizeMake(8, 8), 1)->scale(), 3);
}

TEST_F(ImageAdditionsTest, TintingPaintsOnlyTheImagesShape) {
    useScaleOne();
    // Opaque pixels on one diagonal and clear ones on the other show that the tint replaces the
    // colour but follows the alpha.
    auto shape = pictureFromRows({{kRed, kClear}, {kClear, kBlue}});
    auto tinted = imageWithColor(shape, UIColor::colorWithRed(0, 1, 0, 1));
    ASSERT_TRUE(tinted);
    EXPECT_EQ(tinted->size(), CGSizeMake(2, 2));
    Shown shown(*tinted);
    expectPixel(shown.at(0, 0), kGreen);
    expectPixel(shown.at(1, 0), kClear);
    expectPixel(shown.at(0, 1), kClear);
    expectPixel(shown.at(1, 1), kGreen);
}

// Fitting takes the smaller of the two side ratios and filling the larger. For 200 × 100 into 100
// × 100 the ratios are 0.5 and 1, giving 100 × 50 and 200 × 100. With a target of the same shape
// both ratios are 0.2 and the results agree.
TEST_F(ImageAdditionsTest, FitAndFillKeepTheAspectRatio) {
    auto wide = imageWithSolidColor(UIColor::whiteColor(), CGSizeMake(200, 100), 1);
    auto tall = imageWithSolidColor(UIColor::whiteColor(), CGSizeMake(50, 100), 1);
    struct Case {
        std::shared_ptr<UIImage> image;
        CGSize target, fit, fill;
    };
    for (const auto& c : std::vector<Case>{
             {wide, CGSizeMake(100, 100), CGSizeMake(100, 50), CGSizeMake(200, 100)},
             {tall, CGSizeMake(100, 100), CGSizeMake(50, 100), CGSizeMake(100, 200)},
             {wide, CGSizeMake(40, 20), CGSizeMake(40, 20), CGSizeMake(40, 20)},
         }) {
        EXPECT_EQ(imageFitInSize(c.image, c.target)->size(), c.fit);
        EXPECT_EQ(imageFillInSize(c.image, c.target)->size(), c.fill);
    }
}

TEST_F(ImageAdditionsTest, FittingScalesTheWholePicture) {
    // Left half red, right half blue: both halves survive the scaling.
    std::vector<ImagePixel> row(8, kRed);
    std::fill(row.begin() + 4, row.end(), kBlue);
    auto picture = pictureFromRows(std::vector<std::vector<ImagePixel>>(4, row));
    auto fitted = imageFitInSize(picture, CGSizeMake(4, 4));
    ASSERT_EQ(fitted->size(), CGSizeMake(4, 2));
    Shown shown(*fitted);
    // The 8 × 4 picture shrinks to 4 × 2 with the seam between columns 1 and 2. Only the outer
    // columns are read, with a wide tolerance, since resampling may mix colours near the seam.
    expectPixel(shown.at(0, 1), kRed, 8);
    expectPixel(shown.at(3, 1), kBlue, 8);
}

TEST_F(ImageAdditionsTest, CroppingTakesThePartInsideTheRectangle) {
    useScaleOne();
    auto picture = pictureFromRows({{kRed, kGreen, kBlue}, {kWhite, kBlue, kRed}});
    // The rectangle starts at column 1, so the red and white first column is left out and columns
    // 1 and 2 of both rows remain.
    auto part = imageInRect(picture, CGRectMake(1, 0, 2, 2));
    ASSERT_TRUE(part);
    EXPECT_EQ(part->size(), CGSizeMake(2, 2));
    Shown shown(*part);
    expectPixel(shown.at(0, 0), kGreen);
    expectPixel(shown.at(1, 0), kBlue);
    expectPixel(shown.at(0, 1), kBlue);
    expectPixel(shown.at(1, 1), kRed);
    // A rectangle with a zero or negative side gives no image at all rather than an empty one.
    EXPECT_FALSE(imageInRect(picture, CGRectMake(0, 0, 0, 2)));
    EXPECT_FALSE(imageInRect(picture, CGRectMake(0, 0, 2, -1)));
}

// Re-orienting bakes in what the orientation shows: the result, upright, looks like the bitmap shown
// with that orientation. The kit's turns for the two mirrored sideways orientations have always come
// out as each other's (left mirrored shows as right mirrored does, and the other way round).
TEST_F(ImageAdditionsTest, RotatingBakesInEveryOrientation) {
    useScaleOne();
    // The 3 × 2 pattern has no symmetry, so a wrong turn or a missed mirroring changes the size or
    // at least one pixel.
    auto upright = pictureFromRows({{kRed, kGreen, kBlue}, {kWhite, kBlue, kGreen}});
    // Up needs no work: the very same object comes back, not a copy.
    EXPECT_EQ(rotate(upright, UIImageOrientation::Up), upright);
    for (int o = 1; o <= 7; ++o) {
        SCOPED_TRACE(o);
        auto orientation = static_cast<UIImageOrientation>(o);
        auto rotated = rotate(upright, orientation);
        ASSERT_TRUE(rotated);
        EXPECT_EQ(rotated->imageOrientation(), UIImageOrientation::Up);
        // Values 6 and 7 are the left and right mirrored orientations, whose expected pictures are
        // exchanged as described above.
        auto shownAs = o == 6 ? UIImageOrientation::RightMirrored
                     : o == 7 ? UIImageOrientation::LeftMirrored
                              : orientation;
        auto expected = UIImage::imageWithImage(*upright, 1, shownAs);
        // This has to stop the test on a mismatch, because the loop below indexes both pictures by
        // the expected size without a range check.
        ASSERT_EQ(rotated->size(), expected->size());
        Shown got(*rotated), want(*expected);
        for (size_t y = 0; y < static_cast<size_t>(expected->size().height); ++y)
            for (size_t x = 0; x < static_cast<size_t>(expected->size().width); ++x) expectPixel(got.at(x, y), want.at(x, y));
    }
    EXPECT_EQ(swapWidthAndHeight(CGSizeMake(3, 7)), CGSizeMake(7, 3));
}

// A plain box blur over premultiplied bytes with extended edges, for comparison.
std::vector<int> referenceBoxBlur(const std::vector<int>& row, int kernel) {
    // The kernel must be odd. For 5 the offsets run from -2 to 2, which is five samples; an even
    // kernel would also take one sample more than it divides by.
    std::vector<int> out(row.size());
    int n = static_cast<int>(row.size());
    for (int i = 0; i < n; ++i) {
        int sum = 0;
        // Clamping the index repeats the first and last values beyond the ends of the row.
        for (int k = -kernel / 2; k <= kernel / 2; ++k) sum += row[std::clamp(i + k, 0, n - 1)];
        // Multiplying by the kernel stands for that many equal rows, and half the divisor is added
        // to round. With kernel 5 at index 5 of the striped row, the sum is 510, so (2550 + 12) /
        // 25 gives 102.
        out[i] = (sum * kernel + kernel * kernel / 2) / (kernel * kernel);   // the rows are all alike
    }
    return out;
}

class GlassBlurTest : public ImageAdditionsTest {
protected:
    // 12 × 4 pixels at scale 2: a black left part and a white right part, every row alike.
    std::shared_ptr<UIImage> stripes() {
        std::vector<ImagePixel> row(12, ImagePixel{0, 0, 0, 255});
        std::fill(row.begin() + 6, row.end(), kWhite);
        // The bitmap is first made at scale 1, then wrapped again at scale 2. That changes its
        // size to 6 × 2 points but leaves the pixels as they are.
        auto flat = pictureFromRows(std::vector<std::vector<ImagePixel>>(4, row));
        return UIImage::imageWithImage(*flat, 2, UIImageOrientation::Up);
    }
    // One channel of one row is enough, because the stripes are grey and the rows do not differ.
    std::vector<int> greens(const UIImage& image) {
        std::vector<int> row;
        for (size_t x = 0; x < image.pixelWidth(); ++x) row.push_back(storedPixel(image, x, 1).g);
        return row;
    }
    // The green values of stripes() before any blur; the two must be changed together.
    std::vector<int> input{0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 255, 255};
};

TEST_F(GlassBlurTest, KernelFollowsRadiusAndScale) {
    auto source = stripes();
    // A clear tint adds nothing to the colours, so the result is the blur alone and can be
    // compared with the reference.
    auto clear = UIColor::clearColor();
    // Radius 2 at scale 2: 4 pixels, made odd: 5.
    EXPECT_EQ(greens(*glassBlurWithRadius(source, 2, 1, clear)), referenceBoxBlur(input, 5));
    // Radius 1.5 at scale 2: 3 pixels, odd already.
    EXPECT_EQ(greens(*glassBlurWithRadius(source, 1.5, 1, clear)), referenceBoxBlur(input, 3));
    // Two passes are two blurs.
    EXPECT_EQ(greens(*glassBlurWithRadius(source, 1.5, 2, clear)), referenceBoxBlur(referenceBoxBlur(input, 3), 3));
    // Out of range: radius 50, a kernel far wider than the picture, so all of it averages out.
    auto wide = greens(*glassBlurWithRadius(source, 150, 1, clear));
    // Radii of 150 and -1 both fall back to 50. At scale 2 that is 100 pixels, made odd: 101. The
    // repeated edges still count, so the row is not quite flat: it runs from 114 at the black end
    // to 141 at the white end.
    EXPECT_EQ(wide, greens(*glassBlurWithRadius(source, 50, 1, clear)));
    EXPECT_EQ(wide, greens(*glassBlurWithRadius(source, -1, 1, clear)));
    EXPECT_EQ(wide, referenceBoxBlur(input, 101));
}

TEST_F(GlassBlurTest, TintIsAddedAtAQuarterAndKeepsScaleAndOrientation) {
    auto turned = UIImage::imageWithImage(*stripes(), 2, UIImageOrientation::Right);
    // With no passes and a clear tint the pixels must come back unchanged, which leaves the scale
    // and orientation as the only things under test.
    auto untouched = glassBlurWithRadius(turned, 2, 0, UIColor::clearColor());
    EXPECT_EQ(greens(*untouched), input);
    EXPECT_EQ(untouched->scale(), 2);
    EXPECT_EQ(untouched->imageOrientation(), UIImageOrientation::Right);
    // Nil tint is white: a quarter of 255 added to each colour byte, saturating.
    auto tinted = glassBlurWithRadius(turned, 2, 0, nullptr);
    expectPixel(storedPixel(*tinted, 0, 0), {64, 64, 64, 255});
    expectPixel(storedPixel(*tinted, 11, 0), kWhite);
    // The tint's own alpha plays no part: red still gains 64, where scaling by 0.9 would give
    // about 57.
    auto red = glassBlurWithRadius(turned, 2, 0, UIColor::colorWithRed(1, 0, 0, 0.9));
    expectPixel(storedPixel(*red, 0, 0), {0, 0, 64, 255});
}

TEST_F(GlassBlurTest, AnEmptyImageComesBackItself) {
    // The bitmap still has 12 × 4 pixels, but at scale 24 both sides are under one point, and that
    // already counts as empty.
    auto thin = UIImage::imageWithImage(*stripes(), 24, UIImageOrientation::Up);   // 0.5 × 0.17 points
    EXPECT_EQ(glassBlurWithRadius(thin, 2, 1, nullptr), thin);
}

TEST_F(ImageAdditionsTest, GrayScaleWeighsTheColours) {
    // The last pixel is half transparent, to show that the weights act on the premultiplied bytes
    // and that alpha is carried over: about 0.3 of 100 gives 30, with alpha still 128.
    auto picture = pictureFromRows({{kRed, kGreen}, {kBlue, ImagePixel{0, 0, 100, 128}}}, UIImageOrientation::Down);
    auto gray = grayscaleImage(picture);
    ASSERT_TRUE(gray);
    EXPECT_EQ(gray->imageOrientation(), UIImageOrientation::Down);
    // Stored as the source was stored: the orientation still applies on top.
    expectPixel(storedPixel(*gray, 0, 0), {76, 76, 76, 255}, 1);
    expectPixel(storedPixel(*gray, 1, 0), {150, 150, 150, 255}, 1);
    expectPixel(storedPixel(*gray, 0, 1), {28, 28, 28, 255}, 1);
    expectPixel(storedPixel(*gray, 1, 1), {30, 30, 30, 128}, 1);
}

TEST_F(ImageAdditionsTest, ResourceImagesComeFromTheBundle) {
    EXPECT_FALSE(resourceImageNamed("no_such_image_anywhere"));
}

TEST(ViewAdditionsTest, FrameSettersKeepTheRestOfTheFrame) {
    // The four numbers differ so that mixed-up fields show. The bottom is 20 + 40 and the right
    // edge 10 + 30.
    auto view = make<UIView>(&UIView::initWithFrame, CGRectMake(10, 20, 30, 40));
    EXPECT_EQ(top(*view), 20);
    EXPECT_EQ(left(*view), 10);
    EXPECT_EQ(bottom(*view), 60);
    EXPECT_EQ(right(*view), 40);
    EXPECT_EQ(width(*view), 30);
    EXPECT_EQ(height(*view), 40);
    struct Case {
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*set)(UIView&);
        CGRect expected;
    };
    // Setting the bottom or right edge moves the view and keeps its size: a bottom of 100 with
    // height 40 puts the top at 60. The width and height setters keep the origin instead.
    for (const auto& c : std::vector<Case>{
             {[](UIView& v) { setBottom(v, 100); }, CGRectMake(10, 60, 30, 40)},
             {[](UIView& v) { setRight(v, 100); }, CGRectMake(70, 20, 30, 40)},
             {[](UIView& v) { setTop(v, 5); }, CGRectMake(10, 5, 30, 40)},
             {[](UIView& v) { setLeft(v, 5); }, CGRectMake(5, 20, 30, 40)},
             {[](UIView& v) { setWidth(v, 7); }, CGRectMake(10, 20, 7, 40)},
             {[](UIView& v) { setHeight(v, 7); }, CGRectMake(10, 20, 30, 7)},
             {[](UIView& v) { setOrigin(v, CGPointMake(1, 2)); }, CGRectMake(1, 2, 30, 40)},
             {[](UIView& v) { setSize(v, CGSizeMake(3, 4)); }, CGRectMake(10, 20, 3, 4)},
         }) {
        // The frame is put back first, so a case never builds on the change made by the one
        // before.
        view->setFrame(CGRectMake(10, 20, 30, 40));
        c.set(*view);
        EXPECT_EQ(view->frame(), c.expected);
    }
    EXPECT_EQ(KZRectGetCenter(CGRectMake(10, 20, 30, 40)), CGPointMake(25, 40));
}

TEST(ViewAdditionsTest, RemoveAllSubviewsEmptiesTheView) {
    auto view = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 10, 10));
    auto a = make<UIView>(&UIView::initWithFrame, CGRectZero), b = make<UIView>(&UIView::initWithFrame, CGRectZero);
    view->addSubview(a);
    view->addSubview(b);
    removeAllSubviews(*view);
    EXPECT_TRUE(view->subviews().empty());
    EXPECT_FALSE(a->superview());
    EXPECT_FALSE(b->superview());
}

TEST(ViewAdditionsTest, CaptureDrawsTheViewAndItsSubviews) {
    // The view's own origin must not shift the capture: the image is 20 × 10 points and starts at
    // the view's corner.
    auto view = make<UIView>(&UIView::initWithFrame, CGRectMake(50, 50, 20, 10));
    view->setBackgroundColor(UIColor::colorWithRed(1, 0, 0, 1));
    auto inner = make<UIView>(&UIView::initWithFrame, CGRectMake(10, 0, 10, 10));
    inner->setBackgroundColor(UIColor::colorWithRed(0, 0, 1, 1));
    view->addSubview(inner);
    auto image = captureImage(*view);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), CGSizeMake(20, 10));
    EXPECT_EQ(image->scale(), 2);
    // Pixel (2, 10) is point (1, 5), on the bare background. Pixel (30, 10) is point (15, 5),
    // inside the subview that covers x from 10 to 20.
    expectPixel(storedPixel(*image, 2, 10), kRed);
    expectPixel(storedPixel(*image, 30, 10), kBlue);
}

TEST(ViewUtilsTest, KeyboardHeightComesFromTheKeyboardsWindow) {
    // The application object is shared by the whole process, so it is reset before the windows are
    // made and again at the end.
    UIApplication::sharedApplication()->reset();
    auto plain = make<UIWindow>(&UIWindow::initWithFrame, CGRectMake(0, 0, 320, 568));
    plain->makeKeyAndVisible();
    EXPECT_EQ(KZViewUtils::visibleKeyboardHeight(), 0);
    // The keyboard lives in a window of a window subclass, as a direct subview.
    struct TextEffectsWindow : UIWindow {};
    auto effects = make<TextEffectsWindow>(&TextEffectsWindow::initWithFrame, CGRectMake(0, 0, 320, 568));
    effects->setHidden(false);
    auto keyboard = make<UIKeyboard>();
    // 352 + 216 reaches the window's bottom edge at 568, so the keyboard is fully on screen and
    // its whole height is reported.
    keyboard->setFrame(CGRectMake(0, 352, 320, 216));
    effects->addSubview(keyboard);
    EXPECT_EQ(KZViewUtils::visibleKeyboardHeight(), 216);
    UIApplication::sharedApplication()->reset();
}

}  // namespace
