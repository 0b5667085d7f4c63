#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/MoneyAmount.h"
#include "platform/foundation/Value.h"

// How goods prices read on cards, tiles and the goods detail. A price arrives as a text or a number
// and is shown as "￥" and its text, unless the text already carries the full-width yen sign. Which
// price is higher, and the discount between them, are worked out on exact amounts: comparing the
// texts puts "￥9" above "￥10", and a double makes 99.5 ÷ 100 × 100 fall short of a half.
class PriceText {
public:
    // The text a price carries: a text unchanged, a number as its exact shortest decimal ("59.9",
    // "8"), anything else (missing, null, a container) the empty text.
    static std::string textOfPrice(const Value& price);
    // "￥" put before a non-empty text that holds no "￥" anywhere; the empty text stays empty.
    static std::string displayText(std::string_view text);
    static std::string displayTextOfPrice(const Value& price) { return displayText(textOfPrice(price)); }

    // The amount a price text stands for: the number it starts with once yen signs (full- and
    // half-width) and thousands separators are set aside ("￥1,299.5" → 1299.5); 0 for no number.
    static MoneyAmount amountOfText(std::string_view text);
    static MoneyAmount amountOfPrice(const Value& price) { return amountOfText(textOfPrice(price)); }

    // A market price is worth showing beside the sale price only when its text is not empty and its
    // amount is above the sale price's.
    static bool showsMarketPrice(const Value& salePrice, const Value& marketPrice);

    // The discount in tenths, round(sale ÷ market × 100) ÷ 10 with halves away from zero, as its
    // shortest text: 50 of 100 → "5", 45 of 100 → "4.5", 99.5 of 100 → "10". Nothing when the market
    // price is not shown (above) or is zero.
    static std::optional<std::string> discountText(const Value& salePrice, const Value& marketPrice);
};
