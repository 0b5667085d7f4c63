/*
 * Judges phone numbers by a rule that depends on the clock, and trims phone fields while they are
 * edited. The date check is made again on each call to passes, so the same number can pass now and
 * fail later. Field limiting ignores the date and the kind of character; it only bounds the
 * length.
 */
#include "account/PhoneNumberRule.h"

#include <optional>

#include "KZLibraries/Additions/NSDate+KZLibraries.h"
#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSString.h"
#include "platform/uikit/UITextField.h"

namespace {

constexpr std::string_view kWindowStart = "2016-05-03 00:00:00";
constexpr std::string_view kWindowStartFormat = "yyyy-MM-dd HH:mm:ss";

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

}  // namespace

bool PhoneNumberRule::isWithinWindow() {
    const std::optional<NSDate> start = KZLibraries::dateFromString(kWindowStart, kWindowStartFormat);
    // If the start date cannot be parsed, the strict 11-digit rule applies.
    if (!start) return false;
    // Only the upper end is tested: a time before the start gives a negative difference and counts
    // as inside.
    return NSDate::date().timeIntervalSince1970 - start->timeIntervalSince1970 <= kWindowLength;
}

// Does no trimming itself, so callers must pass the number already trimmed.
bool PhoneNumberRule::passes(std::string_view number) {
    if (isWithinWindow()) return !number.empty();
    return isElevenDigits(number);
}

bool PhoneNumberRule::isElevenDigits(std::string_view number) {
    return NSString::length(number) == kPhoneLength && KZLibraries::allCharacterIsNumber(number);
}

std::string PhoneNumberRule::limitedText(std::string_view text) {
    const std::string trimmed = KZLibraries::trim(text);
    // Returns the text as given, surrounding spaces included, so limitField sees no difference and
    // leaves a short entry untouched.
    if (NSString::length(trimmed) < kPhoneLength) return std::string(text);
    NSUInteger cut = kPhoneLength;
    // Ten digits followed by an emoji are 12 units; the unit at index 10 is a high surrogate, so
    // the cut falls back to 10 and drops the emoji whole.
    if (isHighSurrogate(NSString::characterAtIndex(trimmed, cut - 1))) --cut;
    return NSString::substringToIndex(trimmed, cut);
}

void PhoneNumberRule::limitField(UITextField& field) {
    const std::string limited = limitedText(field.text());
    // Writes only on a real change, so the field's text is not reset on every edit.
    if (limited != field.text()) field.setText(limited);
}
