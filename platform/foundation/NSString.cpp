/*
 * Treats UTF-8 text as a sequence of UTF-16 units, so positions and lengths are those that an
 * NSRange counts. Operations that deal in indexes decode the bytes to UTF-16, work there and
 * encode the result again, while plain splitting, joining and exact replacing stay on the bytes.
 * ICU does regular expressions, non-ASCII case mapping and transliteration. Out-of-range positions
 * are clamped, and bad patterns or input give a "not found", unchanged or empty-optional result
 * instead of an exception. The formatter at the end parses each conversion into a Spec, fetches
 * its argument, and lets snprintf print the numbers.
 */
#include "platform/foundation/NSString.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>

#include <unicode/locid.h>
#include <unicode/regex.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "platform/foundation/UTF8.h"

namespace {

constexpr char32_t kReplacement = UTF8::replacement;

// Writes one to four bytes according to the size of the code point. It does not check for
// surrogates, so callers replace a lone one with kReplacement first. For example U+00E9 takes the
// second branch and gives 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9.
void appendUTF8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool isHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The code point at u[i] and how many units it takes (a lone surrogate is itself, one unit).
char32_t codePointAt(std::u16string_view u, size_t i, size_t& units) {
    // The bounds test comes before the look at u[i + 1], so a high surrogate at the very end is
    // returned alone.
    if (isHighSurrogate(u[i]) && i + 1 < u.size() && isLowSurrogate(u[i + 1])) {
        units = 2;
        // Each half carries ten bits above the base 0x10000: D83D DE00 gives 0x10000 + (0x3D <<
        // 10) + 0x200 = 0x1F600.
        return 0x10000 + ((char32_t(u[i]) - 0xD800) << 10) + (char32_t(u[i + 1]) - 0xDC00);
    }
    units = 1;
    return u[i];
}

// Clamps a range to a text of `size` units, as the app's callers expect in place of an exception.
NSRange clamp(NSRange r, size_t size) {
    // The location is clamped first, so size - location cannot wrap below zero. Comparing lengths
    // instead of adding location and length also lets NSNotFound serve as "to the end" without
    // overflow: {3, NSNotFound} on 5 units becomes {3, 2}.
    const NSUInteger location = std::min<NSUInteger>(r.location, size);
    const NSUInteger length = std::min<NSUInteger>(r.length, size - location);
    return NSRange{location, length};
}

// Simple case folding keeps one unit per unit, so indexes found in a folded text hold in the original.
std::u16string folded(std::u16string u) {
    for (auto& unit : u) {
        // Surrogates are skipped because half a pair has no case of its own. Letters outside the
        // basic plane therefore compare exactly even in a case-insensitive search.
        if (!isHighSurrogate(unit) && !isLowSurrogate(unit)) unit = static_cast<char16_t>(u_foldCase(unit, U_FOLD_CASE_DEFAULT));
    }
    return u;
}

// ICU counts in int32_t, so the text's byte count must fit in one.
icu::UnicodeString toICU(std::string_view s) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::string fromICU(const icu::UnicodeString& u) {
    std::string out;
    u.toUTF8String(out);
    return out;
}

// The matcher reads `input` in place: it must outlive the matcher.
std::unique_ptr<icu::RegexMatcher> makeMatcher(std::string_view pattern, const icu::UnicodeString& input,
                                               bool caseInsensitive) {
    UErrorCode status = U_ZERO_ERROR;
    auto matcher = std::make_unique<icu::RegexMatcher>(toICU(pattern), input,
                                                       caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0, status);
    // A pattern that does not compile gives null, which each caller must test before using the
    // matcher.
    if (U_FAILURE(status)) return nullptr;
    return matcher;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The leading white space and sign of a number: returns where the digits start and whether negative.
size_t skipToDigits(std::string_view s, bool& negative) {
    // Only the six ASCII white-space characters are skipped, and at most one sign: in "--5" the
    // second '-' is where the digits should start, so the number reads as having none.
    size_t i = 0;
    while (i < s.size() && isSpace(s[i])) ++i;
    negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    return i;
}

// Reads a leading signed integer, clamped to [minimum, maximum].
long long leadingInteger(std::string_view s, long long minimum, long long maximum) {
    bool negative = false;
    size_t i = skipToDigits(s, negative);
    // Accumulate as a negative number: its range is the larger one.
    long long value = 0;
    // For a positive number the bound is -maximum, not minimum, so that negating the result at the
    // end cannot overflow.
    const long long limit = negative ? minimum : -maximum;
    for (; i < s.size() && isDigit(s[i]); ++i) {
        const int digit = s[i] - '0';
        // Tests before multiplying, so value * 10 - digit never passes the limit. With maximum
        // 2147483647, value is -214748364 after nine digits; a last digit 7 gives (limit + 7) / 10
        // = -214748364 and passes, while 8 gives -214748363 and returns the maximum.
        if (value < (limit + digit) / 10) return negative ? minimum : maximum;
        value = value * 10 - digit;
    }
    // Without any digit the value is still 0, so "abc" and the empty text read as 0.
    return negative ? value : -value;
}

// Returns -1 for anything that is not a hex digit, which the percent decoder takes as a malformed
// escape.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isValidUTF8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const size_t start = i;
        // The decoder reports malformed bytes as U+FFFD, which is also a legitimate character.
        // Only the three bytes EF BF BD are accepted as the real one; any other source of U+FFFD
        // means invalid text.
        if (UTF8::decode(s, i) == kReplacement && !(i - start == 3 && s.substr(start, 3) == "\xEF\xBF\xBD")) return false;
    }
    return true;
}

