/*
 * Answers address lookups from one process-wide table, guarded by a mutex and filled from the
 * settings on first use. A lookup copies its matches out under the lock; answer() then settles the
 * result, stores the handler in pending_ under a fresh number and posts the result to the main
 * queue. complete() calls the handler only if that number is still pending, so a cancelled lookup
 * gets no second answer. pending_ itself has no lock.
 */
#include "platform/device/CLGeocoder.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

#include "platform/device/CLError.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Settings.h"

namespace {

struct Places {
    std::mutex mutex;
    bool loaded = false;
    std::vector<CLPlacemark> places;
    std::optional<NSError> failure;

    static Places& shared() {
        static Places table;
        return table;
    }

    // With mutex held.
    void loadIfNeeded() {
        if (loaded) return;
        // Set even when the setting lists nothing, so it is read once until reset() clears the
        // flag.
        loaded = true;
        const Value listed = Settings::shared().value("geocoder_places");
        for (NSUInteger i = 0; i < listed.count(); ++i) {
            const Value place = listed[i];
            places.emplace_back(place["address"], CLLocation(place["latitude"].doubleValue(), place["longitude"].doubleValue()));
        }
    }
};

double metresBetween(CLLocationCoordinate2D a, CLLocationCoordinate2D b) {
    constexpr double earthRadius = 6371000;
    constexpr double radians = std::numbers::pi / 180;
    const double dLat = (b.latitude - a.latitude) * radians;
    const double dLon = (b.longitude - a.longitude) * radians;
    // Haversine formula on a sphere. Two points on one meridian 0.008 degrees apart come out at
    // about 890 m, and 0.009 degrees at about 1001 m, just beyond reverseGeocodeReach.
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(a.latitude * radians) * std::cos(b.latitude * radians) * std::sin(dLon / 2) * std::sin(dLon / 2);
    // Rounding can push h slightly above 1 for opposite points, and asin would then return NaN.
    return 2 * earthRadius * std::asin(std::sqrt(std::min(1.0, h)));
}

// Compares whole texts, case included: "Main" does not find "Main Street".
bool names(const CLPlacemark& place, const std::string& text) {
    const Value& address = place.addressDictionary();
    for (const char* key : {"Name", "Street", "Thoroughfare", "SubLocality", "City", "State"})
        if (address[key].isString() && address[key].stringValue() == text) return true;
    const Value lines = address["FormattedAddressLines"];
    for (NSUInteger i = 0; i < lines.count(); ++i)
        if (lines[i].stringValue() == text) return true;
    return false;
}

}  // namespace

void CLGeocoder::reverseGeocodeLocation(const CLLocation& location, CompletionHandler completionHandler) {
    auto& table = Places::shared();
    std::vector<std::shared_ptr<CLPlacemark>> found;
    {
        std::lock_guard lock(table.mutex);
        table.loadIfNeeded();
        const CLPlacemark* nearest = nullptr;
        // Starting at the reach makes the limit part of the search: a place at exactly 1000 m
        // still counts, one at 1001 m never becomes nearest. On a tie the later place wins.
        double nearestDistance = reverseGeocodeReach;
        for (const auto& place : table.places) {
            if (!place.location()) continue;
            const double distance = metresBetween(location.coordinate(), place.location()->coordinate());
            if (distance <= nearestDistance) {
                nearest = &place;
                nearestDistance = distance;
            }
        }
        // Copied while the lock is held, because nearest points into a vector that addPlace() or
        // reset() may change.
        if (nearest) found.push_back(std::make_shared<CLPlacemark>(*nearest));
    }
    // Called after the lock is released, since answer() takes the same non-recursive mutex.
    answer(std::move(found), std::move(completionHandler));
}

void CLGeocoder::geocodeAddressString(const std::string& addressString, CompletionHandler completionHandler) {
    auto& table = Places::shared();
    std::vector<std::shared_ptr<CLPlacemark>> found;
    {
        std::lock_guard lock(table.mutex);
        table.loadIfNeeded();
        for (const auto& place : table.places)
            if (place.location() && names(place, addressString)) found.push_back(std::make_shared<CLPlacemark>(place));
    }
    answer(std::move(found), std::move(completionHandler));
}

void CLGeocoder::answer(std::vector<std::shared_ptr<CLPlacemark>> placemarks, CompletionHandler completionHandler) {
    std::optional<NSError> error;
    {
        auto& table = Places::shared();
        std::lock_guard lock(table.mutex);
        // Read when the lookup is made, so a setFailure() call before the completion runs does not
        // alter this answer.
        error = table.failure;
    }
    if (error) placemarks.clear();
    else if (placemarks.empty()) error = NSError(kCLErrorDomain, kCLErrorGeocodeFoundNoResult);

    const uint64_t lookup = nextLookup_++;
    pending_.push_back({lookup, std::move(completionHandler)});
    DispatchQueue::main()->async([self = shared_from_this(), lookup, placemarks = std::move(placemarks), error] {
        self->complete(lookup, placemarks, error);
    });
}

void CLGeocoder::complete(uint64_t lookup, const std::vector<std::shared_ptr<CLPlacemark>>& placemarks,
                          const std::optional<NSError>& error) {
    auto it = std::find_if(pending_.begin(), pending_.end(), [lookup](const Lookup& l) { return l.id == lookup; });
    if (it == pending_.end()) return;   // cancelled: it has had its answer
    // Moved out and erased before the call: the handler may start or cancel lookups, which changes
    // pending_ and would invalidate the iterator.
    CompletionHandler completionHandler = std::move(it->completionHandler);
    pending_.erase(it);
    if (completionHandler) completionHandler(placemarks, error);
}

void CLGeocoder::cancelGeocode() {
    std::vector<Lookup> cancelled;
    // Emptied at once, so isGeocoding() is false on return and results already queued find no
    // entry in complete().
    cancelled.swap(pending_);
    for (auto& lookup : cancelled) {
        DispatchQueue::main()->async([self = shared_from_this(), completionHandler = std::move(lookup.completionHandler)] {
            if (completionHandler) completionHandler({}, NSError(kCLErrorDomain, kCLErrorGeocodeCanceled));
        });
    }
}

void CLGeocoder::addPlace(const CLPlacemark& place) {
    auto& table = Places::shared();
    std::lock_guard lock(table.mutex);
    // Loading first keeps the setting's places ahead of the added ones in table order.
    table.loadIfNeeded();
    table.places.push_back(place);
}

void CLGeocoder::setFailure(std::optional<NSError> error) {
    auto& table = Places::shared();
    std::lock_guard lock(table.mutex);
    table.failure = std::move(error);
}

void CLGeocoder::reset() {
    auto& table = Places::shared();
    std::lock_guard lock(table.mutex);
    table.places.clear();
    table.failure.reset();
    // Makes the next lookup or addPlace() read the setting again.
    table.loaded = false;
}
