#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>

#include "platform/graphics/CGGeometry.h"

class UIImage;

// The decoded pictures of every page the app's web views hold share one budget of bytes, and the
// decoding that makes them: a picture may take tens of megabytes decoded, and a person keeps several
// pages open one over another. Decodes run on the global queue, at most two at a time across the
// app, each taking its share of the budget from its start: what it makes, and the larger picture it
// decodes on the way to a scaled copy. Past the budget, the bitmaps farthest from where their page
// shows go first (a page shown nowhere is farthest; between bitmaps as far, the one drawn least
// lately); one whose box lies in its page's shown rectangle is never let go, even past the budget.
// Main thread only.
class WebPictureBudget {
public:
    static constexpr size_t kDefaultLimit = 64 * 1024 * 1024;
    static constexpr size_t kDecodesAtOnce = 2;

    static WebPictureBudget& shared();

    size_t limit() const { return limit_; }
    // What is past a lower limit is let go at once.
    void setLimit(size_t bytes);
    // Bitmaps held and decodes under way, and the most they came to together.
    size_t bytesHeld() const { return held_ + running_; }
    size_t mostBytesHeld() const { return mostHeld_; }
    size_t bitmapsHeld() const { return bitmaps_.size(); }
    size_t decodesWaiting() const { return waiting_.size(); }
    size_t decodesRunning() const { return decodesRunning_; }
    // The most decodes that were running at once, as the decodes themselves counted.
    static size_t mostDecodesAtOnce();

    // A page whose bitmaps are held here: where it shows, in its own coordinates, and nothing while
    // it shows nowhere (as it starts).
    uint64_t addPage();
    void setShown(uint64_t page, std::optional<CGRect> shown);
    // The page goes: its bitmaps leave the budget without being told and its waiting decodes are dropped.
    void removePage(uint64_t page);

    // A bitmap of `bytes` that the page holds and draws in `box` (the null rectangle for nowhere
    // known); `letGo` is told when the budget takes it back, and the page then lets it go.
    uint64_t hold(uint64_t page, size_t bytes, CGRect box, std::function<void()> letGo);
    // The bitmap was drawn again, in `box`.
    void drawn(uint64_t bitmap, CGRect box);

    struct Decode {
        uint64_t page = 0;
        size_t bytes = 0;                                        // what it takes while it runs
        std::function<std::shared_ptr<UIImage>()> make;          // on the global queue
        std::function<void(std::shared_ptr<UIImage>)> made;      // back on the main thread
    };
    // Runs the decode when its turn comes; until then it counts as work under way off the main thread
    // (DispatchQueue::backgroundWorkCount).
    void decode(Decode decode);

    // Between tests: waits for decodes under way, then the default limit and no high-water marks.
    void resetForTesting();

private:
    struct Bitmap {
        uint64_t page = 0;
        size_t bytes = 0;
        CGRect box = CGRectNull;
        uint64_t lastDrawn = 0;
        std::function<void()> letGo;
    };
    class Running;

    WebPictureBudget() = default;
    void start();
    void finished(size_t bytes);
    // Lets bitmaps go, farthest first, until `more` bytes fit within the limit or only those on
    // screen are left.
    void makeRoom(size_t more);
    double distance(const Bitmap& bitmap) const;
    void noteHeld();

    size_t limit_ = kDefaultLimit;
    size_t held_ = 0;
    size_t running_ = 0;   // the bytes of the decodes under way
    size_t mostHeld_ = 0;
    size_t decodesRunning_ = 0;
    uint64_t lastId_ = 0;
    uint64_t drawings_ = 0;
    std::unordered_map<uint64_t, std::optional<CGRect>> pages_;
    std::map<uint64_t, Bitmap> bitmaps_;
    std::deque<Decode> waiting_;
};
