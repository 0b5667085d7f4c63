#pragma once

#include <cstddef>

typedef struct _cairo_surface cairo_surface_t;

// Pixel memory for the large bitmaps that drawing contexts make, kept for the next bitmap of the same
// size. Rendering a window makes a screen-sized bitmap every frame; handed back to the system after
// each, every frame would fault its pages in afresh. A buffer comes back here only when the last
// reference to its surface is gone, so the pixels of an image still held are never drawn over.
class BitmapPool {
public:
    // Idle memory beyond this goes back to the system, the longest idle first: what a frame draws with
    // (a screen at scale 3, or a screen and the groups of its faded layers at scale 2), no more — what
    // stays idle longer is memory the app holds for nothing.
    static constexpr size_t kMostBytesKept = 12 * 1024 * 1024;

    // A premultiplied ARGB32 image surface, transparent, as cairo_image_surface_create makes it (an
    // error surface for a size Cairo refuses). The caller owns the reference. Not cleared, its pixels
    // are whatever they were: for a caller that writes every one of them (a decoder, a copy).
    static cairo_surface_t* createSurface(int width, int height, bool cleared = true);

    // Pixel buffers made from fresh memory since the process started. Bitmaps made from kept memory do
    // not count, nor do bitmaps too small to be kept (the allocator's heap keeps those on its own).
    static size_t buffersAllocated();
    // Memory kept for reuse now, in bytes.
    static size_t bytesKept();
};
