#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "KZLibraries/KZLabelColorInRange.h"
#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/Value.h"

// How the queueing screens put the queueing service's records into words: distances, prices, waiting
// tables, rating stars, branch names and telephone numbers. Records come from an outside service, so
// every value may be missing, of another type or out of range; none of these fails on it.
class QueueRecordText {
public:
    QueueRecordText() = delete;

    // The restaurant list's distance of whole metres: "999m" below 1000, "1.23km" from 1000 on
    // (hundredths of a kilometre, half away from zero, trailing zeros dropped), "" for 0 or less.
    static std::string listDistance(long long metres);
    // The restaurant detail's distance of a decimal value: "1000m" for 999.6, "1km" for 1000, "0m" for
    // 0 or less (and for anything that is no number).
    static std::string detailDistance(double metres);
    // "￥88/person" for an "avg" of at least 1, else "".
    static std::string price(const Value& avg);
    // The tables waiting over queue rows, each below 0 counted as 0, no more than a count holds.
    static NSInteger waitingTables(const Value& queues);
    // One row's waiting tables: below 0 counts as 0.
    static NSInteger waitingTablesOfRow(const Value& row);
    // The share of rating stars drawn full: score / 5 within 0 and 1.
    static double starFraction(const Value& score);
    // The branch of a name ("(…)" to the end) in grey, as a rich-text label's colour ranges.
    static std::vector<KZLabelColorInRange> branchColorRanges(std::string_view name);
    // A queue type's name without its "(…)" part.
    static std::string queueTypeName(std::string_view qname);
    // The telephone numbers of a restaurant's "tel": blanks count as commas; the non-empty pieces.
    static std::vector<std::string> telephoneNumbers(const Value& tel);
    // The integer of a value that is no number: 0. Of a text, its leading number.
    static long long integerOf(const Value& value);
};
