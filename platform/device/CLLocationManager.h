#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "platform/device/CLAuthorizationStatus.h"
#include "platform/device/CLLocation.h"
#include "platform/device/CLLocationManagerDelegate.h"
#include "platform/foundation/NSError.h"

class NSTimer;

using CLLocationAccuracy = double;   // metres; the negative values are the named levels
inline constexpr CLLocationAccuracy kCLLocationAccuracyBestForNavigation = -2;
inline constexpr CLLocationAccuracy kCLLocationAccuracyBest = -1;
inline constexpr CLLocationAccuracy kCLLocationAccuracyNearestTenMeters = 10;
inline constexpr CLLocationAccuracy kCLLocationAccuracyHundredMeters = 100;
inline constexpr CLLocationAccuracy kCLLocationAccuracyKilometer = 1000;

using CLLocationDistance = double;   // metres
inline constexpr CLLocationDistance kCLDistanceFilterNone = -1;

// Location updates for the app, and the app's permission to have them.
//
// A Linux machine has no positioning hardware, so fixes come from outside: a test calls
// simulateLocation() or simulateFailure(), and a deployment (the runner's demo) may name a position
// in the setting "device_location" ({"latitude", "longitude"}), which every started manager then
// reports at once and every second while it runs. Fixes, like on the phone, reach only managers that
// are updating while the app is authorised and location services are on; a failure reaches every
// updating manager. Everything a delegate hears comes on the main queue, and a manager that stops
// before its turn hears nothing more.
//
// Permission is one status for the whole app. A request while it is not determined is answered as
// setAuthorizationRequestAnswer() says (allowed by default), and every manager's delegate hears the
// new status. As on the phone, a manager also tells its delegate the current status once it has one,
// and starting updates while location is off or refused fails with kCLErrorDenied.
//
// Managers are made with std::make_shared; use them from the main thread.
class CLLocationManager : public std::enable_shared_from_this<CLLocationManager> {
public:
    CLLocationManager() = default;
    ~CLLocationManager();
    CLLocationManager(const CLLocationManager&) = delete;
    CLLocationManager& operator=(const CLLocationManager&) = delete;

    std::shared_ptr<CLLocationManagerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<CLLocationManagerDelegate> delegate);
    CLLocationAccuracy desiredAccuracy() const { return desiredAccuracy_; }
    void setDesiredAccuracy(CLLocationAccuracy accuracy) { desiredAccuracy_ = accuracy; }
    CLLocationDistance distanceFilter() const { return distanceFilter_; }
    void setDistanceFilter(CLLocationDistance distance) { distanceFilter_ = distance; }

    void requestWhenInUseAuthorization();
    void requestAlwaysAuthorization();

    void startUpdatingLocation();
    void stopUpdatingLocation();
    bool isUpdatingLocation() const { return updating_; }

    static CLAuthorizationStatus authorizationStatus();
    static bool locationServicesEnabled();

    // The outside world (tests, the runner).
    // As if the user changed the permission in the phone's settings.
    static void setAuthorizationStatus(CLAuthorizationStatus status);
    // What the user answers to the next request: allowing grants the kind of use asked for.
    static void setAuthorizationRequestAnswer(bool allow);
    static void setLocationServicesEnabled(bool enabled);
    static void simulateLocation(CLLocationCoordinate2D coordinate);
    static void simulateLocations(std::vector<CLLocation> locations);   // oldest first
    static void simulateFailure(NSError error);
    // Not determined, requests allowed, services on, no managers known.
    static void reset();

private:
    void registerManager();
    void deliver(const std::vector<CLLocation>& locations);
    void startFeedFromSettings();

    std::weak_ptr<CLLocationManagerDelegate> delegate_;
    CLLocationAccuracy desiredAccuracy_ = kCLLocationAccuracyBest;
    CLLocationDistance distanceFilter_ = kCLDistanceFilterNone;
    std::atomic<bool> updating_ = false;
    std::shared_ptr<NSTimer> feedTimer_;
};
