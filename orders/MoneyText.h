#pragma once

#include <string>

#include "common/MoneyAmount.h"
#include "platform/foundation/Value.h"

// How the cart, its rows and the SKU chooser write an amount of money: rounded to cents (halves away
// from zero), thousands grouped with ",", trailing zeros of the fraction and a bare point dropped,
// after the full-width yen sign: 1234.5 → "￥1,234.5", 30.00 → "￥30", 0.1 × 3 → "￥0.3". The amounts
// are exact all the way; the grouping works on the digits themselves, so no amount is too large for it.
class MoneyText {
public:
    MoneyText() = delete;

    // "1,234.5"
    static std::string groupedText(const MoneyAmount& amount);
    // "30": rounded and trimmed, without grouping.
    static std::string plainText(const MoneyAmount& amount);
    // "￥1,234.5"
    static std::string yenText(const MoneyAmount& amount);
    static std::string yenTextOfPrice(const Value& price) { return yenText(MoneyAmount::fromValue(price)); }
};
