#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/device/CLLocation.h"
#include "platform/device/CLPlacemark.h"
#include "platform/foundation/NSError.h"

// Turns positions into addresses and addresses into positions.
//
// The answers come from a table of places that stands in for the phone's geocoding service: tests
// add places, and a deployment (the runner's demo) may list them in the setting "geocoder_places"
// (an array of {"latitude", "longitude", "address": {address dictionary}}). A position is answered
// with the nearest place within reverseGeocodeReach metres of it; an address text with every place,
// in table order, whose "Name", "Street", "Thoroughfare", "SubLocality", "City" or "State", or one of
// whose "FormattedAddressLines", is that text. Nothing found fails with kCLErrorGeocodeFoundNoResult;
// while a failure is set (setFailure), every lookup fails with it.
//
// The completion runs once, on the main queue, with the placemarks or with an error; a cancelled
// lookup completes with kCLErrorGeocodeCanceled. A geocoder is made with std::make_shared and stays
// alive until its lookups have completed. Use it from the main thread.
class CLGeocoder : public std::enable_shared_from_this<CLGeocoder> {
public:
    using CompletionHandler = std::function<void(const std::vector<std::shared_ptr<CLPlacemark>>& placemarks,
                                                 const std::optional<NSError>& error)>;
    static constexpr double reverseGeocodeReach = 1000;

    void reverseGeocodeLocation(const CLLocation& location, CompletionHandler completionHandler);
    void geocodeAddressString(const std::string& addressString, CompletionHandler completionHandler);
    void cancelGeocode();
    bool isGeocoding() const { return !pending_.empty(); }

    // The geocoding service (tests, the runner).
    static void addPlace(const CLPlacemark& place);   // a place needs a location to be found
    static void setFailure(std::optional<NSError> error);
    // Only the places of the setting, and no failure.
    static void reset();

private:
    void answer(std::vector<std::shared_ptr<CLPlacemark>> placemarks, CompletionHandler completionHandler);
    void complete(uint64_t lookup, const std::vector<std::shared_ptr<CLPlacemark>>& placemarks,
                  const std::optional<NSError>& error);

    struct Lookup {
        uint64_t id = 0;
        CompletionHandler completionHandler;
    };
    std::vector<Lookup> pending_;
    uint64_t nextLookup_ = 1;
};
