/*
 * Checks how location managers deliver fixes, errors and authorization changes to their delegates.
 * Position, permission and the services switch are set on the CLLocationManager class and so are
 * shared by all managers, while starting and stopping belongs to one manager. Delegates are called
 * from the main run loop, so the tests act, run the loop until idle and then read a Recorder. The
 * last test instead advances a manual clock to drive repeated fixes from a configured position.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/device/CLError.h"
#include "platform/device/CLLocationManager.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/Settings.h"

namespace {

// Stores callbacks in arrival order. Each entry of fixes is one whole delivery, so fixes.size()
// counts callbacks and fixes[0].size() counts the positions in the first of them.
struct Recorder : CLLocationManagerDelegate {
    void didUpdateLocations(CLLocationManager&, const std::vector<CLLocation>& locations) override {
        // Or-ing makes the flag stick: one callback off the main thread stays visible even if
        // later ones arrive correctly.
        offMain |= !NSRunLoop::isMainThread();
        fixes.push_back(locations);
    }
    void didFailWithError(CLLocationManager&, const NSError& error) override {
        offMain |= !NSRunLoop::isMainThread();
        errors.push_back(error);
    }
    void didChangeAuthorizationStatus(CLLocationManager&, CLAuthorizationStatus status) override {
        offMain |= !NSRunLoop::isMainThread();
        statuses.push_back(status);
    }

    std::vector<std::vector<CLLocation>> fixes;
    std::vector<NSError> errors;
    std::vector<CLAuthorizationStatus> statuses;
    bool offMain = false;
};

class LocationTest : public ::testing::Test {
protected:
    // A manager with its own recorder, having heard its starting status already.
    struct Watched {
        std::shared_ptr<CLLocationManager> manager = std::make_shared<CLLocationManager>();
        std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    };
    // Setting a delegate queues a report of the current status. Running the loop here and then
    // clearing the list leaves only later changes for a test to see. The loop is shared, so this
    // call also delivers whatever other managers have pending; set up all managers before queueing
    // events that must stay undelivered.
    Watched watched() {
        Watched w;
        w.manager->setDelegate(w.recorder);
        loop.runUntilIdle();
        w.recorder->statuses.clear();
        return w;
    }

    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
    const CLLocationCoordinate2D shanghai{31.2304, 121.4737};
};

TEST_F(LocationTest, FixesAndFailuresReachOnlyManagersUpdatingWhenTheyArrive) {
    CLLocationManager::setAuthorizationStatus(kCLAuthorizationStatusAuthorizedWhenInUse);
    // The four cover updating throughout, stopped before the fix, never started, and stopped
    // between the fix and its delivery.
    auto started = watched(), stopped = watched(), idle = watched(), stoppedMeanwhile = watched();
    started.manager->startUpdatingLocation();
    stopped.manager->startUpdatingLocation();
    stopped.manager->stopUpdatingLocation();
    stoppedMeanwhile.manager->startUpdatingLocation();

    CLLocationManager::simulateLocation(shanghai);
    CLLocationManager::simulateFailure(NSError(kCLErrorDomain, kCLErrorNetwork));
    // This manager was updating when the fix and the failure were simulated, yet it must hear
    // neither. Whether a manager is updating therefore has to be checked at delivery, not just
    // when the event is queued.
    stoppedMeanwhile.manager->stopUpdatingLocation();   // before the main queue has delivered
    EXPECT_TRUE(started.recorder->fixes.empty()) << "delivered later, on the main queue";
    loop.runUntilIdle();

    ASSERT_EQ(started.recorder->fixes.size(), 1u);
    ASSERT_EQ(started.recorder->fixes[0].size(), 1u);
    EXPECT_EQ(started.recorder->fixes[0][0].coordinate(), shanghai);
    ASSERT_EQ(started.recorder->errors.size(), 1u);
    EXPECT_EQ(started.recorder->errors[0].domain(), kCLErrorDomain);
    EXPECT_EQ(started.recorder->errors[0].code(), kCLErrorNetwork);
    EXPECT_FALSE(started.recorder->offMain);
    // Iterates over pointers so that the Watched values are not copied.
    for (auto* other : {&stopped, &idle, &stoppedMeanwhile}) {
        EXPECT_TRUE(other->recorder->fixes.empty());
        EXPECT_TRUE(other->recorder->errors.empty());
    }
}

TEST_F(LocationTest, FixesWaitForPermissionWhichARequestGrantsAndEveryDelegateHears) {
    auto asking = watched(), other = watched();
    // Starting before permission is given is allowed: the manager stays started, and fixes reach
    // it after the grant without a second start.
    asking.manager->startUpdatingLocation();
    CLLocationManager::simulateLocation(shanghai);
    loop.runUntilIdle();
    EXPECT_TRUE(asking.recorder->fixes.empty()) << "not authorised yet";

    asking.manager->requestWhenInUseAuthorization();
    // The class-wide status changes within the request itself; delegates hear of it once the loop
    // runs.
    EXPECT_EQ(CLLocationManager::authorizationStatus(), kCLAuthorizationStatusAuthorizedWhenInUse);
    loop.runUntilIdle();
    EXPECT_EQ(asking.recorder->statuses, std::vector{kCLAuthorizationStatusAuthorizedWhenInUse});
    // This manager never asked, but the status is shared, so its delegate is told as well.
    EXPECT_EQ(other.recorder->statuses, std::vector{kCLAuthorizationStatusAuthorizedWhenInUse});

    CLLocationManager::simulateLocation(shanghai);
    loop.runUntilIdle();
    // One fix, not two: the position simulated before permission was dropped rather than kept for
    // later.
    EXPECT_EQ(asking.recorder->fixes.size(), 1u);
}

TEST_F(LocationTest, ARequestIsAnsweredOnlyWhileNothingIsDetermined) {
    struct Case {
        CLAuthorizationStatus before;
        bool allow;
        bool always;
        CLAuthorizationStatus after;
    };
    // Only the first three rows start undetermined, so only there does the prepared answer count.
    // The last row shows that asking for always does not upgrade an existing when-in-use
    // permission, even with allow set to true.
    const Case cases[] = {
        {kCLAuthorizationStatusNotDetermined, true, false, kCLAuthorizationStatusAuthorizedWhenInUse},
        {kCLAuthorizationStatusNotDetermined, true, true, kCLAuthorizationStatusAuthorizedAlways},
        {kCLAuthorizationStatusNotDetermined, false, false, kCLAuthorizationStatusDenied},
        {kCLAuthorizationStatusDenied, true, false, kCLAuthorizationStatusDenied},
        {kCLAuthorizationStatusRestricted, true, true, kCLAuthorizationStatusRestricted},
        {kCLAuthorizationStatusAuthorizedWhenInUse, true, true, kCLAuthorizationStatusAuthorizedWhenInUse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "before " << c.before << ", allow " << c.allow << ", always " << c.always);
        // reset() clears the status left by the previous row. The starting status must be set
        // before watched(), which discards the report of it; set afterwards, it would be recorded
        // as a change and upset the count below.
        CLLocationManager::reset();
        CLLocationManager::setAuthorizationStatus(c.before);
        CLLocationManager::setAuthorizationRequestAnswer(c.allow);
        auto w = watched();
        if (c.always) w.manager->requestAlwaysAuthorization();
        else w.manager->requestWhenInUseAuthorization();
        loop.runUntilIdle();
        EXPECT_EQ(CLLocationManager::authorizationStatus(), c.after);
        const bool changed = c.before != c.after;
        // A request that changes nothing must also stay silent. For example, undetermined with
        // allow false gives one Denied entry, while Denied with allow true gives an empty list.
        EXPECT_EQ(w.recorder->statuses, changed ? std::vector{c.after} : std::vector<CLAuthorizationStatus>{});
    }
}

TEST_F(LocationTest, ADelegateHearsTheStatusItStartsWith) {
    CLLocationManager::setAuthorizationStatus(kCLAuthorizationStatusDenied);
    // Built by hand because watched() would clear the very status this test looks for.
    auto manager = std::make_shared<CLLocationManager>();
    auto recorder = std::make_shared<Recorder>();
    manager->setDelegate(recorder);
    EXPECT_TRUE(recorder->statuses.empty());
    loop.runUntilIdle();
    EXPECT_EQ(recorder->statuses, std::vector{kCLAuthorizationStatusDenied});
}

TEST_F(LocationTest, StartingWhileLocationIsOffOrRefusedFailsWithDenied) {
    struct Case {
        CLAuthorizationStatus status;
        bool servicesOn;
        bool fails;
    };
    // An undetermined status is not a refusal: starting gives no error, but no fix follows either.
    // Switched-off services fail with the same code as a refusal, even when permission was
    // granted.
    const Case cases[] = {
        {kCLAuthorizationStatusDenied, true, true},
        {kCLAuthorizationStatusRestricted, true, true},
        {kCLAuthorizationStatusAuthorizedWhenInUse, false, true},
        {kCLAuthorizationStatusAuthorizedWhenInUse, true, false},
        {kCLAuthorizationStatusNotDetermined, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "status " << c.status << ", services " << c.servicesOn);
        CLLocationManager::reset();
        CLLocationManager::setAuthorizationStatus(c.status);
        CLLocationManager::setLocationServicesEnabled(c.servicesOn);
        EXPECT_EQ(CLLocationManager::locationServicesEnabled(), c.servicesOn);
        auto w = watched();
        w.manager->startUpdatingLocation();
        loop.runUntilIdle();
        ASSERT_EQ(w.recorder->errors.size(), c.fails ? 1u : 0u);
        if (c.fails) {
            EXPECT_EQ(w.recorder->errors[0].code(), kCLErrorDenied);
        }
        CLLocationManager::simulateLocation(shanghai);
        loop.runUntilIdle();
        // The comparison and && bind tighter than ?:, so one fix is expected only if permission is
        // granted and services are on. Of the five rows that is just the fourth.
        EXPECT_EQ(w.recorder->fixes.size(), c.status == kCLAuthorizationStatusAuthorizedWhenInUse && c.servicesOn ? 1u : 0u);
    }
}

TEST_F(LocationTest, AConfiguredPositionIsReportedAtOnceAndEverySecondWhileUpdating) {
    Settings::shared().set("device_location", Value::dictionary({{"latitude", 39.9042}, {"longitude", 116.4074}}));
    CLLocationManager::setAuthorizationStatus(kCLAuthorizationStatusAuthorizedAlways);
    auto w = watched();
    w.manager->startUpdatingLocation();
    loop.runUntilIdle();
    // The clock has not moved yet, so this fix comes from starting alone, without waiting for the
    // first second to pass.
    ASSERT_EQ(w.recorder->fixes.size(), 1u);
    EXPECT_EQ(w.recorder->fixes[0][0].coordinate(), CLLocationCoordinate2DMake(39.9042, 116.4074));

    // Two seconds add two fixes to the first, making three. No loop run follows, so advance() must
    // have delivered them by the time it returns.
    clock->advance(2.0);
    EXPECT_EQ(w.recorder->fixes.size(), 3u);

    w.manager->stopUpdatingLocation();
    // Three more seconds would bring the count to six if stopping left the repeating report
    // running.
    clock->advance(3.0);
    EXPECT_EQ(w.recorder->fixes.size(), 3u);
}

}  // namespace
