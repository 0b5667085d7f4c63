#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/graphics/AreaAveraging.h"

namespace {

// An opaque grey picture, a row of grey levels for each row given.
cairo_surface_t* greys(const std::vector<std::vector<uint8_t>>& rows) {
    const int width = static_cast<int>(rows.front().size()), height = static_cast<int>(rows.size());
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t grey = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
            const uint32_t pixel = 0xFF000000u | grey << 16 | grey << 8 | grey;
            std::memcpy(data + y * stride + 4 * x, &pixel, 4);
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

// The grey level and alpha of a pixel of an ARGB32 surface.
std::pair<int, int> greyAt(cairo_surface_t* surface, int x, int y) {
    uint32_t pixel = 0;
    std::memcpy(&pixel, cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface) + 4 * x, 4);
    return {static_cast<int>(pixel & 0xFF), static_cast<int>(pixel >> 24)};
}

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

Surface owned(cairo_surface_t* surface) { return Surface(surface, cairo_surface_destroy); }

}  // namespace

// Each pixel of the copy is the mean of what it covers, a pixel it covers in part counting as far as
// it does: three greys into two take the first and half the second, then half the second and the third.
TEST(AreaAveraging, APixelOfTheCopyIsTheMeanOfThePartOfThePictureItCovers) {
    const auto across = owned(greys({{0, 90, 255}}));
    const auto two = owned(AreaAveraging::scaledDown(across.get(), 2, 1));
    ASSERT_TRUE(two);
    EXPECT_EQ(greyAt(two.get(), 0, 0), std::make_pair(30, 255));    // (0 + 45) / 1.5
    EXPECT_EQ(greyAt(two.get(), 1, 0), std::make_pair(200, 255));   // (45 + 255) / 1.5

    const auto down = owned(greys({{0}, {90}, {255}}));
    const auto tall = owned(AreaAveraging::scaledDown(down.get(), 1, 2));
    ASSERT_TRUE(tall);
    EXPECT_EQ(greyAt(tall.get(), 0, 0).first, 30);
    EXPECT_EQ(greyAt(tall.get(), 0, 1).first, 200);

    // The same size is the picture as it is.
    const auto same = owned(AreaAveraging::scaledDown(across.get(), 3, 1));
    ASSERT_TRUE(same);
    EXPECT_EQ(greyAt(same.get(), 1, 0).first, 90);
}

// Shrunk a long way, a pattern of single pixels averages to its mean grey: every pixel counts,
// where sampling a few of them would give black or white.
TEST(AreaAveraging, EveryPixelCountsHoweverFarThePictureIsShrunk) {
    std::vector<std::vector<uint8_t>> checker(300, std::vector<uint8_t>(300));
    for (size_t y = 0; y < 300; ++y)
        for (size_t x = 0; x < 300; ++x) checker[y][x] = (x + y) % 2 ? 255 : 0;
    const auto picture = owned(greys(checker));
    for (const auto& [width, height] : {std::pair{7, 7}, std::pair{1, 300}, std::pair{300, 1}, std::pair{1, 1}}) {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        const auto copy = owned(AreaAveraging::scaledDown(picture.get(), width, height));
        ASSERT_TRUE(copy);
        EXPECT_EQ(cairo_image_surface_get_width(copy.get()), width);
        EXPECT_EQ(cairo_image_surface_get_height(copy.get()), height);
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{width - 1, height - 1}, std::pair{width / 2, height / 2}}) {
            EXPECT_NEAR(greyAt(copy.get(), x, y).first, 127.5, 3) << x << ", " << y;
            EXPECT_EQ(greyAt(copy.get(), x, y).second, 255);
        }
    }
    // Only smaller: a copy larger than the picture either way, or of no pixels, is refused.
    for (const auto& [width, height] : {std::pair{301, 10}, std::pair{10, 301}, std::pair{0, 10}, std::pair{10, -1}}) {
        EXPECT_EQ(AreaAveraging::scaledDown(picture.get(), width, height), nullptr) << width << " x " << height;
    }
}
