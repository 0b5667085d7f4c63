#pragma once

#include <cairo.h>

#include <cstdint>
#include <optional>

#include "platform/foundation/Value.h"

// PNG through libpng and JPEG through libjpeg-turbo, for UIImage. Decoders answer an ARGB32 image
// surface (the caller owns it) or nullptr; encoders take an ARGB32 image surface.
namespace ImageCodec {

// The most pixels (width × height) a picture may have to be decoded: the setting
// "image_max_pixels", else 4096 × 4096. Bytes from outside may claim any size in a few bytes.
constexpr uint64_t kDefaultMaximumPixels = 4096ull * 4096ull;
uint64_t maximumPixels();

struct Size {
    uint32_t width = 0;
    uint32_t height = 0;
    bool operator==(const Size&) const = default;
};

// Nothing for bytes that are no PNG or JPEG, are damaged, or claim more than maximumPixels().
cairo_surface_t* decode(const NSData& data);
// The same, for a picture to be drawn wantedWidth × wantedHeight pixels large: a JPEG comes at the
// smallest of libjpeg's reduced sizes (an eighth of its own to the whole, in eighths) that is still at
// least that large both ways, which takes a fraction of the whole picture's memory and time. A PNG
// comes at the wanted size, never larger than the picture either way nor smaller than a pixel,
// averaged down as AreaAveraging does it as its rows are read, so only a row of the picture is held;
// an interlaced PNG, whose rows come in passes over the whole picture, comes whole. The limits are
// those of the picture's own size, as decode() applies them.
cairo_surface_t* decode(const NSData& data, uint32_t wantedWidth, uint32_t wantedHeight);
// The size in pixels decode(data, wantedWidth, wantedHeight) gives, from the header alone; nothing
// where headerSize() gives nothing.
std::optional<Size> decodedSize(const NSData& data, uint32_t wantedWidth, uint32_t wantedHeight);
// The picture's size in pixels from its header: a PNG or JPEG header decode() reads, within
// maximumPixels(); else nothing. Only the header is read; damage further on shows only when decoding.
std::optional<Size> headerSize(const NSData& data);
// Whether headerSize() gives a size.
bool readsHeader(const NSData& data);
// decode()'s own reader of 8-bit RGB and RGBA PNGs that are not interlaced, on its own for its tests:
// nothing for any PNG it leaves to libpng.
cairo_surface_t* decodePlainPNG(const NSData& data);
NSData encodePNG(cairo_surface_t* surface);
NSData encodeJPEG(cairo_surface_t* surface, int quality);   // quality 1 to 100

}  // namespace ImageCodec
