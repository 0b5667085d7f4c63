#pragma once

#include <optional>
#include <string>

#include "platform/device/CLLocation.h"
#include "platform/foundation/Value.h"

// A place a geocoder names: its address dictionary, keyed as the phone's address book keys it
// ("Name", "Street", "Thoroughfare", "SubLocality", "City", "State", "Country",
// "FormattedAddressLines"…), and where it lies. Which keys a placemark holds depends on the place.
class CLPlacemark {
public:
    CLPlacemark(Value addressDictionary, std::optional<CLLocation> location)
        : addressDictionary_(addressDictionary.copy()), location_(location) {}

    const Value& addressDictionary() const { return addressDictionary_; }
    const std::optional<CLLocation>& location() const { return location_; }

    // The single fields, each the empty text when the dictionary does not hold it.
    std::string name() const { return addressDictionary_["Name"].stringValue(); }
    std::string thoroughfare() const { return addressDictionary_["Thoroughfare"].stringValue(); }
    std::string subLocality() const { return addressDictionary_["SubLocality"].stringValue(); }
    std::string locality() const { return addressDictionary_["City"].stringValue(); }
    std::string administrativeArea() const { return addressDictionary_["State"].stringValue(); }

private:
    Value addressDictionary_;
    std::optional<CLLocation> location_;
};
