/*
 * Tests NSOperationQueue together with the operations it runs: its width limit, cancelling, count
 * observers, and operations that finish long after start() has returned. Work runs on queue
 * threads while each test body stays on the main thread and waits by turning the main run loop
 * until a condition holds. A shared Gate keeps operations inside main() so that a test can look at
 * a steady state, and releasing it lets them end. A test that leaves operations in a queue of
 * width zero has to raise the width again, since TearDown waits for the count to reach zero.
 */
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSBlockOperation.h"
#include "platform/foundation/NSOperation.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/NSRunLoop.h"

namespace {

// Operations that hold their worker thread until the test opens the gate, counting how many are
// inside main() at once.
struct Gate {
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
    std::atomic<int> inside = 0, mostInside = 0, ran = 0;

    void pass() {
        int now = ++inside;
        // Raises the maximum without a lock. A failed exchange reloads seen, so with now 3 and
        // seen 2, another thread storing 4 makes seen 4 and ends the loop without lowering the
        // value.
        for (int seen = mostInside; now > seen && !mostInside.compare_exchange_weak(seen, now);) {}
        // The tests wait for inside from the main run loop, so the loop is woken to look at the
        // new count before this thread blocks.
        NSRunLoop::mainRunLoop().wakeUp();
        std::unique_lock lock(mutex);
        // The predicate lets an operation that arrives after the release pass straight through,
        // and guards against spurious wakeups.
        cv.wait(lock, [&] { return open; });
        --inside;
        ++ran;
    }
    // Never closes the gate again, so a test may call it and TearDown may call it a second time
    // without harm.
    void release() {
        std::lock_guard lock(mutex);
        open = true;
        cv.notify_all();
    }
};

class GatedOperation : public NSOperation {
public:
    explicit GatedOperation(Gate& gate) : gate_(gate) {}
    void main() override { gate_.pass(); }

private:
    // Only a reference: the gate has to outlive each operation built on it.
    Gate& gate_;
};

// A request-like operation: start() hops to the main thread and returns at once; the work ends when
// the test says so, on the main thread.
class MainThreadOperation : public NSOperation {
public:
    bool isAsynchronous() const override { return true; }
    void start() override {
        startedOnMain = NSRunLoop::isMainThread();
        // A cancelled operation still has to mark itself finished, or it would stay in the queue
        // and the count would never reach zero.
        if (isCancelled()) {
            setFinished(true);
            return;
        }
        setExecuting(true);
        // Needs the operation to be owned by a shared_ptr. The captured copy keeps it alive until
        // the block has run on the main thread.
        auto self = std::static_pointer_cast<MainThreadOperation>(shared_from_this());
        DispatchQueue::main()->async([self] { self->connected = true; });
    }
    void complete() { finish(); }

    // Starts as true, so reading false proves that start() ran, and ran off the main thread.
    std::atomic<bool> startedOnMain = true;
    bool connected = false;   // main thread only
};

class OperationQueueTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The queue is the test's own: it must be empty before it goes.
        gate.release();
        // Only works after the release above, because operations waiting at the gate would keep
        // the count above zero.
        EXPECT_TRUE(loop.runUntil([&] { return queue.operationCount() == 0; }));
        loop.runUntilIdle();
    }

    std::shared_ptr<GatedOperation> gated() { return std::make_shared<GatedOperation>(gate); }

    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    // Declared before the queue and therefore destroyed after it, as members go in reverse order.
    Gate gate;
    NSOperationQueue queue;
};

TEST_F(OperationQueueTest, WidthZeroHoldsOperationsUntilTheWidthIsRaised) {
    queue.setMaxConcurrentOperationCount(0);
    std::atomic<bool> ran = false;
    auto op = NSBlockOperation::blockOperationWithBlock([&] {
        ran = true;
        NSRunLoop::mainRunLoop().wakeUp();
    });
    queue.addOperation(op);
    // Expected to time out: the block must not run during this wait.
    EXPECT_FALSE(loop.runUntil([&] { return ran.load(); }, 0.1));
    EXPECT_FALSE(op->isExecuting());
    EXPECT_FALSE(op->isFinished());
    EXPECT_EQ(queue.operationCount(), 1u);

    queue.setMaxConcurrentOperationCount(1);
    EXPECT_TRUE(loop.runUntil([&] { return op->isFinished(); }));
    EXPECT_TRUE(ran);
    // Waited for separately, since a finished operation may still be counted for a moment.
    EXPECT_TRUE(loop.runUntil([&] { return queue.operationCount() == 0; }));
}

