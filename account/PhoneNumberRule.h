#pragma once

#include <string>
#include <string_view>

#include "platform/foundation/NSObjCRuntime.h"

class UITextField;

// What every screen that takes a mobile number accepts: exactly 11 ASCII digits, except during the
// first 20 days after "2016-05-03 00:00:00" (device time zone, earlier times included), when any
// non-empty number passes. Numbers are judged trimmed of white space and line breaks. Main thread.
class PhoneNumberRule final {
public:
    PhoneNumberRule() = delete;

    static constexpr NSUInteger kPhoneLength = 11;
    static constexpr double kWindowLength = 1728000;   // 20 days

    // Now, on the app's clock, lies no later than 20 days after the window's start.
    static bool isWithinWindow();
    // The trimmed number passes the rule as it stands now.
    static bool passes(std::string_view number);
    // Exactly 11 ASCII digits, whatever the date (what the forgotten-password screen is handed).
    static bool isElevenDigits(std::string_view number);

    // The field's text once a phone field has been edited: a trimmed text longer than 10 UTF-16 units
    // is cut to its first 11 (10 when the 11th would split a character made of a surrogate pair) and
    // written back; a shorter one leaves the field alone.
    static void limitField(UITextField& field);
    static std::string limitedText(std::string_view text);
};
