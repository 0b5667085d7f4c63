#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

// The kit's text helpers: URL escaping, digests, validation, money display, JSON, HTML entities and
// pinyin. Each takes the receiving text first; none keeps state, raises or logs.
namespace KZLibraries {

// Percent escapes (UTF-8, upper-case hex) of every character outside the letters, digits and "-_.~".
// What the service parameters travel in. Nothing when the text cannot be escaped.
std::optional<std::string> stringURIEncoding(std::string_view s);
// The same, but ":", "&", "/" and "?" stay, so that a whole address can go through it.
std::optional<std::string> utf8StringEncoding(std::string_view s);
// Every percent escape replaced; nothing when an escape is malformed or the bytes are not UTF-8.
std::optional<std::string> stringURIDecoding(std::string_view s);

// MD5 of the UTF-8 bytes up to the first NUL, as 32 lower-case hex digits.
std::string MD5String(std::string_view s);

bool isValidEmail(std::string_view s);
// "1", then 3, 5, 8 (or "|", which the pattern's bracket admits too), then nine digits.
bool isValidMobileNumber(std::string_view s);
// An 18-character resident identity number with a valid GB 11643 check character ("x" accepted).
bool isValidIdCardNumber(std::string_view s);
// YES when every character is one of the ASCII digits (full-width digits are not); YES for "".
bool allCharacterIsNumber(std::string_view s);

// "1234567.891" → "1,234,567.891": the leading integer grouped in threes, the fraction as it stands,
// a "-" in front when the text holds one anywhere; "" → "0.00".
std::string stringWithMoneyFormat(std::string_view s);
// "12.500" → "12.5", "12.000" → "12"; a text without a point is left alone ("100").
std::string stringByTrimZeroDecimal(std::string_view s);
// Without leading and trailing white space and line breaks.
std::string trim(std::string_view s);

// The text read as JSON with mutable containers; nil when it is not an array or object in JSON.
Value jsonObject(std::string_view s);

std::string escapeHTML(std::string_view s);
// "&lt;", "&gt;", "&quot;", then "&amp;": "&amp;lt;" comes out as "&lt;", never as "<".
std::string unEscapeHTML(std::string_view s);

// Mandarin transliterated to Latin letters without tone marks, syllables separated by spaces.
std::string pinYinString(std::string_view s);

}  // namespace KZLibraries
