#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "UIKitTestFixture.h"
#include "platform/foundation/SystemAllocator.h"
#include "platform/graphics/BitmapPool.h"
#include "platform/uikit/WebViewBudget.h"

namespace {

using Use = WebViewBudget::Use;

class WebViewBudgetTest : public UIKitTest {
protected:
    // The shares and the pool's buffers are weighed against a heap that keeps nothing free, whatever
    // the tests before left in it (a sanitizer's allocator keeps nothing anyway); the heap's own test
    // sets what it keeps.
    void SetUp() override {
        UIKitTest::SetUp();
        SystemAllocator::setHeapForTesting(0);
    }
    void TearDown() override {
        for (const uint64_t page : pages) budget.removePage(page);
        budget.setLimit(WebViewBudget::kDefaultLimit);
        UIKitTest::TearDown();
    }
    uint64_t newPage(std::optional<CGRect> shown) {
        pages.push_back(budget.addPage());
        budget.setShown(pages.back(), shown);
        return pages.back();
    }
    // A share of `bytes` whose memory the budget holds from then on; its name is written down when
    // the budget lets the memory go.
    uint64_t held(uint64_t page, const std::string& name, CGRect box, Use use = Use::Bitmap, size_t bytes = 100) {
        const uint64_t share = budget.take({page, use, bytes, box});
        if (!share) return 0;
        budget.hold(share, std::shared_ptr<const int>(new int(0), [this, name](const int* memory) {
                        letGo.push_back(name);
                        delete memory;
                    }),
                    use);
        return share;
    }

