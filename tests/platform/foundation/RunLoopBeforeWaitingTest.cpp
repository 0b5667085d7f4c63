/*
 * Tests the callbacks that the main run loop makes when it is about to wait. Observers and queued
 * blocks append to one log, whose order shows when each ran. The loop is shared by the whole
 * process, so observers added through observe() are removed after each test.
 */
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Clock.h"
#include "platform/foundation/NSRunLoop.h"

namespace {

class BeforeWaitingTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The callbacks capture the fixture or locals of the test, so none may stay registered
        // past its end.
        for (const uint64_t id : observers) loop.removeBeforeWaitingObserver(id);
    }
    uint64_t observe(std::function<void()> callback) {
        observers.push_back(loop.addBeforeWaitingObserver(std::move(callback)));
        return observers.back();
    }

    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
    std::vector<uint64_t> observers;
    std::vector<std::string> log;
};

TEST_F(BeforeWaitingTest, RunsOnceTheTurnsWorkIsDoneAndOnlyWhenTheLoopWouldWait) {
    observe([this] { log.push_back("waiting"); });
    loop.enqueue([this] { log.push_back("block"); });
    loop.runUntilIdle();   // never waits
    // A timeout of zero leaves nothing to wait for, so the observer stays silent.
    loop.runOnce(0);
    EXPECT_EQ(log, (std::vector<std::string>{"block"}));

    loop.enqueue([this] { log.push_back("block"); });
    loop.runOnce(0.001);   // runs the block: no wait this turn
    loop.runOnce(0.001);   // nothing left: about to wait
    EXPECT_EQ(log, (std::vector<std::string>{"block", "block", "waiting"}));
}

TEST_F(BeforeWaitingTest, WorkAnObserverQueuesRunsBeforeTheLoopWaits) {
    int drawn = 0;
    observe([this, &drawn] {
        // Queues work on the first call only; the loop must run it instead of sleeping out the 30
        // seconds allowed below.
        if (++drawn == 1) loop.enqueue([this] { log.push_back("queued by the observer"); });
    });
    const auto start = std::chrono::steady_clock::now();
    loop.runOnce(30);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(log, (std::vector<std::string>{"queued by the observer"}));
}

TEST_F(BeforeWaitingTest, AnObserverRemovedDuringATurnIsNotCalledAgain) {
    uint64_t second = 0;
    observe([&] {
        log.push_back("first");
        // Captured by reference, as second gets its id only after this observer is registered.
        loop.removeBeforeWaitingObserver(second);
    });
    second = observe([this] { log.push_back("second"); });
    loop.runOnce(0.001);
    loop.runOnce(0.001);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "first"}));
}

}  // namespace
