#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSTimer.h"

namespace {

class RunLoopTest : public ::testing::Test {
protected:
    // Seconds since the test began, rounded to the microsecond, for readable expectations.
    double elapsed() const { return std::round((NSDate::date().timeIntervalSince1970 - start) * 1e6) / 1e6; }

    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
    double start = clock->now();
    std::vector<std::string> log;
};

struct Target {
    int fired = 0;
};

TEST_F(RunLoopTest, AdvanceFiresEverythingDueInTimeOrderFirstScheduledFirst) {
    auto stamp = [this](std::string name) { log.push_back(name + "@" + std::to_string(elapsed()).substr(0, 3)); };
    NSTimer::scheduledTimerWithTimeInterval(0.3, false, [&](NSTimer&) { stamp("c"); });
    NSTimer::scheduledTimerWithTimeInterval(0.2, false, [&](NSTimer&) { stamp("b1"); });
    NSTimer::scheduledTimerWithTimeInterval(0.1, false, [&](NSTimer&) {
        stamp("a");
        // Runs before anything later, however close: the main queue drains between firings.
        DispatchQueue::main()->async([&] { stamp("queued-by-a"); });
    });
    NSTimer::scheduledTimerWithTimeInterval(0.2, false, [&](NSTimer&) { stamp("b2"); });
    loop.performAfterDelay(this, 0.2, [&] { stamp("perform"); });
    DispatchQueue::main()->after(0.1, [&] { stamp("after"); });
    DispatchQueue::main()->async([&] { stamp("async"); });

    clock->advance(0.25);
    EXPECT_EQ(log, (std::vector<std::string>{"async@0.0", "a@0.1", "queued-by-a@0.1", "after@0.1", "b1@0.2",
                                             "b2@0.2", "perform@0.2"}));
    EXPECT_DOUBLE_EQ(elapsed(), 0.25);

    log.clear();
    clock->advance(1);
    EXPECT_EQ(log, (std::vector<std::string>{"c@0.3"}));
    EXPECT_DOUBLE_EQ(elapsed(), 1.25);
}

TEST_F(RunLoopTest, AdvanceWithNothingDueMovesTimeAndDrainsTheMainQueue) {
    bool ran = false;
    DispatchQueue::main()->async([&] { DispatchQueue::main()->async([&] { ran = true; }); });
    clock->advance(5);
    EXPECT_TRUE(ran);
    EXPECT_DOUBLE_EQ(elapsed(), 5);
    EXPECT_DOUBLE_EQ(NSDate::dateWithTimeIntervalSinceNow(1).timeIntervalSince1970, start + 6);
}

// A timer sets off a block that queues itself again as long as it runs (bounded here only so that a
// loop that gives it the whole turn still ends): each turn runs it once, and the loop goes on.
TEST_F(RunLoopTest, ABlockThatQueuesItselfAgainAfterATimerTakesOneRunATurn) {
    constexpr int kForever = 10'000;
    int ran = 0;
    bool ending = false;
    std::function<void()> again = [&] {
        if (!ending && ++ran < kForever) DispatchQueue::main()->async(again);
    };
    NSTimer::scheduledTimerWithTimeInterval(0, false, [&](NSTimer&) { DispatchQueue::main()->async(again); });
    EXPECT_TRUE(loop.runOnce(0));
    EXPECT_EQ(ran, 1) << "the timer's turn ran what the timer queued, not what that queued";
    for (int turn = 2; turn <= 4; ++turn) {
        EXPECT_TRUE(loop.runOnce(0));
        EXPECT_EQ(ran, turn);
    }
    bool otherRan = false;
    DispatchQueue::main()->async([&] { otherRan = true; });
    EXPECT_TRUE(loop.runUntil([&] { return otherRan; }));
    EXPECT_EQ(ran, 5) << "what was queued beside it ran at the next turn";
    ending = true;
    loop.runOnce(0);
}

// Timers due at one time fire as one turn: after each, the blocks queued so far; what those queue
// runs after the next timer of that time. advance() lets a chain of blocks run out before time
// moves on to the next timer.
TEST_F(RunLoopTest, AdvanceRunsWhatATimerSetsOffAtThatTimersTimeAfterTheTurnsOtherTimers) {
    auto stamp = [this](std::string name) { log.push_back(name + "@" + std::to_string(elapsed()).substr(0, 3)); };
    std::function<void(int)> chain = [&](int link) {
        stamp("link" + std::to_string(link));
        if (link < 3) DispatchQueue::main()->async([&chain, link] { chain(link + 1); });
    };
    NSTimer::scheduledTimerWithTimeInterval(0.1, false, [&](NSTimer&) {
        stamp("a");
        DispatchQueue::main()->async([&] { chain(1); });
    });
    NSTimer::scheduledTimerWithTimeInterval(0.1, false, [&](NSTimer&) { stamp("b"); });
    NSTimer::scheduledTimerWithTimeInterval(0.2, false, [&](NSTimer&) { stamp("c"); });
    clock->advance(0.3);
    EXPECT_EQ(log, (std::vector<std::string>{"a@0.1", "link1@0.1", "b@0.1", "link2@0.1", "link3@0.1", "c@0.2"}));
}

// The tween's 1/60 s timer must fire once per step whatever way the test slices the second.
class RepeatingTimerSteps : public RunLoopTest, public ::testing::WithParamInterface<std::vector<double>> {};

TEST_P(RepeatingTimerSteps, FiresAtEachOfItsOwnTimes) {
    std::vector<double> times;
    auto timer = NSTimer::timerWithTimeInterval(1.0 / 60, true, [&](NSTimer&) { times.push_back(elapsed()); });
    loop.addTimer(timer, NSRunLoopCommonModes);
    for (double step : GetParam()) clock->advance(step);
    ASSERT_EQ(times.size(), 60u);
    for (size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i], double(i + 1) / 60, 1e-6) << i;
    timer->invalidate();
}

