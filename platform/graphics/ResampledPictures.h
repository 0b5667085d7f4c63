#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_pattern cairo_pattern_t;
typedef struct _cairo_matrix cairo_matrix_t;

// Pictures as one screen's frames last laid them on its pixel grid. A picture whose place falls
// between pixels is resampled wherever it is drawn, which is most of what a frame of a scrolling list
// costs; scrolled by whole pixels, or drawn again where it was, it falls on the same fractions of a
// pixel and so on the same samples. A picture met at the same scale and fraction in two frames is
// kept resampled from then on and laid down as it is, as the phone's compositor lays down what its
// layers last drew. What a frame did not draw is let go when it ends; a picture that never comes
// back to the same fraction (one sliding in by fractions) is never resampled twice for nothing.
// Main thread only, like the screen it serves.
class ResampledPictures {
public:
    ResampledPictures() = default;
    ~ResampledPictures();
    ResampledPictures(const ResampledPictures&) = delete;
    ResampledPictures& operator=(const ResampledPictures&) = delete;

    // A source to draw in place of `direct` (a pattern over an image surface, as the caller would draw
    // it) with a context whose user space reaches its pixels through `userToDevice`, for a fill of the
    // device box [x0, x1) × [y0, y1) (whole pixels): the picture resampled as `direct` samples it, when
    // it is kept; else null, and the caller draws `direct`. The pattern is the caller's to destroy.
    cairo_pattern_t* patternFor(cairo_pattern_t* direct, const cairo_matrix_t& userToDevice, int x0, int y0, int x1,
                                int y1);
    // The frame is drawn: what it did not draw goes.
    void endFrame();

    size_t picturesKept() const;
    size_t bytesKept() const;

private:
    struct Entry {
        cairo_surface_t* bitmap = nullptr;   // referenced, so that its memory is not reused meanwhile
        double toBitmap[6] = {};             // the box's pixels to the bitmap's
        int width = 0;
        int height = 0;
        cairo_surface_t* resampled = nullptr;   // none until the picture is met a second time
        uint64_t lastFrame = 0;
    };
    static void release(Entry& entry);

    std::vector<Entry> entries_;
    uint64_t frame_ = 1;
};
