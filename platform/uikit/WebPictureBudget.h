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
// shows go first (a page shown nowhere is farthest, then what a shown page has drawn nowhere yet;
// between bitmaps as far, the one drawn least lately); one whose box lies in its page's shown
// rectangle is never let go, even past the budget.
//
// The encoded bytes pages keep of their pictures, to decode them again without loading them again,
// have a budget of their own beside it, let go in the same order and never on screen; nor are the
// bytes a decode waits to read or reads, which the decode holds whatever the page does. Their own,
// not a share of the bitmaps': the two are not worth the same (a bitmap let go is a decode away,
// bytes let go are a load away), and a phone photo's bytes outweigh its bitmap drawn a screen wide
// (3.7 MB to 2.2), so in one budget a page's kept bytes would push out the bitmaps just off its
// screen that scrolling wants next. Apart, each is bounded, and both together by the two limits.
// Main thread only.
class WebPictureBudget {
public:
    static constexpr size_t kDefaultLimit = 64 * 1024 * 1024;
    // As much as one page keeps of its own (twice its largest picture's bytes, WebPageResources): the
    // page in front keeps all it may, and the pages behind it give theirs up first.
    static constexpr size_t kDefaultEncodedLimit = 32 * 1024 * 1024;
    static constexpr size_t kDecodesAtOnce = 2;

    static WebPictureBudget& shared();

    size_t limit() const { return limit_; }
    // What is past a lower limit is let go at once.
    void setLimit(size_t bytes);
    // Bitmaps held and decodes under way, and the most they came to together.
    size_t bytesHeld() const { return bitmaps_.bytes + running_; }
    size_t mostBytesHeld() const { return bitmaps_.most; }
    size_t bitmapsHeld() const { return bitmaps_.count; }
    // The encoded bytes pages keep, as bitmapsHeld and mostBytesHeld are to the bitmaps.
    size_t encodedLimit() const { return encodedLimit_; }
    void setEncodedLimit(size_t bytes);
    size_t encodedBytesHeld() const { return encoded_.bytes; }
    size_t mostEncodedBytesHeld() const { return encoded_.most; }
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
    // The encoded bytes of a picture the page keeps, which it draws in `box`: room is made for them
    // first; `letGo` is told when the budget takes them back, and the page then lets them go.
    uint64_t keep(uint64_t page, size_t bytes, CGRect box, std::function<void()> letGo);
    // The page lets them go itself (without being told).
    void release(uint64_t encoded);
    // The bitmap, or the picture whose bytes these are, was drawn again, in `box`.
    void drawn(uint64_t held, CGRect box);

    struct Decode {
        uint64_t page = 0;
        uint64_t reads = 0;                                      // the kept bytes it decodes, if any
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
    // A bitmap, or a picture's encoded bytes.
    struct Held {
        uint64_t page = 0;
        bool encoded = false;
        size_t bytes = 0;
        CGRect box = CGRectNull;
        uint64_t lastDrawn = 0;
        size_t readers = 0;   // decodes waiting for these bytes or reading them
        std::function<void()> letGo;
    };
    struct Count {
        size_t count = 0;
        size_t bytes = 0;
        size_t most = 0;
    };
    class Running;

    WebPictureBudget() = default;
    void start();
    void finished(size_t bytes, uint64_t reads);
    void unread(uint64_t encoded);
    // Lets bitmaps (or encoded bytes) go, farthest first, until `more` bytes fit within their limit or
    // only those on screen or being read are left.
    void makeRoom(size_t more, bool encoded = false);
    void forget(std::map<uint64_t, Held>::iterator held);
    double distance(const Held& held) const;
    bool onScreen(const Held& held) const;
    void noteHeld();

    size_t limit_ = kDefaultLimit;
    size_t encodedLimit_ = kDefaultEncodedLimit;
    Count bitmaps_;           // their most counts the decodes under way with them
    Count encoded_;
    size_t running_ = 0;      // the bytes of the decodes under way
    size_t decodesRunning_ = 0;
    uint64_t lastId_ = 0;
    uint64_t drawings_ = 0;
    std::unordered_map<uint64_t, std::optional<CGRect>> pages_;
    std::map<uint64_t, Held> held_;
    std::deque<Decode> waiting_;
};