INSTANTIATE_TEST_SUITE_P(Slices, RepeatingTimerSteps,
                         ::testing::Values(std::vector<double>{1.0}, std::vector<double>{0.25, 0.25, 0.25, 0.25},
                                           std::vector<double>{0.3, 0.3, 0.3, 0.1},
                                           std::vector<double>(100, 0.01)));

TEST_F(RunLoopTest, DefaultModeWaitsWhileTrackingCommonModesKeepFiring) {
    int tips = 0, tween = 0;
    bool delayed = false;
    auto tipsTimer = NSTimer::scheduledTimerWithTimeInterval(1.0, true, [&](NSTimer&) { ++tips; });
    auto tweenTimer = NSTimer::timerWithTimeInterval(1.0, true, [&](NSTimer&) { ++tween; });
    loop.addTimer(tweenTimer, NSRunLoopCommonModes);
    loop.performAfterDelay(this, 2.0, [&] { delayed = true; });

    loop.pushMode(UITrackingRunLoopMode);
    clock->advance(3.5);
    EXPECT_EQ(tween, 3);
    EXPECT_EQ(tips, 0);
    EXPECT_FALSE(delayed);

    // Back in the default mode the overdue timer fires once, not three times, and keeps its grid.
    loop.popMode();
    loop.runUntilIdle();
    EXPECT_EQ(tips, 1);
    EXPECT_TRUE(delayed);
    EXPECT_DOUBLE_EQ(tipsTimer->fireDate().timeIntervalSince1970, start + 4);
    clock->advance(0.5);
    EXPECT_EQ(tips, 2);
    EXPECT_EQ(tween, 4);
    tipsTimer->invalidate();
    tweenTimer->invalidate();
}

TEST_F(RunLoopTest, TimerAddedInDefaultAndCommonModesFiresOncePerDate) {
    int fired = 0;
    auto timer = NSTimer::scheduledTimerWithTimeInterval(1.0, true, [&](NSTimer&) { ++fired; });
    loop.addTimer(timer, NSRunLoopCommonModes);
    clock->advance(2);
    EXPECT_EQ(fired, 2);
    loop.pushMode(UITrackingRunLoopMode);
    clock->advance(1);
    EXPECT_EQ(fired, 3);
    timer->invalidate();
}

