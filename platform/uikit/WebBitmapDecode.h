#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/ImageCodec.h"

class UIImage;

// One bitmap of a picture's bytes at one size, made off the main thread: the very bitmap another page
// holds, where one does (WebSharedBitmaps), else decoded in a page process within its CPU seconds, the
// decoder's own memory being the process's. Its end is told once, on the main thread, unless it went
// first: letting it go cancels it.
class WebBitmapDecode {
public:
    // image: the bitmap, or none for bytes that do not decode (or take past what a decode may spend);
    // stopped: ended by no fault of the picture (its process stopped from outside, or none started).
    using Done = std::function<void(std::shared_ptr<UIImage> image, bool stopped)>;

    // The bitmap a picture of `picture` pixels is drawn with at `drawn` pixels: a copy at the drawn size
    // wherever the picture is larger (a tile then lays it down pixel for pixel: shrinking a photo a
    // little as a tile is drawn took a frame 20 ms and more), but in a direction the picture is drawn
    // larger, at the picture's own; and never more than `most` bytes, both ways made smaller alike (a
    // picture drawn larger than that is drawn from fewer pixels).
    static ImageCodec::Size sizeFor(ImageCodec::Size picture, CGSize drawn, size_t most);
    static size_t bytesOf(ImageCodec::Size size) { return size_t{size.width} * size.height * 4; }

    static std::shared_ptr<WebBitmapDecode> start(std::string url, std::shared_ptr<const NSData> bytes, ImageCodec::Size size,
                                                  double cpuSeconds, Done done);
    ~WebBitmapDecode();
    WebBitmapDecode(const WebBitmapDecode&) = delete;
    WebBitmapDecode& operator=(const WebBitmapDecode&) = delete;

private:
    explicit WebBitmapDecode(Done done) : done_(std::move(done)) {}
    void finish(std::shared_ptr<UIImage> image, bool stopped);

    Done done_;
    uint64_t ticket_ = 0;   // the page process's, while it decodes there
    bool finished_ = false;
};
