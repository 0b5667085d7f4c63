#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <thread>
#include <memory>
#include <vector>

#include "tests/support/ui/PixelReading.h"
#include "platform/graphics/BitmapPool.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIGraphicsImageRenderer.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"

namespace {

const Pixel kRed{255, 0, 0, 255};
const Pixel kBlue{0, 0, 255, 255};

// Large enough to be kept. Each test draws at a size of its own, so buffers that earlier tests left
// idle never answer for it.
CGSize keptSize(int tag) { return CGSizeMake(300 + tag, 240); }

std::unique_ptr<CGContext> filled(CGSize size, const std::shared_ptr<UIColor>& colour) {
    auto context = std::make_unique<CGContext>(size, false, 1);
    context->setFillColor(colour);
    context->fillRect(CGRectMake(0, 0, size.width, size.height));
    return context;
}

bool allClear(const NSData& bgra) { return std::all_of(bgra.begin(), bgra.end(), [](uint8_t b) { return b == 0; }); }

TEST(BitmapPool, TakingTheImageHandsOverThePixelsAndLeavesTheContextEmpty) {
    const CGSize size = keptSize(1);
    auto context = filled(size, UIColor::redColor());
    const size_t before = BitmapPool::buffersAllocated();
    const auto image = context->takeImage();
    EXPECT_EQ(BitmapPool::buffersAllocated(), before);   // no copy
    ASSERT_EQ(image->pixelWidth(), 301u);
    EXPECT_TRUE(near(pixelAt(image->bgraPixels(), 301, 150, 120), kRed));

    EXPECT_EQ(context->pixelWidth(), 0u);
    EXPECT_EQ(context->size(), CGSizeZero);
    context->setFillColor(UIColor::blueColor());
    context->fillRect(CGRectMake(0, 0, size.width, size.height));
    EXPECT_TRUE(context->bgraPixels().empty());
    EXPECT_TRUE(near(pixelAt(image->bgraPixels(), 301, 150, 120), kRed));

    // A copy, by contrast, needs pixels of its own, and drawing after it leaves it as it was.
    auto drawing = filled(size, UIColor::redColor());
    const auto copy = drawing->makeImage();
    EXPECT_EQ(BitmapPool::buffersAllocated(), before + 2);
    drawing->setFillColor(UIColor::blueColor());
    drawing->fillRect(CGRectMake(0, 0, size.width, size.height));
    EXPECT_TRUE(near(pixelAt(copy->bgraPixels(), 301, 150, 120), kRed));
    EXPECT_TRUE(near(pixelAt(*drawing, 150, 120), kBlue));
}

TEST(BitmapPool, PixelsComeBackOnlyOnceNothingHoldsThemAndComeBackClear) {
    const CGSize size = keptSize(2);
    auto image = filled(size, UIColor::redColor())->takeImage();
    auto variant = image->resizableImageWithCapInsets(UIEdgeInsetsMake(2, 2, 2, 2));   // the same bitmap
    image.reset();
    const size_t before = BitmapPool::buffersAllocated();

    auto whileHeld = filled(size, UIColor::blueColor());
    EXPECT_EQ(BitmapPool::buffersAllocated(), before + 1);
    whileHeld.reset();   // its buffer is idle now: the next context takes it
    EXPECT_TRUE(near(pixelAt(variant->bgraPixels(), 301, 150, 120), kRed));

    // Once the variant goes too, two contexts at once take both buffers, each from blank.
    variant.reset();
    const auto transparent = std::make_unique<CGContext>(size, false, 1);
    const auto opaque = std::make_unique<CGContext>(size, true, 1);
    EXPECT_EQ(BitmapPool::buffersAllocated(), before + 1);
    EXPECT_TRUE(allClear(transparent->bgraPixels()));
    EXPECT_TRUE(near(pixelAt(*opaque, 10, 10), {0, 0, 0, 255}));
}

TEST(BitmapPool, KeepsNoMoreThanItsLimitWhenManySizesComeBack) {
    std::vector<std::unique_ptr<CGContext>> contexts;
    for (int i = 0; i < 12; ++i) contexts.push_back(std::make_unique<CGContext>(CGSizeMake(1000 + i, 1000), false, 1));
    for (auto& context : contexts) context.reset();   // 48 MB, smallest first
    EXPECT_LE(BitmapPool::bytesKept(), BitmapPool::kMostBytesKept);
    EXPECT_GE(BitmapPool::bytesKept(), BitmapPool::kMostBytesKept - 4'100'000);   // only what did not fit went

    // The longest idle went first: the last to come back is still there.
    const size_t before = BitmapPool::buffersAllocated();
    CGContext last(CGSizeMake(1011, 1000), false, 1);
    EXPECT_EQ(BitmapPool::buffersAllocated(), before);
    CGContext first(CGSizeMake(1000, 1000), false, 1);
    EXPECT_EQ(BitmapPool::buffersAllocated(), before + 1);
}

// The idle memory never passes the room the bound that counts it leaves the pool, on whatever thread a
// buffer comes back: one that does not fit goes to the system at once.
TEST(BitmapPool, ABufferGivenBackPastTheRoomLeftForIdleMemoryGoesToTheSystem) {
    BitmapPool::releaseIdle();
    const size_t bytes = 306 * 4 * 240;
    BitmapPool::setRoomForIdle(bytes + bytes / 2);
    for (const bool onAnotherThread : {false, true}) {
        SCOPED_TRACE(onAnotherThread ? "given back on another thread" : "given back here");
        std::vector<std::unique_ptr<CGContext>> contexts;
        for (int i = 0; i < 3; ++i) contexts.push_back(filled(keptSize(6), UIColor::redColor()));
        const auto giveBack = [&] { contexts.clear(); };
        if (onAnotherThread) std::thread(giveBack).join();
        else giveBack();
        EXPECT_EQ(BitmapPool::bytesKept(), bytes) << "one kept, two gone";
        BitmapPool::releaseIdle();
    }
    BitmapPool::setRoomForIdle(std::numeric_limits<size_t>::max());
}

// Given back on request (a budget that counts the idle bytes wants them before a page's pictures go):
// every idle buffer, and only those; a bitmap still held keeps its pixels, and comes back to the pool
// as before once it goes.
TEST(BitmapPool, ReleasingTheIdleBuffersGivesBackAllThatNothingHoldsAndNothingElse) {
    const CGSize size = keptSize(5);
    const size_t bytes = 305 * 4 * 240;
    auto held = filled(size, UIColor::redColor())->takeImage();
    filled(size, UIColor::blueColor()).reset();   // idle now, beside whatever earlier tests left
    const size_t kept = BitmapPool::bytesKept();
    ASSERT_GE(kept, bytes);
    EXPECT_EQ(BitmapPool::releaseIdle(), kept);
    EXPECT_EQ(BitmapPool::bytesKept(), 0u);
    EXPECT_EQ(BitmapPool::releaseIdle(), 0u) << "nothing is given back twice";
    EXPECT_TRUE(near(pixelAt(held->bgraPixels(), 305, 150, 120), kRed)) << "a held bitmap keeps its pixels";

    const size_t before = BitmapPool::buffersAllocated();
    std::make_unique<CGContext>(size, false, 1).reset();
    EXPECT_EQ(BitmapPool::buffersAllocated(), before + 1) << "the idle one of that size was given back";
    held.reset();
    EXPECT_EQ(BitmapPool::bytesKept(), 2 * bytes) << "both kept again as they come back";
}

// Decoders write every pixel of memory that is not cleared for them: a picture decoded into the
// buffer of one that went shows nothing of it, whether the buffer is small or on huge pages.
TEST(BitmapPool, DecodedPicturesTakeTheirPixelsFromThePoolAndShowNothingOfTheLastOne) {
    for (const CGSize size : {keptSize(3), CGSizeMake(900, 700)}) {
        SCOPED_TRACE(size.width);
        const int width = static_cast<int>(size.width);
        // Half clear, half blue: the clear half must come out clear over a red buffer.
        CGContext drawing(size, false, 1);
        drawing.setFillColor(UIColor::blueColor());
        drawing.fillRect(CGRectMake(0, 0, size.width / 2, size.height));
        const NSData png = UIImagePNGRepresentation(drawing.makeImage());
        const NSData jpeg = UIImageJPEGRepresentation(filled(size, UIColor::blueColor())->makeImage(), 0.9);

        filled(size, UIColor::redColor()).reset();   // a red buffer of this size is idle now
        for (const NSData* bytes : {&png, &jpeg}) {
            const size_t before = BitmapPool::buffersAllocated();
            auto decoded = UIImage::imageWithData(*bytes);
            ASSERT_NE(decoded, nullptr);
            EXPECT_EQ(BitmapPool::buffersAllocated(), before) << "decoded into the idle buffer";
            const NSData pixels = decoded->bgraPixels();
            EXPECT_TRUE(near(pixelAt(pixels, width, 2, 2), kBlue, 2)) << pixelAt(pixels, width, 2, 2);
            const Pixel right = pixelAt(pixels, width, width - 2, static_cast<int>(size.height) - 2);
            const Pixel expected = bytes == &png ? Pixel{0, 0, 0, 0} : kBlue;
            EXPECT_TRUE(near(right, expected, bytes == &png ? 0 : 2)) << right;
            decoded.reset();   // back to the pool for the next
            auto context = filled(size, UIColor::redColor());
        }
    }
}

// The renderer's picture is the bitmap its actions drew: one buffer, the drawing's own, and the
// context it made current is gone again afterwards.
TEST(BitmapPool, TheRendererHandsItsBitmapOverAsThePicture) {
    const CGSize size = keptSize(4);
    const auto outer = std::make_shared<CGContext>(CGSizeMake(10, 10), false, 1);
    UIGraphicsPushContext(outer);
    const size_t before = BitmapPool::buffersAllocated();
    std::shared_ptr<CGContext> during;
    const auto image = UIGraphicsImageRenderer(size, false, 1).imageWithActions([&](CGContext& context) {
        during = UIGraphicsGetCurrentContext();
        context.setFillColor(UIColor::redColor());
        context.fillRect(CGRectMake(0, 0, size.width, size.height));
    });
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(BitmapPool::buffersAllocated(), before + 1);
    EXPECT_NE(during, outer);
    EXPECT_EQ(UIGraphicsGetCurrentContext(), outer);
    EXPECT_EQ(image->pixelWidth(), 304u);
    EXPECT_EQ(image->scale(), 1);
    EXPECT_TRUE(near(pixelAt(image->bgraPixels(), 304, 303, 239), kRed));

    bool ran = false;
    EXPECT_EQ(UIGraphicsImageRenderer(CGSizeMake(0, 10), false, 1).imageWithActions([&](CGContext&) { ran = true; }),
              nullptr);
    EXPECT_FALSE(ran);
    EXPECT_EQ(UIGraphicsGetCurrentContext(), outer);
    UIGraphicsPopContext();
}

}  // namespace