// Converting a double outside the integer's range is undefined in C++, so NaN and both ends are
// settled before the cast.
int64_t clampToInt64(double d) {
    if (std::isnan(d)) return 0;
    // The literal rounds to 2^63 as a double, one more than INT64_MAX, so the comparison has to be
    // >= and not >.
    if (d >= 9223372036854775807.0) return INT64_MAX;
    if (d <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(d);
}

uint64_t clampToUInt64(double d) {
    if (std::isnan(d)) return 0;
    // -1.0 becomes the signed -1 and then 0xFFFFFFFFFFFFFFFF, which %x can cut down to the width
    // it prints.
    if (d < 0) return static_cast<uint64_t>(clampToInt64(d));   // as the bits of the signed value
    // This literal rounds to 2^64, the first value that no longer fits.
    if (d >= 18446744073709551615.0) return UINT64_MAX;
    return static_cast<uint64_t>(d);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// UTF-16

std::u16string NSString::utf16(std::string_view s) {
    std::u16string out;
    // The byte count is enough room: one to three bytes give one unit and four bytes give two.
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const char32_t c = UTF8::decode(s, i);
        if (c >= 0x10000) {
            // Splits the 20 bits above 0x10000 into two halves: U+1F600 leaves 0xF600, whose top
            // ten bits 0x3D give D83D and whose low ten bits 0x200 give DE00.
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::string NSString::fromUTF16(std::u16string_view u) {
    std::string out;
    out.reserve(u.size());
    for (size_t i = 0; i < u.size();) {
        size_t units = 1;
        char32_t c = codePointAt(u, i, units);
        // codePointAt hands back a lone surrogate as itself, and UTF-8 has no encoding for one. A
        // range that cuts a pair in half therefore yields U+FFFD at the cut.
        if (c >= 0xD800 && c <= 0xDFFF) c = kReplacement;
        appendUTF8(out, c);
        i += units;
    }
    return out;
}

// Counts without building the UTF-16 text. The rule of two units from 0x10000 up must agree with
// utf16(), since callers compare this length with indexes into that text.
NSUInteger NSString::length(std::string_view s) {
    NSUInteger n = 0;
    for (size_t i = 0; i < s.size();) n += UTF8::decode(s, i) >= 0x10000 ? 2 : 1;
    return n;
}

char16_t NSString::characterAtIndex(std::string_view s, NSUInteger index) {
    // The whole text is converted for each call, so a loop over the indexes costs quadratic time;
    // such a loop should call utf16() once and index the result.
    const std::u16string u = utf16(s);
    return index < u.size() ? u[index] : 0;
}

// ---------------------------------------------------------------------------------------------------
// Pieces

std::string NSString::substringWithRange(std::string_view s, NSRange range) {
    const std::u16string u = utf16(s);
    // Clamping keeps substr from throwing: a location past the end gives an empty piece, and a
    // length that is too long stops at the end.
    const NSRange r = clamp(range, u.size());
    return fromUTF16(std::u16string_view(u).substr(r.location, r.length));
}

std::string NSString::substringToIndex(std::string_view s, NSUInteger index) {
    return substringWithRange(s, NSRange{0, index});
}

std::string NSString::substringFromIndex(std::string_view s, NSUInteger index) {
    // NSNotFound as a length is cut by clamp to whatever remains after the index.
    return substringWithRange(s, NSRange{index, NSNotFound});
}

std::string NSString::stringByReplacingCharactersInRange(std::string_view s, NSRange range,
                                                         std::string_view replacement) {
    std::u16string u = utf16(s);
    // A range past the end clamps to an empty one at the end, so the replacement is appended.
    const NSRange r = clamp(range, u.size());
    u.replace(r.location, r.length, utf16(replacement));
    return fromUTF16(u);
}

// ---------------------------------------------------------------------------------------------------
// Searching

NSRange NSString::rangeOfString(std::string_view s, std::string_view needle, NSUInteger options) {
    return rangeOfString(s, needle, options, NSRange{0, NSNotFound});
}

// Searches only the clamped searchRange, then adds its location so that the result counts from the
// start of s. An empty needle is never found. The literal search compares units without
// normalizing, so a precomposed letter does not match its decomposed form.
NSRange NSString::rangeOfString(std::string_view s, std::string_view needle, NSUInteger options,
                                NSRange searchRange) {
    const NSRange notFound{NSNotFound, 0};
    if (needle.empty()) return notFound;
    const std::u16string whole = utf16(s);
    const NSRange within = clamp(searchRange, whole.size());
    const bool caseInsensitive = options & NSCaseInsensitiveSearch;
    const bool backwards = options & NSBackwardsSearch;
    const bool anchored = options & NSAnchoredSearch;

    if (options & NSRegularExpressionSearch) {
        // The matcher sees only the searched part as its whole input, so ^ and $ match at the ends
        // of the range and not at those of s.
        const icu::UnicodeString input(whole.data() + within.location, static_cast<int32_t>(within.length));
        auto matcher = makeMatcher(needle, input, caseInsensitive);
        if (!matcher) return notFound;
        UErrorCode status = U_ZERO_ERROR;
        std::optional<NSRange> found;
        if (anchored && !backwards) {
            // lookingAt accepts a match only at the start of the input but does not require it to
            // reach the end. The length stays 0 here and is filled in after the branches.
            if (matcher->lookingAt(status)) found = NSRange{NSUInteger(matcher->start(status)), 0};
        } else {
            // ICU has no backward search, so a backward one walks all matches from the left and
            // keeps the last. An anchored backward one keeps only a match that ends where the
            // range ends.
            while (matcher->find()) {
                const auto start = NSUInteger(matcher->start(status));
                const auto end = NSUInteger(matcher->end(status));
                if (anchored && end != within.length) continue;
                found = NSRange{start, end - start};
                if (!backwards) break;
            }
        }
        if (found && anchored && !backwards) found->length = NSUInteger(matcher->end(status)) - found->location;
        // status gathers errors from the calls above, because ICU functions do nothing once it
        // holds a failure. A single test here covers them.
        if (!found || U_FAILURE(status)) return notFound;
        return NSRange{within.location + found->location, found->length};
    }

    std::u16string hay = whole.substr(within.location, within.length);
    std::u16string pin = utf16(needle);
    if (caseInsensitive) {
        // Both sides must be folded alike. As folding keeps positions, the index found in the
        // folded text can be returned as it is.
        hay = folded(std::move(hay));
        pin = folded(std::move(pin));
    }
    // Needed before the anchored case, where hay.size() - pin.size() would otherwise wrap to a
    // huge index.
    if (pin.size() > hay.size()) return notFound;
    size_t at = std::u16string::npos;
    if (anchored) {
        // An anchored literal can sit in just one place, the first or the last pin.size() units,
        // so one comparison replaces the search.
        const size_t candidate = backwards ? hay.size() - pin.size() : 0;
        if (hay.compare(candidate, pin.size(), pin) == 0) at = candidate;
    } else {
        at = backwards ? hay.rfind(pin) : hay.find(pin);
    }
    if (at == std::u16string::npos) return notFound;
    return NSRange{within.location + at, pin.size()};
}

// Steps by code point, so a member outside the basic plane is tested whole and reported with
// length 2. Backwards goes over the entire text and keeps the last hit.
NSRange NSString::rangeOfCharacterFromSet(std::string_view s, const NSCharacterSet& set, NSUInteger options) {
    const std::u16string u = utf16(s);
    std::optional<NSRange> found;
    for (size_t i = 0; i < u.size();) {
        size_t units = 1;
        const char32_t c = codePointAt(u, i, units);
        if (set.characterIsMember(c)) {
            found = NSRange{i, units};
            if (!(options & NSBackwardsSearch)) break;
        }
        i += units;
    }
    return found.value_or(NSRange{NSNotFound, 0});
}

bool NSString::containsString(std::string_view s, std::string_view needle) {
    // Searching the bytes is enough here, since no index is returned. The empty needle is excluded
    // explicitly because find would report it at 0; the prefix and suffix tests below exclude it
    // for the same reason.
    return !needle.empty() && s.find(needle) != std::string_view::npos;
}

bool NSString::hasPrefix(std::string_view s, std::string_view prefix) {
    return !prefix.empty() && s.starts_with(prefix);
}

bool NSString::hasSuffix(std::string_view s, std::string_view suffix) {
    return !suffix.empty() && s.ends_with(suffix);
}

bool NSString::matchesPattern(std::string_view s, std::string_view pattern) {
    // Must stay a named local declared before the matcher, which reads it in place and is
    // destroyed first.
    const icu::UnicodeString input = toICU(s);
    auto matcher = makeMatcher(pattern, input, false);
    if (!matcher) return false;
    UErrorCode status = U_ZERO_ERROR;
    // matches() requires the pattern to cover the whole text: "[0-9]+" accepts "42" but not "42a".
    const bool matched = matcher->matches(status);
    return U_SUCCESS(status) && matched;
}

// ---------------------------------------------------------------------------------------------------
// Splitting, joining, replacing, trimming

std::vector<std::string> NSString::componentsSeparatedByString(std::string_view s, std::string_view separator) {
    // An empty separator would be found at every position without moving start, so the loop would
    // never end.
    if (separator.empty()) return {std::string(s)};
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at; (at = s.find(separator, start)) != std::string_view::npos; start = at + separator.size()) {
        parts.emplace_back(s.substr(start, at - start));
    }
    // The rest is added even when empty, so there is always at least one part: "a,,b," split at
    // "," gives "a", "", "b" and "".
    parts.emplace_back(s.substr(start));
    return parts;
}

std::vector<std::string> NSString::componentsSeparatedByCharactersInSet(std::string_view s,
                                                                        const NSCharacterSet& set) {
    // Starts with one empty part, so back() is valid from the first character. Each separator
    // opens a new part, and neighbouring separators leave empty ones between them.
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < s.size();) {
        const size_t start = i;
        const char32_t c = UTF8::decode(s, i);
        if (set.characterIsMember(c)) {
            parts.emplace_back();
        } else {
            // Copies the source bytes instead of encoding c again, so malformed bytes pass through
            // unchanged.
            parts.back().append(s.substr(start, i - start));
        }
    }
    return parts;
}

std::string NSString::componentsJoinedByString(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        // The separator goes before every part but the first; an empty list gives an empty text.
        if (i) out += separator;
        out += parts[i];
    }
    return out;
}

std::string NSString::stringByReplacingOccurrencesOfString(std::string_view s, std::string_view target,
                                                           std::string_view replacement, NSUInteger options) {
    // As in splitting, an empty target would match everywhere without advancing.
    if (target.empty()) return std::string(s);
    if (options & NSRegularExpressionSearch) {
        const icu::UnicodeString input = toICU(s);
        auto matcher = makeMatcher(target, input, options & NSCaseInsensitiveSearch);
        if (!matcher) return std::string(s);
        UErrorCode status = U_ZERO_ERROR;
        // ICU reads the replacement as a template, where $1 stands for the first group and a
        // backslash escapes; the two literal branches below insert it verbatim.
        const icu::UnicodeString replaced = matcher->replaceAll(toICU(replacement), status);
        return U_SUCCESS(status) ? fromICU(replaced) : std::string(s);
    }
    if (options & NSCaseInsensitiveSearch) {
        const std::u16string u = utf16(s);
        // Matches are found in the folded copy but the kept pieces are cut from u, so the text
        // around them retains its case. This relies on both having the same length.
        const std::u16string hay = folded(u);
        const std::u16string pin = folded(utf16(target));
        const std::u16string with = utf16(replacement);
        std::u16string out;
        size_t start = 0;
        for (size_t at; (at = hay.find(pin, start)) != std::u16string::npos; start = at + pin.size()) {
            out.append(u, start, at - start);
            out += with;
        }
        out.append(u, start);
        return fromUTF16(out);
    }
    std::string out;
    size_t start = 0;
    // The search resumes after the matched target and never looks into inserted text: replacing
    // "aa" by "b" in "aaa" gives "ba".
    for (size_t at; (at = s.find(target, start)) != std::string_view::npos; start = at + target.size()) {
        out.append(s.substr(start, at - start));
        out.append(replacement);
    }
    out.append(s.substr(start));
    return out;
}

std::string NSString::stringByTrimmingCharactersInSet(std::string_view s, const NSCharacterSet& set) {
    // begin and end start crossed over. The first character outside the set sets begin and each
    // later one moves end, so members in the middle are kept; if there is none, begin stays at or
    // above end and the result is empty.
    size_t begin = s.size();
    size_t end = 0;
    for (size_t i = 0; i < s.size();) {
        const size_t start = i;
        if (!set.characterIsMember(UTF8::decode(s, i))) {
            begin = std::min(begin, start);
            end = i;
        }
    }
    return begin < end ? std::string(s.substr(begin, end - begin)) : std::string();
}

// ---------------------------------------------------------------------------------------------------
// Case and comparison

// Plain ASCII maps letter for letter under the root locale's rules, and most of what is cased here
// (hosts, header names, codes) is ASCII: that much is done without a round trip through UTF-16.
namespace {
std::optional<std::string> asciiCased(std::string_view s, bool upper) {
    std::string out(s);
    for (char& c : out) {
        const auto byte = static_cast<unsigned char>(c);
        // One non-ASCII byte discards the copy, and the caller maps the whole text with ICU, where
        // a mapping may change the length.
        if (byte >= 0x80) return std::nullopt;
        if (upper && byte >= 'a' && byte <= 'z') c = static_cast<char>(byte - 'a' + 'A');
        if (!upper && byte >= 'A' && byte <= 'Z') c = static_cast<char>(byte - 'A' + 'a');
    }
    return out;
}
}  // namespace

std::string NSString::lowercaseString(std::string_view s) {
    if (auto ascii = asciiCased(s, false)) return std::move(*ascii);
    icu::UnicodeString u = toICU(s);
    // The root locale keeps the result independent of the device's language; under Turkish rules,
    // for example, "I" would lower to a dotless i.
    u.toLower(icu::Locale::getRoot());
    return fromICU(u);
}

std::string NSString::uppercaseString(std::string_view s) {
    if (auto ascii = asciiCased(s, true)) return std::move(*ascii);
    icu::UnicodeString u = toICU(s);
    u.toUpper(icu::Locale::getRoot());
    return fromICU(u);
}

// Orders by UTF-16 unit values, with no language-specific collation. Each text has its own index
// because under NSNumericSearch equal runs of digits may differ in length: "file007" and "file7"
// compare as the same.
NSComparisonResult NSString::compare(std::string_view a, std::string_view b, NSUInteger options) {
    std::u16string x = utf16(a);
    std::u16string y = utf16(b);
    if (options & NSCaseInsensitiveSearch) {
        x = folded(std::move(x));
        y = folded(std::move(y));
    }
    const auto digit = [](char16_t u) { return u >= u'0' && u <= u'9'; };
    size_t i = 0;
    size_t j = 0;
    while (i < x.size() && j < y.size()) {
        if ((options & NSNumericSearch) && digit(x[i]) && digit(y[j])) {
            // Runs of digits compare by value: without leading zeros, the longer run is larger.
            size_t ei = i, ej = j;
            while (ei < x.size() && digit(x[ei])) ++ei;
            while (ej < y.size() && digit(y[ej])) ++ej;
            // Stops one short of the run's end, so "000" keeps a single 0 and still has a digit to
            // compare.
            size_t si = i, sj = j;
            while (si + 1 < ei && x[si] == u'0') ++si;
            while (sj + 1 < ej && y[sj] == u'0') ++sj;
            // Comparing lengths and then digits needs no integer conversion, so runs of any length
            // work: "a10" against "a9" has 2 digits against 1 and comes later.
            if (ei - si != ej - sj) return ei - si < ej - sj ? NSOrderedAscending : NSOrderedDescending;
            const int c = x.compare(si, ei - si, y, sj, ej - sj);
            if (c != 0) return c < 0 ? NSOrderedAscending : NSOrderedDescending;
            i = ei;
            j = ej;
            continue;
        }
        if (x[i] != y[j]) return x[i] < y[j] ? NSOrderedAscending : NSOrderedDescending;
        ++i;
        ++j;
    }
    const bool xLeft = i < x.size();
    const bool yLeft = j < y.size();
    // Everything shared was equal, so the text with units left over is the larger: "ab" comes
    // before "abc".
    if (xLeft == yLeft) return NSOrderedSame;
    return xLeft ? NSOrderedDescending : NSOrderedAscending;
}

// ---------------------------------------------------------------------------------------------------
// Numbers

int NSString::intValue(std::string_view s) {
    // The limits are those of int, so the cast loses nothing: "99999999999" gives INT_MAX.
    return static_cast<int>(leadingInteger(s, INT_MIN, INT_MAX));
}

NSInteger NSString::integerValue(std::string_view s) {
    return static_cast<NSInteger>(leadingInteger(s, LLONG_MIN, LLONG_MAX));
}

long long NSString::longLongValue(std::string_view s) {
    return leadingInteger(s, LLONG_MIN, LLONG_MAX);
}

// Marks out the number by hand and hands only that stretch to from_chars, which is independent of
// the locale but takes neither leading white space nor '+'. As only digits, a point and an
// exponent are let through, words such as "inf" and "nan" read as 0.
double NSString::doubleValue(std::string_view s) {
    bool negative = false;
    const size_t start = skipToDigits(s, negative);
    size_t i = start;
    while (i < s.size() && isDigit(s[i])) ++i;
    const size_t integerDigits = i - start;
    size_t fractionDigits = 0;
    if (i < s.size() && s[i] == '.') {
        size_t k = i + 1;
        while (k < s.size() && isDigit(s[k])) ++k;
        fractionDigits = k - i - 1;
        // The point belongs to the number only if a digit stands on one side of it: ".5" and "1."
        // are read, while "." alone falls through to the return of 0.
        if (integerDigits + fractionDigits > 0) i = k;
    }
    if (integerDigits + fractionDigits == 0) return 0;
    // An exponent counts only when digits follow it ("1e" reads as 1).
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t k = i + 1;
        // k runs ahead while i stays at the 'e', so for "1e+" the number still ends after the 1.
        if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
        if (k < s.size() && isDigit(s[k])) {
            while (k < s.size() && isDigit(s[k])) ++k;
            i = k;
        }
    }
    double value = 0;
    const auto result = std::from_chars(s.data() + start, s.data() + i, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large gives infinity, too small zero, as strtod would.
        const size_t e = s.find_first_of("eE", start);
        const bool tiny = e < i && e + 1 < i && s[e + 1] == '-';
        value = tiny ? 0.0 : HUGE_VAL;
    }
    return negative ? -value : value;
}

