#pragma once

#include "platform/foundation/Value.h"

class AddressListScreen;

// What the mailing-address list tells the screen that opened it. Declared apart from the list so that
// its openers answer it whether or not the list is built.
class AddressViewController_iPhoneDelegate {
public:
    virtual ~AddressViewController_iPhoneDelegate() = default;

    // On leaving in selection mode: the member's default address record, or nil when none is.
    virtual void didSelectAddressInfo(AddressListScreen& /*controller*/, const Value& /*addressInfo*/) {}
};