    WebViewBudget& budget = WebViewBudget::shared();
    std::vector<uint64_t> pages;
    std::vector<std::string> letGo;
};

// Past its limit the budget lets what lies farthest from its page's shown rectangle go first; what is
// on screen stays, until its page shows nowhere; what has no memory handed over yet (a body on its
// way) never goes; a claim that does not fit lets nothing go.
TEST_F(WebViewBudgetTest, PastItsLimitTheFarthestGoesFirstAndWhatIsOnScreenNever) {
    const uint64_t shown = newPage(CGRectMake(0, 0, 320, 480)), hidden = newPage(std::nullopt);
    held(shown, "on screen", CGRectMake(0, 400, 100, 100));   // partly
    held(shown, "just below", CGRectMake(0, 500, 100, 100));
    held(shown, "far below", CGRectMake(0, 3000, 100, 100));
    held(hidden, "on a page shown nowhere", CGRectMake(0, 0, 100, 100));
    const uint64_t lately = held(shown, "beside, drawn lately", CGRectMake(400, 0, 50, 50));   // 80 to the right
    held(shown, "beside", CGRectMake(400, 200, 50, 50), Use::Tile);                            // as far, drawn later
    budget.drawn(lately, CGRectMake(-130, 0, 50, 50));                                         // 80 to the left, drawn last
    const uint64_t coming = budget.take({shown, Use::Body, 100, CGRectMake(0, 5000, 10, 10)});
    ASSERT_NE(coming, 0u);
    EXPECT_EQ(budget.bytesHeld(), 700u);

    budget.setLimit(550);
    EXPECT_EQ(letGo, (std::vector<std::string>{"on a page shown nowhere", "far below"}));
    // A claim just below the screen lets go only what lies farther: here nothing, so nothing goes.
    EXPECT_EQ(budget.take({shown, Use::Bitmap, 100, CGRectMake(0, 900, 10, 10)}), 0u);
    EXPECT_EQ(letGo.size(), 2u);

    budget.setLimit(0);
    EXPECT_EQ(letGo, (std::vector<std::string>{"on a page shown nowhere", "far below", "beside", "beside, drawn lately",
                                               "just below"}));
    EXPECT_EQ(budget.bytesHeld(), 200u) << "what is on screen and the body on its way stay past the limit";
    EXPECT_TRUE(budget.holds(coming));
    budget.setShown(shown, std::nullopt);
    budget.setLimit(0);
    EXPECT_EQ(letGo.back(), "on screen");
    EXPECT_EQ(budget.bytesHeld(), 100u);
    budget.release(coming);
    EXPECT_EQ(budget.bytesHeld(), 0u);
}

// What the allocator's heap keeps free (the memory of pictures' bytes let go) counts against the
// limit as the drawing pool's idle buffers do: a claim lets go what no page wants before the heap goes
// back to the system, which it does only for a claim that letting that go cannot make fit.
TEST_F(WebViewBudgetTest, WhatTheHeapKeepsFreeCountsAndGoesBackOnlyForAClaimThatNeedsIt) {
    SystemAllocator::setHeapForTesting(200);
    budget.setLimit(600);
    const uint64_t page = newPage(CGRectMake(0, 0, 320, 480));
    held(page, "on screen", CGRectMake(0, 0, 10, 10), Use::Bitmap, 200);
    held(page, "far below", CGRectMake(0, 5000, 10, 10), Use::Bitmap, 200);

    EXPECT_NE(budget.take({page, Use::Bitmap, 100, CGRectMake(0, 0, 10, 10)}), 0u);
    EXPECT_EQ(letGo, std::vector<std::string>{"far below"}) << "400 held and 200 kept left no room for 100 more";
    EXPECT_EQ(SystemAllocator::heapBytesKept(), 200u) << "letting go made room: the heap is kept";

    EXPECT_NE(budget.take({page, Use::Bitmap, 250, CGRectMake(0, 100, 10, 10)}), 0u) << "on screen, nothing yields: the heap goes back";
    EXPECT_EQ(SystemAllocator::heapBytesKept(), 0u);

    SystemAllocator::setHeapForTesting(40);
    EXPECT_EQ(budget.take({page, Use::Bitmap, 100, CGRectMake(0, 200, 10, 10)}), 0u) << "550 held";
    EXPECT_EQ(SystemAllocator::heapBytesKept(), 40u) << "kept for a claim that would not fit without it either";
    EXPECT_EQ(letGo.size(), 1u);
}

// What a page wants (within a screen of where it shows) is a load or a decode the person waits for
// again: for a claim, what the process keeps for reuse goes back before it, after what no page wants.
TEST_F(WebViewBudgetTest, WhatAPageWantsGoesOnlyAfterWhatTheProcessKeepsForReuse) {
    for (const bool pool : {false, true}) {
        SCOPED_TRACE(pool ? "the drawing pool's idle buffer" : "the heap's free memory");
        letGo.clear();
        budget.setLimit(WebViewBudget::kDefaultLimit);
        BitmapPool::releaseIdle();
        SystemAllocator::setHeapForTesting(0);
        size_t kept = 200;
        if (pool) {
            cairo_surface_destroy(BitmapPool::createSurface(640, 1136));
            kept = BitmapPool::bytesKept();
        } else {
            SystemAllocator::setHeapForTesting(kept);
        }
        budget.setLimit(kept + 400);
        const uint64_t page = newPage(CGRectMake(0, 0, 320, 480));
        held(page, "on screen", CGRectMake(0, 0, 10, 10), Use::Bitmap, 200);
        held(page, "within a screen below", CGRectMake(0, 700, 10, 10), Use::Bytes, 100);
        held(page, "far below", CGRectMake(0, 5000, 10, 10), Use::Bytes, 100);

        EXPECT_NE(budget.take({page, Use::Bitmap, 150, CGRectMake(0, 100, 10, 10)}), 0u);
        EXPECT_TRUE(letGo.empty()) << "what the process kept made the room";
        EXPECT_EQ(BitmapPool::bytesKept() + SystemAllocator::heapBytesKept(), 0u);

        budget.setLimit(budget.bytesHeld() + 50);
        EXPECT_NE(budget.take({page, Use::Bitmap, 100, CGRectMake(0, 200, 10, 10)}), 0u);
        EXPECT_EQ(letGo, std::vector<std::string>{"far below"});
        EXPECT_NE(budget.take({page, Use::Bitmap, 100, CGRectMake(0, 300, 10, 10)}), 0u) << "nothing else yields";
        EXPECT_EQ(letGo, (std::vector<std::string>{"far below", "within a screen below"}));
        budget.removePage(page);
        pages.pop_back();
    }
}

// A page shown nowhere takes room only of its own shares and of other pages shown nowhere, whatever
// lies farther on a shown page; a shown page takes the room of anything of a page shown nowhere.
TEST_F(WebViewBudgetTest, APageShownNowhereTakesRoomOnlyOfPagesShownNowhere) {
    budget.setLimit(300);
    const uint64_t shown = newPage(CGRectMake(0, 0, 320, 480)), hidden = newPage(std::nullopt), other = newPage(std::nullopt);
    held(shown, "shown, far below", CGRectMake(0, 9000, 10, 10));
    held(other, "another page shown nowhere", CGRectMake(0, 0, 10, 10));
    held(hidden, "its own", CGRectMake(0, 0, 10, 10));
    EXPECT_NE(budget.take({hidden, Use::Body, 200}), 0u);
    EXPECT_EQ(letGo, (std::vector<std::string>{"another page shown nowhere", "its own"}));
    EXPECT_EQ(budget.take({hidden, Use::Body, 100}), 0u) << "the shown page's picture far below stays";
    EXPECT_NE(budget.take({shown, Use::Body, 100, CGRectMake(0, 0, 10, 10)}), 0u);
    EXPECT_EQ(letGo.back(), "shown, far below");
}

// What a wait is granted is taken for it there and then, so that its page never finds the room gone;
// a wait is weighed only when room may have come (a release, a page shown elsewhere, a higher limit),
// nearest first, and one that does not fit stays waiting without anything being let go for it.
TEST_F(WebViewBudgetTest, AWaitIsGrantedItsShareOnlyWhenRoomComes) {
    budget.setLimit(300);
    const uint64_t page = newPage(CGRectMake(0, 0, 320, 480));
    const uint64_t first = budget.take({page, Use::Body, 100, CGRectMake(0, 0, 10, 10)});
    const uint64_t second = budget.take({page, Use::Body, 100, CGRectMake(0, 0, 10, 10)});
    held(page, "on screen", CGRectMake(0, 0, 10, 10));
    std::vector<std::pair<std::string, uint64_t>> granted;
    const auto wait = [&](const char* name, CGRect box, size_t bytes) {
        return budget.waitForRoom({page, Use::Bitmap, bytes, box}, [&granted, name](uint64_t share) { granted.emplace_back(name, share); });
    };
    EXPECT_NE(wait("far", CGRectMake(0, 4000, 10, 10), 100), 0u);
    EXPECT_NE(wait("near", CGRectMake(0, 600, 10, 10), 100), 0u);
    EXPECT_NE(wait("large", CGRectMake(0, 500, 10, 10), 200), 0u);
    EXPECT_EQ(wait("past the limit", CGRectMake(0, 0, 10, 10), 301), 0u);
    loop.runUntilIdle();
    EXPECT_TRUE(granted.empty()) << "nothing was released";
    EXPECT_EQ(budget.waiting(), 3u);

    budget.release(first);
    EXPECT_TRUE(granted.empty()) << "told on a later turn";
    loop.runUntilIdle();
    ASSERT_EQ(granted.size(), 1u);
    EXPECT_EQ(granted[0].first, "near") << "the nearest that fits: the large one does not";
    EXPECT_TRUE(budget.holds(granted[0].second));
    EXPECT_EQ(budget.bytesHeld(), 300u) << "taken for it";
    budget.release(second);
    budget.release(granted[0].second);
    loop.runUntilIdle();
    ASSERT_EQ(granted.size(), 2u);
    EXPECT_EQ(granted[1].first, "large");
    EXPECT_EQ(budget.waiting(), 1u);
    EXPECT_TRUE(letGo.empty()) << "nothing on screen went for a wait";
}

// A bitmap's room is never made of the bytes it is decoded from: where they are all that could yield,
// the claim does not fit, and a wait for it is granted only once other room comes; kept bytes of
// other pictures as far as the claim go for it. A first load (the page's layout waits for its size)
// takes the room of its own page's kept bytes wherever they lie.
TEST_F(WebViewBudgetTest, ABitmapsRoomIsNeverMadeOfItsOwnBytes) {
    struct Row {
        const char* name;
        bool otherBytesAsFar;   // another picture's bytes beside its own, as far as the claim
        bool otherBytesNearer;  // another picture's bytes nearer the screen than the claim
        bool fits;
    };
    const Row rows[] = {
        {"its own bytes alone", false, false, false},
        {"another's bytes as far", true, false, true},
        {"another's bytes nearer", false, true, false},
    };
    const CGRect below = CGRectMake(0, 700, 100, 100);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        budget.setLimit(300);
        letGo.clear();
        const uint64_t page = newPage(CGRectMake(0, 0, 320, 480));
        const uint64_t own = held(page, "its own bytes", below, Use::Bytes, row.otherBytesAsFar || row.otherBytesNearer ? 150 : 250);
        if (row.otherBytesAsFar) held(page, "another's bytes", below, Use::Bytes, 100);
        if (row.otherBytesNearer) held(page, "another's bytes", CGRectMake(0, 500, 100, 100), Use::Bytes, 100);
        const uint64_t bitmap = budget.take({page, Use::Bitmap, 100, below, own});
        EXPECT_EQ(bitmap != 0, row.fits);
        EXPECT_TRUE(budget.holds(own));
        if (!row.fits) {
            std::vector<uint64_t> granted;
            ASSERT_NE(budget.waitForRoom({page, Use::Bitmap, 100, below, own}, [&](uint64_t share) { granted.push_back(share); }), 0u);
            // Shown elsewhere, its own bytes lie no farther from it than before: still no room.
            budget.setShown(page, CGRectMake(0, 100, 320, 480));
            loop.runUntilIdle();
            EXPECT_TRUE(granted.empty());
            EXPECT_TRUE(budget.holds(own));
            budget.setLimit(400);
            loop.runUntilIdle();
            EXPECT_EQ(granted.size(), 1u);
        }
        budget.removePage(page);
        std::erase(pages, page);
        EXPECT_EQ(budget.bytesHeld(), 0u);
    }

