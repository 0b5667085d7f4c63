/*
 * Does decimal arithmetic on whole units, so that sums carry no binary fractions. Texts and JSON
 * numbers come in through of and ofText, results are held within the cap by capped, and texts go
 * out by way of roundedCents. Intermediate values are 128 bits wide: two amounts at the cap
 * multiply to 10^32, too much for a long long but well within __int128.
 */
#include "tools/demo_service/DemoMoney.h"

#include <cctype>
#include <cstdio>

namespace {

// Places of a yuan the amount holds.
constexpr int kPlaces = 8;

// Division cuts toward zero, so a remainder of at least half the denominator moves the quotient
// one step outward: -15 by 10 gives -1 and remainder -5, twice that is 10, hence -2. Expects a
// denominator above zero.
__int128 halfAwayFromZero(__int128 numerator, __int128 denominator) {
    const __int128 quotient = numerator / denominator;
    const __int128 remainder = numerator % denominator;
    const __int128 twice = remainder < 0 ? -2 * remainder : 2 * remainder;
    if (twice >= denominator) return quotient + (numerator < 0 ? -1 : 1);
    return quotient;
}

}  // namespace

DemoMoney DemoMoney::capped(__int128 units) {
    if (units > kCap) return DemoMoney(kCap);
    if (units < -kCap) return DemoMoney(-kCap);
    return DemoMoney(static_cast<long long>(units));
}

DemoMoney DemoMoney::of(const nlohmann::ordered_json& value) {
    if (value.is_string()) return ofText(value.get<std::string>());
    if (value.is_number_integer()) return capped(static_cast<__int128>(value.get<long long>()) * kUnit);
    // A floating number through its shortest text, which is the decimal the data wrote.
    if (value.is_number()) return ofText(value.dump());
    return DemoMoney();
}

// Gathers the digits without their point and keeps the point's place in scale: "19.9" gives digits
// 199 and scale -1; with the 8 places that is 7, so 1990000000 units. Reading stops at the first
// character that does not fit.
DemoMoney DemoMoney::ofText(const std::string& text) {
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
    // The digits as a whole number and the power of ten that scales it.
    __int128 digits = 0;
    int scale = 0;
    bool seenPoint = false;
    bool any = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '.' && !seenPoint) {
            seenPoint = true;
            continue;
        }
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        any = true;
        // Digits past what the amount can hold change nothing it shows.
        if (digits > kCap * 10) {
            if (!seenPoint) ++scale;
            continue;
        }
        digits = digits * 10 + (c - '0');
        if (seenPoint) --scale;
    }
    if (!any) return DemoMoney();
    // dump writes small floating numbers with an exponent, so "1e-07" has to be read: it becomes
    // 10 units.
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        size_t e = at + 1;
        bool negativeExponent = false;
        if (e < text.size() && (text[e] == '-' || text[e] == '+')) negativeExponent = text[e++] == '-';
        int exponent = 0;
        // Ends after three digits at most, so that a long exponent cannot overflow the int.
        for (; e < text.size() && std::isdigit(static_cast<unsigned char>(text[e])) && exponent < 100; ++e)
            exponent = exponent * 10 + (text[e] - '0');
        scale += negativeExponent ? -exponent : exponent;
    }
    scale += kPlaces;
    __int128 units = digits;
    // Stops once past the cap, where capped would cut the amount anyway; going on could overflow
    // units.
    for (; scale > 0 && units <= kCap; --scale) units *= 10;
    if (scale < 0) {
        __int128 divisor = 1;
        for (; scale < 0 && divisor <= kCap * 10; ++scale) divisor *= 10;
        // A scale still below zero means less than half a unit is left, which rounds to nothing.
        units = scale < 0 ? 0 : halfAwayFromZero(units, divisor);
    }
    return capped(negative ? -units : units);
}

DemoMoney DemoMoney::operator*(long long quantity) const { return capped(static_cast<__int128>(units_) * quantity); }

DemoMoney DemoMoney::times(const DemoMoney& rate) const {
    return capped(halfAwayFromZero(static_cast<__int128>(units_) * rate.units_, kUnit));
}

DemoMoney DemoMoney::reciprocal() const {
    if (units_ == 0) return DemoMoney();
    return capped(halfAwayFromZero(static_cast<__int128>(kUnit) * kUnit, units_));
}

long long DemoMoney::roundedCents() const {
    // A cent is 1000000 units: 7.945 yuan is 794.5 cents and becomes 795.
    return static_cast<long long>(halfAwayFromZero(units_, kUnit / 100));
}

std::string DemoMoney::centsText() const {
    const long long cents = roundedCents();
    const unsigned long long magnitude = cents < 0 ? -static_cast<unsigned long long>(cents) : cents;
    char text[40];
    std::snprintf(text, sizeof text, "%s%llu.%02llu", cents < 0 ? "-" : "", magnitude / 100, magnitude % 100);
    return text;
}

std::string DemoMoney::shortText() const {
    std::string text = centsText();
    while (text.back() == '0') text.pop_back();
    // The point ended the loop above, so zeros of the whole yuan stay: "100.00" becomes "100." and
    // then "100".
    if (text.back() == '.') text.pop_back();
    return text;
}
