#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/FormatArgument.h"
#include "platform/foundation/NSCharacterSet.h"
#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/NSRange.h"

enum NSStringCompareOptions : NSUInteger {
    NSCaseInsensitiveSearch = 1,
    NSLiteralSearch = 2,
    NSBackwardsSearch = 4,
    NSAnchoredSearch = 8,
    NSNumericSearch = 64,
    NSRegularExpressionSearch = 1024,
};

// ICU transform identifiers for stringByApplyingTransform.
inline constexpr std::string_view NSStringTransformMandarinToLatin = "Han-Latin";
inline constexpr std::string_view NSStringTransformToLatin = "Any-Latin";
inline constexpr std::string_view NSStringTransformStripDiacritics = "NFD; [:Nonspacing Mark:] Remove; NFC";

// The text operations of the app's code over UTF-8 std::string. Lengths, indexes and ranges count
// UTF-16 units, as the app's design does: "中" is 1 long, an emoji 2. Where the phone would raise
// (an index or range beyond the text) these clamp to the text instead; nothing here throws.
// Invalid UTF-8 reads as U+FFFD.
class NSString {
public:
    // UTF-16
    static std::u16string utf16(std::string_view s);
    static std::string fromUTF16(std::u16string_view s);   // a lone surrogate becomes U+FFFD
    static NSUInteger length(std::string_view s);
    static char16_t characterAtIndex(std::string_view s, NSUInteger index);   // 0 beyond the end

    // Pieces
    static std::string substringWithRange(std::string_view s, NSRange range);
    static std::string substringToIndex(std::string_view s, NSUInteger index);
    static std::string substringFromIndex(std::string_view s, NSUInteger index);
    static std::string stringByReplacingCharactersInRange(std::string_view s, NSRange range,
                                                          std::string_view replacement);

    // Searching: {NSNotFound, 0} when absent or when the needle is empty. NSRegularExpressionSearch
    // takes the needle as an ICU regular expression (an invalid one finds nothing).
    static NSRange rangeOfString(std::string_view s, std::string_view needle, NSUInteger options = 0);
    static NSRange rangeOfString(std::string_view s, std::string_view needle, NSUInteger options,
                                 NSRange searchRange);
    static NSRange rangeOfCharacterFromSet(std::string_view s, const NSCharacterSet& set,
                                           NSUInteger options = 0);
    static bool containsString(std::string_view s, std::string_view needle);
    static bool hasPrefix(std::string_view s, std::string_view prefix);   // NO for an empty prefix
    static bool hasSuffix(std::string_view s, std::string_view suffix);   // NO for an empty suffix
    // The whole text matches the ICU regular expression ("SELF MATCHES %@"); NO for an invalid one.
    static bool matchesPattern(std::string_view s, std::string_view pattern);

    // Splitting, joining, replacing, trimming
    static std::vector<std::string> componentsSeparatedByString(std::string_view s, std::string_view separator);
    static std::vector<std::string> componentsSeparatedByCharactersInSet(std::string_view s,
                                                                         const NSCharacterSet& set);
    static std::string componentsJoinedByString(const std::vector<std::string>& parts, std::string_view separator);
    static std::string stringByReplacingOccurrencesOfString(std::string_view s, std::string_view target,
                                                            std::string_view replacement, NSUInteger options = 0);
    static std::string stringByTrimmingCharactersInSet(std::string_view s, const NSCharacterSet& set);

    // Case (locale-independent) and comparison (UTF-16 order; NSCaseInsensitiveSearch and
    // NSNumericSearch, which compares runs of digits by their value, may be combined).
    static std::string lowercaseString(std::string_view s);
    static std::string uppercaseString(std::string_view s);
    static NSComparisonResult compare(std::string_view a, std::string_view b, NSUInteger options = 0);
    static NSComparisonResult caseInsensitiveCompare(std::string_view a, std::string_view b) {
        return compare(a, b, NSCaseInsensitiveSearch);
    }
    static bool isEqualToString(std::string_view a, std::string_view b) { return a == b; }

    // Numbers, read from the start of the text: leading white space, a sign, then digits. Integers
    // stop at the first non-digit ("8.5" → 8, "12ab" → 12, "x" → 0) and clamp to their range;
    // doubleValue also reads a fraction and an exponent. boolValue is YES for "Y", "y", "T", "t"
    // or a digit 1–9 after the sign and any leading zeros.
    static int intValue(std::string_view s);
    static NSInteger integerValue(std::string_view s);
    static long long longLongValue(std::string_view s);
    static double doubleValue(std::string_view s);
    static float floatValue(std::string_view s);
    static bool boolValue(std::string_view s);

    // Percent escapes. Adding escapes every UTF-8 byte of each character outside `allowed` as %XX
    // (upper-case hex); removing gives nothing when an escape is malformed or the bytes are not UTF-8.
    static std::optional<std::string> stringByAddingPercentEncodingWithAllowedCharacters(std::string_view s,
                                                                                         const NSCharacterSet& allowed);
    static std::optional<std::string> stringByRemovingPercentEncoding(std::string_view s);

    // An ICU transform (the NSStringTransform… identifiers, or any ICU transform id); nothing for an
    // unknown one.
    static std::optional<std::string> stringByApplyingTransform(std::string_view s, std::string_view transform,
                                                                bool reverse = false);

    // printf formatting, with "%@" printing a value's description (nil as "(null)"). Flags, width,
    // precision (also "*"), positions ("%2$@") and the length modifiers hh h l ll q z t j L are
    // understood; "%d" keeps the low 32 bits as the phone does. Any argument may meet any
    // conversion without harm: a Value given to "%ld" prints its integerValue, a missing argument
    // prints as 0 or "(null)".
    template <class... Args>
    static std::string stringWithFormat(std::string_view format, const Args&... args) {
        return stringWithFormatArguments(format, {FormatArgument(args)...});
    }
    static std::string stringWithFormatArguments(std::string_view format,
                                                 std::initializer_list<FormatArgument> arguments);
    static std::string stringWithFormatArguments(std::string_view format,
                                                 const std::vector<FormatArgument>& arguments);
};
