/*
 * Keeps bitmaps already resampled for the device box they fill, so that a drawing repeated at the
 * same placement is not filtered again. patternFor() only remembers a placement when it first
 * meets it, renders the copy when asked again, and from then on answers with a pattern over that
 * copy; nullptr leaves the drawing to the direct pattern. endFrame() closes each frame and drops
 * the entries that were not asked for during it.
 */
#include "platform/graphics/ResampledPictures.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/graphics/BitmapPool.h"

namespace {

// Two placements this close fall on the same samples: far below what the resampler itself resolves.
constexpr double kSamePlacement = 1e-7;

// The order matters to patternFor(): 0 and 3 are the scales, 1 and 2 the skew terms, 4 and 5 the
// offset.
void components(const cairo_matrix_t& m, double (&out)[6]) {
    out[0] = m.xx;
    out[1] = m.yx;
    out[2] = m.xy;
    out[3] = m.yy;
    out[4] = m.x0;
    out[5] = m.y0;
}

}  // namespace

ResampledPictures::~ResampledPictures() {
    for (Entry& entry : entries_) release(entry);
}

void ResampledPictures::release(Entry& entry) {
    if (entry.resampled) cairo_surface_destroy(entry.resampled);
    cairo_surface_destroy(entry.bitmap);
    entry.resampled = nullptr;
    entry.bitmap = nullptr;
}

cairo_pattern_t* ResampledPictures::patternFor(cairo_pattern_t* direct, const cairo_matrix_t& userToDevice, int x0,
                                               int y0, int x1, int y1) {
    cairo_surface_t* bitmap = nullptr;
    // The surface is borrowed from the pattern, so it is not released here. A pattern without a
    // surface, such as a gradient, ends here, and so does an empty box, which keeps width and
    // height positive below.
    if (cairo_pattern_get_surface(direct, &bitmap) != CAIRO_STATUS_SUCCESS || !bitmap || x1 <= x0 || y1 <= y0)
        return nullptr;
    cairo_matrix_t userToBitmap;
    cairo_pattern_get_matrix(direct, &userToBitmap);
    cairo_matrix_t deviceToBitmap = userToDevice;
    if (cairo_matrix_invert(&deviceToBitmap) != CAIRO_STATUS_SUCCESS) return nullptr;
    // Cairo applies the first matrix first: device to user, then user to bitmap.
    cairo_matrix_multiply(&deviceToBitmap, &deviceToBitmap, &userToBitmap);
    cairo_matrix_t boxToBitmap;
    // Measuring from the box corner makes the placement independent of where the box lies. A
    // bitmap at double size with its corner and box at x = 100 has offset 0.5 × 100 - 50 = 0;
    // moved with its box to x = 130 it has 0.5 × 130 - 65 = 0, and the same entry is found.
    cairo_matrix_init_translate(&boxToBitmap, x0, y0);
    cairo_matrix_multiply(&boxToBitmap, &boxToBitmap, &deviceToBitmap);
    double placement[6];
    components(boxToBitmap, placement);
    // On the pixel grid at its own size the bitmap is copied as fast as a kept picture would be.
    auto whole = [](double v) { return std::abs(v - std::round(v)) <= kSamePlacement; };
    // A bitmap at its own size but shifted by half a pixel fails whole() and goes on, since it
    // does need filtering.
    if (std::abs(placement[0] - 1) <= kSamePlacement && std::abs(placement[3] - 1) <= kSamePlacement &&
        placement[1] == 0 && placement[2] == 0 && whole(placement[4]) && whole(placement[5]))
        return nullptr;
    const int width = x1 - x0, height = y1 - y0;

    auto same = [&](const Entry& entry) {
        if (entry.bitmap != bitmap || entry.width != width || entry.height != height) return false;
        for (int i = 0; i < 6; ++i) {
            if (std::abs(entry.toBitmap[i] - placement[i]) > kSamePlacement) return false;
        }
        return true;
    };
    auto found = std::find_if(entries_.begin(), entries_.end(), same);
    if (found == entries_.end()) {
        // First met here: drawn from the bitmap as usual, and remembered.
        Entry entry;
        // This reference keeps the bitmap alive while the entry exists, so its address, which is
        // what same() compares, cannot pass to another surface.
        entry.bitmap = cairo_surface_reference(bitmap);
        std::copy(std::begin(placement), std::end(placement), entry.toBitmap);
        entry.width = width;
        entry.height = height;
        entry.lastFrame = frame_;
        entries_.push_back(entry);
        return nullptr;
    }
    found->lastFrame = frame_;
    if (!found->resampled) {
        cairo_surface_t* resampled = BitmapPool::createSurface(width, height, false);
        // The entry stays without a copy, so the next call for this placement tries again.
        if (cairo_surface_status(resampled) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(resampled);
            return nullptr;
        }
        // Every pixel of the box as the direct drawing samples it there (its filter and its extension);
        // what the fill covers of each edge pixel is left to the fill, as it is when drawn directly.
        cairo_t* cr = cairo_create(resampled);
        cairo_pattern_t* source = cairo_pattern_create_for_surface(bitmap);
        // A pattern matrix leads from the target to the source, and the new context's user space
        // is the box's pixels, so boxToBitmap fits as it is.
        cairo_pattern_set_matrix(source, &boxToBitmap);
        cairo_pattern_set_extend(source, cairo_pattern_get_extend(direct));
        cairo_pattern_set_filter(source, cairo_pattern_get_filter(direct));
        cairo_set_source(cr, source);
        cairo_pattern_destroy(source);
        // Replaces the pixels outright, so translucent parts of the bitmap do not blend with what
        // the surface held.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(resampled);
        found->resampled = resampled;
    }
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(found->resampled);
    cairo_matrix_t userToBox;
    cairo_matrix_t shift;
    // Takes device positions back to the box: with its corner at (100, 50), the pixel centre
    // (100.5, 50.5) lands on (0.5, 0.5), the centre of the copy's first pixel.
    cairo_matrix_init_translate(&shift, -x0, -y0);
    cairo_matrix_multiply(&userToBox, &userToDevice, &shift);
    cairo_pattern_set_matrix(pattern, &userToBox);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    // Pixel for pixel: nothing is resampled a second time.
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    return pattern;
}

void ResampledPictures::endFrame() {
    auto gone = std::remove_if(entries_.begin(), entries_.end(), [this](Entry& entry) {
        // One frame without a request is enough to go: at the end of frame 7 an entry last met in
        // 7 stays and one last met in 6 is released. The frame number may therefore advance only
        // after this pass.
        if (entry.lastFrame == frame_) return false;
        release(entry);
        return true;
    });
    entries_.erase(gone, entries_.end());
    ++frame_;
}

size_t ResampledPictures::picturesKept() const {
    return static_cast<size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const Entry& entry) { return entry.resampled != nullptr; }));
}

// Counts four bytes a pixel, so a 100 by 50 copy adds 20000; entries that are only remembered add
// nothing.
size_t ResampledPictures::bytesKept() const {
    size_t bytes = 0;
    for (const Entry& entry : entries_) {
        if (entry.resampled) bytes += static_cast<size_t>(entry.width) * static_cast<size_t>(entry.height) * 4;
    }
    return bytes;
}
