// Pictures from servers, caches and the camera: PNG or JPEG bytes of any kind decoded to a bitmap
// within the pixel limit, and a picture decoded read back and encoded again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/UIImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto image = UIImage::imageWithData(NSData(data, data + size));
    if (!image) return 0;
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
