#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/Value.h"

// An amount of money, held exactly. Prices, freight and totals come from replies as JSON numbers or
// decimal texts and go back to the server as "%.2f" text; read through a float or a double and
// multiplied by 100 they drift (1234567.125 lands on ...12 instead of ...13, 1.005 on 1.00), so every
// amount the app adds up, multiplies or rounds is carried here instead.
//
// The amount is a decimal with 18 places after the point, so any decimal text a reply carries (and
// the shortest text of any JSON number above 1e-18) is held without change; digits beyond the 18th
// are cut, which can never move an amount across a rounding boundary of cents. Magnitudes are capped
// at 99999999999999999999.99: a larger reading or result stops at the cap instead of wrapping. Nothing here
// touches floating-point arithmetic, and no input makes it fail: what is not a number reads as 0.
//
// Rounding to cents is half away from zero, as the app's money texts have always been rounded.
class MoneyAmount {
public:
    MoneyAmount() = default;   // zero

    // A leading decimal number, read as the foundation reads numbers from text: leading white space,
    // a sign, digits with an optional fraction and an optional exponent ("12.5ab" → 12.5, "1e2" →
    // 100); anything else is 0.
    static MoneyAmount fromText(std::string_view text);
    // A reply's value: a text as fromText, an integer exactly, a boolean as 1 or 0, a floating number
    // through its shortest text that reads back to the same double (12.345 is 12.345, not
    // 12.3449999…); nil, null, containers and the rest read as 0.
    static MoneyAmount fromValue(const Value& value);
    // A double through its shortest round-trip text, as a reply's number is read; NaN reads as 0 and
    // an infinity as the cap. For amounts that arrive as a double from outside the app's own code.
    static MoneyAmount fromDouble(double value);
    static MoneyAmount fromCents(long long cents);

    // Half away from zero: 12.345 → 12.35, -2.675 → -2.68.
    MoneyAmount roundedToCents() const;
    // The "%.2f" text of the amount rounded to cents: "12.35", "0.00", "-3.10". An amount that rounds
    // to zero is "0.00", never "-0.00".
    std::string centsText() const;
    // The exact amount in its shortest decimal text: "12.345", "0", "-0.5".
    std::string decimalText() const;

    // this × factor ÷ divisor rounded half away from zero to a whole number, without any step through
    // a double: 99.5 × 100 ÷ 100 is 100, 45 × 100 ÷ 100 is 45. Nothing for a zero divisor; a result
    // beyond 64 bits stops at their limit.
    std::optional<long long> roundedQuotient(long long factor, const MoneyAmount& divisor) const;

    bool isZero() const { return units_ == 0; }
    bool isNegative() const { return units_ < 0; }
    bool isPositive() const { return units_ > 0; }

    // Exact, stopping at the cap in either direction.
    MoneyAmount operator+(const MoneyAmount& other) const;
    MoneyAmount operator-(const MoneyAmount& other) const;
    MoneyAmount operator-() const;
    MoneyAmount operator*(long long quantity) const;
    // Products and quotients of two amounts (a rate, a discount, a share) rounded half away from zero
    // at the last place held; exact wherever the result has no more than 18 places.
    MoneyAmount multipliedBy(const MoneyAmount& other) const;
    // Nothing for a zero divisor.
    std::optional<MoneyAmount> dividedBy(const MoneyAmount& divisor) const;
    MoneyAmount& operator+=(const MoneyAmount& other) { return *this = *this + other; }
    MoneyAmount& operator-=(const MoneyAmount& other) { return *this = *this - other; }

    std::strong_ordering operator<=>(const MoneyAmount& other) const {
        return units_ < other.units_ ? std::strong_ordering::less
             : units_ > other.units_ ? std::strong_ordering::greater
                                     : std::strong_ordering::equal;
    }
    bool operator==(const MoneyAmount& other) const { return units_ == other.units_; }

private:
    using Units = __int128;   // the amount in 1e-18

    explicit MoneyAmount(Units units) : units_(units) {}
    static MoneyAmount capped(Units units);

    Units units_ = 0;
};
