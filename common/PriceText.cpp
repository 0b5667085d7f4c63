#include "common/PriceText.h"

namespace {

constexpr std::string_view kFullWidthYen = "\xEF\xBF\xA5";   // ￥
constexpr std::string_view kHalfWidthYen = "\xC2\xA5";       // ¥

void eraseAll(std::string& text, std::string_view part) {
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) text.erase(at, part.size());
}

}  // namespace

std::string PriceText::textOfPrice(const Value& price) {
    if (price.isString()) return price.stringValue();
    // Through the exact amount rather than the number's description, which would print a double
    // in exponent form or with its binary noise.
    if (price.isNumber()) return MoneyAmount::fromValue(price).decimalText();
    return {};
}

std::string PriceText::displayText(std::string_view text) {
    if (text.empty() || text.find(kFullWidthYen) != std::string_view::npos) return std::string(text);
    std::string shown(kFullWidthYen);
    shown += text;
    return shown;
}

MoneyAmount PriceText::amountOfText(std::string_view text) {
    std::string number(text);
    eraseAll(number, kFullWidthYen);
    eraseAll(number, kHalfWidthYen);
    eraseAll(number, ",");
    return MoneyAmount::fromText(number);
}

bool PriceText::showsMarketPrice(const Value& salePrice, const Value& marketPrice) {
    const std::string market = textOfPrice(marketPrice);
    return !market.empty() && amountOfText(market) > amountOfPrice(salePrice);
}

std::optional<std::string> PriceText::discountText(const Value& salePrice, const Value& marketPrice) {
    if (!showsMarketPrice(salePrice, marketPrice)) return std::nullopt;
    const std::optional<long long> tenths = amountOfPrice(salePrice).roundedQuotient(100, amountOfPrice(marketPrice));
    if (!tenths) return std::nullopt;
    // Whole tenths as "%.1f" with the trailing zero and point dropped; a zero never carries a sign.
    const unsigned long long magnitude = *tenths < 0 ? 0ULL - static_cast<unsigned long long>(*tenths)
                                                     : static_cast<unsigned long long>(*tenths);
    std::string text = *tenths < 0 ? "-" : "";
    text += std::to_string(magnitude / 10);
    if (magnitude % 10 != 0) text += "." + std::to_string(magnitude % 10);
    return text;
}
