#pragma once

#include <cstdint>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

// AreaAveraging's copy of a picture that comes a row at a time, top to bottom, as a decoder gives
// it: each row of the picture is summed into the one or two rows of the copy it lies in, and a row
// of the copy is written once the last picture row it covers has come. Only the sums of two rows
// of the copy are held, never the picture, so a picture far larger than the copy costs the copy
// and a row. One thread at a time.
class AreaAveragedCopy {
public:
    // Fills `copy` (an ARGB32 image surface, from 1 × 1 to pictureWidth × pictureHeight pixels,
    // whose memory need not be cleared: every pixel is written) from a picture of that size. Takes
    // over the caller's reference to `copy`.
    AreaAveragedCopy(uint32_t pictureWidth, uint32_t pictureHeight, cairo_surface_t* copy);
    ~AreaAveragedCopy();
    AreaAveragedCopy(const AreaAveragedCopy&) = delete;
    AreaAveragedCopy& operator=(const AreaAveragedCopy&) = delete;

    // Whether the copy is such a surface of such a size; when it is not, nothing below does anything.
    bool usable() const { return usable_; }
    // The picture's next row: pictureWidth premultiplied ARGB32 pixels as Cairo lays them out. Rows
    // past the picture's last are passed over.
    void addRow(const unsigned char* row);
    // The copy once every row of the picture has come, owned by the caller; else nothing.
    cairo_surface_t* take();

private:
    // How one pixel of the copy covers the picture's along one direction, measured in a unit that
    // makes both pixel grids whole: a picture's pixel is `copy` units long, a copy's pixel `picture`
    // units. The copy's pixel covers pixels first to last; the middle ones wholly (`copy` units
    // each), the first and last by the units given.
    struct Span {
        uint32_t first = 0;
        uint32_t last = 0;
        uint64_t firstUnits = 0;
        uint64_t lastUnits = 0;
    };

    static std::vector<Span> spans(uint64_t picture, uint64_t copy);
    static uint64_t unitsOf(const Span& span, uint32_t pixel, uint64_t whole);

    cairo_surface_t* copy_ = nullptr;
    bool usable_ = false;
    uint32_t pictureWidth_ = 0;
    uint32_t pictureHeight_ = 0;
    std::vector<Span> across_;
    std::vector<Span> down_;
    uint32_t rowsAdded_ = 0;
    uint32_t copyRow_ = 0;                   // the first row of the copy not yet written
    std::vector<uint64_t> rowSums_;          // the picture's row summed across into the copy's columns
    std::vector<uint64_t> sums_[2];          // copy rows copyRow_ and the next, as far as they have come
};
