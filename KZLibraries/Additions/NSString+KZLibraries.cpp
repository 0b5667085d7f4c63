#include "KZLibraries/Additions/NSString+KZLibraries.h"

#include <array>
#include <cstdlib>

// MD5's own functions: deprecated in OpenSSL 3 in favour of the provider interface, whose first
// look-up of any algorithm sets up the names of all of them (about a millisecond, paid by every
// launch for the image cache's first key).
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>

#include "platform/foundation/NSCharacterSet.h"
#include "platform/foundation/NSString.h"

namespace KZLibraries {

namespace {

// What a URL may carry unescaped, less every reserved and punctuation character: what is left
// can never change the meaning of a query.
const NSCharacterSet& unreservedCharacters() {
    static const NSCharacterSet set = NSCharacterSet::characterSetWithCharactersInString(
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.~");
    return set;
}

bool isASCIIDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

std::optional<std::string> stringURIEncoding(std::string_view s) {
    return NSString::stringByAddingPercentEncodingWithAllowedCharacters(s, unreservedCharacters());
}

std::optional<std::string> utf8StringEncoding(std::string_view s) {
    // A link keeps its shape (scheme, path and query separators); only its content is escaped.
    static const NSCharacterSet allowed = unreservedCharacters().setByAddingCharactersInString(":&/?");
    return NSString::stringByAddingPercentEncodingWithAllowedCharacters(s, allowed);
}

std::optional<std::string> stringURIDecoding(std::string_view s) {
    return NSString::stringByRemovingPercentEncoding(s);
}

std::string MD5String(std::string_view s) {
    // The digest has always been taken over the C string, so an embedded NUL ends the input.
    s = s.substr(0, s.find('\0'));
    std::array<unsigned char, MD5_DIGEST_LENGTH> digest{};
    MD5(reinterpret_cast<const unsigned char*>(s.data()), s.size(), digest.data());
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * digest.size());
    for (size_t i = 0; i < digest.size(); ++i) {
        text.push_back(hex[digest[i] >> 4]);
        text.push_back(hex[digest[i] & 0x0F]);
    }
    return text;
}

bool isValidEmail(std::string_view s) {
    return NSString::matchesPattern(s, "[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,4}");
}

bool isValidMobileNumber(std::string_view s) {
    return NSString::matchesPattern(s, "^1[3|5|8][0-9]{9}$");
}

bool isValidIdCardNumber(std::string_view s) {
    static constexpr std::array<int, 17> weights{7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    static constexpr std::array<char16_t, 11> checkCharacters{u'1', u'0', u'X', u'9', u'8', u'7',
                                                               u'6', u'5', u'4', u'3', u'2'};
    if (NSString::length(s) != 18) return false;
    int sum = 0;
    for (NSUInteger i = 0; i < weights.size(); ++i) {
        const char16_t c = NSString::characterAtIndex(s, i);
        if (!isASCIIDigit(c)) return false;
        sum += (c - u'0') * weights[i];
    }
    char16_t last = NSString::characterAtIndex(s, 17);
    if (last >= u'a' && last <= u'z') last = char16_t(last - u'a' + u'A');
    return last == checkCharacters[sum % 11];
}

bool allCharacterIsNumber(std::string_view s) {
    // Any byte outside ASCII belongs to a character that is not an ASCII digit.
    for (const char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

std::string stringWithMoneyFormat(std::string_view s) {
    if (s.empty()) return "0.00";
    const size_t point = s.find('.');
    const std::string_view decimals = point == std::string_view::npos ? std::string_view() : s.substr(point);
    // Through 64 bits, so that the magnitude of the most negative 32-bit value is still a number.
    const std::string digits = std::to_string(std::llabs(static_cast<long long>(NSString::intValue(s))));

    std::string text;
    if (s.find('-') != std::string_view::npos) text.push_back('-');
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) text.push_back(',');
        text.push_back(digits[i]);
    }
    text.append(decimals);
    return text;
}

std::string stringByTrimZeroDecimal(std::string_view s) {
    std::string text(s);
    while (!text.empty() && text.back() == '0' && text.find('.') != std::string::npos) text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

std::string trim(std::string_view s) {
    return NSString::stringByTrimmingCharactersInSet(s, NSCharacterSet::whitespaceAndNewlineCharacterSet());
}

Value jsonObject(std::string_view s) {
    return Value::JSONObjectWithData(s);
}

std::string escapeHTML(std::string_view s) {
    std::string text;
    text.reserve(s.size());
    for (const char c : s) {
        switch (c) {
        case '"': text += "&quot;"; break;
        case '&': text += "&amp;"; break;
        case '<': text += "&lt;"; break;
        case '>': text += "&gt;"; break;
        default: text.push_back(c);
        }
    }
    return text;
}

std::string unEscapeHTML(std::string_view s) {
    // "&amp;" goes last, so that an escaped entity stays an entity after one pass.
    std::string text = NSString::stringByReplacingOccurrencesOfString(s, "&lt;", "<");
    text = NSString::stringByReplacingOccurrencesOfString(text, "&gt;", ">");
    text = NSString::stringByReplacingOccurrencesOfString(text, "&quot;", "\"");
    return NSString::stringByReplacingOccurrencesOfString(text, "&amp;", "&");
}

std::string pinYinString(std::string_view s) {
    std::string latin = NSString::stringByApplyingTransform(s, NSStringTransformMandarinToLatin)
                            .value_or(std::string(s));
    return NSString::stringByApplyingTransform(latin, NSStringTransformStripDiacritics).value_or(latin);
}

}  // namespace KZLibraries
