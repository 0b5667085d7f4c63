#pragma once

class AddressEditorScreen;

// What the address editor tells the screen that opened it after a successful save. Declared apart
// from the editor so that its openers answer it whether or not the editor is built.
class ManageAddressViewController_iPhoneDelegate {
public:
    virtual ~ManageAddressViewController_iPhoneDelegate() = default;

    virtual void manageAddressViewControllerDidAddAddress(AddressEditorScreen& /*editor*/) {}
    virtual void manageAddressViewControllerDidEditAddress(AddressEditorScreen& /*editor*/) {}
};
