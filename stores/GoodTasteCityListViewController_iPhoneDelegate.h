#pragma once

#include <string>

#include "platform/device/CLLocation.h"

class GoodTasteCityListViewController_iPhone;

// What the restaurant city picker tells its host; every method optional.
class GoodTasteCityListViewController_iPhoneDelegate {
public:
    virtual ~GoodTasteCityListViewController_iPhoneDelegate() = default;
    // The picker was left by its back button.
    virtual void goodTasteCityListViewControllerDidCancel(GoodTasteCityListViewController_iPhone& /*controller*/) {}
    // A city was chosen and found: its name and where the geocoder puts it (WGS-84, as it answers).
    virtual void didSelectCity(GoodTasteCityListViewController_iPhone& /*controller*/, const std::string& /*city*/,
                               CLLocationCoordinate2D /*coordinate*/) {}
    // Whether the host takes choices at all (answers didSelectCity). One that does not keeps the picker
    // from looking a chosen city up.
    virtual bool answersDidSelectCity() const { return false; }
};
