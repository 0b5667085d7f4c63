#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/NSURL.h"

// The "tel:" address of a number a reply names (a store's, a shop's, a restaurant's, a service line).
// The number is the server's text, so the address keeps only what dials as it stands: digits, "+"
// and "-"; every other byte is percent-encoded, and no reply can add a second part, a query or
// another scheme to what the phone opens.
class TelephoneAddress {
public:
    // "tel:" and the trimmed number, escaped as above; "tel:" alone for an empty or blank number.
    static std::string addressOf(std::string_view number);
    static std::optional<NSURL> URLOf(std::string_view number) { return NSURL::URLWithString(addressOf(number)); }
    // A number as the store lists show and dial it: trimmed, its first blank a "-".
    static std::string dashedNumber(std::string_view number);
};
