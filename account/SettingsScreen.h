#pragma once

#include <cstdint>
#include <memory>

class SettingsViewController_iPhoneDelegate;

// The settings screen (SettingsViewController_iPhone, found by that name) as the account tab opens it:
// the member's push setting as last loaded, and whom to tell when the member changes it.
class SettingsScreen {
public:
    virtual ~SettingsScreen() = default;
    virtual void setEnableAppPush(int64_t enableAppPush) = 0;
    virtual void setDelegate(const std::weak_ptr<SettingsViewController_iPhoneDelegate>& delegate) = 0;
};
