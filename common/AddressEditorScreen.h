#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Value.h"

class ManageAddressViewController_iPhoneDelegate;

// What the screens that open the address editor (ManageAddressViewController_iPhone, found by that
// name) set on it before the push and read back from it in the delegate calls. The editor adopts this
// with its own accessors.
class AddressEditorScreen {
public:
    virtual ~AddressEditorScreen() = default;

    // The record being edited (a mutable copy is kept); nil when adding. After a successful save it
    // holds what was sent.
    virtual Value addressInfo() const = 0;
    virtual void setAddressInfo(const Value& addressInfo) = 0;
    virtual void setIsEditMode(bool isEditMode) = 0;
    // A non-empty code: the address lies inside that store's delivery area and takes a street.
    virtual void setStoreCode(const std::string& storeCode) = 0;
    // Not owned.
    virtual void setDelegate(const std::weak_ptr<ManageAddressViewController_iPhoneDelegate>& delegate) = 0;
};
