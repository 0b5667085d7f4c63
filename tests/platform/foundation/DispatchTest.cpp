/*
 * Checks the order, thread and timing of blocks given to the main, global and serial queues. The
 * test body runs on the main thread, so main-queue blocks run only when the body lets the run loop
 * turn, and delayed blocks only when it advances the manual clock. Code on other threads reports
 * through atomics and wakes the loop so that a waiting runUntil looks at its condition again.
 * Blocks capture the test's locals by reference, so each body has to wait for them before it
 * returns.
 */
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSRunLoop.h"

namespace {

class DispatchTest : public ::testing::Test {
protected:
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    // A new clock for each test: time stands still until the body calls advance.
    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
};

TEST_F(DispatchTest, MainQueueAsyncRunsLaterInOrder) {
    std::vector<int> order;
    for (int i = 0; i < 5; ++i) DispatchQueue::main()->async([&, i] { order.push_back(i); });
    EXPECT_TRUE(order.empty());   // never inside the call that asked
    loop.runUntilIdle();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(DispatchTest, MainQueueSyncRunsInlineOnTheMainThreadAndWaitsElsewhere) {
    bool inline_ = false;
    // This thread is the one that turns the loop, so queueing the block and waiting for it here
    // would never end. It must run in place.
    DispatchQueue::main()->sync([&] { inline_ = true; });
    EXPECT_TRUE(inline_);

    std::atomic<bool> ranOnMain = false, threadDone = false;
    std::thread worker([&] {
        DispatchQueue::main()->sync([&] { ranOnMain = NSRunLoop::isMainThread(); });
        // sync returned, so the block has run
        threadDone = ranOnMain.load();
        // The flag changes outside the loop, which may be asleep by now.
        loop.wakeUp();
    });
    // The loop must turn before the join: the worker is blocked in sync until this thread runs its
    // block, so joining first would deadlock.
    EXPECT_TRUE(loop.runUntil([&] { return threadDone.load(); }));
    worker.join();
}

TEST_F(DispatchTest, MainQueueAfterIsTimedOnTheClockAndRunsWhileTracking) {
    bool ran = false;
    DispatchQueue::main()->after(2.0, [&] { ran = true; });
    loop.pushMode(UITrackingRunLoopMode);
    // No loop call follows, so advance itself must run blocks that have come due: nothing at 1.9
    // seconds, the block at 2.0.
    clock->advance(1.9);
    EXPECT_FALSE(ran);
    clock->advance(0.1);
    EXPECT_TRUE(ran);
}

TEST_F(DispatchTest, GlobalQueueResultReturnsThroughTheMainQueue) {
    std::thread::id workerThread;
    int result = 0;
    bool onMain = false;
    DispatchQueue::global()->async([&] {
        std::thread::id me = std::this_thread::get_id();
        int computed = 6 * 7;
        // Copies the worker's values, since its frame is gone when this block runs. The plain
        // variables need no lock because only the main thread touches them.
        DispatchQueue::main()->async([&, me, computed] {
            workerThread = me;
            result = computed;
            onMain = NSRunLoop::isMainThread();
        });
    });
    EXPECT_TRUE(loop.runUntil([&] { return result != 0; }));
    EXPECT_EQ(result, 42);
    EXPECT_TRUE(onMain);
    EXPECT_NE(workerThread, std::this_thread::get_id());
}

TEST_F(DispatchTest, GlobalQueueAfterWaitsForTheClockThenRunsOnAPoolThread) {
    std::atomic<int> state = 0;   // 1: ran on the main thread (wrong), 2: ran on a pool thread
    DispatchQueue::global(DispatchQueue::Priority::Background)->after(1.0, [&] {
        state = NSRunLoop::isMainThread() ? 1 : 2;
        NSRunLoop::mainRunLoop().wakeUp();
    });
    // Gives the block a chance to run too early; with the clock still at its start, the wait has
    // to end unmet.
    EXPECT_FALSE(loop.runUntil([&] { return state != 0; }, 0.05));
    clock->advance(1.0);
    EXPECT_TRUE(loop.runUntil([&] { return state != 0; }));
    EXPECT_EQ(state, 2);
}

TEST_F(DispatchTest, SerialQueueRunsBlocksFromManyThreadsOneAtATimeInOrder) {
    constexpr int kThreads = 4, kBlocks = 500;
    auto queue = DispatchQueue::serial("test.serial");
    std::vector<std::pair<int, int>> seen;   // touched only by the queue's blocks
    std::atomic<int> inside = 0, overlaps = 0, done = 0;

    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t) {
        producers.emplace_back([&, t] {
            for (int i = 0; i < kBlocks; ++i) {
                queue->async([&, t, i] {
                    // A count other than zero on entry means another block is still between its
                    // add and its subtract.
                    if (inside.fetch_add(1) != 0) ++overlaps;
                    seen.emplace_back(t, i);
                    inside.fetch_sub(1);
                    if (done.fetch_add(1) + 1 == kThreads * kBlocks) NSRunLoop::mainRunLoop().wakeUp();
                });
            }
        });
    }
    for (auto& p : producers) p.join();
    ASSERT_TRUE(loop.runUntil([&] { return done.load() == kThreads * kBlocks; }));
    // A sync block runs after every block queued before it, so `seen` is complete and settled.
    queue->sync([] {});

    EXPECT_EQ(overlaps, 0);
    ASSERT_EQ(seen.size(), size_t(kThreads * kBlocks));
    // Holds the next number expected from each producer. Blocks of different threads may
    // interleave freely, but those of one thread must come out as 0, 1, 2 and so on.
    std::vector<int> next(kThreads, 0);
    for (auto [t, i] : seen) {
        EXPECT_EQ(i, next[t]) << "thread " << t;
        next[t] = i + 1;
    }
}

TEST_F(DispatchTest, SerialQueueSyncWaitsForEarlierBlocks) {
    auto queue = DispatchQueue::serial("test.sync");
    // Needs no lock: the queue's blocks append one at a time, and sync returns only after the last
    // of them.
    std::vector<int> order;
    for (int i = 0; i < 100; ++i) queue->async([&, i] { order.push_back(i); });
    queue->sync([&] { order.push_back(100); });
    ASSERT_EQ(order.size(), 101u);
    for (int i = 0; i <= 100; ++i) EXPECT_EQ(order[i], i);
}

TEST_F(DispatchTest, PoolNeverStarvesABlockThatAnEarlierOneWaitsFor) {
    // More waiters than a fixed pool of the machine's size would have threads: each is released
    // only by a block queued after all of them.
    constexpr int kWaiters = 32;
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
    std::atomic<int> finished = 0;
    for (int i = 0; i < kWaiters; ++i) {
        DispatchQueue::global()->async([&] {
            {
                std::unique_lock lock(mutex);
                cv.wait(lock, [&] { return open; });
            }
            // Last touch of this test's frame: once all have counted, the test may end.
            if (++finished == kWaiters) NSRunLoop::mainRunLoop().wakeUp();
        });
    }
    DispatchQueue::global(DispatchQueue::Priority::Low)->async([&] {
        std::lock_guard lock(mutex);
        open = true;
        // Notifying under the lock keeps cv alive during the call, since no waiter can leave its
        // wait, and so let the test end, until the lock is released.
        cv.notify_all();
    });
    EXPECT_TRUE(loop.runUntil([&] { return finished.load() == kWaiters; }));
}

TEST_F(DispatchTest, DispatchOnceRunsOnceAcrossThreads) {
    DispatchOnceToken token;
    std::atomic<int> runs = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) threads.emplace_back([&] { dispatchOnce(token, [&] { ++runs; }); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(runs, 1);
}

TEST(DispatchQueueDeathTest, SerialSyncOntoItselfAborts) {
    // This style runs the test program afresh for the death check instead of only forking, which
    // matters in a process that already has threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto queue = DispatchQueue::serial("test.self");
    // The inner sync would wait for the outer block, which in turn waits for it. The queue has to
    // notice this and abort with a message containing "from itself".
    EXPECT_DEATH(queue->sync([&] { queue->sync([] {}); }), "from itself");
}

}  // namespace
