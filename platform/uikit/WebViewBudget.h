#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/graphics/CGGeometry.h"

// All that the app's web views hold for their pages' pictures and tiles, in one budget of bytes: a
// picture's body as it comes, its bytes kept to decode it again, its bitmaps at the sizes drawn,
// and the tiles a page is drawn into, whole, shown from before or under way. A page takes its share
// for each before the memory is taken, from what is known then (a body's told length, else the most a
// picture may be; a bitmap's size from its picture's header), and gives it back as it lets go. A
// picture decoder's own memory is not the app's: pictures are decoded in the page processes.
//
// What does not fit makes room: what lies farther from where its page shows than what claims the
// room is let go, farthest first (a page shown nowhere is farthest, then what a shown page has drawn
// nowhere yet; between things as far, the one drawn least lately). Kept bytes as far as the claim go
// too, being a load away where the rest are work away, and a page shown nowhere takes room from other
// such pages. What is on screen is never let go, nor what cannot be (a body coming with no way back,
// a picture being decoded and the bytes it reads). Past that, the claim does not fit: its asker
// waits, and is told when room may have come, nearest to its screen first. Nothing goes past the
// limit. Main thread only.
class WebViewBudget {
public:
    // Past what a page itself takes beside it (its drawing list, its text laid out, the faces and
    // glyphs it is drawn with, the bitmaps kept for reuse), within the 64 MB a page may grow the app.
    static constexpr size_t kDefaultLimit = 48 * 1024 * 1024;

    enum class Use : uint8_t { Body, Bytes, Bitmap, Tile };

    static WebViewBudget& shared();

    size_t limit() const { return limit_; }
    // What is past a lower limit is let go at once, as far as it can be.
    void setLimit(size_t bytes);
    size_t bytesHeld() const { return bytes_; }
    size_t bytesHeld(Use use) const { return byUse_[static_cast<size_t>(use)]; }
    // The most held at once since the last reset, and the reset: from what is held now.
    size_t mostBytesHeld() const { return most_; }
    void resetMostBytesHeld() { most_ = bytes_; }
    size_t itemsHeld() const { return held_.size(); }
    size_t waiting() const { return waiters_.size(); }

    // A page whose share is held here: where it shows, in its own coordinates, and nothing while it
    // shows nowhere (as it starts).
    uint64_t addPage();
    void setShown(uint64_t page, std::optional<CGRect> shown);
    // The page goes: what it held leaves without its owner being told, and its waits are dropped.
    void removePage(uint64_t page);

    struct Claim {
        uint64_t page = 0;
        Use use = Use::Bitmap;
        size_t bytes = 0;
        // Where the page draws what the bytes are for (the null rectangle for nowhere known).
        CGRect box = CGRectNull;
        // Told when the budget takes the share back (the owner then lets the memory go); without it,
        // the share is held until released.
        std::function<void()> letGo;
    };
    // The share, once room is made for it; 0 when it does not fit.
    uint64_t take(Claim claim);
    // Told once, on a later turn, when a claim of `bytes` at `box` may fit, nearest first; then the
    // wait is over. 0 for a page that is not here.
    uint64_t waitForRoom(uint64_t page, CGRect box, size_t bytes, std::function<void()> room);
    void stopWaiting(uint64_t wait);

    // A share held becomes another use, or changes how it is let go.
    void setUse(uint64_t held, Use use, std::function<void()> letGo);
    // Shrinks a share to what was taken after all (a body shorter than the most it could be).
    void shrink(uint64_t held, size_t bytes);
    // The page lets it go itself (without being told).
    void release(uint64_t held);
    // Drawn again, in `box`.
    void drawn(uint64_t held, CGRect box);
    // Read by a decode (bytes): never let go until as many unread calls.
    void read(uint64_t held);
    void unread(uint64_t held);

    // How far a box is from a page shown there, as the budget weighs it: infinite for a page shown
    // nowhere, then the most a double holds for a box nowhere known, else the gap between them.
    static double distance(const std::optional<CGRect>& shown, CGRect box);

    // Between tests: the default limit, and the most held is what is held now.
    void resetForTesting();

private:
    struct Held {
        uint64_t page = 0;
        Use use = Use::Bitmap;
        size_t bytes = 0;
        CGRect box = CGRectNull;
        uint64_t lastDrawn = 0;
        size_t readers = 0;
        std::function<void()> letGo;
    };
    struct Wait {
        uint64_t page = 0;
        CGRect box = CGRectNull;
        size_t bytes = 0;
        std::function<void()> room;
    };

    WebViewBudget() = default;
    double distance(uint64_t page, CGRect box) const;
    bool onScreen(const Held& held) const;
    // Whether the held share may be let go for a claim at `distance`.
    bool yields(const Held& held, double claimDistance) const;
    // Lets go what yields to a claim at `claimDistance`, farthest first, until `more` fits; whether
    // it does. Nothing is let go when it could not fit anyway.
    bool makeRoom(size_t more, double claimDistance);
    void forget(std::map<uint64_t, Held>::iterator held);
    // Tells the waits that may fit now, on the next turn.
    void roomChanged();
    void serveWaits();

    size_t limit_ = kDefaultLimit;
    size_t bytes_ = 0;
    size_t most_ = 0;
    size_t byUse_[4] = {};
    uint64_t lastId_ = 0;
    uint64_t drawings_ = 0;
    bool serving_ = false;
    std::unordered_map<uint64_t, std::optional<CGRect>> pages_;
    std::map<uint64_t, Held> held_;
    std::map<uint64_t, Wait> waiters_;
};