class OperationQueueWidth : public OperationQueueTest, public ::testing::WithParamInterface<int> {};

TEST_P(OperationQueueWidth, RunsAtMostThatManyAtOnce) {
    const int width = GetParam();
    // One more than the largest width tested, 6, so at least one operation has to wait at every
    // width.
    constexpr int kOperations = 7;
    queue.setMaxConcurrentOperationCount(width);
    for (int i = 0; i < kOperations; ++i) queue.addOperation(gated());

    ASSERT_TRUE(loop.runUntil([&] { return gate.inside.load() == width; }));
    // Give a faulty queue the chance to start one more before looking.
    loop.runUntil([] { return false; }, 0.05);
    EXPECT_EQ(gate.inside, width);
    int executing = 0;
    // operations() also lists those still waiting, so only the executing ones are added up.
    for (auto& op : queue.operations()) executing += op->isExecuting();
    EXPECT_EQ(executing, width);

    gate.release();
    ASSERT_TRUE(loop.runUntil([&] { return queue.operationCount() == 0; }));
    EXPECT_EQ(gate.ran, kOperations);
    // Also catches a brief excess while the slots were being refilled after the release, which the
    // earlier look at inside could not see.
    EXPECT_EQ(gate.mostInside, width);
}

INSTANTIATE_TEST_SUITE_P(Widths, OperationQueueWidth, ::testing::Values(1, 2, 3, 6));

TEST_F(OperationQueueTest, UnlimitedByDefault) {
    EXPECT_EQ(queue.maxConcurrentOperationCount(), NSOperationQueueDefaultMaxConcurrentOperationCount);
    for (int i = 0; i < 10; ++i) queue.addOperation(gated());
    // No operation can leave before the gate opens, so ten inside means ten running at once.
    EXPECT_TRUE(loop.runUntil([&] { return gate.inside.load() == 10; }));
}

TEST_F(OperationQueueTest, CancelledQueuedOperationFinishesWithoutRunningEvenAtWidthZero) {
    queue.setMaxConcurrentOperationCount(0);
    std::atomic<bool> ran = false;
    auto op = NSBlockOperation::blockOperationWithBlock([&] { ran = true; });
    auto kept = NSBlockOperation::blockOperationWithBlock([] {});
    queue.addOperation(op);
    queue.addOperation(kept);
    op->cancel();
    EXPECT_TRUE(op->isCancelled());
    EXPECT_TRUE(loop.runUntil([&] { return op->isFinished(); }));
    EXPECT_FALSE(ran);
    ASSERT_TRUE(loop.runUntil([&] { return queue.operationCount() == 1; }));
    EXPECT_EQ(queue.operations().front(), kept);   // the other one is still held
    // Lets the kept operation run, so that TearDown can see the queue empty.
    queue.setMaxConcurrentOperationCount(1);
}

TEST_F(OperationQueueTest, CancelAllLeavesRunningWorkToNoticeAndDropsTheRest) {
    queue.setMaxConcurrentOperationCount(1);
    std::atomic<bool> sawCancel = false, laterRan = false;
    auto running = NSBlockOperation::blockOperationWithBlock([&](NSBlockOperation& self) {
        gate.pass();
        // Read after the gate, and the test cancels before it opens the gate, so the flag is
        // already set by then.
        sawCancel = self.isCancelled();
    });
    queue.addOperation(running);
    for (int i = 0; i < 3; ++i) queue.addOperation(NSBlockOperation::blockOperationWithBlock([&] { laterRan = true; }));
    ASSERT_TRUE(loop.runUntil([&] { return gate.inside.load() == 1; }));

    queue.cancelAllOperations();
    // The waiting ones leave while the running one still holds the only slot.
    EXPECT_TRUE(loop.runUntil([&] { return queue.operationCount() == 1; }));
    gate.release();
    EXPECT_TRUE(loop.runUntil([&] { return queue.operationCount() == 0; }));
    EXPECT_TRUE(sawCancel);
    EXPECT_FALSE(laterRan);
}

