/*
 * Passes position fixes, failures and permission changes to the delegates of location managers.
 * Permission and service state sit in one mutex-guarded object for the whole process, which also
 * lists, weakly, the managers that have registered. Status changes and simulated events take
 * strong references from liveManagers() and post a block per manager to the main queue; the block
 * checks again that the manager, its delegate and, for fixes and failures, its updating flag still
 * stand. The mutex is never held while a delegate is called.
 */
#include "platform/device/CLLocationManager.h"

#include <algorithm>
#include <mutex>

#include "platform/device/CLError.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/Settings.h"

namespace {

// The phone's location services as the whole app sees them.
struct LocationServices {
    std::mutex mutex;
    CLAuthorizationStatus status = kCLAuthorizationStatusNotDetermined;
    bool requestAnswer = true;
    bool enabled = true;
    std::vector<std::weak_ptr<CLLocationManager>> managers;

    // Never destroyed: a manager let go during the exit's clean-up (the application delegate's, say)
    // still finds it.
    static LocationServices& shared() {
        static auto* services = new LocationServices;
        return *services;
    }

    // Takes the lock itself, so callers must not hold it. The strong references let them walk the
    // result unlocked while other managers register or go away.
    std::vector<std::shared_ptr<CLLocationManager>> liveManagers() {
        std::lock_guard lock(mutex);
        std::vector<std::shared_ptr<CLLocationManager>> live;
        for (const auto& weak : managers)
            if (auto manager = weak.lock()) live.push_back(std::move(manager));
        return live;
    }

    bool fixesAllowed() {
        std::lock_guard lock(mutex);
        return enabled && (status == kCLAuthorizationStatusAuthorizedAlways ||
                           status == kCLAuthorizationStatusAuthorizedWhenInUse);
    }
};

void tellStatus(const std::vector<std::shared_ptr<CLLocationManager>>& managers, CLAuthorizationStatus status) {
    for (const auto& manager : managers) {
        // Weak, so a queued notice does not keep a manager alive. The status is captured, so two
        // quick changes are heard as two values.
        DispatchQueue::main()->async([weak = std::weak_ptr(manager), status] {
            auto manager = weak.lock();
            if (!manager) return;
            if (auto delegate = manager->delegate()) delegate->didChangeAuthorizationStatus(*manager, status);
        });
    }
}

void request(CLAuthorizationStatus granted) {
    auto& services = LocationServices::shared();
    CLAuthorizationStatus status;
    {
        std::lock_guard lock(services.mutex);
        if (services.status != kCLAuthorizationStatusNotDetermined) return;   // the user is asked once
        // With the default answer, an "always" request moves the status from 0 to 3; a later "when
        // in use" request returns above and leaves it at 3.
        services.status = status = services.requestAnswer ? granted : kCLAuthorizationStatusDenied;
    }
    // Needs the lock released, as liveManagers() takes it again.
    tellStatus(services.liveManagers(), status);
}

}  // namespace

CLLocationManager::~CLLocationManager() {
    // The run loop can hold the repeating timer too, so dropping this reference alone would not
    // stop it.
    if (feedTimer_) feedTimer_->invalidate();
}

void CLLocationManager::registerManager() {
    auto weak = weak_from_this();
    if (weak.expired()) return;   // not made with make_shared: nothing can reach it later
    auto& services = LocationServices::shared();
    std::lock_guard lock(services.mutex);
    // Dead entries are dropped at each registration, which keeps the list from growing with every
    // manager made.
    std::erase_if(services.managers, [](const std::weak_ptr<CLLocationManager>& m) { return m.expired(); });
    // Managers come here repeatedly, and a second entry would make a delegate hear each change
    // twice.
    const bool known = std::any_of(services.managers.begin(), services.managers.end(),
                                   [this](const std::weak_ptr<CLLocationManager>& m) { return m.lock().get() == this; });
    if (!known) services.managers.push_back(weak);
}

void CLLocationManager::setDelegate(std::weak_ptr<CLLocationManagerDelegate> delegate) {
    delegate_ = std::move(delegate);
    registerManager();
    if (delegate_.expired()) return;
    std::weak_ptr<CLLocationManager> weak = weak_from_this();
    // Posted, so the delegate is not called from inside this setter. Delegate and status are both
    // read when the block runs, so a delegate set meanwhile is the one told.
    DispatchQueue::main()->async([weak] {
        auto self = weak.lock();
        if (!self) return;
        if (auto delegate = self->delegate())
            delegate->didChangeAuthorizationStatus(*self, CLLocationManager::authorizationStatus());
    });
}

void CLLocationManager::requestWhenInUseAuthorization() {
    // Comes first so that the asking manager is among those request() notifies.
    registerManager();
    request(kCLAuthorizationStatusAuthorizedWhenInUse);
}

void CLLocationManager::requestAlwaysAuthorization() {
    registerManager();
    request(kCLAuthorizationStatusAuthorizedAlways);
}

