#include "platform/graphics/AreaAveraging.h"

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/graphics/BitmapPool.h"

namespace {

// How one pixel of the copy covers the picture's along one direction, measured in a unit that makes
// both pixel grids whole: a picture's pixel is `copy` units long, a copy's pixel `picture` units. The
// copy's pixel covers pixels first to last; the middle ones wholly (`copy` units each), the first and
// last by the units given.
struct Span {
    uint32_t first = 0;
    uint32_t last = 0;
    uint64_t firstUnits = 0;
    uint64_t lastUnits = 0;
};

std::vector<Span> spans(uint64_t picture, uint64_t copy) {
    std::vector<Span> out(copy);
    for (uint64_t i = 0; i < copy; ++i) {
        const uint64_t start = i * picture, end = (i + 1) * picture;
        Span& span = out[i];
        span.first = static_cast<uint32_t>(start / copy);
        span.last = static_cast<uint32_t>((end - 1) / copy);
        span.firstUnits = std::min<uint64_t>((span.first + 1) * copy, end) - start;
        span.lastUnits = end - std::max<uint64_t>(uint64_t{span.last} * copy, start);
    }
    return out;
}

uint64_t unitsOf(const Span& span, uint32_t pixel, uint64_t whole) {
    if (pixel == span.first) return span.firstUnits;
    if (pixel == span.last) return span.lastUnits;
    return whole;
}

}  // namespace

namespace AreaAveraging {

cairo_surface_t* scaledDown(cairo_surface_t* picture, int width, int height) {
    if (!picture || cairo_surface_get_type(picture) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(picture) != CAIRO_FORMAT_ARGB32) {
        return nullptr;
    }
    cairo_surface_flush(picture);
    const int pictureWidth = cairo_image_surface_get_width(picture);
    const int pictureHeight = cairo_image_surface_get_height(picture);
    if (width < 1 || height < 1 || width > pictureWidth || height > pictureHeight) return nullptr;
    cairo_surface_t* copy = BitmapPool::createSurface(width, height, false);   // every pixel written below
    if (cairo_surface_status(copy) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(copy);
        return nullptr;
    }
    const auto across = spans(static_cast<uint64_t>(pictureWidth), static_cast<uint64_t>(width));
    const auto down = spans(static_cast<uint64_t>(pictureHeight), static_cast<uint64_t>(height));
    const unsigned char* in = cairo_image_surface_get_data(picture);
    const size_t inStride = static_cast<size_t>(cairo_image_surface_get_stride(picture));
    unsigned char* out = cairo_image_surface_get_data(copy);
    const size_t outStride = static_cast<size_t>(cairo_image_surface_get_stride(copy));
    // A copy's pixel weighs pictureWidth × pictureHeight units in all; a channel's sum stays below
    // 2^8 times that, well within 64 bits for any picture Cairo holds.
    const uint64_t whole = static_cast<uint64_t>(pictureWidth) * static_cast<uint64_t>(pictureHeight);

    // One picture row summed across into the copy's columns (each channel times its units), kept
    // while the next copy row starts on the same picture row.
    std::vector<uint64_t> rowSums(static_cast<size_t>(width) * 4);
    int64_t summedRow = -1;
    const auto sumRow = [&](uint32_t y) {
        if (summedRow == y) return;
        summedRow = y;
        const unsigned char* row = in + static_cast<size_t>(y) * inStride;
        for (size_t x = 0; x < across.size(); ++x) {
            const Span& span = across[x];
            uint64_t sum[4] = {};
            for (uint32_t p = span.first; p <= span.last; ++p) {
                const uint64_t units = unitsOf(span, p, static_cast<uint64_t>(width));
                const unsigned char* pixel = row + 4 * static_cast<size_t>(p);
                for (int c = 0; c < 4; ++c) sum[c] += units * pixel[c];
            }
            std::copy(sum, sum + 4, rowSums.begin() + static_cast<std::ptrdiff_t>(4 * x));
        }
    };

    std::vector<uint64_t> sums(static_cast<size_t>(width) * 4);
    for (size_t y = 0; y < down.size(); ++y) {
        const Span& span = down[y];
        std::fill(sums.begin(), sums.end(), 0);
        for (uint32_t p = span.first; p <= span.last; ++p) {
            sumRow(p);
            const uint64_t units = unitsOf(span, p, static_cast<uint64_t>(height));
            for (size_t i = 0; i < sums.size(); ++i) sums[i] += units * rowSums[i];
        }
        unsigned char* row = out + y * outStride;
        // Premultiplied channels average as they are: a colour never comes out beyond its alpha.
        for (size_t i = 0; i < sums.size(); ++i) row[i] = static_cast<unsigned char>((sums[i] + whole / 2) / whole);
    }
    cairo_surface_mark_dirty(copy);
    return copy;
}

}  // namespace AreaAveraging
