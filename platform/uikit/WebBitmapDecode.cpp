/*
 * Makes a picture's bitmap in steps: a global queue computes the sharing key and looks for a
 * bitmap already made, then the main queue finishes with that one or asks the page process to
 * decode. The steps hold the object weakly, so the caller's pointer keeps it alive. ticket_ and
 * finished_ have no lock and are written in the main-queue steps.
 */
#include "platform/uikit/WebBitmapDecode.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/DispatchQueue.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/WebContentProcess.h"
#include "platform/uikit/WebSharedBitmaps.h"

namespace {

// A length the page draws in pixels, rounded up: at least one, an unknown one (NaN) as one.
uint32_t drawnLength(double pixels) {
    // Negated because every comparison with NaN is false; zero and negative lengths end here too.
    if (!(pixels > 1)) return 1;
    if (pixels >= double(UINT32_MAX)) return UINT32_MAX;
    return static_cast<uint32_t>(std::ceil(pixels));
}

}  // namespace

ImageCodec::Size WebBitmapDecode::sizeFor(ImageCodec::Size picture, CGSize drawn, size_t most) {
    const uint64_t width = drawnLength(drawn.width), height = drawnLength(drawn.height);
    ImageCodec::Size size = picture;
    // Each direction is capped by itself: 400x3000 drawn at 1000x750 gives 400x750.
    if (picture.width > width || picture.height > height)
        size = {static_cast<uint32_t>(std::min<uint64_t>(width, picture.width)),
                static_cast<uint32_t>(std::min<uint64_t>(height, picture.height))};
    if (bytesOf(size) > most) {
        // The root, because both sides shrink: 1000x1000 takes 4,000,000 bytes, so a limit of
        // 1,000,000 gives 0.5 and 500x500.
        const double scale = std::sqrt(static_cast<double>(most) / static_cast<double>(bytesOf(size)));
        size = {std::max<uint32_t>(1, static_cast<uint32_t>(size.width * scale)),
                std::max<uint32_t>(1, static_cast<uint32_t>(size.height * scale))};
    }
    return size;
}

std::shared_ptr<WebBitmapDecode> WebBitmapDecode::start(std::string url, std::shared_ptr<const NSData> bytes, ImageCodec::Size size,
                                                        double cpuSeconds, Done done) {
    std::shared_ptr<WebBitmapDecode> decode(new WebBitmapDecode(std::move(done)));
    // The bytes are weighed off the main thread; the same picture opened twice finds its bitmap.
    DispatchQueue::global()->async([weak = std::weak_ptr<WebBitmapDecode>(decode), url = std::move(url), bytes = std::move(bytes), size,
                                    cpuSeconds] {
        auto key = std::make_shared<const WebSharedBitmaps::Key>(WebSharedBitmaps::keyFor(url, *bytes, size));
        auto same = WebSharedBitmaps::shared().find(*key);
        DispatchQueue::main()->async([weak, bytes, size, cpuSeconds, key, same = std::move(same)]() mutable {
            auto self = weak.lock();
            // Let go while the key was being made: no decode is asked for.
            if (!self) return;
            if (same) return self->finish(std::move(same), false);
            const uint64_t ticket = WebContentProcess::shared().decode(
                std::move(bytes), size.width, size.height, cpuSeconds, [weak, key](WebContentProcess::Outcome outcome) {
                    using Failure = WebContentProcess::Failure;
                    if (outcome.picture) WebSharedBitmaps::shared().add(*key, outcome.picture);
                    auto self = weak.lock();
                    if (!self) return;
                    // Cleared before finish, since done may let the object go and the destructor
                    // would cancel a request already answered.
                    self->ticket_ = 0;
                    const bool stopped = outcome.failure == Failure::StoppedFromOutside || outcome.failure == Failure::CannotStart;
                    self->finish(std::move(outcome.picture), stopped);
                });
            // The answer may have come already (no process could be started).
            if (!self->finished_) self->ticket_ = ticket;
        });
    });
    return decode;
}

WebBitmapDecode::~WebBitmapDecode() {
    if (ticket_) WebContentProcess::shared().cancel(ticket_);
}

void WebBitmapDecode::finish(std::shared_ptr<UIImage> image, bool stopped) {
    finished_ = true;
    // Moved to a local so that whatever done captured is released on return, not kept as long as
    // the object.
    if (const Done done = std::move(done_)) done(std::move(image), stopped);
}
