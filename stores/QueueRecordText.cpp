/*
 * Turns loosely typed record values into display text, counts and colour ranges. The functions are
 * static, keep no state and may be called in any order; an unusable value ends in a fallback such
 * as an empty string or 0. Both distance functions finish in kilometres(), and waitingTables()
 * adds up what waitingTablesOfRow() gives for each row.
 */
#include "stores/QueueRecordText.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"

namespace {

constexpr uint32_t kBranchColor = 0x747474;

// Hundredths of a kilometre as "1.23", "1.5" or "2".
std::string kilometres(long long hundredths) {
    // The leading zero matters: 105 must become "1.05", not "1.5". Trimming then turns "1.50" into
    // "1.5" and "2.00" into "2". The callers pass no negative number.
    const std::string text = NSString::stringWithFormat("%lld.%02lld", hundredths / 100, hundredths % 100);
    return KZLibraries::stringByTrimZeroDecimal(text) + "km";
}

}  // namespace

long long QueueRecordText::integerOf(const Value& value) { return value.longLongValue(); }

// 1234 metres make 123 hundredths, "1.23km"; 1235 make 124, "1.24km". The remainder is tested
// instead of adding 5 first, which could overflow near the top of the range.
std::string QueueRecordText::listDistance(long long metres) {
    if (metres <= 0) return std::string();
    if (metres < 1000) return NSString::stringWithFormat("%lldm", metres);
    // Whole tens of metres, half away from zero, without leaving the integers.
    return kilometres(metres / 10 + (metres % 10 >= 5 ? 1 : 0));
}

std::string QueueRecordText::detailDistance(double metres) {
    if (!std::isfinite(metres) || metres <= 0) return "0m";
    if (metres < 1000) return NSString::stringWithFormat("%.0fm", std::round(metres));
    const double hundredths = std::round(metres / 10);
    // As a double the largest long long rounds up to 2^63, one past the range, so the test needs
    // >= to keep the cast below it defined.
    if (hundredths >= static_cast<double>(std::numeric_limits<long long>::max())) return kilometres(std::numeric_limits<long long>::max());
    return kilometres(static_cast<long long>(hundredths));
}

std::string QueueRecordText::price(const Value& avg) {
    const long long amount = avg.longLongValue();
    if (amount < 1) return std::string();
    return NSString::stringWithFormat("￥%lld/%@", amount, NSLocalizedString("People"));
}

NSInteger QueueRecordText::waitingTablesOfRow(const Value& row) {
    return std::max<NSInteger>(row["wait"].integerValue(), 0);
}

NSInteger QueueRecordText::waitingTables(const Value& queues) {
    if (!queues.isArray()) return 0;
    NSInteger total = 0;
    for (NSUInteger i = 0; i < queues.count(); ++i) {
        const NSInteger wait = waitingTablesOfRow(queues[i]);
        // The room left is compared before adding, since signed overflow is undefined. This works
        // because neither number is negative.
        total = wait > std::numeric_limits<NSInteger>::max() - total ? std::numeric_limits<NSInteger>::max() : total + wait;
    }
    return total;
}

double QueueRecordText::starFraction(const Value& score) {
    const double fraction = score.doubleValue() / 5;
    // NaN > 0 is false, so NaN gives 0 like negative infinity. A finite score of 4 goes on as 0.8.
    if (!std::isfinite(fraction)) return fraction > 0 ? 1 : 0;
    return std::clamp(fraction, 0.0, 1.0);
}

std::vector<KZLabelColorInRange> QueueRecordText::branchColorRanges(std::string_view name) {
    const NSRange bracket = NSString::rangeOfString(name, "(");
    if (bracket.location == NSNotFound) return {};
    // "Shop(East)" gives a range from 4 with length 6. Both numbers come from NSString functions
    // and so share their units; name.size() counts bytes and would not fit.
    return {KZLabelColorInRange{UIColor::colorWithHex(kBranchColor),
                                NSMakeRange(bracket.location, NSString::length(name) - bracket.location)}};
}

std::string QueueRecordText::queueTypeName(std::string_view qname) {
    const NSRange bracket = NSString::rangeOfString(qname, "(");
    if (bracket.location == NSNotFound) return std::string(qname);
    return NSString::substringToIndex(qname, bracket.location);
}

std::vector<std::string> QueueRecordText::telephoneNumbers(const Value& tel) {
    const std::string text = KZLibraries::trim(tel.isString() || tel.isNumber() ? tel.stringValue() : std::string());
    if (text.empty()) return {};
    // "111 222,333" gives three numbers. A blank beside a comma makes an empty piece, which the
    // loop drops.
    const std::string joined = NSString::stringByReplacingOccurrencesOfString(text, " ", ",");
    std::vector<std::string> numbers;
    for (const auto& piece : NSString::componentsSeparatedByString(joined, ",")) {
        if (!piece.empty()) numbers.push_back(piece);
    }
    return numbers;
}