TEST_F(RunLoopTest, CancelPreviousPerformRequestsDropsOnlyThatTargetsCalls) {
    int a = 0, b = 0;
    auto captured = std::make_shared<int>(0);
    std::weak_ptr<int> watch = captured;
    loop.performAfterDelay(&a, 1.0, [&a, captured] { ++a; });
    loop.performAfterDelay(&b, 1.0, [&b] { ++b; });
    loop.performAfterDelay(&a, 2.0, [&a] { ++a; });
    captured.reset();

    loop.cancelPreviousPerformRequestsWithTarget(&a);
    EXPECT_TRUE(watch.expired());   // the dropped calls released what they held
    clock->advance(3);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);

    // Cancelling from inside a call of the same target stops the rest of its chain.
    loop.performAfterDelay(&a, 1.0, [&] {
        ++a;
        loop.cancelPreviousPerformRequestsWithTarget(&a);
    });
    loop.performAfterDelay(&a, 1.0, [&a] { a += 10; });
    clock->advance(1);
    EXPECT_EQ(a, 1);
}

TEST_F(RunLoopTest, RepeatingTimerKeepsItsTargetAliveUntilInvalidated) {
    auto target = std::make_shared<Target>();
    std::weak_ptr<Target> watch = target;
    auto timer = NSTimer::scheduledTimerWithTimeInterval(1.0, true, [target](NSTimer&) { ++target->fired; });
    std::weak_ptr<NSTimer> timerWatch = timer;
    target.reset();
    timer.reset();   // the run loop holds the timer, and the timer its target

    clock->advance(3);
    ASSERT_FALSE(watch.expired());
    EXPECT_EQ(watch.lock()->fired, 3);

    timerWatch.lock()->invalidate();
    EXPECT_TRUE(watch.expired());
    clock->advance(3);
    EXPECT_TRUE(timerWatch.expired());   // and the loop let go of the timer itself
}

TEST_F(RunLoopTest, TimerInvalidatedInsideItsBlockStopsAndReleasesItsTarget) {
    auto target = std::make_shared<Target>();
    std::weak_ptr<Target> watch = target;
    NSTimer::scheduledTimerWithTimeInterval(1.0, true, [target](NSTimer& timer) {
        if (++target->fired < 2) return;
        timer.invalidate();
        target->fired += 100;   // the block's captures outlive the invalidation until it returns
    });
    target.reset();
    clock->advance(1);
    ASSERT_FALSE(watch.expired());
    EXPECT_EQ(watch.lock()->fired, 1);
    clock->advance(1);
    EXPECT_TRUE(watch.expired());
    clock->advance(5);   // nothing left to fire
}

TEST_F(RunLoopTest, OneShotTimerFiresOnceThenIsInvalid) {
    int fired = 0;
    auto timer = NSTimer::scheduledTimerWithTimeInterval(2.0, false, [&](NSTimer&) { ++fired; });
    clock->advance(1.999);
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(timer->isValid());
    clock->advance(10);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer->isValid());

    // fire() of a one-shot timer that has not come due runs it now and ends it.
    auto early = NSTimer::scheduledTimerWithTimeInterval(5.0, false, [&](NSTimer&) { ++fired; });
    early->fire();
    clock->advance(10);
    EXPECT_EQ(fired, 2);
    EXPECT_FALSE(early->isValid());
}

TEST_F(RunLoopTest, SetFireDateMovesTheTimerOntoANewGrid) {
    std::vector<double> times;
    auto timer = NSTimer::scheduledTimerWithTimeInterval(1.0, true, [&](NSTimer&) { times.push_back(elapsed()); });
    timer->setFireDate(NSDate::distantFuture());   // paused
    clock->advance(5);
    EXPECT_TRUE(times.empty());
    timer->setFireDate(NSDate::dateWithTimeIntervalSinceNow(0.5));
    clock->advance(2);
    EXPECT_EQ(times, (std::vector<double>{5.5, 6.5}));
    timer->invalidate();
}

