#pragma once

#include "platform/foundation/Value.h"

class CityListViewController_iPhone;

// Hears the city picked in the city list. Optional.
class CityListViewController_iPhoneDelegate {
public:
    virtual ~CityListViewController_iPhoneDelegate() = default;
    // The picked record as the list holds it; the list closes right after.
    virtual void didSelectCityWithInfo(CityListViewController_iPhone& /*cityList*/, const Value& /*info*/) {}
};