    budget.setLimit(300);
    letGo.clear();
    const uint64_t page = newPage(CGRectMake(0, 0, 320, 480));
    held(page, "kept bytes just below", CGRectMake(0, 500, 100, 100), Use::Bytes, 200);
    EXPECT_EQ(budget.take({page, Use::Body, 200, CGRectMake(0, 9000, 10, 10)}), 0u) << "a load again far below";
    EXPECT_NE(budget.take({page, Use::Body, 200, CGRectMake(0, 9000, 10, 10), 0, true}), 0u) << "a first load";
    EXPECT_EQ(letGo, (std::vector<std::string>{"kept bytes just below"}));
}

// Room that comes goes to the claims waiting for it, nearest first, before a claim farther than them is
// taken, so that no wait is passed over for what came after it; a wait holds back no claim that fits
// beside it.
TEST_F(WebViewBudgetTest, RoomThatComesGoesToTheWaitingBeforeAClaimFarther) {
    budget.setLimit(300);
    const uint64_t page = newPage(CGRectMake(0, 0, 320, 480));
    const uint64_t first = held(page, "on screen", CGRectMake(0, 0, 10, 10));
    held(page, "on screen too", CGRectMake(0, 100, 10, 10));
    held(page, "on screen as well", CGRectMake(0, 200, 10, 10));
    std::vector<uint64_t> granted;
    ASSERT_NE(budget.waitForRoom({page, Use::Body, 100, CGRectMake(0, 500, 10, 10)}, [&](uint64_t share) { granted.push_back(share); }), 0u);
    budget.release(first);
    // Before the waits are weighed on the next turn, a claim farther comes: the room is the wait's.
    EXPECT_EQ(budget.take({page, Use::Bitmap, 100, CGRectMake(0, 900, 10, 10)}), 0u);
    loop.runUntilIdle();
    ASSERT_EQ(granted.size(), 1u);
    EXPECT_EQ(budget.bytesHeld(), 300u);
    EXPECT_EQ(budget.waiting(), 0u);
}

