/*
 * Keeps the bytes of decoded pictures and of their encoded sources under two separate limits, and
 * queues the decodes. A decode waits in waiting_ until start() gives it a place, works on the
 * global queue and comes back on the main queue, where its Running returns what it took and
 * start() looks for the next. Held entries of both kinds share one map and one id sequence, and
 * makeRoom() picks among them by page position and last drawing.
 */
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

// One decode under way. Its end gives back its place, its bytes and the encoded bytes it read on the
// main thread, whether its picture is taken up there or dropped with the main queue's blocks.
class WebPictureBudget::Running {
public:
    Running(size_t bytes, uint64_t reads, std::function<void(std::shared_ptr<UIImage>)> made)
        : bytes_(bytes), reads_(reads), made_(std::move(made)) {}
    // Covers a decode whose block is dropped undelivered: the last reference to go still returns
    // its place, or decodesRunning_ would stay raised and block later decodes.
    ~Running() { end(); }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

    void deliver(std::shared_ptr<UIImage> image) {
        // Its bytes go before the picture's own are held, so that the two are not counted at once.
        end();
        if (made_) made_(std::move(image));
    }

private:
    // Reached from deliver() and again from the destructor; the flag keeps the unsigned totals
    // from being lowered twice and wrapping.
    void end() {
        if (ended_) return;
        ended_ = true;
        WebPictureBudget::shared().finished(bytes_, reads_);
    }

