#include "common/MoneyAmount.h"

#include <charconv>
#include <climits>
#include <cmath>

namespace {

using Units = __int128;

constexpr int kPlaces = 18;            // decimal places held
constexpr int kMaxDigits = 38;         // digits of the largest amount in units; below 1e38 fits in 127 bits
constexpr int kUnitsPerCentDigits = kPlaces - 2;
// Far beyond any exponent that leaves an amount between the cap and 1e-18; keeps the count bounded.
constexpr long kExponentLimit = 100000;

constexpr Units powerOfTen(int n) {
    Units p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

constexpr Units kUnitsPerCent = powerOfTen(kUnitsPerCentDigits);
// A whole number of cents, so that the cap rounds to itself.
constexpr Units kMaxUnits = powerOfTen(kMaxDigits) - kUnitsPerCent;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
// The white space the foundation's number readers skip.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The decimal digits of a non-negative number of units.
std::string digitsOf(Units value) {
    if (value == 0) return "0";
    std::string digits;
    while (value > 0) {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    }
    return digits;
}

Units magnitude(Units value) { return value < 0 ? -value : value; }

}  // namespace

MoneyAmount MoneyAmount::capped(Units units) {
    if (units > kMaxUnits) return MoneyAmount(kMaxUnits);
    if (units < -kMaxUnits) return MoneyAmount(-kMaxUnits);
    return MoneyAmount(units);
}

MoneyAmount MoneyAmount::fromText(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && isSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

    // The number is significant × 10^exponent, with the significant digits' leading zeros dropped.
    std::string significant;
    long exponent = 0;
    bool anyDigit = false;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        anyDigit = true;
        if (significant.empty() && text[i] == '0') continue;
        // Past the cap's length more digits only scale the number.
        if (significant.size() > kMaxDigits) {
            ++exponent;
        } else {
            significant += text[i];
        }
    }
    if (i < text.size() && text[i] == '.') {
        size_t k = i + 1;
        bool fractionDigit = false;
        for (; k < text.size() && isDigit(text[k]); ++k) {
            fractionDigit = true;
            if (significant.empty() && text[k] == '0') {
                if (exponent > -kExponentLimit) --exponent;
                continue;
            }
            // Digits this far past the first one lie below the places held and would be cut anyway;
            // after an integer part already past the cap they change nothing either.
            if (significant.size() > kMaxDigits + kPlaces || exponent > 0) continue;
            significant += text[k];
            --exponent;
        }
        if (anyDigit || fractionDigit) i = k;
        anyDigit = anyDigit || fractionDigit;
    }
    if (!anyDigit) return {};
    // An exponent counts only when digits follow its letter ("1e" reads as 1).
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t k = i + 1;
        bool negativeExponent = false;
        if (k < text.size() && (text[k] == '+' || text[k] == '-')) negativeExponent = text[k++] == '-';
        long written = 0;
        for (; k < text.size() && isDigit(text[k]); ++k) {
            if (written < kExponentLimit) written = written * 10 + (text[k] - '0');
        }
        exponent += negativeExponent ? -written : written;
    }
    if (significant.empty()) return {};

    // Place the digits on the scale of units: cut what falls below the last place, cap what rises
    // above the largest amount.
    const long shift = exponent + kPlaces;
    const long length = static_cast<long>(significant.size());
    if (length + shift > kMaxDigits) return MoneyAmount(negative ? -kMaxUnits : kMaxUnits);
    if (length + shift <= 0) return {};
    Units units = 0;
    const long kept = shift < 0 ? length + shift : length;
    for (long d = 0; d < kept; ++d) units = units * 10 + (significant[static_cast<size_t>(d)] - '0');
    for (long z = 0; z < shift; ++z) units *= 10;
    return capped(negative ? -units : units);
}

