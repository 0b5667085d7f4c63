#pragma once

#include <atomic>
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
// picture's body as it comes (with the copy the URL cache gathers of it), its bytes kept to decode
// it again, its bitmaps at the sizes drawn, and the tiles a page is drawn into. A page takes its
// share for each before the memory is taken, from what is known then (a body's told length, else the
// start it is given; a bitmap's size from its picture's header). What the process keeps for reuse
// beside the shares counts too, whenever it is kept: the pixel buffers the drawing pool keeps idle,
// and what the allocator's heap keeps free (a picture's bytes under 128 KB come from the heap, which
// keeps their memory once they are let go). What no page wants yields to the pool's buffers (a frame
// takes a screen's buffer again at once), past that the pool keeps less; for a claim, both go back
// to the system after what no page wants and before what a page wants (within a screen of where it
// shows: a load or a decode the person would wait for again), and only as far as that makes the claim
// fit (bytes coming fault the heap's pages in again).
//
// The budget answers yes or no and never calls into a page. Once the memory is made, the page hands
// it over (hold): from then on the budget owns it and the page keeps it weakly, so that letting a
// share go is dropping the budget's reference, and the page finds it gone the next time it looks.
// A share with nothing handed over (a body on its way, a bitmap being decoded) is never let go, nor
// is what is read (the bytes a decode reads, a tile being drawn) or what is on screen but spare bytes.
//
// What does not fit makes room of what yields to the claim: first spare bytes (a picture's bytes kept
// whose every bitmap drawn is made: their answer is on disk), wherever they lie; then what lies
// farther from where its page shows, farthest first (a page shown nowhere is farthest, then what a
// shown page has drawn nowhere yet; between things as far, the one drawn least lately), and kept bytes
// as far as the claim, being a load away where the rest are work away (and, for a picture the page has
// not sized yet, its own kept bytes wherever they lie). A page shown nowhere takes room only from its
// own shares and from other pages shown nowhere. A claim that could not fit lets nothing go; its page
// may leave it waiting: the budget takes it as soon as a release (or a page shown elsewhere, a higher
// limit) makes room for it, nearest first, before any claim farther is taken, and tells the page its
// share on a later turn. A wait holds back no claim that fits beside it. Nothing goes past the limit.
// Main thread only.
class WebViewBudget {
public:
    // Past what a page costs beside it (its drawing list and layout, its text laid out, the faces and
    // glyphs it is drawn with, the frame being drawn), within the 64 MB a page may grow the app.
    static constexpr size_t kDefaultLimit = 48 * 1024 * 1024;

    enum class Use : uint8_t { Body, Bytes, Bitmap, Tile };

    static WebViewBudget& shared();

    size_t limit() const { return limit_; }
    // What is past a lower limit is let go at once, as far as it can be.
    void setLimit(size_t bytes);
    // The pages' shares (the drawing pool's idle buffers, counted in the room beside them, apart).
    size_t bytesHeld() const { return bytes_; }
    size_t bytesHeld(Use use) const { return byUse_[static_cast<size_t>(use)]; }
    // The most held at once since the last reset, and the reset: from what is held now.
    size_t mostBytesHeld() const { return most_; }
    void resetMostBytesHeld() { most_ = bytes_; }
    size_t itemsHeld() const { return held_.size(); }
    size_t waiting() const { return waits_.size(); }

    // A page whose shares are held here: where it shows, in its own coordinates, and nothing while it
    // shows nowhere (as it starts).
    uint64_t addPage();
    void setShown(uint64_t page, std::optional<CGRect> shown);
    // The page goes: its shares and their memory go with it, and its waits are dropped.
    void removePage(uint64_t page);

    struct Claim {
        uint64_t page = 0;
        Use use = Use::Bitmap;
        size_t bytes = 0;
        // Where the page draws what the bytes are for (the null rectangle for nowhere known).
        CGRect box = CGRectNull;
        // A share the claim is made with and must not take the room of (the bytes a bitmap is
        // decoded from), 0 for none.
        uint64_t keeping = 0;
        // A first load, whose size the page's layout waits for: the page's own kept bytes, a load
        // away, yield to it wherever they lie.
        bool sizing = false;
        // A share the claim makes larger (a body that turned out longer) rather than a new one, 0
        // for none.
        uint64_t growing = 0;
    };
    // The share, once room is made for it (the one grown, for a claim that grows one); 0 when it does
    // not fit (and then nothing was let go).
    uint64_t take(const Claim& claim);
    // The claim is taken as soon as there is room for it, and `granted` told its share on a later
    // turn; 0 for a page that is not here.
    uint64_t waitForRoom(const Claim& claim, std::function<void(uint64_t share)> granted);
    void stopWaiting(uint64_t wait);
    // Whether the wait is here, or granted and yet to be told.
    bool isWaiting(uint64_t wait) const;