TEST_F(RunLoopTest, TimersAndCallsAddedFromAnotherThreadFireOnTheMainThread) {
    std::atomic<int> firedOnMain = 0, firedElsewhere = 0;
    auto record = [&] { (NSRunLoop::isMainThread() ? firedOnMain : firedElsewhere)++; };
    std::thread([&] {
        for (int i = 0; i < 50; ++i) {
            loop.addTimer(NSTimer::timerWithTimeInterval(1.0, false, [&](NSTimer&) { record(); }),
                          NSDefaultRunLoopMode);
            loop.performAfterDelay(&firedOnMain, 1.0, record);
            DispatchQueue::main()->after(1.0, record);
        }
    }).join();
    clock->advance(1);
    EXPECT_EQ(firedOnMain, 150);
    EXPECT_EQ(firedElsewhere, 0);
}

TEST_F(RunLoopTest, InstallingAClockKeepsWhatIsPendingAsFarAhead) {
    bool fired = false;
    NSTimer::scheduledTimerWithTimeInterval(2.0, false, [&](NSTimer&) { fired = true; });
    clock->advance(0.5);
    auto later = ManualClock::installNew(start + 86400 * 365);
    later->advance(1.4);
    EXPECT_FALSE(fired);
    later->advance(0.1);
    EXPECT_TRUE(fired);
}

TEST_F(RunLoopTest, WaitingNeverMovesAManualClock) {
    bool fired = false;
    NSTimer::scheduledTimerWithTimeInterval(0.001, false, [&](NSTimer&) { fired = true; });
    EXPECT_FALSE(loop.runUntil([&] { return fired; }, 0.05));
    EXPECT_FALSE(loop.runOnce(0.01));
    EXPECT_DOUBLE_EQ(elapsed(), 0);
    clock->advance(0.001);
    EXPECT_TRUE(fired);
}

TEST_F(RunLoopTest, RealTimeTimeoutsRunWhateverTheClockAndMode) {
    bool fired = false, cancelledFired = false;
    loop.pushMode(UITrackingRunLoopMode);
    uint64_t cancelled = loop.addRealTimeTimeout(0.01, [&] { cancelledFired = true; });
    loop.addRealTimeTimeout(0.02, [&] { fired = true; });
    loop.cancelRealTimeTimeout(cancelled);
    EXPECT_TRUE(loop.runUntil([&] { return fired; }, 60.0));
    EXPECT_FALSE(cancelledFired);
    EXPECT_DOUBLE_EQ(elapsed(), 0);
}

TEST_F(RunLoopTest, WaitUntilReleasesAnotherThreadWhenTheClockGetsThere) {
    std::atomic<bool> released = false;
    double t = start + 5;
    std::thread waiter([&] {
        clock->waitUntil(t);
        released = true;
        NSRunLoop::mainRunLoop().wakeUp();
    });
    clock->advance(4.9);
    EXPECT_FALSE(released);   // it cannot pass before the clock reaches t
    clock->advance(0.1);
    EXPECT_TRUE(loop.runUntil([&] { return released.load(); }));
    waiter.join();

    std::stop_source stop;
    std::atomic<int> outcome = -1;
    std::thread abandoned([&] { outcome = clock->waitUntil(start + 100, stop.get_token()) ? 1 : 0; });
    stop.request_stop();
    abandoned.join();
    EXPECT_EQ(outcome, 0);
}

class PipeSourceTest : public RunLoopTest {
protected:
    void SetUp() override {
        RunLoopTest::SetUp();
        ASSERT_EQ(pipe(fds), 0);
    }
    void TearDown() override {
        close(fds[0]);
        close(fds[1]);
        RunLoopTest::TearDown();
    }
    int fds[2] = {-1, -1};
};

TEST_F(PipeSourceTest, ReadySourceIsCalledBackOnTheMainThreadUntilRemoved) {
    std::string received;
    bool onMain = true;
    uint64_t id = 0;
    id = loop.addSource(fds[0], POLLIN, [&](short revents) {
        onMain = onMain && NSRunLoop::isMainThread();
        if (!(revents & POLLIN)) return;
        char buffer[16];
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n > 0) received.append(buffer, size_t(n));
        if (received == "ping") loop.removeSource(id);
    });
    std::thread writer([&] { ASSERT_EQ(write(fds[1], "ping", 4), 4); });
    EXPECT_TRUE(loop.runUntil([&] { return received == "ping"; }));
    writer.join();
    EXPECT_TRUE(onMain);

    // Removed: more bytes stay unread.
    ASSERT_EQ(write(fds[1], "more", 4), 4);
    loop.runUntilIdle();
    EXPECT_EQ(received, "ping");
}