MoneyAmount MoneyAmount::fromDouble(double value) {
    if (std::isnan(value)) return {};
    if (std::isinf(value)) return MoneyAmount(value < 0 ? -kMaxUnits : kMaxUnits);
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (result.ec != std::errc()) return {};
    return fromText(std::string_view(buffer, static_cast<size_t>(result.ptr - buffer)));
}

MoneyAmount MoneyAmount::fromValue(const Value& value) {
    switch (value.type()) {
    case Value::Type::String: return fromText(value.stringValue());
    case Value::Type::Integer:
    case Value::Type::Boolean: return capped(static_cast<Units>(value.longLongValue()) * powerOfTen(kPlaces));
    case Value::Type::Floating: return fromDouble(value.doubleValue());
    default: return {};
    }
}

MoneyAmount MoneyAmount::fromCents(long long cents) {
    return capped(static_cast<Units>(cents) * kUnitsPerCent);
}

MoneyAmount MoneyAmount::roundedToCents() const {
    Units cents = units_ / kUnitsPerCent;   // toward zero
    const Units rest = units_ % kUnitsPerCent;
    if (magnitude(rest) * 2 >= kUnitsPerCent) cents += units_ < 0 ? -1 : 1;
    return capped(cents * kUnitsPerCent);
}

std::string MoneyAmount::centsText() const {
    const Units cents = roundedToCents().units_ / kUnitsPerCent;
    if (cents == 0) return "0.00";
    const Units whole = magnitude(cents);
    std::string fraction = digitsOf(whole % 100);
    if (fraction.size() < 2) fraction.insert(fraction.begin(), '0');
    return (cents < 0 ? "-" : "") + digitsOf(whole / 100) + "." + fraction;
}

std::string MoneyAmount::decimalText() const {
    const Units whole = magnitude(units_);
    const Units unitsPerOne = powerOfTen(kPlaces);
    std::string text = (units_ < 0 ? "-" : "") + digitsOf(whole / unitsPerOne);
    std::string fraction = digitsOf(whole % unitsPerOne);
    fraction.insert(fraction.begin(), static_cast<size_t>(kPlaces) - fraction.size(), '0');
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    if (!fraction.empty()) text += "." + fraction;
    return text;
}

MoneyAmount MoneyAmount::operator+(const MoneyAmount& other) const {
    Units sum = 0;
    // Both sides lie within the cap, so an overflow of 127 bits can only mean past it.
    if (__builtin_add_overflow(units_, other.units_, &sum)) return MoneyAmount(units_ < 0 ? -kMaxUnits : kMaxUnits);
    return capped(sum);
}

MoneyAmount MoneyAmount::operator-(const MoneyAmount& other) const { return *this + (-other); }

MoneyAmount MoneyAmount::operator-() const { return MoneyAmount(-units_); }

MoneyAmount MoneyAmount::operator*(long long quantity) const {
    Units product = 0;
    if (__builtin_mul_overflow(units_, static_cast<Units>(quantity), &product)) {
        const bool negative = (units_ < 0) != (quantity < 0);
        return MoneyAmount(negative ? -kMaxUnits : kMaxUnits);
    }
    return capped(product);
}

