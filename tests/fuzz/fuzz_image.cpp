// Pictures from servers, caches and the camera: PNG or JPEG bytes of any kind read as far as their
// header and decoded to a bitmap within the pixel limit, whole and as wanted smaller for a web page
// (then averaged down), and a picture decoded read back and encoded again.
#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/graphics/AreaAveraging.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/UIImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const NSData bytes(data, data + size);
    const bool header = UIImage::isImageData(bytes);
    const auto image = UIImage::imageWithData(bytes);
    if (!image) return 0;
    // Whatever decodes has a header that reads.
    if (!header) std::abort();
    const size_t width = image->pixelWidth();
    const NSData pixels = image->bgraPixels();
    if (width == 0 || pixels.size() % (width * 4) != 0) std::abort();
    if (uint64_t(width) * (pixels.size() / (width * 4)) > ImageCodec::maximumPixels()) std::abort();
    // The header says the size decoding gives; wanted at a third of it, the picture decodes at the
    // size decodedSize says, no smaller than wanted.
    const auto pixelSize = ImageCodec::headerSize(bytes);
    if (!pixelSize || pixelSize->width != width || pixelSize->height != image->pixelHeight()) std::abort();
    const uint32_t wantedWidth = (pixelSize->width + 2) / 3, wantedHeight = (pixelSize->height + 2) / 3;
    if (cairo_surface_t* smaller = ImageCodec::decode(bytes, wantedWidth, wantedHeight)) {
        const auto expected = ImageCodec::decodedSize(bytes, wantedWidth, wantedHeight);
        const auto decodedWidth = static_cast<uint32_t>(cairo_image_surface_get_width(smaller));
        const auto decodedHeight = static_cast<uint32_t>(cairo_image_surface_get_height(smaller));
        if (!expected || expected->width != decodedWidth || expected->height != decodedHeight) std::abort();
        if (decodedWidth < wantedWidth || decodedHeight < wantedHeight) std::abort();
        cairo_surface_t* copy = AreaAveraging::scaledDown(smaller, static_cast<int>(wantedWidth), static_cast<int>(wantedHeight));
        if (!copy) std::abort();
        cairo_surface_destroy(copy);
        cairo_surface_destroy(smaller);
    }
    if (pixels.size() <= 256 * 256 * 4) {
        if (UIImagePNGRepresentation(image).empty()) std::abort();
        (void)UIImageJPEGRepresentation(image, 0.5);
    }
    return 0;
}
