#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/foundation/Value.h"

using FourCharCode = uint32_t;
inline constexpr FourCharCode kCVPixelFormatType_32BGRA = 0x42475241;   // 'BGRA', 1111970369
inline constexpr FourCharCode kCMVideoCodecType_JPEG = 0x6A706567;      // 'jpeg'

// One picture the camera hands over: a video frame of 32-bit BGRA rows (premultiplied alpha first in
// little-endian order, opaque), or a still picture as a JPEG file. The bytes are shared and never
// change, so a buffer is cheap to copy and safe to read from any thread.
struct CMSampleBuffer {
    FourCharCode formatType = kCVPixelFormatType_32BGRA;
    size_t width = 0;          // pixels
    size_t height = 0;
    size_t bytesPerRow = 0;    // of BGRA rows; 0 for JPEG
    std::shared_ptr<const NSData> data;
    double presentationTime = 0;   // seconds since 1970, on the main run loop's clock
};
