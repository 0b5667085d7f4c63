#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/ResampledPictures.h"
#include <cairo.h>
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"

namespace {

// A picture of noise (some of it see-through), so that any sample taken elsewhere shows.
std::shared_ptr<UIImage> noise(uint32_t seed, int width = 60, int height = 40) {
    CGContext context(CGSizeMake(width, height), false, 1);
    uint32_t state = seed;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return (state >> 24) / 255.0;
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double alpha = (x + y) % 7 == 0 ? 0.4 : 1.0;
            context.setFillColor(UIColor::colorWithRed(next(), next(), next(), alpha));
            context.fillRect(CGRectMake(x, y, 1, 1));
        }
    }
    auto bitmap = context.makeImage();
    // Two pixels a point, as the pictures of a screen at scale 2.
    return std::make_shared<UIImage>(cairo_surface_reference(bitmap->cairoSurface()), 2, UIImageOrientation::Up);
}

using Drawing = std::function<void(CGContext&)>;

// One frame of a 100 × 80 point screen at scale 2: grey, then the drawing.
NSData frame(const Drawing& draw, const std::shared_ptr<ResampledPictures>& kept) {
    CGContext context(CGSizeMake(100, 80), true, 2);
    context.setResampledPictures(kept);
    context.setFillColor(UIColor::colorWithWhite(0.6, 1));
    context.fillRect(CGRectMake(0, 0, 100, 80));
    draw(context);
    if (kept) kept->endFrame();
    return context.bgraPixels();
}

int largestDifference(const NSData& a, const NSData& b) {
    int most = a.size() == b.size() ? 0 : 255;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) most = std::max(most, std::abs(a[i] - b[i]));
    return most;
}

struct Placement {
    const char* name;
    CGRect rect;      // where the picture goes in the first frame
    CGPoint step;     // how far each frame moves it: whole pixels
    CGFloat alpha;
    bool roundClip;   // through a rounded rectangle that cuts into it
};

TEST(ResampledPictures, AKeptPictureDrawsAsTheBitmapItself) {
    const auto picture = noise(7);
    const Placement placements[] = {
        {"its own size, between pixels", CGRectMake(10.3, 7.7, 30, 20), CGPointMake(2.5, 4), 1, false},
        {"shrunk and stretched", CGRectMake(10.25, 7.6, 29.3, 21.1), CGPointMake(-3, 6.5), 1, false},
        {"faded", CGRectMake(40.1, 30.35, 30, 20), CGPointMake(0, -10), 0.5, false},
        {"through a rounded clip", CGRectMake(20.6, 12.2, 30, 20), CGPointMake(5, 5), 1, true},
        {"partly off the screen", CGRectMake(85.3, -6.3, 30, 20), CGPointMake(-1, 1.5), 1, false},
    };
    for (const Placement& p : placements) {
        SCOPED_TRACE(p.name);
        auto drawingAt = [&](int frameNumber) -> Drawing {
            const CGRect rect = CGRectOffset(p.rect, p.step.x * frameNumber, p.step.y * frameNumber);
            return [&, rect](CGContext& context) {
                context.saveGState();
                if (p.roundClip) {
                    context.addRoundedRect(CGRectInset(rect, 3.3, 2.7), 6);
                    context.clip();
                }
                context.drawImage(*picture, rect, CGBlendMode::Normal, p.alpha);
                context.restoreGState();
            };
        };
        const auto kept = std::make_shared<ResampledPictures>();
        frame(drawingAt(0), kept);
        EXPECT_EQ(kept->picturesKept(), 0u) << "kept when first met";
        const NSData second = frame(drawingAt(1), kept);
        EXPECT_EQ(kept->picturesKept(), 1u) << "not kept when met again at the same fraction of a pixel";
        EXPECT_LE(largestDifference(second, frame(drawingAt(1), nullptr)), 2);
        const NSData third = frame(drawingAt(2), kept);
        EXPECT_EQ(kept->picturesKept(), 1u);
        EXPECT_LE(largestDifference(third, frame(drawingAt(2), nullptr)), 2);
        // And not the grey of an empty frame: the picture is there.
        EXPECT_GT(largestDifference(third, frame([](CGContext&) {}, nullptr)), 40);
    }
}

TEST(ResampledPictures, KeepsOnlyWhatComesBackToTheSameFraction) {
    const auto picture = noise(11);
    auto at = [&](CGRect rect) { return [&, rect](CGContext& context) { context.drawImage(*picture, rect); }; };
    const auto kept = std::make_shared<ResampledPictures>();

    // Sliding in by fractions of a pixel: a new placement every frame, none worth keeping.
    for (CGFloat x : {10.3, 10.4, 10.55, 10.9}) {
        frame(at(CGRectMake(x, 5, 30, 20)), kept);
        EXPECT_EQ(kept->picturesKept(), 0u) << x;
    }
    // On the pixel grid at its own size the bitmap is copied as it is.
    for (int i = 0; i < 3; ++i) frame(at(CGRectMake(10 + i, 5.5, 30, 20)), kept);
    EXPECT_EQ(kept->picturesKept(), 0u);
    // Turned: drawn from the bitmap, as without the store.
    auto turned = [&](CGContext& context) {
        context.translateCTM(50, 10);
        context.rotateCTM(0.3);
        context.drawImage(*picture, CGRectMake(0.3, 0.2, 30, 20));
    };
    for (int i = 0; i < 3; ++i) frame(turned, kept);
    EXPECT_EQ(kept->picturesKept(), 0u);
    EXPECT_EQ(largestDifference(frame(turned, kept), frame(turned, nullptr)), 0);

    // Kept, then a frame without it: let go with its memory.
    frame(at(CGRectMake(10.3, 5.3, 30, 20)), kept);
    frame(at(CGRectMake(10.3, 5.3, 30, 20)), kept);
    EXPECT_EQ(kept->picturesKept(), 1u);
    EXPECT_GT(kept->bytesKept(), 0u);
    frame([](CGContext&) {}, kept);
    EXPECT_EQ(kept->picturesKept(), 0u);
    EXPECT_EQ(kept->bytesKept(), 0u);
}

TEST(ResampledPictures, APictureLetGoIsNeverTakenForTheNextOne) {
    // The store holds on to what it resampled from, so a new picture cannot come in the old one's
    // memory and be shown as the old one.
    const CGRect rect = CGRectMake(10.3, 7.7, 30, 20);
    const auto kept = std::make_shared<ResampledPictures>();
    auto first = noise(3);
    auto drawFirst = [&](CGContext& context) { context.drawImage(*first, rect); };
    frame(drawFirst, kept);
    const NSData firstShown = frame(drawFirst, kept);
    ASSERT_EQ(kept->picturesKept(), 1u);
    cairo_surface_t* firstBitmap = cairo_surface_reference(first->cairoSurface());
    first.reset();
    // Ours and the store's: the memory cannot come back for another picture while it is kept.
    EXPECT_EQ(cairo_surface_get_reference_count(firstBitmap), 2u);

    const auto second = noise(99);
    auto drawSecond = [&](CGContext& context) { context.drawImage(*second, rect); };
    const NSData secondShown = frame(drawSecond, kept);
    EXPECT_LE(largestDifference(secondShown, frame(drawSecond, nullptr)), 2);
    EXPECT_GT(largestDifference(secondShown, firstShown), 40);
    // That frame did not draw the first picture: the store let go of it.
    EXPECT_EQ(cairo_surface_get_reference_count(firstBitmap), 1u);
    cairo_surface_destroy(firstBitmap);
}

}  // namespace
