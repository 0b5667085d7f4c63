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
    // are whatever they were: for a caller that writes every one of them (a copy, a resampling).
    static cairo_surface_t* createSurface(int width, int height, bool cleared = true);
    // The same, not cleared, for a decoder of bytes from outside, which may claim a large picture
    // and hold a few bytes of it: its memory is taken only as far as the decoder's rows come, made
    // present by makeRowsPresent ahead of them, else as each page is first written.
    static cairo_surface_t* createSurfaceToDecode(int width, int height);
    // Makes the memory of the surface's first `rows` rows present before they are written, one call
    // for a stretch of rows rather than a fault per page. Nothing for a surface from elsewhere.
    static void makeRowsPresent(cairo_surface_t* surface, int rows);
    // Readies rows `first` to `end` for a writer that fills them in one call, not row by row (an
    // inflater): their small pages are made present now; their huge pages, where whole ones fit,
    // come as they are first written, each in one fault, as cheap as making it present.
    static void makeStretchPresent(cairo_surface_t* surface, int first, int end);

    // Pixel buffers made from fresh memory since the process started. Bitmaps made from kept memory do
    // not count, nor do bitmaps too small to be kept (the allocator's heap keeps those on its own).
    static size_t buffersAllocated();
    // Memory kept for reuse now, in bytes.
    static size_t bytesKept();
    // Gives every idle buffer back to the system now, for one that counts the pool's idle bytes in
    // its own bound (the web views' budget) and wants them before anything it holds goes. Returns the
    // bytes given back, as bytesKept() counted them. Callable from any thread.
    static size_t releaseIdle();
    // The same down to `bytes` kept, the longest idle first.
    static size_t trimIdle(size_t bytes);

    // For the one bound that counts the idle memory in its own (the web views' budget): the room it
    // leaves the pool now, which a buffer given back never takes the idle memory past (it goes to the
    // system instead), and the function told once the idle memory kept is past that room (the room
    // shrank), so that it makes room for it or trims it. The room is unbounded until set.
    static void setRoomForIdle(size_t bytes);
    static void setToldPastRoom(void (*told)());
    // And what a buffer given back past that room asks first: that the bound make room for `bytes` more
    // of what it would sooner lose than the buffer the next frame takes again. It answers on its own
    // thread (and not while it is letting memory go); elsewhere the buffer goes to the system.
    static void setRoomMaker(void (*make)(size_t bytes));
    // While one lives on a thread, the buffers given back there go to the system, not to the idle
    // ones: for that bound as it lets pixels go to make room, which the pool would otherwise keep.
    class Releasing {
    public:
        Releasing();
        ~Releasing();
        Releasing(const Releasing&) = delete;
        Releasing& operator=(const Releasing&) = delete;
    };
};
