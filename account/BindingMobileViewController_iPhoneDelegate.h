#pragma once

class BindingMobileViewController_iPhone;

// Hears the mobile-binding screen: both optional.
class BindingMobileViewController_iPhoneDelegate {
public:
    virtual ~BindingMobileViewController_iPhoneDelegate() = default;
    // The number and its code are ready in mobileString() and captchaString(); the screen stays open.
    virtual void bindingMobileViewControllerDidSubmit(BindingMobileViewController_iPhone& /*controller*/) {}
    // The user left with the back button.
    virtual void bindingMobileViewControllerDidCancel(BindingMobileViewController_iPhone& /*controller*/) {}
};
