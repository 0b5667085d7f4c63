#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/NSURL.h"

class AlertView_iPhone;
class AlertView_iPhoneDelegate;

// Calling a number that a coupon reply names (a shop's, a merchant's, one marked in a refund step).
// The number comes from the server, so only what a telephone number is made of is ever offered:
// digits, blanks, "+", "-", "(" and ")"; anything else is never dialled. The number is trimmed and
// its first blank may become a dash (how the shop lists show a number); its address is the shared
// telephone address of what is offered. Main thread only.
class CouponTelephone {
public:
    // The number as the user is asked about it, nothing when it holds anything a telephone number
    // does not.
    static std::optional<std::string> offeredNumber(std::string_view number, bool dashFirstBlank);
    // "tel:" and the offered number; nothing as above.
    static std::optional<NSURL> telephoneURL(std::string_view number, bool dashFirstBlank);

    // The alert offering the call: the localised "Call" with the number and the buttons "Cancel"
    // (its cancel button, index 0) and "Confirm", the number kept as its user info; on a device that
    // cannot call, or for a number that offers no call, "CanNotCallDirect" with "Confirm" alone and no
    // user info. Shown.
    static std::shared_ptr<AlertView_iPhone> offerCall(std::string_view number, bool dashFirstBlank,
                                                       const std::weak_ptr<AlertView_iPhoneDelegate>& delegate,
                                                       NSInteger tag = 0);
    // Opens the number's address when the device can; true when it did.
    static bool dial(std::string_view number, bool dashFirstBlank);
};
