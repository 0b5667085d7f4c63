#pragma once

#include <cairo.h>

#include "platform/foundation/Value.h"

// PNG through Cairo and JPEG through libjpeg-turbo, for UIImage. Decoders answer an ARGB32 image
// surface (the caller owns it) or nullptr; encoders take an ARGB32 image surface.
namespace ImageCodec {

cairo_surface_t* decode(const NSData& data);
NSData encodePNG(cairo_surface_t* surface);
NSData encodeJPEG(cairo_surface_t* surface, int quality);   // quality 1 to 100

}  // namespace ImageCodec
