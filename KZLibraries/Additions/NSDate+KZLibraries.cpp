/*
 * Converts dates to and from text through a formatter built afresh from the pattern on each call,
 * and splits dates into calendar fields. The single-field functions and isSameDay all go through
 * dateComponents, so they agree on calendar and time zone.
 */
#include "KZLibraries/Additions/NSDate+KZLibraries.h"

#include "platform/foundation/NSCalendar.h"
#include "platform/foundation/NSDateFormatter.h"

namespace KZLibraries {

std::optional<NSDate> dateFromString(std::string_view text, std::string_view format) {
    const NSDateFormatter formatter{std::string(format)};
    return formatter.dateFromString(text);
}

std::optional<std::string> dateStringWithFormat(NSDate date, std::string_view format) {
    if (format.empty()) return std::nullopt;
    const NSDateFormatter formatter{std::string(format)};
    return formatter.stringFromDate(date);
}

NSDateComponents dateComponents(NSDate date) {
    return NSCalendar::currentCalendar().components(date);
}

bool isSameDay(NSDate date, NSDate other) {
    const NSDateComponents a = dateComponents(date);
    const NSDateComponents b = dateComponents(other);
    // All three fields must match: 23:59 and 00:01 two minutes later are different days, though
    // close in time.
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

// Each of these splits the date anew; for several fields of one date, call dateComponents once.
NSInteger year(NSDate date) { return dateComponents(date).year; }
NSInteger month(NSDate date) { return dateComponents(date).month; }
NSInteger day(NSDate date) { return dateComponents(date).day; }
NSInteger hour(NSDate date) { return dateComponents(date).hour; }
NSInteger minute(NSDate date) { return dateComponents(date).minute; }
NSInteger second(NSDate date) { return dateComponents(date).second; }
NSInteger weekday(NSDate date) { return dateComponents(date).weekday; }

}  // namespace KZLibraries
