#pragma once

#include <string>

#include "platform/foundation/NSObjCRuntime.h"

// The domain of the errors that location updates and geocoding report, and the codes the app meets
// (the phone's values).
extern const std::string kCLErrorDomain;   // "kCLErrorDomain"

enum CLError : NSInteger {
    kCLErrorLocationUnknown = 0,
    kCLErrorDenied = 1,                // location services off, or the app not allowed to use them
    kCLErrorNetwork = 2,
    kCLErrorGeocodeFoundNoResult = 8,
    kCLErrorGeocodeCanceled = 10,
};