    // The share's memory, made: the budget holds it from now on, and may let it go.
    void hold(uint64_t share, std::shared_ptr<const void> memory, Use use);
    // Whether the share is still here (not let go, nor released).
    bool holds(uint64_t share) const { return held_.count(share) > 0; }
    // Another size for the share: smaller always, larger where room is made as a take makes it
    // (whether it was).
    bool resize(uint64_t share, size_t bytes);
    // The page lets it go itself.
    void release(uint64_t share);
    // Drawn again, in `box`.
    void drawn(uint64_t share, CGRect box);
    // Read (the bytes a decode reads, a tile being drawn): never let go until as many unread calls.
    void read(uint64_t share);
    void unread(uint64_t share);
    // Kept bytes whose every bitmap drawn is made (spare), or wanted again for another.
    void setSpare(uint64_t share, bool spare);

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
        bool spare = false;
        std::shared_ptr<const void> memory;
    };
    struct Wait {
        Claim claim;
        std::function<void(uint64_t)> granted;
    };

    WebViewBudget() = default;
    double distance(uint64_t page, CGRect box) const;
    bool shownNowhere(uint64_t page) const;
    bool onScreen(const Held& held) const;
    // Spare bytes, what lies more than a screen from where its page shows, a page shown nowhere.
    bool noPageWants(const Held& held) const;
    // Whether the held share may be let go for the claim.
    bool yields(uint64_t id, const Held& held, const Claim& claim) const;
    // The shares that pass, in the order they go: spare bytes first, then the farthest.
    std::vector<uint64_t> victims(const std::function<bool(uint64_t, const Held&)>& passes) const;
    // Room for `more` bytes beside what is held now, made of what yields to the claim, farthest
    // first, what a page wants after what the process keeps for reuse; whether it was. Nothing is let
    // go when it could not be made anyway.
    bool makeRoom(size_t more, const Claim& claim);
    // Memory the process keeps for what comes next beside the shares, counted in the limit with
    // them: the drawing pool's idle buffers, and what the allocator's heap keeps free.
    static size_t keptForReuse();
    // The claim's share, its room made: a new one, or the one it grows.
    uint64_t add(const Claim& claim);
    bool mayTake(const Claim& claim) const;
    void forget(std::map<uint64_t, Held>::iterator held);
    void published() const;
    // The waits may fit now: they are weighed on the next turn, or before a claim farther is taken.
    void roomChanged();
    // Takes the waits as near as `upTo` that fit now, nearest first; told on a later turn.
    void grantWaits(double upTo);
    void serveWaits();
    void tellGranted();
    // The drawing pool kept more idle than the room left it (any thread); then, on the main thread,
    // what no page wants yields to it, or it keeps less.
    static void idlePastRoom();
    void keepIdle();
    // A buffer given back to the pool past the room (main thread, the budget not letting memory go):
    // what no page wants yields to it, as far as it then fits.
    static void roomForIdle(size_t bytes);
    void letGoForIdle(size_t coming);
    // Letting memory go where a buffer it frees must not make the budget let more go under it.
    struct Busy {
        explicit Busy(int& depth) : depth(depth) { ++depth; }
        ~Busy() { --depth; }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;
        int& depth;
    };
    int busy_ = 0;
    static inline std::atomic<bool> idlePosted_{false};

    size_t limit_ = kDefaultLimit;
    size_t bytes_ = 0;
    size_t most_ = 0;
    size_t byUse_[4] = {};
    uint64_t lastId_ = 0;
    uint64_t drawings_ = 0;
    bool serving_ = false;
    // Room came since the waits were last weighed, for those farther than this.
    bool roomCame_ = false;
    double weighedUpTo_ = -1;
    struct Granted {
        uint64_t wait;
        std::function<void(uint64_t)> tell;
        uint64_t share;
        Claim claim;
    };
    std::vector<Granted> granted_;   // to be told
    bool telling_ = false;
    std::unordered_map<uint64_t, std::optional<CGRect>> pages_;
    std::map<uint64_t, Held> held_;
    std::map<uint64_t, Wait> waits_;
};