float NSString::floatValue(std::string_view s) {
    const double d = doubleValue(s);
    // Beyond float's range the conversion would be undefined, so infinity is returned explicitly.
    if (d > FLT_MAX) return HUGE_VALF;
    if (d < -FLT_MAX) return -HUGE_VALF;
    return static_cast<float>(d);
}

// After white space and a sign, a first letter Y or T in either case means true. Otherwise zeros
// are skipped and a digit 1 to 9 must follow: "007" and "-1" are true, "0", "no" and "0.5" are
// false.
bool NSString::boolValue(std::string_view s) {
    bool negative = false;
    size_t i = skipToDigits(s, negative);
    if (i < s.size() && (s[i] == 'Y' || s[i] == 'y' || s[i] == 'T' || s[i] == 't')) return true;
    while (i < s.size() && s[i] == '0') ++i;
    return i < s.size() && s[i] >= '1' && s[i] <= '9';
}

// ---------------------------------------------------------------------------------------------------
// Percent escapes and transforms

std::optional<std::string> NSString::stringByAddingPercentEncodingWithAllowedCharacters(
    std::string_view s, const NSCharacterSet& allowed) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const size_t start = i;
        const char32_t c = UTF8::decode(s, i);
        const std::string_view bytes = s.substr(start, i - start);
        // Tells a real U+FFFD in the text from the decoder's mark for malformed bytes. Malformed
        // bytes are escaped even if the set contains U+FFFD, so raw ones never reach the output.
        const bool wellFormed = c != kReplacement || bytes == "\xEF\xBF\xBD";
        if (wellFormed && allowed.characterIsMember(c)) {
            out.append(bytes);
            continue;
        }
        // A refused character is escaped byte by byte: U+00E9 becomes "%C3%A9". A '%' is escaped
        // as well unless the set allows it.
        for (const char b : bytes) {
            const auto u = static_cast<unsigned char>(b);
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 0x0F];
        }
    }
    return out;
}

