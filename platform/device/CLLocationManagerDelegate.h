#pragma once

#include <vector>

#include "platform/device/CLAuthorizationStatus.h"
#include "platform/device/CLLocation.h"
#include "platform/foundation/NSError.h"

class CLLocationManager;

// What a location manager tells its delegate, always on the main thread.
class CLLocationManagerDelegate {
public:
    virtual ~CLLocationManagerDelegate() = default;
    // New fixes, the most recent last; never empty.
    virtual void didUpdateLocations(CLLocationManager&, const std::vector<CLLocation>& /*locations*/) {}
    virtual void didFailWithError(CLLocationManager&, const NSError&) {}
    virtual void didChangeAuthorizationStatus(CLLocationManager&, CLAuthorizationStatus) {}
};
