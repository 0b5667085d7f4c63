#pragma once

#include <cstdint>
#include <string>

// A picture of a page that the app has a page process decode (WebContentProcess::decode): a decoder
// takes memory of its own past the picture it makes (a progressive JPEG the coefficients of the whole
// picture, an interlaced PNG the picture whole at its own size), and in a page process that memory is
// bounded by the process's limit, not taken from the app. The process answers with the picture at
// exactly the size asked for, averaged down from what the decoder gives, or with no picture where the
// bytes do not decode at all.
struct WebPictureRequest {
    // The size in pixels the picture is wanted at: from one pixel to the picture's own, either way.
    uint32_t width = 0;
    uint32_t height = 0;
    // The most pixels a picture may have of its own to be decoded: the app's (ImageCodec::maximumPixels).
    uint64_t maximumPixels = 0;
    // What the process may spend of its CPU time on it.
    double cpuSeconds = 1;
    std::string bytes;

    bool operator==(const WebPictureRequest&) const = default;
};
