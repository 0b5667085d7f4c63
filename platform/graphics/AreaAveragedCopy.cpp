#include "platform/graphics/AreaAveragedCopy.h"

#include <cairo.h>

#include <algorithm>
#include <cstddef>
#include <utility>

#include "platform/graphics/BitmapPool.h"

std::vector<AreaAveragedCopy::Span> AreaAveragedCopy::spans(uint64_t picture, uint64_t copy) {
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

uint64_t AreaAveragedCopy::unitsOf(const Span& span, uint32_t pixel, uint64_t whole) {
    if (pixel == span.first) return span.firstUnits;
    if (pixel == span.last) return span.lastUnits;
    return whole;
}

AreaAveragedCopy::AreaAveragedCopy(uint32_t pictureWidth, uint32_t pictureHeight, cairo_surface_t* copy)
    : copy_(copy), pictureWidth_(pictureWidth), pictureHeight_(pictureHeight) {
    if (!copy || cairo_surface_status(copy) != CAIRO_STATUS_SUCCESS || cairo_surface_get_type(copy) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(copy) != CAIRO_FORMAT_ARGB32) {
        return;
    }
    const int width = cairo_image_surface_get_width(copy), height = cairo_image_surface_get_height(copy);
    if (width < 1 || height < 1 || static_cast<uint32_t>(width) > pictureWidth || static_cast<uint32_t>(height) > pictureHeight) return;
    usable_ = true;
    cairo_surface_flush(copy);
    across_ = spans(pictureWidth, static_cast<uint64_t>(width));
    down_ = spans(pictureHeight, static_cast<uint64_t>(height));
    rowSums_.resize(static_cast<size_t>(width) * 4);
    for (auto& sums : sums_) sums.resize(static_cast<size_t>(width) * 4);
}

AreaAveragedCopy::~AreaAveragedCopy() {
    if (copy_) cairo_surface_destroy(copy_);
}

void AreaAveragedCopy::addRow(const unsigned char* row) {
    if (!usable_ || rowsAdded_ >= pictureHeight_) return;
    const uint32_t y = rowsAdded_++;
    const uint64_t copyWidth = across_.size(), copyHeight = down_.size();
    // Across: the middle pixels of a span all weigh the same, so they are added up first and
    // weighed once; a picture much wider than its copy is mostly middle pixels.
    for (size_t x = 0; x < across_.size(); ++x) {
        const Span& span = across_[x];
        const unsigned char* first = row + 4 * static_cast<size_t>(span.first);
        uint64_t sum[4];
        for (int c = 0; c < 4; ++c) sum[c] = span.firstUnits * first[c];
        if (span.last > span.first) {
            uint64_t middle[4] = {};
            for (const unsigned char* pixel = first + 4; pixel < row + 4 * static_cast<size_t>(span.last); pixel += 4) {
                for (int c = 0; c < 4; ++c) middle[c] += pixel[c];
            }
            const unsigned char* last = row + 4 * static_cast<size_t>(span.last);
            for (int c = 0; c < 4; ++c) sum[c] += middle[c] * copyWidth + span.lastUnits * last[c];
        }
        std::copy(sum, sum + 4, rowSums_.begin() + static_cast<std::ptrdiff_t>(4 * x));
    }
    // Down: a picture row lies in the copy's row being made and, where that row ends in it, in the
    // next one too; never in more, since a copy's row is at least a picture row long.
    for (size_t k = 0; k < 2 && copyRow_ + k < down_.size() && down_[copyRow_ + k].first <= y; ++k) {
        const uint64_t units = unitsOf(down_[copyRow_ + k], y, copyHeight);
        std::vector<uint64_t>& sums = sums_[k];
        for (size_t i = 0; i < sums.size(); ++i) sums[i] += units * rowSums_[i];
    }
    if (y != down_[copyRow_].last) return;
    // A copy's pixel weighs pictureWidth × pictureHeight units in all; a channel's sum stays below
    // 2^8 times that, well within 64 bits for any picture within the decoders' pixel limit.
    const uint64_t whole = uint64_t{pictureWidth_} * pictureHeight_;
    BitmapPool::makeRowsPresent(copy_, static_cast<int>(copyRow_) + 1);
    unsigned char* out = cairo_image_surface_get_data(copy_) +
                         static_cast<size_t>(copyRow_) * static_cast<size_t>(cairo_image_surface_get_stride(copy_));
    // Premultiplied channels average as they are: a colour never comes out beyond its alpha.
    for (size_t i = 0; i < sums_[0].size(); ++i) out[i] = static_cast<unsigned char>((sums_[0][i] + whole / 2) / whole);
    std::swap(sums_[0], sums_[1]);
    std::fill(sums_[1].begin(), sums_[1].end(), 0);
    ++copyRow_;
}

cairo_surface_t* AreaAveragedCopy::take() {
    if (!usable_ || copyRow_ < down_.size()) return nullptr;
    cairo_surface_mark_dirty(copy_);
    usable_ = false;
    return std::exchange(copy_, nullptr);
}
