#pragma once

#include "platform/foundation/Value.h"

class NearByAddressListViewController_iPhone;

// Hears the nearby list: a picked address (the list stays open) or its back button. Optional.
class NearByAddressListViewController_iPhoneDelegate {
public:
    virtual ~NearByAddressListViewController_iPhoneDelegate() = default;
    virtual void didSelectAddress(NearByAddressListViewController_iPhone& /*list*/, const Value& /*address*/) {}
    virtual void nearByAddressListViewControllerDidCancel(NearByAddressListViewController_iPhone& /*list*/) {}
};
