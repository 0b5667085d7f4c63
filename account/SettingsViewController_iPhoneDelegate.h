#pragma once

#include <cstdint>

// Told by the settings screen when the member's push setting changed there (1 on, 2 off).
class SettingsViewController_iPhoneDelegate {
public:
    virtual ~SettingsViewController_iPhoneDelegate() = default;
    virtual void settingsViewControllerPushSwitchDidChange(int64_t enableAppPush) = 0;
};
