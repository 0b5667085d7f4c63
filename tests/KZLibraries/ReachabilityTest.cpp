/*
 * Checks how network monitors report a change of status, both as notifications on the main queue
 * and as callbacks on a queue of their own. A test starts its monitors, changes the status with
 * setSimulatedStatus(), and then runs the main run loop, since delivery is asynchronous and
 * nothing arrives before that. The fixture's observer turns the posts into pairs of monitor
 * position and status, which the tests compare as a whole list, so a missing, extra or misordered
 * post fails.
 */
#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/device/Reachability.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"

namespace {

class ReachabilityTest : public ::testing::Test {
protected:
    // The observer block captures this, so it has to be removed before the fixture is destroyed.
    // Tests that never call observe() pass the initial 0.
    void TearDown() override { NSNotificationCenter::defaultCenter().removeObserverToken(token); }

    // Records the posts of the given monitors only: engines of other tests may still be listening.
    void observe(std::vector<std::shared_ptr<Reachability>> monitors) {
        // The block copies the list of shared pointers and so keeps the monitors alive while it is
        // registered. Only one token is kept, so call this once per test.
        token = NSNotificationCenter::defaultCenter().addObserverForName(
            kReachabilityChangedNotification, nullptr, [this, monitors](const NSNotification& n) {
                // Monitors are matched by address, and the position in the list becomes the
                // recorded number: in {first, second, neverStarted, stopped} a post by second is
                // recorded as 1.
                auto it = std::find_if(monitors.begin(), monitors.end(), [&](auto& m) { return m.get() == n.object; });
                if (it == monitors.end()) return;
                // Sticky flag: a single post off the main thread leaves it set for the rest of the
                // test.
                offMainThread |= !NSRunLoop::isMainThread();
                posts.emplace_back(it - monitors.begin(), (*it)->currentReachabilityStatus());
            });
    }

    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    uint64_t token = 0;
    std::vector<std::pair<long, NetworkStatus>> posts;   // (which monitor, its status when posted)
    bool offMainThread = false;
};

TEST_F(ReachabilityTest, EveryStartedMonitorPostsAChangeOnTheMainQueue) {
    auto first = Reachability::reachabilityForInternetConnection();
    auto second = Reachability::reachabilityForDefaultRoute();
    auto neverStarted = Reachability::reachabilityForInternetConnection();
    auto stopped = Reachability::reachabilityForInternetConnection();
    ASSERT_TRUE(first->startNotifier());
    ASSERT_TRUE(second->startNotifier());
    ASSERT_TRUE(stopped->startNotifier());
    stopped->stopNotifier();
    observe({first, second, neverStarted, stopped});

    Reachability::setSimulatedStatus(ReachableViaWWAN);
    EXPECT_TRUE(posts.empty()) << "posted before the main queue ran";
    loop.runUntilIdle();
    using Posts = std::vector<std::pair<long, NetworkStatus>>;
    // Positions 2 and 3 are absent: a monitor that was never started and one already stopped post
    // nothing, while the two running ones post in the order they were started.
    EXPECT_EQ(posts, (Posts{{0, ReachableViaWWAN}, {1, ReachableViaWWAN}}));
    EXPECT_FALSE(offMainThread);
    EXPECT_EQ(neverStarted->currentReachabilityStatus(), ReachableViaWWAN);

    // Back to the machine's own interfaces, which is a change too.
    posts.clear();
    Reachability::setSimulatedStatus(std::nullopt);
    loop.runUntilIdle();
    // The expected status is asked for at run time because it depends on the machine the test runs
    // on.
    EXPECT_EQ(posts, (Posts{{0, Reachability::interfaceStatus()}, {1, Reachability::interfaceStatus()}}));
}

TEST_F(ReachabilityTest, AStoppedMonitorDropsAChangeAlreadyOnItsWay) {
    auto monitor = Reachability::reachabilityForInternetConnection();
    ASSERT_TRUE(monitor->startNotifier());
    observe({monitor});
    // The order is the point here: the change is made while the monitor runs, and the stop comes
    // before the loop has had a chance to deliver it.
    Reachability::setSimulatedStatus(ReachableViaWiFi);
    monitor->stopNotifier();
    loop.runUntilIdle();
    EXPECT_TRUE(posts.empty());
}

TEST_F(ReachabilityTest, AMonitorNotMadeByTheClassCannotStart) {
    // Built directly instead of through one of the reachabilityFor... functions, which the other
    // tests use.
    Reachability monitor;
    EXPECT_FALSE(monitor.startNotifier());
    EXPECT_FALSE(monitor.isNotifying());
}

TEST_F(ReachabilityTest, TheCallbacksRunOnTheMonitorsOwnQueue) {
    // Shared with the blocks, which may outlive this test on the monitor's queue.
    struct Heard {
        // Guards both fields below, which the callbacks write on the monitor's queue while the
        // test thread polls count().
        std::mutex mutex;
        std::vector<std::pair<std::string, NetworkStatus>> calls;
        bool onMainThread = false;
        size_t count() {
            std::lock_guard lock(mutex);
            return calls.size();
        }
    };
    auto heard = std::make_shared<Heard>();
    // Makes a callback that notes its own label, so the list shows which of the two blocks ran for
    // each status.
    auto record = [heard](const char* which) {
        return [heard, which](Reachability& monitor) {
            std::lock_guard lock(heard->mutex);
            heard->onMainThread |= NSRunLoop::isMainThread();
            heard->calls.emplace_back(which, monitor.currentReachabilityStatus());
        };
    };
    auto monitor = Reachability::reachabilityForInternetConnection();
    monitor->setReachableBlock(record("reachable"));
    monitor->setUnreachableBlock(record("unreachable"));
    ASSERT_TRUE(monitor->startNotifier());

    const NetworkStatus sequence[] = {ReachableViaWiFi, NotReachable, ReachableViaWWAN};
    for (size_t i = 0; i < 3; ++i) {
        Reachability::setSimulatedStatus(sequence[i]);
        // Waits for each callback before the next change. The block reads the current status when
        // it runs, so a change made too early could be recorded in place of the one before it.
        ASSERT_TRUE(loop.runUntil([&] { return heard->count() == i + 1; }));
    }
    monitor->stopNotifier();
    // Still needed after stopNotifier(), because a block may be running on the monitor's queue at
    // this moment.
    std::lock_guard lock(heard->mutex);
    using Calls = std::vector<std::pair<std::string, NetworkStatus>>;
    EXPECT_EQ(heard->calls,
              (Calls{{"reachable", ReachableViaWiFi}, {"unreachable", NotReachable}, {"reachable", ReachableViaWWAN}}));
    EXPECT_FALSE(heard->onMainThread);
}

}  // namespace
