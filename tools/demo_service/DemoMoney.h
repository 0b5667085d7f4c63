#pragma once

#include <compare>
#include <string>

#include <nlohmann/json.hpp>

// An amount of the demo's money, held exactly in hundred-millionths of a yuan. Prices, freight and
// coupon values of the demo's data are decimal texts or JSON numbers of a few places, and a coupon's rate
// ("0.95") times an amount of cents stays exact at this scale, so the demo's totals come out as the
// app, which adds the same figures exactly, shows them. Magnitudes stop at about a hundred million yuan.
class DemoMoney {
public:
    DemoMoney() = default;   // zero

    // A decimal text ("129.00", "19.9", "-3") or a JSON number; anything else, and digits past the
    // eighth place, read as nothing more than what came before them: a missing price is 0.
    static DemoMoney of(const nlohmann::ordered_json& value);
    static DemoMoney ofText(const std::string& text);

    DemoMoney operator+(const DemoMoney& other) const { return capped(units_ + other.units_); }
    DemoMoney operator-(const DemoMoney& other) const { return capped(units_ - other.units_); }
    DemoMoney operator*(long long quantity) const;
    // Times a rate held as an amount (0.05 for five per cent), rounded half away from zero at the last place.
    DemoMoney times(const DemoMoney& rate) const;
    // One divided by this amount, as a rate; zero for zero.
    DemoMoney reciprocal() const;
    DemoMoney& operator+=(const DemoMoney& other) { return *this = *this + other; }

    bool isNegative() const { return units_ < 0; }
    bool isPositive() const { return units_ > 0; }
    auto operator<=>(const DemoMoney&) const = default;

    // Rounded half away from zero to cents, as "%.2f" writes it: "192.30", "0.00".
    std::string centsText() const;
    // Rounded to cents, without trailing zeros of the fraction: "338", "192.3", "7.94".
    std::string shortText() const;

private:
    static constexpr long long kUnit = 100000000;   // units in a yuan
    static constexpr long long kCap = 10000000000000000LL;

    explicit DemoMoney(long long units) : units_(units) {}
    static DemoMoney capped(__int128 units);
    long long roundedCents() const;

    long long units_ = 0;
};
