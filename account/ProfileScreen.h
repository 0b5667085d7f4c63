#pragma once

#include "platform/foundation/Value.h"

// The profile screen (ProfileViewController_iPhone, found by that name) as the account tab hands it
// the loaded profile: the same mutable dictionaries, so the screen's edits show on the tab too.
class ProfileScreen {
public:
    virtual ~ProfileScreen() = default;
    virtual void setMemberData(const Value& memberData) = 0;
    virtual void setProfileData(const Value& profileData) = 0;
    virtual void setAuthData(const Value& authData) = 0;
    virtual void setAddressData(const Value& addressData) = 0;
};
