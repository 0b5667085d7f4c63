#pragma once

#include "platform/foundation/Value.h"

class StreetViewController_iPhone;

// Hears which street or residential community the user chose in the street search.
class StreetViewController_iPhoneDelegate {
public:
    virtual ~StreetViewController_iPhoneDelegate() = default;

    // The match record as the service answered it ("province", "city", "county", "street", for a
    // community "area" and "area_code", and their codes).
    virtual void didSelectStreetInfo(StreetViewController_iPhone& /*controller*/, const Value& /*streetInfo*/) {}
};