void CLLocationManager::startUpdatingLocation() {
    registerManager();
    updating_ = true;
    const CLAuthorizationStatus status = authorizationStatus();
    // A refusal is reported but does not end the updates: updating_ stays true and the feed still
    // starts, so fixes can begin if permission comes later. A status not yet determined is no
    // failure.
    if (!locationServicesEnabled() || status == kCLAuthorizationStatusDenied ||
        status == kCLAuthorizationStatusRestricted) {
        std::weak_ptr<CLLocationManager> weak = weak_from_this();
        DispatchQueue::main()->async([weak] {
            auto self = weak.lock();
            if (!self || !self->updating_) return;
            if (auto delegate = self->delegate())
                delegate->didFailWithError(*self, NSError(kCLErrorDomain, kCLErrorDenied));
        });
    }
    startFeedFromSettings();
}

void CLLocationManager::stopUpdatingLocation() {
    // Blocks already queued check this flag, so clearing it silences them too.
    updating_ = false;
    if (feedTimer_) {
        feedTimer_->invalidate();
        feedTimer_.reset();
    }
}

void CLLocationManager::startFeedFromSettings() {
    const Value position = Settings::shared().value("device_location");
    // A timer already present means the feed runs, and a second start must not double it. The
    // position is read when the feed starts, so a changed setting shows after a stop and a new
    // start.
    if (!position.isDictionary() || feedTimer_) return;
    const CLLocation location(position["latitude"].doubleValue(), position["longitude"].doubleValue());
    std::weak_ptr<CLLocationManager> weak = weak_from_this();
    // The manager owns the timer and the timer this closure, so a strong reference would form a
    // cycle. Permission is checked at each tick, so fixes pause and resume with it.
    auto feed = [weak, location] {
        auto self = weak.lock();
        if (self && self->updating_ && LocationServices::shared().fixesAllowed()) self->deliver({location});
    };
    DispatchQueue::main()->async(feed);
    // The phone keeps reporting while updates run; once a second is enough for the app's use.
    feedTimer_ = NSTimer::timerWithTimeInterval(1.0, true, [feed](NSTimer&) { feed(); });
    NSRunLoop::mainRunLoop().addTimer(feedTimer_, NSRunLoopCommonModes);
}

void CLLocationManager::deliver(const std::vector<CLLocation>& locations) {
    if (auto delegate = this->delegate()) delegate->didUpdateLocations(*this, locations);
}

CLAuthorizationStatus CLLocationManager::authorizationStatus() {
    auto& services = LocationServices::shared();
    std::lock_guard lock(services.mutex);
    return services.status;
}

bool CLLocationManager::locationServicesEnabled() {
    auto& services = LocationServices::shared();
    std::lock_guard lock(services.mutex);
    return services.enabled;
}

void CLLocationManager::setAuthorizationStatus(CLAuthorizationStatus status) {
    auto& services = LocationServices::shared();
    {
        std::lock_guard lock(services.mutex);
        if (services.status == status) return;
        services.status = status;
    }
    tellStatus(services.liveManagers(), status);
}

void CLLocationManager::setAuthorizationRequestAnswer(bool allow) {
    auto& services = LocationServices::shared();
    std::lock_guard lock(services.mutex);
    services.requestAnswer = allow;
}

void CLLocationManager::setLocationServicesEnabled(bool enabled) {
    auto& services = LocationServices::shared();
    std::lock_guard lock(services.mutex);
    // No delegate is told; feed ticks, later starts and simulateLocations() read the flag when
    // they run.
    services.enabled = enabled;
}

void CLLocationManager::simulateLocation(CLLocationCoordinate2D coordinate) {
    simulateLocations({CLLocation(coordinate)});
}

void CLLocationManager::simulateLocations(std::vector<CLLocation> locations) {
    auto& services = LocationServices::shared();
    if (locations.empty() || !services.fixesAllowed()) return;
    for (const auto& manager : services.liveManagers()) {
        // Checked now and again in the block: a manager started after this call gets no old fix,
        // and one stopped before its turn gets none.
        if (!manager->updating_) continue;
        DispatchQueue::main()->async([weak = std::weak_ptr(manager), locations] {
            auto manager = weak.lock();
            if (manager && manager->updating_) manager->deliver(locations);
        });
    }
}

void CLLocationManager::simulateFailure(NSError error) {
    for (const auto& manager : LocationServices::shared().liveManagers()) {
        if (!manager->updating_) continue;
        DispatchQueue::main()->async([weak = std::weak_ptr(manager), error] {
            auto manager = weak.lock();
            if (!manager || !manager->updating_) return;
            if (auto delegate = manager->delegate()) delegate->didFailWithError(*manager, error);
        });
    }
}

void CLLocationManager::reset() {
    auto& services = LocationServices::shared();
    std::lock_guard lock(services.mutex);
    services.status = kCLAuthorizationStatusNotDetermined;
    services.requestAnswer = true;
    services.enabled = true;
    // Managers still alive rejoin at their next setDelegate(), permission request or start; until
    // then they miss status changes and simulated events.
    services.managers.clear();
}