std::optional<std::string> NSString::stringByRemovingPercentEncoding(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        // Both digits must exist: for "%4", i + 2 equals the size and the whole call fails.
        if (i + 2 >= s.size()) return std::nullopt;
        const int high = hexDigit(s[i + 1]);
        const int low = hexDigit(s[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        // "%41" gives 4 * 16 + 1 = 65, the letter A. With the loop's own ++i, the i += 2 below
        // moves past all three characters.
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    // Checked only at the end, because one character may be spread over several escapes: "%C3%A9"
    // is valid as a whole, while "%FF" gives nullopt.
    if (!isValidUTF8(out)) return std::nullopt;
    return out;
}

std::optional<std::string> NSString::stringByApplyingTransform(std::string_view s, std::string_view transform,
                                                               bool reverse) {
    // Building a transliterator is costly and one may not be shared between threads: each thread
    // keeps the ones it has used.
    thread_local std::map<std::pair<std::string, bool>, std::unique_ptr<icu::Transliterator>> cache;
    const auto key = std::make_pair(std::string(transform), reverse);
    auto it = cache.find(key);
    if (it == cache.end()) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> made(icu::Transliterator::createInstance(
            toICU(transform), reverse ? UTRANS_REVERSE : UTRANS_FORWARD, status));
        // A failed creation is not cached, so an unknown transform name is tried again on each
        // call.
        if (U_FAILURE(status) || !made) return std::nullopt;
        it = cache.emplace(key, std::move(made)).first;
    }
    icu::UnicodeString u = toICU(s);
    it->second->transliterate(u);
    return fromICU(u);
}

// ---------------------------------------------------------------------------------------------------
// Formatting

int64_t FormatArgument::signedValue() const {
    switch (kind_) {
    case Kind::Signed: return signed_;
    case Kind::Unsigned: return static_cast<int64_t>(unsigned_);
    case Kind::Floating: return clampToInt64(floating_);
    case Kind::Text: return NSString::longLongValue(text_);
    case Kind::Object: return object_.longLongValue();
    case Kind::Nil: break;
    }
    return 0;
}

uint64_t FormatArgument::unsignedValue() const {
    switch (kind_) {
    case Kind::Unsigned: return unsigned_;
    case Kind::Floating: return clampToUInt64(floating_);
    // The remaining kinds go through the signed value, so -1 arrives as all 64 bits set and
    // formatUnsigned cuts it to the conversion's width.
    default: return static_cast<uint64_t>(signedValue());
    }
}

double FormatArgument::doubleValue() const {
    switch (kind_) {
    case Kind::Signed: return static_cast<double>(signed_);
    case Kind::Unsigned: return static_cast<double>(unsigned_);
    case Kind::Floating: return floating_;
    case Kind::Text: return NSString::doubleValue(text_);
    case Kind::Object: return object_.doubleValue();
    case Kind::Nil: break;
    }
    return 0;
}

// The text for %@ and %s: numbers are described through Value, and nil gives "(null)" where the
// numeric conversions print 0.
std::string FormatArgument::objectDescription() const {
    switch (kind_) {
    case Kind::Signed: return Value(static_cast<long long>(signed_)).description();
    case Kind::Unsigned: return Value(static_cast<unsigned long long>(unsigned_)).description();
    case Kind::Floating: return Value(floating_).description();
    case Kind::Text: return std::string(text_);
    case Kind::Object: return object_.description();
    case Kind::Nil: break;
    }
    return "(null)";
}

namespace {

// One parsed conversion. A width or precision of -1 means none was given, which differs from a
// precision of 0: "%.0f" drops the decimals, "%f" prints six.
struct Spec {
    std::string flags;
    int width = -1;
    int precision = -1;
    std::string length;
    char conversion = 0;
};

// snprintf into a string: the conversions of numbers are exactly C's.
template <class T>
std::string cFormat(const std::string& spec, T value) {
    char small[128];
    // snprintf returns the full length even when the buffer was too small, which gives the exact
    // size for the second attempt. T must be the type that spec names, since the compiler cannot
    // check a format built at run time.
    const int n = std::snprintf(small, sizeof small, spec.c_str(), value);
    if (n < 0) return {};
    if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), spec.c_str(), value);
    big.resize(static_cast<size_t>(n));
    return big;
}

