#pragma once

class SettingPasswordViewController_iPhone;

// Hears the password-setting screen; optional.
class SettingPasswordViewController_iPhoneDelegate {
public:
    virtual ~SettingPasswordViewController_iPhoneDelegate() = default;
    // The password was set or skipped: the delegate takes over.
    virtual void settingPasswordViewControllerDidDissmiss(SettingPasswordViewController_iPhone& /*controller*/) {}
};
