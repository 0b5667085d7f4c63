#pragma once

#include <memory>

#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/Value.h"

class AddressSearchViewController_iPhoneDelegate;

// What the opener hands the delivery-address search: who hears the choice, the cities with delivery
// ranges and the index of the current one. The search screen adopts it with its own setters.
class AddressSearchScreen {
public:
    virtual ~AddressSearchScreen() = default;
    virtual void setDelegate(const std::weak_ptr<AddressSearchViewController_iPhoneDelegate>& delegate) = 0;
    virtual void setAvailableCities(const Value& cities) = 0;
    virtual void setSelectedIndex(NSInteger index) = 0;
};
