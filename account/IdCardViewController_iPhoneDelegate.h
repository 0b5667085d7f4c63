#pragma once

#include <string>

class IdCardViewController_iPhone;

// What the real-name screen tells its opener: that the user left without verifying, or the identity
// the service accepted, trimmed as it was sent.
class IdCardViewController_iPhoneDelegate {
public:
    virtual ~IdCardViewController_iPhoneDelegate() = default;

    virtual void idCardViewControllerDidCancel(IdCardViewController_iPhone& /*controller*/) {}
    virtual void didValidateWithName(IdCardViewController_iPhone& /*controller*/, const std::string& /*name*/,
                                     const std::string& /*idCardNo*/, const std::string& /*frontPhotoUrl*/,
                                     const std::string& /*backPhotoUrl*/) {}
};
