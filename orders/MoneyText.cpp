/*
 * Writes an exact amount as text in steps: centsText rounds it, groupedText puts commas into the
 * whole digits, stringByTrimZeroDecimal shortens the fraction and yenText adds the sign.
 */
#include "orders/MoneyText.h"

#include "KZLibraries/Additions/NSString+KZLibraries.h"

namespace {

constexpr const char* kFullWidthYen = "\xEF\xBF\xA5";   // ￥

}  // namespace

std::string MoneyText::plainText(const MoneyAmount& amount) {
    return KZLibraries::stringByTrimZeroDecimal(amount.centsText());
}

std::string MoneyText::groupedText(const MoneyAmount& amount) {
    const std::string cents = amount.centsText();   // "-1234.50"
    // The sign comes off before the digits are counted, or "-123" would become "-,123".
    const bool negative = !cents.empty() && cents.front() == '-';
    const std::string unsignedText = negative ? cents.substr(1) : cents;
    const size_t point = unsignedText.find('.');
    const std::string whole = unsignedText.substr(0, point);
    std::string grouped = negative ? "-" : "";
    for (size_t i = 0; i < whole.size(); ++i) {
        // A comma goes before a digit when a multiple of three digits is left: "1234" has three
        // left at i = 1, giving "1,234".
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped.push_back(',');
        grouped.push_back(whole[i]);
    }
    if (point != std::string::npos) grouped += unsignedText.substr(point);
    return KZLibraries::stringByTrimZeroDecimal(grouped);
}

std::string MoneyText::yenText(const MoneyAmount& amount) { return kFullWidthYen + groupedText(amount); }
