/*
 * Draws small shapes on CGContext and reads single pixels back, covering scale, blending, saved
 * state, transforms, paths, clips, masks, image drawing, the UIGraphics context stack and PNG
 * output. User space has its origin at the top left with y downward, and a context's scale turns
 * points into pixels. Painting obeys the state set before it, so the order of transform, clip and
 * fill calls decides which pixels change. Most contexts are only a few pixels in size, which lets
 * each expected value be worked out by hand. The stack test must end what it begins, since the
 * current context outlives a single call.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <numbers>

#include "tests/support/ui/PixelReading.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"

namespace {

// Channels run red, green, blue, alpha, with the colour already multiplied by alpha: red at half
// strength reads {128, 0, 0, 128}.
const Pixel kContextRed{255, 0, 0, 255};
const Pixel kContextBlue{0, 0, 255, 255};
const Pixel kClear{0, 0, 0, 0};

// 2 × 1 points: opaque on the left, transparent on the right (or the same stacked, when tall).
std::shared_ptr<UIImage> halfOpaque(bool tall) {
    // No fill colour is set, so this relies on a new context filling with opaque black; as a mask
    // or under DestinationIn only the alpha counts.
    CGContext context(tall ? CGSizeMake(1, 2) : CGSizeMake(2, 1), false, 1);
    context.fillRect(CGRectMake(0, 0, 1, 1));
    return context.makeImage();
}

TEST(Context, FilledRectLandsOnItsPixelsAtScaleTwo) {
    CGContext context(CGSizeMake(10, 10), false, 2);
    EXPECT_EQ(context.pixelWidth(), 20u);
    EXPECT_EQ(context.pixelHeight(), 20u);
    context.setFillColor(UIColor::redColor());
    context.fillRect(CGRectMake(2, 3, 4, 5));   // pixels 4…11 across, 6…15 down
    const NSData pixels = context.bgraPixels();
    for (const auto& [x, y] : {std::pair{4, 6}, std::pair{11, 6}, std::pair{4, 15}, std::pair{11, 15}, std::pair{8, 10}}) {
        EXPECT_TRUE(near(pixelAt(pixels, 20, x, y), kContextRed)) << x << "," << y;
    }
    // One pixel beyond each side: 3 on the left, 12 on the right, 5 above and 16 below. A rect
    // that is off by one shows up here even when the corners above are right.
    for (const auto& [x, y] : {std::pair{3, 6}, std::pair{12, 6}, std::pair{4, 5}, std::pair{4, 16}}) {
        EXPECT_TRUE(near(pixelAt(pixels, 20, x, y), kClear)) << x << "," << y;
    }
    // 10.25 points at scale 2 are 20.5 pixels, which become 21, so the part pixel at the edge is
    // not lost.
    EXPECT_EQ(CGContext(CGSizeMake(10.25, 3), false, 2).pixelWidth(), 21u);
    CGContext opaque(CGSizeMake(1, 1), true, 1);
    EXPECT_TRUE(near(pixelAt(opaque, 0, 0), {0, 0, 0, 255}));
}

TEST(Context, PlusLighterAddsAndSaturates) {
    CGContext context(CGSizeMake(2, 1), false, 1);
    context.setFillColor(UIColor::colorWithRed(0.2, 0.3, 0.6, 1));
    context.fillRect(CGRectMake(0, 0, 2, 1));
    // Added channel by channel: red 0.2 + 0.3 = 0.5 gives 128, green 0.3 + 0.3 = 0.6 gives 153,
    // and blue 0.6 + 0.6 = 1.2 stops at 255 instead of wrapping. The second pixel lies outside the
    // fill and keeps its first colour.
    context.setBlendMode(CGBlendMode::PlusLighter);
    context.setFillColor(UIColor::colorWithRed(0.3, 0.3, 0.6, 1));
    context.fillRect(CGRectMake(0, 0, 1, 1));
    EXPECT_TRUE(near(pixelAt(context, 0, 0), {128, 153, 255, 255}, 2)) << pixelAt(context, 0, 0);
    EXPECT_TRUE(near(pixelAt(context, 1, 0), {51, 77, 153, 255}, 2)) << pixelAt(context, 1, 0);

    // The frosted-glass tint: white at alpha 0.25, added.
    context.setBlendMode(CGBlendMode::PlusLighter);
    // Premultiplied, this white is 64 in each channel, which is what gets added; alpha was full
    // already and stays at 255.
    context.setFillColor(UIColor::colorWithWhite(1, 0.25));
    context.fillRect(CGRectMake(1, 0, 1, 1));
    EXPECT_TRUE(near(pixelAt(context, 1, 0), {51 + 64, 77 + 64, 153 + 64, 255}, 2)) << pixelAt(context, 1, 0);
}

TEST(Context, GreyReadBackIsTheLumaOfTheColour) {
    CGContext context(CGSizeMake(3, 1), false, 1);
    context.setFillColor(UIColor::colorWithHex(0x336699));
    context.fillRect(CGRectMake(0, 0, 1, 1));
    context.setFillColor(UIColor::whiteColor());
    context.fillRect(CGRectMake(1, 0, 1, 1));
    // One byte per pixel, in row order, which is why three pixels give three bytes.
    const NSData grey = context.greyPixels();
    ASSERT_EQ(grey.size(), 3u);
    EXPECT_NEAR(grey[0], 93, 1);   // 0.299 × 51 + 0.587 × 102 + 0.114 × 153
    EXPECT_EQ(grey[1], 255);
    EXPECT_EQ(grey[2], 0);         // transparent reads as black
}

TEST(Context, AlphaAndSavedStateComeBackOnRestore) {
    CGContext context(CGSizeMake(4, 1), false, 1);
    context.setFillColor(UIColor::blueColor());
    context.saveGState();
    context.setFillColor(UIColor::redColor());
    context.setAlpha(0.5);
    // The shift comes before the clip, so the clip's user rect from 0 to 1 lands on device pixel
    // 1. The fill would reach pixels 1 to 3, and the clip cuts it to that one.
    context.translateCTM(1, 0);
    context.clipToRect(CGRectMake(0, 0, 1, 1));
    context.fillRect(CGRectMake(0, 0, 4, 1));   // only pixel 1, at half strength
    context.restoreGState();
    context.fillRect(CGRectMake(3, 0, 1, 1));   // blue, full, untranslated and unclipped
    context.restoreGState();                    // unbalanced: nothing happens
    EXPECT_TRUE(near(pixelAt(context, 0, 0), kClear));
    EXPECT_TRUE(near(pixelAt(context, 1, 0), {128, 0, 0, 128}, 2)) << pixelAt(context, 1, 0);
    EXPECT_TRUE(near(pixelAt(context, 2, 0), kClear));
    EXPECT_TRUE(near(pixelAt(context, 3, 0), kContextBlue));
}

TEST(Context, TransformConcatenatesLikeTheAffineFunctions) {
    CGContext context(CGSizeMake(20, 20), false, 1);
    // The rotation applies first, then the shift, so (x, y) goes to (15 - y, 2 + x). The rect with
    // x 1…3 and y 1…4 therefore covers x 11…14 and y 3…5. In the other order the shift itself
    // would be turned.
    const CGAffineTransform t =
        CGAffineTransformConcat(CGAffineTransformMakeRotation(std::numbers::pi / 2), CGAffineTransformMakeTranslation(15, 2));
    context.concatCTM(t);
    const CGAffineTransform ctm = context.getCTM();
    EXPECT_NEAR(ctm.tx, 15, 1e-9);
    EXPECT_NEAR(ctm.b, 1, 1e-9);
    context.setFillColor(UIColor::redColor());
    context.fillRect(CGRectMake(1, 1, 2, 3));   // lands on t(rect)
    const CGRect expected = CGRectApplyAffineTransform(CGRectMake(1, 1, 2, 3), t);   // (11, 3, 3, 2)
    EXPECT_TRUE(near(pixelAt(context, static_cast<size_t>(CGRectGetMidX(expected)), static_cast<size_t>(CGRectGetMidY(expected))), kContextRed));
    // The bounds are inclusive: three columns from 11 end at 13, and two rows from 3 end at 4.
    // Besides the place, this proves that nothing was painted elsewhere.
    const auto ink = inkBounds(context);
    ASSERT_TRUE(ink);
    EXPECT_EQ(ink->left, 11u);
    EXPECT_EQ(ink->right, 13u);
    EXPECT_EQ(ink->top, 3u);
    EXPECT_EQ(ink->bottom, 4u);
}

TEST(Context, PathsStrokeFillAndClip) {
    CGContext context(CGSizeMake(40, 20), false, 1);
    context.setFillColor(UIColor::redColor());
    // The corner arc has its centre at (6, 6). The middle of pixel (0, 0) is about 7.8 away from
    // it, more than the radius of 6, so that pixel stays empty.
    context.addRoundedRect(CGRectMake(0, 0, 20, 20), 6);
    context.fillPath();
    EXPECT_TRUE(near(pixelAt(context, 0, 0), kClear));   // the corner is cut
    EXPECT_TRUE(near(pixelAt(context, 10, 0), kContextRed));
    EXPECT_TRUE(near(pixelAt(context, 0, 10), kContextRed));
    // Filling uses the path up. If it stayed, the stroke below would draw the rounded rect's
    // outline as well.
    EXPECT_TRUE(context.isPathEmpty());

    // A dashed two-point line: 4 on, 2 off.
    context.setStrokeColor(UIColor::blueColor());
    // Centred on y = 1, a width of 2 fills rows 0 and 1 exactly, with no half-covered pixels. From
    // x = 20 the dashes cover 20…24 and 26…30, so pixel 24 falls in the gap and 27 in the second
    // dash.
    context.setLineWidth(2);
    context.setLineDash(0, {4, 2});
    context.moveToPoint(20, 1);
    context.addLineToPoint(40, 1);
    context.strokePath();
    EXPECT_TRUE(near(pixelAt(context, 21, 0), kContextBlue));
    EXPECT_TRUE(near(pixelAt(context, 24, 1), kClear));
    EXPECT_TRUE(near(pixelAt(context, 27, 1), kContextBlue));

    // Clipped to a circle: the square's corners stay empty.
    context.setLineDash(0, {});
    context.addEllipseInRect(CGRectMake(20, 4, 16, 16));
    // The path becomes the clip and is not painted. The circle has radius 8 round (28, 12), while
    // the middle of pixel (35, 19) is about 10.6 away. Nothing restores the state afterwards, so
    // the arc below gets a context of its own.
    context.clip();
    context.setFillColor(UIColor::blueColor());
    context.fillRect(CGRectMake(20, 4, 16, 16));
    EXPECT_TRUE(near(pixelAt(context, 28, 12), kContextBlue));
    EXPECT_TRUE(near(pixelAt(context, 20, 4), kClear));
    EXPECT_TRUE(near(pixelAt(context, 35, 19), kClear));

    // An arc from (0, 0) round toward +y: a half disc below its centre.
    CGContext arc(CGSizeMake(20, 20), false, 1);
    arc.setFillColor(UIColor::redColor());
    // With y downward, the angles from 0 to pi pass through (10, 18). Filling closes the arc along
    // its diameter, so y = 14 is inside and y = 6 is not.
    arc.addArc(10, 10, 8, 0, std::numbers::pi, false);
    arc.fillPath();
    EXPECT_TRUE(near(pixelAt(arc, 10, 14), kContextRed));
    EXPECT_TRUE(near(pixelAt(arc, 10, 6), kClear));
}

TEST(Context, ClipBoundingBoxIsInUserSpaceAndNarrowsWithEachClip) {
    CGContext context(CGSizeMake(40, 30), false, 2);
    EXPECT_EQ(context.clipBoundingBox(), CGRectMake(0, 0, 40, 30)) << "the whole bitmap, in points";
    context.saveGState();
    // Moving the origin to (10, 5) leaves the clip on the same pixels, but in the new coordinates
    // the bitmap begins at (-10, -5).
    context.translateCTM(10, 5);
    EXPECT_EQ(context.clipBoundingBox(), CGRectMake(-10, -5, 40, 30));
    // Across, -20…5 meets the bitmap's -10…30 and leaves -10…5, a width of 15. Down, 2…102 meets
    // -5…25 and leaves 2…25, a height of 23.
    context.clipToRect(CGRectMake(-20, 2, 25, 100));
    EXPECT_EQ(context.clipBoundingBox(), CGRectMake(-10, 2, 15, 23)) << "cut by the bitmap's edges too";
    // The answer is the box round the clip and not its shape, so a circle gives its enclosing
    // square. It lies wholly inside the earlier clip, which therefore takes nothing more off.
    context.addEllipseInRect(CGRectMake(0, 4, 4, 4));
    context.clip();
    EXPECT_EQ(context.clipBoundingBox(), CGRectMake(0, 4, 4, 4));
    context.restoreGState();
    EXPECT_EQ(context.clipBoundingBox(), CGRectMake(0, 0, 40, 30));
}

TEST(Context, MaskImageLimitsPaintingToItsOpaquePart) {
    // Unflipped, the mask lies bottom-up: its first row covers the lower half.
    CGContext plain(CGSizeMake(1, 2), false, 1);
    plain.clipToMask(CGRectMake(0, 0, 1, 2), *halfOpaque(true));
    plain.setFillColor(UIColor::redColor());
    plain.fillRect(CGRectMake(0, 0, 1, 2));
    EXPECT_TRUE(near(pixelAt(plain, 0, 0), kClear));
    EXPECT_TRUE(near(pixelAt(plain, 0, 1), kContextRed));

    // Flipped to y upward, as the tinting code does, it lies upright; masks intersect.
    CGContext tint(CGSizeMake(2, 2), false, 1);
    // Together with the scale below this maps y to 2 - y. The shift has to come first: after the
    // flip, a shift by 2 would move the drawing up and off the bitmap.
    tint.translateCTM(0, 2);
    tint.scaleCTM(1, -1);
    tint.clipToMask(CGRectMake(0, 0, 2, 2), *halfOpaque(false));
    tint.setFillColor(UIColor::blueColor());
    tint.fillRect(CGRectMake(0, 0, 2, 2));
    EXPECT_TRUE(near(pixelAt(tint, 0, 0), kContextBlue)) << pixelAt(tint, 0, 0);
    EXPECT_TRUE(near(pixelAt(tint, 0, 1), kContextBlue)) << pixelAt(tint, 0, 1);
    EXPECT_TRUE(near(pixelAt(tint, 1, 0), kClear)) << pixelAt(tint, 1, 0);
    // The first mask still holds and lets only the left column through; this one lets only the top
    // row through. Red therefore reaches pixel (0, 0) alone, and (0, 1) keeps the blue of the
    // earlier fill.
    tint.clipToMask(CGRectMake(0, 0, 2, 2), *halfOpaque(true));
    tint.setFillColor(UIColor::redColor());
    tint.fillRect(CGRectMake(0, 0, 2, 2));
    EXPECT_TRUE(near(pixelAt(tint, 0, 0), kContextRed));
    EXPECT_TRUE(near(pixelAt(tint, 0, 1), kContextBlue));
}

TEST(Context, DestinationInKeepsWhatLiesUnderTheImageOnly) {
    CGContext context(CGSizeMake(4, 1), false, 1);
    context.setFillColor(UIColor::blueColor());
    context.fillRect(CGRectMake(0, 0, 4, 1));
    // What is there gets multiplied by the image's alpha: pixel 0 meets full alpha and stays,
    // pixel 1 meets zero and goes. The image's rect ends at x = 2, which bounds the effect.
    context.drawImage(*halfOpaque(false), CGRectMake(0, 0, 2, 1), CGBlendMode::DestinationIn, 1);
    EXPECT_TRUE(near(pixelAt(context, 0, 0), kContextBlue));
    EXPECT_TRUE(near(pixelAt(context, 1, 0), kClear));
    EXPECT_TRUE(near(pixelAt(context, 3, 0), kContextBlue));   // outside the image nothing changes

    context.setBlendMode(CGBlendMode::Clear);
    // The fill colour is still blue, but Clear erases whatever the colour.
    context.fillRect(CGRectMake(3, 0, 1, 1));
    EXPECT_TRUE(near(pixelAt(context, 3, 0), kClear));
    EXPECT_TRUE(near(pixelAt(context, 2, 0), kContextBlue));
}

TEST(Context, CGImageDrawingIgnoresOrientationAndLiesBottomUp) {
    // The opaque row comes first in the bitmap, so drawn bottom-up it lands on row 1. If the half
    // turn of Down were honoured as well, the two would cancel out and the row would land on row
    // 0.
    const auto image = UIImage::imageWithImage(*halfOpaque(true), 1, UIImageOrientation::Down);
    CGContext context(CGSizeMake(1, 2), false, 1);
    context.drawCGImage(CGRectMake(0, 0, 1, 2), *image);
    EXPECT_TRUE(near(pixelAt(context, 0, 1), {0, 0, 0, 255}));
    EXPECT_TRUE(near(pixelAt(context, 0, 0), kClear));
}

TEST(Context, ImageContextsStackAndUseTheScreenScale) {
    // The stack must be empty at the start, so a test that ran earlier in the same thread and left
    // a context pushed would fail this one.
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
    // A scale of 0 asks for the screen's own scale, as the check below shows; the shorter call
    // further down uses 1 instead.
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(10, 5), false, 0);
    const auto outer = UIGraphicsGetCurrentContext();
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->scale(), UIGraphicsScreenScale());
    outer->setFillColor(UIColor::redColor());
    outer->fillRect(CGRectMake(0, 0, 10, 5));

    // The empty entry hides the outer context instead of letting drawing fall through to it.
    // Leaving out its end call would put the later ends out of step by one.
    UIGraphicsBeginImageContext(CGSizeMake(0, 5));   // no context for no size, but it still needs its end
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
    EXPECT_EQ(UIGraphicsGetImageFromCurrentImageContext(), nullptr);
    UIGraphicsEndImageContext();

    UIGraphicsBeginImageContext(CGSizeMake(3, 3));
    EXPECT_EQ(UIGraphicsGetCurrentContext()->scale(), 1);
    UIGraphicsEndImageContext();
    EXPECT_EQ(UIGraphicsGetCurrentContext(), outer);

    // The picture has to be fetched before the end call, which takes the context off the stack;
    // the picture itself stays valid afterwards.
    const auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size(), CGSizeMake(10, 5));
    EXPECT_EQ(image->scale(), UIGraphicsScreenScale());
    EXPECT_TRUE(near(pixelAt(image->bgraPixels(), image->pixelWidth(), 3, 3), kContextRed));

    // A view's context pushed while it draws is current until popped.
    auto viewContext = std::make_shared<CGContext>(CGSizeMake(1, 1), false, 1);
    UIGraphicsPushContext(viewContext);
    EXPECT_EQ(UIGraphicsGetCurrentContext(), viewContext);
    // There is a current context, yet no picture: a context that was pushed, and not begun as an
    // image context, gives none here.
    EXPECT_EQ(UIGraphicsGetImageFromCurrentImageContext(), nullptr);
    UIGraphicsPopContext();
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
}

TEST(Context, WritesAPNGThatReadsBack) {
    CGContext context(CGSizeMake(3, 2), false, 2);
    context.setFillColor(UIColor::blueColor());
    context.fillRect(CGRectMake(1, 0, 2, 2));
    // The process id keeps runs side by side from sharing a file. The @2x in the name carries the
    // scale, so that the 6 × 4 pixels read back as 3 × 2 points.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("graphics-context-" + std::to_string(getpid()) + "@2x.png");
    ASSERT_TRUE(context.writePNG(path.string()));
    const auto image = UIImage::imageWithContentsOfFile(path.string());
    // Removed before the checks, so that a failing one leaves no file behind.
    std::filesystem::remove(path);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size(), CGSizeMake(3, 2));
    // The fill starts at point 1, which is pixel 2: the last pixel (5, 3) is blue, while column 1
    // is still clear.
    EXPECT_TRUE(near(pixelAt(image->bgraPixels(), 6, 5, 3), kContextBlue));
    EXPECT_TRUE(near(pixelAt(image->bgraPixels(), 6, 1, 3), kClear));
    // A folder that does not exist makes the write answer false, so callers have to look at the
    // result.
    EXPECT_FALSE(context.writePNG("/nonexistent-folder/x.png"));
}

}  // namespace