// A wait granted (its room taken for it) and stopped by its page before it was told gives back what
// it took: all of a new share, and only what it grew a share by, which stays its page's.
TEST_F(WebViewBudgetTest, AWaitStoppedBeforeItIsToldGivesBackWhatItTook) {
    budget.setLimit(400);
    const uint64_t page = newPage(CGRectMake(0, 0, 320, 480));
    const uint64_t body = budget.take({page, Use::Body, 100, CGRectMake(0, 0, 10, 10)});
    const uint64_t filler = budget.take({page, Use::Body, 300, CGRectMake(0, 0, 10, 10)});
    WebViewBudget::Claim more{page, Use::Body, 100, CGRectMake(0, 0, 10, 10)};
    more.growing = body;
    std::vector<uint64_t> told;
    const uint64_t grow = budget.waitForRoom(more, [&](uint64_t share) { told.push_back(share); });
    const uint64_t fresh = budget.waitForRoom({page, Use::Bitmap, 100, CGRectMake(0, 100, 10, 10)}, [&](uint64_t share) { told.push_back(share); });
    budget.release(filler);
    // A claim farther comes before the waits are weighed: they are granted first, and told later.
    EXPECT_NE(budget.take({page, Use::Bitmap, 100, CGRectMake(0, 900, 10, 10)}), 0u);
    EXPECT_EQ(budget.bytesHeld(), 400u);
    budget.stopWaiting(grow);
    budget.stopWaiting(fresh);
    loop.runUntilIdle();
    EXPECT_TRUE(told.empty());
    EXPECT_TRUE(budget.holds(body)) << "the share it grew stays";
    EXPECT_EQ(budget.bytesHeld(), 200u);
}