std::optional<long long> MoneyAmount::roundedQuotient(long long factor, const MoneyAmount& divisor) const {
    if (divisor.units_ == 0) return std::nullopt;
    using Unsigned = unsigned __int128;
    const bool negative = ((units_ < 0) != (divisor.units_ < 0)) != (factor < 0);
    const Unsigned n = static_cast<Unsigned>(magnitude(units_));
    const Unsigned d = static_cast<Unsigned>(magnitude(divisor.units_));
    const Unsigned f = factor < 0 ? static_cast<Unsigned>(-static_cast<Units>(factor)) : static_cast<Unsigned>(factor);
    const Unsigned limit = negative ? static_cast<Unsigned>(LLONG_MAX) + 1 : static_cast<Unsigned>(LLONG_MAX);
    const auto result = [negative](Unsigned m) {
        return static_cast<long long>(negative ? -static_cast<Units>(m) : static_cast<Units>(m));
    };

    // n × f ÷ d is q × f plus r × f ÷ d, with q and r the quotient and rest of n ÷ d.
    const Unsigned q = n / d;
    const Unsigned r = n % d;
    if (f != 0 && q > limit / f) return result(limit);
    // r × f ÷ d bit by bit over f, holding the product as part × d + rest with rest below d: both
    // amounts lie within the cap, below 2^127, so no step passes 2d and nothing overflows.
    Unsigned part = 0;
    Unsigned rest = 0;
    for (int bit = 63; bit >= 0; --bit) {
        part <<= 1;
        rest <<= 1;
        if (rest >= d) { rest -= d; ++part; }
        if ((f >> bit) & 1) {
            rest += r;
            if (rest >= d) { rest -= d; ++part; }
        }
    }
    if (rest * 2 >= d) ++part;
    const Unsigned whole = q * f;
    return result(part > limit || whole > limit - part ? limit : whole + part);
}

MoneyAmount MoneyAmount::multipliedBy(const MoneyAmount& other) const {
    const bool negative = (units_ < 0) != (other.units_ < 0);
    const Units unitsPerOne = powerOfTen(kPlaces);
    const Units a = magnitude(units_);
    const Units b = magnitude(other.units_);
    // a × b ÷ 10^18 taken apart so that no step passes 127 bits: with b = bh·10^18 + bl and
    // a = ah·10^18 + al it is a·bh + ah·bl + al·bl ÷ 10^18.
    const Units bh = b / unitsPerOne;
    const Units bl = b % unitsPerOne;
    const Units ah = a / unitsPerOne;
    const Units al = a % unitsPerOne;
    const auto cap = [negative] { return MoneyAmount(negative ? -kMaxUnits : kMaxUnits); };
    if (bh != 0 && a > kMaxUnits / bh) return cap();
    const Units low = al * bl;
    Units lowPart = low / unitsPerOne;
    if ((low % unitsPerOne) * 2 >= unitsPerOne) ++lowPart;
    Units product = 0;
    if (__builtin_add_overflow(a * bh, ah * bl, &product) || __builtin_add_overflow(product, lowPart, &product) ||
        product > kMaxUnits)
        return cap();
    return MoneyAmount(negative ? -product : product);
}

std::optional<MoneyAmount> MoneyAmount::dividedBy(const MoneyAmount& divisor) const {
    if (divisor.units_ == 0) return std::nullopt;
    using Unsigned = unsigned __int128;
    const bool negative = (units_ < 0) != (divisor.units_ < 0);
    const Unsigned n = static_cast<Unsigned>(magnitude(units_));
    const Unsigned d = static_cast<Unsigned>(magnitude(divisor.units_));
    const Unsigned f = static_cast<Unsigned>(powerOfTen(kPlaces));
    const Unsigned limit = static_cast<Unsigned>(kMaxUnits);
    const auto result = [negative](Unsigned m) { return MoneyAmount(negative ? -static_cast<Units>(m) : static_cast<Units>(m)); };
    // n × 10^18 ÷ d as in roundedQuotient: q × f plus r × f ÷ d, the latter bit by bit over f.
    const Unsigned q = n / d;
    const Unsigned r = n % d;
    if (q > limit / f) return result(limit);
    Unsigned part = 0;
    Unsigned rest = 0;
    for (int bit = 63; bit >= 0; --bit) {
        part <<= 1;
        rest <<= 1;
        if (rest >= d) { rest -= d; ++part; }
        if ((f >> bit) & 1) {
            rest += r;
            if (rest >= d) { rest -= d; ++part; }
        }
    }
    if (rest * 2 >= d) ++part;
    const Unsigned whole = q * f;
    return result(part > limit || whole > limit - part ? limit : whole + part);
}
