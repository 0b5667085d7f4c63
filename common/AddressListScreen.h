#pragma once

#include <memory>
#include <string>

class AddressViewController_iPhoneDelegate;

// What the screens that open the mailing-address list (AddressViewController_iPhone, found by that
// name) set on it before the push. The list adopts this with its own setters.
class AddressListScreen {
public:
    virtual ~AddressListScreen() = default;

    // When set, leaving the list reports the default address (or nil) to the delegate.
    virtual void setIsSelectionMode(bool isSelectionMode) = 0;
    // A non-empty code lists and edits the addresses inside that store's delivery area; empty: the
    // mall addresses.
    virtual void setStoreCode(const std::string& storeCode) = 0;
    // Not owned.
    virtual void setDelegate(const std::weak_ptr<AddressViewController_iPhoneDelegate>& delegate) = 0;
};