// The drawing pool's idle buffers count whenever they are kept: given back past the room the budget
// leaves, what no page wants (farther than a screen from where its page shows) goes, for good, not to
// the pool; past that, the pool keeps less. A claim takes them back to the system only where that
// makes it fit: one of a page shown nowhere that fits no better without them leaves them.
TEST_F(WebViewBudgetTest, TheDrawingPoolsIdleBuffersCountWheneverTheyAreKept) {
    BitmapPool::releaseIdle();
    const int width = 640, height = 400;   // a buffer of a megabyte
    const size_t buffer = static_cast<size_t>(width) * height * 4;
    budget.setLimit(3 * buffer);
    const uint64_t page = newPage(CGRectMake(0, 0, 320, 480));
    held(page, "far below", CGRectMake(0, 4000, 10, 10), Use::Bitmap, buffer);
    held(page, "on screen", CGRectMake(0, 0, 10, 10), Use::Bitmap, buffer);
    const auto frame = [&] { cairo_surface_destroy(BitmapPool::createSurface(width, height)); };
    frame();
    frame();   // the same buffer again: the pool keeps one
    loop.runUntilIdle();
    EXPECT_TRUE(letGo.empty()) << "within the room";
    EXPECT_EQ(BitmapPool::bytesKept(), buffer);
    cairo_surface_t* both[] = {BitmapPool::createSurface(width, height), BitmapPool::createSurface(width, height)};
    for (cairo_surface_t* surface : both) cairo_surface_destroy(surface);
    loop.runUntilIdle();
    EXPECT_EQ(letGo, (std::vector<std::string>{"far below"}));
    EXPECT_EQ(BitmapPool::bytesKept(), 2 * buffer);
    EXPECT_LE(budget.bytesHeld() + BitmapPool::bytesKept(), budget.limit());

    // More than the room past what a screen shows: the pool keeps less.
    cairo_surface_t* three[] = {BitmapPool::createSurface(width, height), BitmapPool::createSurface(width, height),
                                BitmapPool::createSurface(width, height)};
    for (cairo_surface_t* surface : three) cairo_surface_destroy(surface);
    loop.runUntilIdle();
    EXPECT_EQ(letGo.size(), 1u) << "what is on screen stays";
    EXPECT_EQ(BitmapPool::bytesKept(), 2 * buffer);

    // A page shown nowhere takes no room of a shown page's: without the idle buffers it would not fit
    // either, so they stay.
    const uint64_t hidden = newPage(std::nullopt);
    EXPECT_EQ(budget.take({hidden, Use::Bitmap, 2 * buffer + 1, CGRectMake(0, 0, 10, 10)}), 0u);
    EXPECT_EQ(BitmapPool::bytesKept(), 2 * buffer);
    EXPECT_NE(budget.take({hidden, Use::Bitmap, buffer, CGRectMake(0, 0, 10, 10)}), 0u) << "fits once the pool gives one back";
    EXPECT_EQ(BitmapPool::bytesKept(), buffer);
}