    size_t bytes_ = 0;
    uint64_t reads_ = 0;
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

void WebPictureBudget::setEncodedLimit(size_t bytes) {
    encodedLimit_ = bytes;
    makeRoom(0, true);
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
    // A move can take boxes off screen, so entries that were spared until now may go, of both
    // kinds.
    makeRoom(0);
    makeRoom(0, true);
}

void WebPictureBudget::removePage(uint64_t page) {
    pages_.erase(page);
    for (auto it = held_.begin(); it != held_.end();) {
        // The iterator steps on before forget() erases its entry; erasing from a map leaves the
        // other iterators valid.
        if (it->second.page == page) forget(it++);
        else ++it;
    }
    // What its waiting decodes were to read went with it.
    std::erase_if(waiting_, [&](const Decode& decode) {
        if (decode.page != page) return false;
        DispatchQueue::endOutsideWork();
        return true;
    });
}

uint64_t WebPictureBudget::hold(uint64_t page, size_t bytes, CGRect box, std::function<void()> letGo) {
    if (!pages_.count(page)) return 0;
    const uint64_t bitmap = ++lastId_;
    held_[bitmap] = Held{.page = page, .bytes = bytes, .box = box, .lastDrawn = ++drawings_, .letGo = std::move(letGo)};
    ++bitmaps_.count;
    bitmaps_.bytes += bytes;
    noteHeld();
    return bitmap;
}

uint64_t WebPictureBudget::keep(uint64_t page, size_t bytes, CGRect box, std::function<void()> letGo) {
    if (!pages_.count(page)) return 0;
    // Room is made before the entry exists, so the new bytes cannot be picked as their own victim.
    // They are kept even if too little could be let go.
    makeRoom(bytes, true);
    const uint64_t encoded = ++lastId_;
    held_[encoded] =
        Held{.page = page, .encoded = true, .bytes = bytes, .box = box, .lastDrawn = ++drawings_, .letGo = std::move(letGo)};
    ++encoded_.count;
    encoded_.bytes += bytes;
    noteHeld();
    return encoded;
}

void WebPictureBudget::release(uint64_t encoded) {
    if (const auto found = held_.find(encoded); found != held_.end()) forget(found);
}

void WebPictureBudget::forget(std::map<uint64_t, Held>::iterator held) {
    Count& count = held->second.encoded ? encoded_ : bitmaps_;
    --count.count;
    count.bytes -= held->second.bytes;
    held_.erase(held);
}

void WebPictureBudget::drawn(uint64_t held, CGRect box) {
    const auto found = held_.find(held);
    if (found == held_.end()) return;
    found->second.box = box;
    // A running number rather than a time: a higher one means drawn later, and no two entries tie.
    found->second.lastDrawn = ++drawings_;
}

void WebPictureBudget::decode(Decode decode) {
    if (!pages_.count(decode.page)) return;
    if (const auto read = held_.find(decode.reads); read != held_.end() && read->second.encoded) {
        ++read->second.readers;
    } else {
        // Ids start at 1, so 0 matches no entry, and unread() will not take away a reader that was
        // never added here.
        decode.reads = 0;
    }
    waiting_.push_back(std::move(decode));
    DispatchQueue::beginOutsideWork();
    start();
}

void WebPictureBudget::start() {
    while (decodesRunning_ < kDecodesAtOnce && !waiting_.empty()) {
        Decode next = std::move(waiting_.front());
        waiting_.pop_front();
        // Comes before running_ grows, or these bytes would count twice. With a limit of 64 MB,
        // five bitmaps of 10 and a decode of 20, 70 is over, so one bitmap goes and 60 fits. The
        // decode runs even when not enough can be let go.
        makeRoom(next.bytes);
        running_ += next.bytes;
        ++decodesRunning_;
        noteHeld();
        auto running = std::make_shared<Running>(next.bytes, next.reads, std::move(next.made));
        DispatchQueue::global()->async([running = std::move(running), make = std::move(next.make)]() mutable {
            const size_t now = ++decodingNow;
            // Raises the mark without a lock: a failed exchange reloads most, and the loop ends
            // once another decode has stored as much or more.
            for (size_t most = mostDecoding.load(); now > most && !mostDecoding.compare_exchange_weak(most, now);) {
            }
            std::shared_ptr<UIImage> image = make();
            --decodingNow;
            DispatchQueue::main()->async([running = std::move(running), image = std::move(image)]() mutable {
                running->deliver(std::move(image));
                // Follows the delivery, so a bitmap the callback holds is already counted when the
                // next decode makes room.
                WebPictureBudget::shared().start();
            });
        });
        // Handed to the global queue, which counts it from here on.
        DispatchQueue::endOutsideWork();
    }
}

void WebPictureBudget::finished(size_t bytes, uint64_t reads) {
    running_ -= bytes;
    --decodesRunning_;
    unread(reads);
}

void WebPictureBudget::unread(uint64_t encoded) {
    const auto found = held_.find(encoded);
    // The entry may have gone with its page while the decode ran.
    if (found == held_.end() || found->second.readers == 0) return;
    // Bytes kept past the limit for their decodes go once those have them no more.
    if (--found->second.readers == 0) makeRoom(0, true);
}

double WebPictureBudget::distance(const Held& held) const {
    const auto page = pages_.find(held.page);
    // A page shown nowhere is farthest; next, what its shown page has not drawn anywhere known.
    if (page == pages_.end() || !page->second) return std::numeric_limits<double>::infinity();
    if (CGRectIsNull(held.box)) return std::numeric_limits<double>::max();
    const CGRect& shown = *page->second;
    const CGRect& box = held.box;
    // The gap along each axis, 0 where the two overlap. Shown x 0 to 320 and box x 400 to 500 give
    // 80 across; with 60 down, the distance is 100.
    const double across = std::max({0.0, CGRectGetMinX(shown) - CGRectGetMaxX(box), CGRectGetMinX(box) - CGRectGetMaxX(shown)});
    const double down = std::max({0.0, CGRectGetMinY(shown) - CGRectGetMaxY(box), CGRectGetMinY(box) - CGRectGetMaxY(shown)});
    return std::hypot(across, down);
}

bool WebPictureBudget::onScreen(const Held& held) const {
    const auto page = pages_.find(held.page);
    return page != pages_.end() && page->second && !CGRectIsNull(held.box) && CGRectIntersectsRect(held.box, *page->second);
}

void WebPictureBudget::makeRoom(size_t more, bool encoded) {
    const size_t limit = encoded ? encodedLimit_ : limit_;
    while ((encoded ? encoded_.bytes : bitmaps_.bytes + running_) + more > limit) {
        auto victim = held_.end();
        double farthest = -1;
        for (auto it = held_.begin(); it != held_.end(); ++it) {
            const Held& held = it->second;
            if (held.encoded != encoded || held.readers > 0 || onScreen(held)) continue;
            const double d = distance(held);
            // Distances are never below 0, so the first candidate beats -1 and the tie test only
            // runs with a victim set. Infinite distances compare equal, so pages shown nowhere
            // fall back on the drawing order.
            if (d > farthest || (d == farthest && held.lastDrawn < victim->second.lastDrawn)) {
                victim = it;
                farthest = d;
            }
        }
        if (victim == held_.end()) return;
        // The callback is taken out before its entry is erased, and called after, when the totals
        // are already lowered and the id is unknown. The scan then starts afresh, so the callback
        // may change held_.
        std::function<void()> letGo = std::move(victim->second.letGo);
        forget(victim);
        if (letGo) letGo();
    }
}

void WebPictureBudget::noteHeld() {
    bitmaps_.most = std::max(bitmaps_.most, bitmaps_.bytes + running_);
    encoded_.most = std::max(encoded_.most, encoded_.bytes);
}

void WebPictureBudget::resetForTesting() {
    // Each delivery also starts waiting decodes, so this normally drains the queue too; what
    // follows clears what is left after 60 seconds.
    NSRunLoop::mainRunLoop().runUntil([this] { return decodesRunning_ == 0; }, 60.0);
    for (const Decode& decode : waiting_) {
        DispatchQueue::endOutsideWork();
        if (const auto read = held_.find(decode.reads); read != held_.end()) --read->second.readers;
    }
    waiting_.clear();
    limit_ = kDefaultLimit;
    encodedLimit_ = kDefaultEncodedLimit;
    // The marks restart from what is still held, not from zero.
    bitmaps_.most = bitmaps_.bytes + running_;
    encoded_.most = encoded_.bytes;
    mostDecoding = 0;
}