TEST_F(PipeSourceTest, UpdatedEventsChooseWhatWakesTheSource) {
    int calls = 0;
    uint64_t id = loop.addSource(fds[0], 0, [&](short) { ++calls; });
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    loop.runUntilIdle();
    EXPECT_EQ(calls, 0);
    loop.updateSource(id, POLLIN);
    loop.runOnce(0);
    EXPECT_EQ(calls, 1);
    loop.removeSource(id);
}

// Spends the thread's own time, as a callback with much to do would.
void spendThreadTime(double seconds) {
    const auto now = [] {
        timespec spent{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent);
        return static_cast<double>(spent.tv_sec) + static_cast<double>(spent.tv_nsec) / 1e9;
    };
    const double until = now() + seconds;
    while (now() < until) {
    }
}

// Sources ready together, each with more to do than a turn's slice: on the real clock each turn
// runs one and leaves the rest ready for the next, starting where the last stopped; under a manual
// clock (whose time stands still meanwhile) one turn runs them all.
TEST_F(RunLoopTest, SourcesReadyTogetherShareTurnsOnTheThreadsTime) {
    for (const bool manual : {false, true}) {
        SCOPED_TRACE(manual ? "manual clock" : "real clock");
        if (!manual) Clock::install(std::make_shared<SystemClock>());
        else ManualClock::installNew();
        int pipes[3][2];
        std::vector<uint64_t> ids;
        std::vector<int> order;
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(pipe(pipes[i]), 0);
            ASSERT_EQ(write(pipes[i][1], "x", 1), 1);
            ids.push_back(loop.addSource(pipes[i][0], POLLIN, [&, i](short) {
                char byte = 0;
                ASSERT_EQ(read(pipes[i][0], &byte, 1), 1);
                order.push_back(i);
                spendThreadTime(2 * NSRunLoop::kTurnSlice);
            }));
        }
        loop.runOnce(0);
        if (manual) {
            EXPECT_EQ(order.size(), 3u);
        } else {
            EXPECT_EQ(order.size(), 1u);
            loop.runOnce(0);
            loop.runOnce(0);
            EXPECT_EQ(order.size(), 3u);
        }
        std::sort(order.begin(), order.end());
        EXPECT_EQ(order, (std::vector<int>{0, 1, 2})) << "each ran once";
        for (int i = 0; i < 3; ++i) {
            loop.removeSource(ids[static_cast<size_t>(i)]);
            close(pipes[i][0]);
            close(pipes[i][1]);
        }
    }
}

// A timeout that arms another at once (as curl's timer does, a few transfers a turn) waits for the
// next turn rather than holding this one.
TEST_F(RunLoopTest, ATimeoutArmedWhileTimeoutsRunWaitsForTheNextTurn) {
    int fired = 0;
    std::function<void()> again = [&] {
        if (++fired < 3) loop.addRealTimeTimeout(0, again);
    };
    loop.addRealTimeTimeout(0, again);
    loop.runOnce(0);
    EXPECT_EQ(fired, 1);
    loop.runOnce(0);
    EXPECT_EQ(fired, 2);
    EXPECT_TRUE(loop.runUntil([&] { return fired == 3; }));
}

TEST_F(RunLoopTest, AnotherThreadsAsyncWakesALongWait) {
    bool ran = false;
    std::thread poster([&] { DispatchQueue::main()->async([&] { ran = true; }); });
    auto before = std::chrono::steady_clock::now();
    // Without the wake-up the loop would sit out the whole minute in poll().
    while (!ran) loop.runOnce(60.0);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(30));
    poster.join();
}

TEST_F(RunLoopTest, StopEndsRunFromAnotherThreadAfterWhatWasQueued) {
    bool ran = false;
    std::thread([&] {
        DispatchQueue::main()->async([&] { ran = true; });
        loop.stop();
    }).join();
    loop.run();
    EXPECT_TRUE(ran);
}

}  // namespace
