#pragma once

#include <memory>
#include <string_view>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class UnicodeSet;
U_NAMESPACE_END

// An immutable set of Unicode code points, for trimming, splitting, searching and percent-escaping
// texts. Cheap to copy (the set is shared) and safe to use from any thread.
class NSCharacterSet {
public:
    // Unicode space separators and tab.
    static NSCharacterSet whitespaceCharacterSet();
    // Unicode separators, U+0009 to U+000D and U+0085.
    static NSCharacterSet whitespaceAndNewlineCharacterSet();
    // U+000A to U+000D, U+0085, U+2028 and U+2029.
    static NSCharacterSet newlineCharacterSet();
    static NSCharacterSet decimalDigitCharacterSet();       // every decimal digit, not only ASCII
    static NSCharacterSet letterCharacterSet();             // letters and marks
    static NSCharacterSet alphanumericCharacterSet();       // letters, marks and numbers
    static NSCharacterSet punctuationCharacterSet();
    static NSCharacterSet uppercaseLetterCharacterSet();    // upper and title case
    static NSCharacterSet lowercaseLetterCharacterSet();
    // What may stand unescaped in each part of a URL.
    static NSCharacterSet URLQueryAllowedCharacterSet();
    static NSCharacterSet URLPathAllowedCharacterSet();
    static NSCharacterSet URLHostAllowedCharacterSet();
    static NSCharacterSet URLFragmentAllowedCharacterSet();
    // The code points of a UTF-8 text.
    static NSCharacterSet characterSetWithCharactersInString(std::string_view characters);
    static NSCharacterSet characterSetWithRange(char32_t first, char32_t last);

    NSCharacterSet();   // empty

    bool characterIsMember(char32_t c) const;
    NSCharacterSet invertedSet() const;
    NSCharacterSet setByAddingCharactersInString(std::string_view characters) const;
    NSCharacterSet setByRemovingCharactersInString(std::string_view characters) const;
    NSCharacterSet unionWithCharacterSet(const NSCharacterSet& other) const;
    NSCharacterSet setByRemovingCharactersInSet(const NSCharacterSet& other) const;

private:
    explicit NSCharacterSet(std::shared_ptr<const icu::UnicodeSet> set) : set_(std::move(set)) {}
    static NSCharacterSet fromPattern(const char16_t* pattern);
    std::shared_ptr<const icu::UnicodeSet> set_;
};
