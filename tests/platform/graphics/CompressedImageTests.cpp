/*
 * Sends pictures through CompressedImage and checks that pixels, scale and orientation survive,
 * and that bitmaps are let go as soon as nobody needs them. Deflation runs on a serial queue
 * behind the caller, so the tests ask for compressedByteCount() wherever they need it finished:
 * that call returns once the picture's own job has run. Until then the compressed picture holds
 * the bitmap it was given; afterwards image() hands out a bitmap that is still alive elsewhere, or
 * inflates a new one. Weak pointers watch the lifetimes, since a strong one would itself keep the
 * bitmap alive.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/CompressedImage.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"

namespace {

// Every byte of every pixel different from its neighbours', see-through parts included, so a lost
// row, a shifted byte or a dropped alpha shows.
std::shared_ptr<UIImage> noise(size_t width, size_t height, CGFloat scale, UIImageOrientation orientation) {
    // The fixed seed gives the same pixels on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<uint8_t> pixels(width * height * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        const uint8_t alpha = static_cast<uint8_t>(random());
        // Colours are premultiplied, so none may exceed its alpha: the remainder runs from 0 to
        // alpha. Alpha 0 gives % 1, hence 0, and alpha 255 gives % 256, the full byte, because the
        // sum is wider than a byte and does not wrap.
        for (size_t c = 0; c < 3; ++c) pixels[i + c] = static_cast<uint8_t>(random() % (alpha + 1u));
        pixels[i + 3] = alpha;
    }
    return UIImage::imageWithBGRAPixels(pixels.data(), width, height, width * 4, scale, orientation);
}

TEST(CompressedImage, GivesBackTheSamePixelsScaleAndOrientation) {
    struct Case {
        size_t width, height;
        CGFloat scale;
        UIImageOrientation orientation;
    };
    for (const Case& c : {Case{1, 1, 1, UIImageOrientation::Up}, Case{33, 7, 2, UIImageOrientation::Right},
                          Case{640, 300, 3, UIImageOrientation::DownMirrored}}) {
        auto original = noise(c.width, c.height, c.scale, c.orientation);
        // Pixels and size are noted now, because the original is gone by the time the inflated
        // picture is compared with them.
        const NSData pixels = original->bgraPixels();
        const CGSize size = original->size();
        const auto compressed = CompressedImage::compressedImageWithImage(original);
        ASSERT_NE(compressed, nullptr);
        EXPECT_EQ(compressed->image(), original) << "held as given until deflated";
        compressed->compressedByteCount();   // deflated now
        EXPECT_FALSE(compressed->holdsPictureGiven());
        // While the original lives, image() may simply return it. Dropping the last reference
        // forces the picture below to be rebuilt from the compressed bytes, which is what the
        // comparison is about.
        original.reset();
        EXPECT_EQ(compressed->size(), size);
        const auto back = compressed->image();
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->bgraPixels(), pixels) << c.width << "×" << c.height;
        EXPECT_EQ(back->scale(), c.scale);
        EXPECT_EQ(back->imageOrientation(), c.orientation);
        EXPECT_EQ(back->size(), size);
    }
    EXPECT_EQ(CompressedImage::compressedImageWithImage(nullptr), nullptr);
}

TEST(CompressedImage, AScreenOfFlatColourTakesAFractionOfItsBitmap) {
    CGContext screen(CGSizeMake(320, 568), false, 2);
    screen.setFillColor(UIColor::whiteColor());
    screen.fillRect(CGRectMake(0, 0, 320, 568));
    screen.setFillColor(UIColor::redColor());
    screen.fillRect(CGRectMake(0, 0, 320, 64));
    const auto compressed = CompressedImage::compressedImageWithImage(screen.takeImage());
    ASSERT_NE(compressed, nullptr);
    // The bitmap is 640 × 1136 pixels of 4 bytes, 2,908,160 in all, so the compressed form must
    // stay under 58,163 bytes.
    EXPECT_LT(compressed->compressedByteCount(), 640u * 1136u * 4u / 50u);
}

TEST(CompressedImage, AskersAtTheSameTimeShareOnePictureWhichGoesWithTheLastOfThem) {
    auto original = noise(20, 10, 2, UIImageOrientation::Up);
    const NSData pixels = original->bgraPixels();
    const auto compressed = CompressedImage::compressedImageWithImage(original);
    compressed->compressedByteCount();   // deflated now
    EXPECT_EQ(compressed->image(), original) << "the picture given, while it is held";
    original.reset();

    auto first = compressed->image();
    // The first picture must still be held here: sharing works only while somebody keeps the
    // inflated bitmap alive.
    auto second = compressed->image();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(second, first);
    const std::weak_ptr<UIImage> watched = first;
    first.reset();
    second.reset();
    EXPECT_TRUE(watched.expired()) << "the compressed picture holds no bitmap of its own";
    // With the shared picture gone this inflates anew, so the compressed bytes must survive being
    // read more than once.
    const auto again = compressed->image();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->bgraPixels(), pixels);
}

// The snapshot's pixels are deflated off the thread that takes it, which gets its compressed picture
// at once; the bitmap it gave goes once they are, when nothing else holds it.
TEST(CompressedImage, DeflatesOffTheCallersThreadAndThenLetsTheBitmapGo) {
    auto original = noise(320, 200, 2, UIImageOrientation::Up);
    const NSData pixels = original->bgraPixels();
    const std::weak_ptr<UIImage> given = original;
    const auto compressed = CompressedImage::compressedImageWithImage(original);
    // From here only the compressed picture and its job can keep the bitmap alive, so the weak
    // pointer tells when they let go.
    original.reset();
    // Asking for the count comes first because it waits for the job; checked before it, the two
    // expectations below would race with the queue.
    EXPECT_GT(compressed->compressedByteCount(), 0u);
    EXPECT_FALSE(compressed->holdsPictureGiven());
    EXPECT_TRUE(given.expired()) << "the bitmap went with the deflation";
    EXPECT_EQ(compressed->image()->bgraPixels(), pixels);

    // Let go before the queue came to it: the job keeps nothing.
    std::vector<std::weak_ptr<UIImage>> pictures;
    for (int i = 0; i < 8; ++i) {
        auto picture = noise(64, 64, 1, UIImageOrientation::Up);
        pictures.push_back(picture);
        // The compressed picture is a temporary that dies at the end of this statement, and the
        // bitmap's local reference goes with the loop turn. Only a queued job could still hold the
        // bitmap.
        CompressedImage::compressedImageWithImage(picture);
    }
    // This one is kept in a variable so that its count can be asked for: its job stands behind the
    // eight above and marks their end.
    const auto last = CompressedImage::compressedImageWithImage(noise(8, 8, 1, UIImageOrientation::Up));
    last->compressedByteCount();   // the queue is serial: every job before it has run
    for (const auto& picture : pictures) EXPECT_TRUE(picture.expired());
}

}  // namespace
