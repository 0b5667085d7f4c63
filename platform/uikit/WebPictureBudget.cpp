#include "platform/uikit/WebPictureBudget.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/UIImage.h"

namespace {

// Counted by the decodes on the global queue as they run, not by whoever starts them.
std::atomic<size_t> decodingNow{0};
std::atomic<size_t> mostDecoding{0};

}  // namespace

// One decode under way. Its end gives back its place and its bytes on the main thread, whether its
// picture is taken up there or dropped with the main queue's blocks.
class WebPictureBudget::Running {
public:
    Running(size_t bytes, std::function<void(std::shared_ptr<UIImage>)> made) : bytes_(bytes), made_(std::move(made)) {}
    ~Running() { end(); }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

    void deliver(std::shared_ptr<UIImage> image) {
        // Its bytes go before the picture's own are held, so that the two are not counted at once.
        end();
        if (made_) made_(std::move(image));
    }

private:
    void end() {
        if (ended_) return;
        ended_ = true;
        WebPictureBudget::shared().finished(bytes_);
    }

    size_t bytes_ = 0;
    std::function<void(std::shared_ptr<UIImage>)> made_;
    bool ended_ = false;
};

WebPictureBudget& WebPictureBudget::shared() {
    // Never destroyed: decodes may still come back while the process exits.
    static auto* budget = new WebPictureBudget;
    return *budget;
}

size_t WebPictureBudget::mostDecodesAtOnce() { return mostDecoding.load(); }

void WebPictureBudget::setLimit(size_t bytes) {
    limit_ = bytes;
    makeRoom(0);
}

uint64_t WebPictureBudget::addPage() {
    const uint64_t page = ++lastId_;
    pages_[page] = std::nullopt;
    return page;
}

void WebPictureBudget::setShown(uint64_t page, std::optional<CGRect> shown) {
    const auto found = pages_.find(page);
    if (found == pages_.end()) return;
    found->second = shown;
    makeRoom(0);
}

void WebPictureBudget::removePage(uint64_t page) {
    pages_.erase(page);
    std::erase_if(bitmaps_, [&](const auto& entry) {
        if (entry.second.page != page) return false;
        held_ -= entry.second.bytes;
        return true;
    });
    std::erase_if(waiting_, [&](const Decode& decode) {
        if (decode.page != page) return false;
        DispatchQueue::endOutsideWork();
        return true;
    });
}

uint64_t WebPictureBudget::hold(uint64_t page, size_t bytes, CGRect box, std::function<void()> letGo) {
    if (!pages_.count(page)) return 0;
    const uint64_t bitmap = ++lastId_;
    bitmaps_[bitmap] = Bitmap{page, bytes, box, ++drawings_, std::move(letGo)};
    held_ += bytes;
    noteHeld();
    return bitmap;
}

void WebPictureBudget::drawn(uint64_t bitmap, CGRect box) {
    const auto found = bitmaps_.find(bitmap);
    if (found == bitmaps_.end()) return;
    found->second.box = box;
    found->second.lastDrawn = ++drawings_;
}

void WebPictureBudget::decode(Decode decode) {
    if (!pages_.count(decode.page)) return;
    waiting_.push_back(std::move(decode));
    DispatchQueue::beginOutsideWork();
    start();
}

void WebPictureBudget::start() {
    while (decodesRunning_ < kDecodesAtOnce && !waiting_.empty()) {
        Decode next = std::move(waiting_.front());
        waiting_.pop_front();
        makeRoom(next.bytes);
        running_ += next.bytes;
        ++decodesRunning_;
        noteHeld();
        auto running = std::make_shared<Running>(next.bytes, std::move(next.made));
        DispatchQueue::global()->async([running = std::move(running), make = std::move(next.make)]() mutable {
            const size_t now = ++decodingNow;
            for (size_t most = mostDecoding.load(); now > most && !mostDecoding.compare_exchange_weak(most, now);) {
            }
            std::shared_ptr<UIImage> image = make();
            --decodingNow;
            DispatchQueue::main()->async([running = std::move(running), image = std::move(image)]() mutable {
                running->deliver(std::move(image));
                WebPictureBudget::shared().start();
            });
        });
        // Handed to the global queue, which counts it from here on.
        DispatchQueue::endOutsideWork();
    }
}

void WebPictureBudget::finished(size_t bytes) {
    running_ -= bytes;
    --decodesRunning_;
}

double WebPictureBudget::distance(const Bitmap& bitmap) const {
    const auto page = pages_.find(bitmap.page);
    if (page == pages_.end() || !page->second || CGRectIsNull(bitmap.box)) return std::numeric_limits<double>::infinity();
    const CGRect& shown = *page->second;
    const CGRect& box = bitmap.box;
    const double across = std::max({0.0, CGRectGetMinX(shown) - CGRectGetMaxX(box), CGRectGetMinX(box) - CGRectGetMaxX(shown)});
    const double down = std::max({0.0, CGRectGetMinY(shown) - CGRectGetMaxY(box), CGRectGetMinY(box) - CGRectGetMaxY(shown)});
    return std::hypot(across, down);
}

void WebPictureBudget::makeRoom(size_t more) {
    while (held_ + running_ + more > limit_) {
        auto victim = bitmaps_.end();
        double farthest = -1;
        for (auto it = bitmaps_.begin(); it != bitmaps_.end(); ++it) {
            const Bitmap& bitmap = it->second;
            const auto page = pages_.find(bitmap.page);
            const bool onScreen = page != pages_.end() && page->second && !CGRectIsNull(bitmap.box) &&
                                  CGRectIntersectsRect(bitmap.box, *page->second);
            if (onScreen) continue;
            const double d = distance(bitmap);
            if (d > farthest || (d == farthest && bitmap.lastDrawn < victim->second.lastDrawn)) {
                victim = it;
                farthest = d;
            }
        }
        if (victim == bitmaps_.end()) return;
        std::function<void()> letGo = std::move(victim->second.letGo);
        held_ -= victim->second.bytes;
        bitmaps_.erase(victim);
        if (letGo) letGo();
    }
}

void WebPictureBudget::noteHeld() { mostHeld_ = std::max(mostHeld_, held_ + running_); }

void WebPictureBudget::resetForTesting() {
    NSRunLoop::mainRunLoop().runUntil([this] { return decodesRunning_ == 0; }, 60.0);
    for (size_t i = 0; i < waiting_.size(); ++i) DispatchQueue::endOutsideWork();
    waiting_.clear();
    limit_ = kDefaultLimit;
    mostHeld_ = held_ + running_;
    mostDecoding = 0;
}