// The budget is the main thread's: a buffer given back past the room on another thread lets nothing
// go there, and goes to the system.
TEST_F(WebViewBudgetTest, ABufferGivenBackPastTheRoomOnAnotherThreadLetsNothingGo) {
    BitmapPool::releaseIdle();
    const int width = 640, height = 400;
    const size_t buffer = static_cast<size_t>(width) * height * 4;
    budget.setLimit(2 * buffer);
    const uint64_t page = newPage(CGRectMake(0, 0, 320, 480));
    held(page, "far below", CGRectMake(0, 4000, 10, 10), Use::Bitmap, buffer);
    cairo_surface_t* both[] = {BitmapPool::createSurface(width, height), BitmapPool::createSurface(width, height)};
    std::thread([&] {
        for (cairo_surface_t* surface : both) cairo_surface_destroy(surface);
    }).join();
    loop.runUntilIdle();
    EXPECT_TRUE(letGo.empty());
    EXPECT_EQ(BitmapPool::bytesKept(), buffer) << "the one within the room kept";
}

// The drawing pool's idle pixel buffers count in the room. They go back to the system only when
// nothing farther yields: the next frame would take a screen's buffer again at once, outside the
// count, faulting every page of it in afresh.
TEST_F(WebViewBudgetTest, TheDrawingPoolsIdleBuffersCountAndGoOnlyWhenNothingFartherYields) {
    // A frame of the screen drawn and done with leaves its buffer idle in the pool.
    BitmapPool::releaseIdle();
    cairo_surface_destroy(BitmapPool::createSurface(640, 1136));
    const size_t idle = BitmapPool::bytesKept();
    ASSERT_GT(idle, 0u);
    budget.setLimit(idle + 200);
    const uint64_t page = newPage(CGRectMake(0, 0, 320, 480));
    held(page, "far below", CGRectMake(0, 4000, 10, 10));
    EXPECT_NE(budget.take({page, Use::Bitmap, 150, CGRectMake(0, 0, 10, 10)}), 0u);
    EXPECT_EQ(letGo, (std::vector<std::string>{"far below"}));
    EXPECT_EQ(BitmapPool::bytesKept(), idle) << "the frame's buffer stays";
    // Nothing else yields (what is left is on screen): the pool's buffers go.
    EXPECT_NE(budget.take({page, Use::Bitmap, 150, CGRectMake(0, 100, 10, 10)}), 0u);
    EXPECT_EQ(BitmapPool::bytesKept(), 0u);
    EXPECT_EQ(letGo.size(), 1u);
}

}  // namespace
