// Pictures from servers, caches and the camera: PNG or JPEG bytes of any kind read as far as their
// header and decoded to a bitmap within the pixel limit, either whole or as wanted smaller for a web
// page (then averaged down), and a picture decoded read back and encoded again.
//
// Each input is decoded once: an input of odd length whole, as UIImage reads a picture, one of even
// length wanted at a third of its size, as a web page draws it. The kept inputs hold both kinds of
// both formats, and libFuzzer's insertions and erasures carry an input from one road to the other.
#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/graphics/AreaAveraging.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/UIImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const NSData bytes(data, data + size);
    const bool header = UIImage::isImageData(bytes);
    const auto pixelSize = ImageCodec::headerSize(bytes);
    const bool whole = size % 2 == 1;
    // Bytes whose header does not read are still offered to the decoder, at a pixel.
    const uint32_t wantedWidth = pixelSize ? (pixelSize->width + 2) / 3 : 1;
    const uint32_t wantedHeight = pixelSize ? (pixelSize->height + 2) / 3 : 1;
    std::shared_ptr<UIImage> image;
    if (whole) {
        image = UIImage::imageWithData(bytes);
    } else if (cairo_surface_t* smaller = ImageCodec::decode(bytes, wantedWidth, wantedHeight)) {
        image = std::make_shared<UIImage>(smaller, 1, UIImageOrientation::Up);
    }
    if (!image) return 0;
    // Whatever decodes has a header that reads.
    if (!header || !pixelSize) std::abort();
    const size_t width = image->pixelWidth();
    const NSData pixels = image->bgraPixels();
    if (width == 0 || pixels.size() % (width * 4) != 0) std::abort();
    if (uint64_t(width) * (pixels.size() / (width * 4)) > ImageCodec::maximumPixels()) std::abort();
    if (whole) {
        // The header says the size decoding gives.
        if (pixelSize->width != width || pixelSize->height != image->pixelHeight()) std::abort();
    } else {
        // Wanted at a third, the picture decodes at the size decodedSize says, no smaller than wanted,
        // and averages down to the wanted size.
        const auto expected = ImageCodec::decodedSize(bytes, wantedWidth, wantedHeight);
        if (!expected || expected->width != width || expected->height != image->pixelHeight()) std::abort();
        if (width < wantedWidth || image->pixelHeight() < wantedHeight) std::abort();
        cairo_surface_t* copy =
            AreaAveraging::scaledDown(image->cairoSurface(), static_cast<int>(wantedWidth), static_cast<int>(wantedHeight));
        if (!copy) std::abort();
        cairo_surface_destroy(copy);
    }
    if (pixels.size() <= 256 * 256 * 4) {
        if (UIImagePNGRepresentation(image).empty()) std::abort();
        (void)UIImageJPEGRepresentation(image, 0.5);
    }
    return 0;
}
