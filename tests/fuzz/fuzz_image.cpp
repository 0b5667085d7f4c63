// Pictures from servers, caches and the camera: PNG or JPEG bytes of any kind read as far as their
// header and decoded to a bitmap within the pixel limit, and a picture decoded read back and encoded
// again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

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
    if (pixels.size() <= 256 * 256 * 4) {
        if (UIImagePNGRepresentation(image).empty()) std::abort();
        (void)UIImageJPEGRepresentation(image, 0.5);
    }
    return 0;
}