// Builds a C format for the type actually passed, not the one the caller wrote. The length comes
// from the parameter and spec.length is left out: "%-5hd" becomes "%-5lld" once the value has been
// narrowed and widened.
std::string numberSpec(const Spec& spec, const char* length, char conversion) {
    std::string out = "%";
    for (const char f : spec.flags) {
        if (f != '\'') out += f;   // grouping means nothing in the C locale
    }
    if (spec.width >= 0) out += std::to_string(spec.width);
    if (spec.precision >= 0) out += "." + std::to_string(spec.precision);
    out += length;
    out += conversion;
    return out;
}

// Pads a text to the width, counted in UTF-16 units as the phone's formatter counts characters.
std::string padded(std::string text, const Spec& spec) {
    if (spec.width < 0) return text;
    const NSUInteger size = NSString::length(text);
    if (size >= static_cast<NSUInteger>(spec.width)) return text;
    const std::string fill(static_cast<size_t>(spec.width) - size, ' ');
    // Fills with spaces only; a '0' flag has no effect on texts. Width 5 turns "ab" into three
    // spaces and "ab", or "ab" and three spaces with '-'.
    return spec.flags.find('-') != std::string::npos ? text + fill : fill + text;
}

std::string formatSigned(const Spec& spec, int64_t v) {
    // The length modifier decides how many bits of the argument count, as it does in C.
    if (spec.length == "hh") v = static_cast<signed char>(v);
    else if (spec.length == "h") v = static_cast<short>(v);
    else if (spec.length.empty()) v = static_cast<int>(v);
    // After narrowing, the value is passed as long long, so "ll" is right for each length.
    // 4294967297 prints as 1 with %d and in full with %ld.
    return cFormat(numberSpec(spec, "ll", 'd'), static_cast<long long>(v));
}

