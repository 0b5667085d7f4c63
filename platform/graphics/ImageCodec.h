#pragma once

#include <cairo.h>

#include <cstdint>

#include "platform/foundation/Value.h"

// PNG through libpng and JPEG through libjpeg-turbo, for UIImage. Decoders answer an ARGB32 image
// surface (the caller owns it) or nullptr; encoders take an ARGB32 image surface.
namespace ImageCodec {

// The most pixels (width × height) a picture may have to be decoded: the setting
// "image_max_pixels", else 4096 × 4096. Bytes from outside may claim any size in a few bytes.
constexpr uint64_t kDefaultMaximumPixels = 4096ull * 4096ull;
uint64_t maximumPixels();

// Nothing for bytes that are no PNG or JPEG, are damaged, or claim more than maximumPixels().
cairo_surface_t* decode(const NSData& data);
// Whether the bytes open as a picture decode() would take on: a PNG or JPEG header it reads, within
// maximumPixels(). Only the header is read; damage further on shows only when decoding.
bool readsHeader(const NSData& data);
// decode()'s own reader of 8-bit RGB and RGBA PNGs that are not interlaced, on its own for its tests:
// nothing for any PNG it leaves to libpng.
cairo_surface_t* decodePlainPNG(const NSData& data);
NSData encodePNG(cairo_surface_t* surface);
NSData encodeJPEG(cairo_surface_t* surface, int quality);   // quality 1 to 100

}  // namespace ImageCodec