TEST_F(OperationQueueTest, CountObserverHearsEveryChangeInOrderOnTheMainThread) {
    std::vector<NSUInteger> counts;
    bool onMain = true;
    uint64_t id = queue.addOperationCountObserver([&](NSUInteger count) {
        onMain = onMain && NSRunLoop::isMainThread();
        counts.push_back(count);
    });
    // With nothing able to start, the two additions are the only changes, giving exactly 1 and 2.
    queue.setMaxConcurrentOperationCount(0);
    queue.addOperation(gated());
    queue.addOperation(gated());
    loop.runUntilIdle();
    EXPECT_EQ(counts, (std::vector<NSUInteger>{1, 2}));

    queue.setMaxConcurrentOperationCount(2);
    gate.release();
    // Waits for the observer's list and not for operationCount(), because the calls on the main
    // thread may come after the count has changed.
    EXPECT_TRUE(loop.runUntil([&] { return counts.size() == 4; }));
    EXPECT_EQ(counts, (std::vector<NSUInteger>{1, 2, 1, 0}));
    EXPECT_TRUE(onMain);

    queue.removeOperationCountObserver(id);
    // Adding and finishing this block changes the count twice more, yet the removed observer must
    // still have heard only four changes.
    queue.addOperationWithBlock([] {});
    EXPECT_TRUE(loop.runUntil([&] { return queue.operationCount() == 0; }));
    loop.runUntilIdle();
    EXPECT_EQ(counts.size(), 4u);
}

TEST_F(OperationQueueTest, ConcurrentOperationHoldsItsSlotUntilItFinishes) {
    queue.setMaxConcurrentOperationCount(1);
    auto first = std::make_shared<MainThreadOperation>();
    auto second = std::make_shared<MainThreadOperation>();
    queue.addOperation(first);
    queue.addOperation(second);

    ASSERT_TRUE(loop.runUntil([&] { return first->connected; }));
    EXPECT_FALSE(first->startedOnMain);   // start() ran on a queue thread
    EXPECT_TRUE(first->isExecuting());
    // The first operation's start() has long returned, but the only slot stays taken until
    // finish().
    EXPECT_FALSE(loop.runUntil([&] { return second->isExecuting(); }, 0.05));

    first->complete();
    // Checked without turning the loop: complete() changes the state before it returns.
    EXPECT_TRUE(first->isFinished());
    EXPECT_FALSE(first->isExecuting());
    ASSERT_TRUE(loop.runUntil([&] { return second->connected; }));
    EXPECT_EQ(queue.operationCount(), 1u);

    // Cancelled while executing, it leaves when it marks itself finished.
    second->cancel();
    EXPECT_EQ(queue.operationCount(), 1u);
    second->complete();
    EXPECT_TRUE(loop.runUntil([&] { return queue.operationCount() == 0; }));
}

TEST_F(OperationQueueTest, ConcurrentOperationCancelledBeforeStartFinishesThroughItsStart) {
    queue.setMaxConcurrentOperationCount(0);
    auto op = std::make_shared<MainThreadOperation>();
    queue.addOperation(op);
    // Even at width zero the queue calls start() on a cancelled operation. That takes the early
    // exit, so it finishes and connected stays false.
    op->cancel();
    EXPECT_TRUE(loop.runUntil([&] { return queue.operationCount() == 0; }));
    EXPECT_TRUE(op->isFinished());
    EXPECT_FALSE(op->connected);
}

TEST_F(OperationQueueTest, AnOperationJoinsOneQueueOnceAndNeverWhenFinished) {
    // Keeps the operation unstarted, so both refusals below come from its already being in a queue
    // and not from its being finished.
    queue.setMaxConcurrentOperationCount(0);
    auto op = NSBlockOperation::blockOperationWithBlock([] {});
    queue.addOperation(op);
    EXPECT_THROW(queue.addOperation(op), std::invalid_argument);
    NSOperationQueue other;
    EXPECT_THROW(other.addOperation(op), std::invalid_argument);

    auto done = NSBlockOperation::blockOperationWithBlock([] {});
    done->start();   // run directly, as a URL image view runs its lookup
    EXPECT_TRUE(done->isFinished());
    EXPECT_THROW(queue.addOperation(done), std::invalid_argument);
    queue.setMaxConcurrentOperationCount(1);
}

}  // namespace