std::string formatUnsigned(const Spec& spec, uint64_t v) {
    // The same narrowing without a sign: -1 prints as ffffffff with %x and as sixteen f's with
    // %lx.
    if (spec.length == "hh") v = static_cast<unsigned char>(v);
    else if (spec.length == "h") v = static_cast<unsigned short>(v);
    else if (spec.length.empty()) v = static_cast<unsigned int>(v);
    return cFormat(numberSpec(spec, "ll", spec.conversion), static_cast<unsigned long long>(v));
}

}  // namespace

std::string NSString::stringWithFormatArguments(std::string_view format,
                                                std::initializer_list<FormatArgument> arguments) {
    // Naming the vector type selects the other overload, which does the work; a braced list here
    // would call this one again.
    return stringWithFormatArguments(format, std::vector<FormatArgument>(arguments));
}

std::string NSString::stringWithFormatArguments(std::string_view format,
                                                const std::vector<FormatArgument>& arguments) {
    static const FormatArgument kMissing(nullptr);
    size_t next = 0;
    // A position past the last argument gives kMissing, so a format with too many conversions does
    // not read outside the vector. kMissing is static because a reference to it is returned.
    const auto take = [&](size_t position) -> const FormatArgument& {
        return position < arguments.size() ? arguments[position] : kMissing;
    };
    const auto readNumber = [&](size_t& i) {
        long long n = 0;
        while (i < format.size() && isDigit(format[i])) {
            // The cap is applied at each digit, so n never exceeds 1 << 20 and n * 10 cannot
            // overflow, however many digits follow.
            n = std::min<long long>(n * 10 + (format[i] - '0'), 1 << 20);   // a huge width is refused below
            ++i;
        }
        return n;
    };

    std::string out;
    out.reserve(format.size());
    for (size_t i = 0; i < format.size();) {
        if (format[i] != '%') {
            out += format[i++];
            continue;
        }
        const size_t specStart = i++;
        if (i < format.size() && format[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // "%n$…": the argument at position n.
        std::optional<size_t> position;
        {
            // Reads ahead with a copy, because the digits of "%5d" are a width. i moves only when
            // '$' follows, and n - 1 turns the one-based position into an index.
            size_t k = i;
            const long long n = readNumber(k);
            if (k > i && k < format.size() && format[k] == '$' && n > 0) {
                position = static_cast<size_t>(n - 1);
                i = k + 1;
            }
        }
        Spec spec;
        while (i < format.size() && std::string_view("-+ #0'").find(format[i]) != std::string_view::npos) {
            spec.flags += format[i++];
        }
        if (i < format.size() && format[i] == '*') {
            ++i;
            const int64_t w = take(next++).signedValue();
            // A negative width from an argument means left alignment, as in C: "%*d" with -5 and
            // 42 prints "42" and three spaces.
            if (w < 0) spec.flags += '-';
            spec.width = static_cast<int>(std::min<int64_t>(w < 0 ? -w : w, 1 << 20));
        } else if (i < format.size() && isDigit(format[i])) {
            spec.width = static_cast<int>(readNumber(i));
        }
        if (i < format.size() && format[i] == '.') {
            ++i;
            if (i < format.size() && format[i] == '*') {
                ++i;
                const int64_t p = take(next++).signedValue();
                // A negative precision from an argument counts as none given. In the branch below,
                // a '.' without digits reads as 0.
                spec.precision = p < 0 ? -1 : static_cast<int>(std::min<int64_t>(p, 1 << 20));
            } else {
                spec.precision = static_cast<int>(readNumber(i));
            }
        }
        while (i < format.size() && std::string_view("hlqztjL").find(format[i]) != std::string_view::npos) {
            spec.length += format[i++];
        }
        if (i >= format.size()) {
            out.append(format.substr(specStart));   // a format cut short is printed as it stands
            break;
        }
        spec.conversion = format[i++];
        if (spec.width >= (1 << 20) || spec.precision >= (1 << 20)) {
            out.append(format.substr(specStart, i - specStart));   // no allocation on a hostile width
            // The refused conversion still uses up its argument, so the ones after it keep theirs.
            // A positional one never moved next.
            if (!position) ++next;
            continue;
        }
        // Each call without a position advances next, so a case must call this exactly once. The
        // default case does not call it, and an unknown conversion uses no argument.
        const auto argument = [&]() -> const FormatArgument& { return position ? take(*position) : take(next++); };

        switch (spec.conversion) {
        case 'd':
        case 'i':
        case 'D':
            // %D, like %U and %O below, is the old spelling of the long form, so the value keeps
            // 64 bits.
            if (spec.conversion == 'D') spec.length = "l";
            out += formatSigned(spec, argument().signedValue());
            break;
        case 'u':
        case 'o':
        case 'x':
        case 'X':
        case 'U':
        case 'O':
            if (spec.conversion == 'U' || spec.conversion == 'O') {
                spec.length = "l";
                // Lowers the letter, so U and O become the u and o that snprintf knows.
                spec.conversion = static_cast<char>(spec.conversion + ('a' - 'A'));
            }
            out += formatUnsigned(spec, argument().unsignedValue());
            break;
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            // The argument is passed as a double whatever modifier was written, so the length is
            // empty and an "L" is dropped.
            out += cFormat(numberSpec(spec, "", spec.conversion), argument().doubleValue());
            break;
        case 'c':
        case 'C': {
            const uint64_t v = argument().unsignedValue();
            // %c keeps 8 bits and takes them as a code point, so 0xE9 prints U+00E9 in UTF-8. %C
            // and %lc keep one UTF-16 unit, and half a pair becomes U+FFFD.
            char32_t c = (spec.conversion == 'C' || spec.length == "l") ? static_cast<char16_t>(v)
                                                                        : static_cast<unsigned char>(v);
            if (c >= 0xD800 && c <= 0xDFFF) c = kReplacement;
            std::string text;
            appendUTF8(text, c);
            out += padded(std::move(text), spec);
            break;
        }
        case 's':
        case 'S':
        case '@': {
            // Held by reference so that the argument is taken once. All three conversions print
            // the same description, and a number or nil given to %s prints its text as well.
            const FormatArgument& a = argument();
            std::string text = a.objectDescription();
            // Precision counts UTF-16 units like the width, and the cut is made before padding:
            // "%5.2s" with "abc" gives three spaces and "ab".
            if (spec.precision >= 0 && NSString::length(text) > static_cast<NSUInteger>(spec.precision)) {
                text = NSString::substringToIndex(text, static_cast<NSUInteger>(spec.precision));
            }
            out += padded(std::move(text), spec);
            break;
        }
        case 'p':
            // Flags, width and precision are ignored for a pointer.
            out += "0x" + cFormat(std::string("%llx"), static_cast<unsigned long long>(argument().unsignedValue()));
            break;
        case 'n':
            argument();   // writes nothing anywhere: it only uses up its argument
            break;
        default:
            out.append(format.substr(specStart, i - specStart));
            break;
        }
    }
    return out;
}
