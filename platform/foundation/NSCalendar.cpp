/*
 * Converts between moments and calendar fields in one time zone, and does date arithmetic, by way
 * of ICU. Each operation builds a calendar of its own, loads it with a moment or with fields, and
 * reads the other form back, so no ICU state is shared between calls. ICU counts milliseconds and
 * numbers months from 0, while the dates here are in seconds and the months start at 1; the
 * conversions happen at this border.
 */
#include "platform/foundation/NSCalendar.h"

#include <memory>

#include <unicode/gregocal.h>

#include "platform/foundation/NSTimeZoneRules.h"

namespace {

std::unique_ptr<icu::Calendar> makeCalendar(const NSTimeZone& zone) {
    UErrorCode status = U_ZERO_ERROR;
    // The ICU calendar takes ownership of the zone it is given and deletes it, hence the clone.
    auto calendar = std::make_unique<icu::GregorianCalendar>(zone.rules().zone->clone(), icu::Locale::getRoot(), status);
    if (U_FAILURE(status)) return nullptr;
    return calendar;
}

bool defined(NSInteger v) { return v != NSDateComponentUndefined; }

std::optional<NSDate> timeOf(icu::Calendar& calendar) {
    UErrorCode status = U_ZERO_ERROR;
    UDate ms = calendar.getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return NSDate{ms / 1000.0};
}

}  // namespace

NSDateComponents NSCalendar::components(NSDate date) const {
    NSDateComponents c;
    auto calendar = makeCalendar(timeZone_);
    if (!calendar) return c;
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(date.timeIntervalSince1970 * 1000.0, status);
    auto field = [&](UCalendarDateFields f) { return NSInteger(calendar->get(f, status)); };
    // The year counts within its era, as the phone's year field does.
    c.year = field(UCAL_YEAR);
    c.month = field(UCAL_MONTH) + 1;
    c.day = field(UCAL_DATE);
    c.hour = field(UCAL_HOUR_OF_DAY);
    c.minute = field(UCAL_MINUTE);
    c.second = field(UCAL_SECOND);
    c.weekday = field(UCAL_DAY_OF_WEEK);   // UCAL_SUNDAY is 1
    // One check is enough, as ICU calls do nothing once status holds a failure. Partly read fields
    // are dropped for a fresh, unfilled value.
    if (U_FAILURE(status)) return NSDateComponents{};
    return c;
}

std::optional<NSDate> NSCalendar::dateFromComponents(const NSDateComponents& c) const {
    auto calendar = makeCalendar(timeZone_);
    if (!calendar) return std::nullopt;
    // A new calendar holds the current time; without this its milliseconds would leak into the
    // result, since they are not set below.
    calendar->clear();
    auto value = [](NSInteger v, NSInteger fallback) { return int32_t(defined(v) ? v : fallback); };
    calendar->set(UCAL_YEAR, value(c.year, 1));
    calendar->set(UCAL_MONTH, value(c.month, 1) - 1);
    calendar->set(UCAL_DATE, value(c.day, 1));
    calendar->set(UCAL_HOUR_OF_DAY, value(c.hour, 0));
    calendar->set(UCAL_MINUTE, value(c.minute, 0));
    calendar->set(UCAL_SECOND, value(c.second, 0));
    return timeOf(*calendar);
}

std::optional<NSDate> NSCalendar::dateByAddingComponents(const NSDateComponents& c, NSDate date) const {
    auto calendar = makeCalendar(timeZone_);
    if (!calendar) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    double whole = date.timeIntervalSince1970;
    calendar->setTime(whole * 1000.0, status);
    const std::pair<NSInteger, UCalendarDateFields> steps[] = {
        {c.year, UCAL_YEAR}, {c.month, UCAL_MONTH}, {c.day, UCAL_DATE},
        {c.hour, UCAL_HOUR_OF_DAY}, {c.minute, UCAL_MINUTE}, {c.second, UCAL_SECOND}};
    // Larger units go first, and the order matters: 30 January 2023 plus one month and one day
    // goes to 28 February, then 1 March. Adding the day first would end on 28 February.
    for (const auto& [amount, field] : steps)
        if (defined(amount) && amount != 0) calendar->add(field, int32_t(amount), status);
    if (U_FAILURE(status)) return std::nullopt;
    return timeOf(*calendar);
}

NSDate NSCalendar::startOfDayForDate(NSDate date) const {
    auto calendar = makeCalendar(timeZone_);
    if (!calendar) return date;
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(date.timeIntervalSince1970 * 1000.0, status);
    int32_t era = calendar->get(UCAL_ERA, status);
    int32_t year = calendar->get(UCAL_YEAR, status);
    int32_t month = calendar->get(UCAL_MONTH, status);
    int32_t day = calendar->get(UCAL_DATE, status);
    // Drops the time of day, milliseconds included. It resets the era too, so the era read above
    // is put back before the year, which counts within it.
    calendar->clear();
    calendar->set(UCAL_ERA, era);
    calendar->set(year, month, day, 0, 0, 0);
    // Where midnight is skipped by a daylight-saving change, ICU moves to the first valid moment.
    return timeOf(*calendar).value_or(date);
}

bool NSCalendar::isDateInSameDayAsDate(NSDate a, NSDate b) const {
    // Both moments are read in this calendar's zone, so 23:30 and 00:30 an hour later are
    // different days here, though another zone may put them on one.
    NSDateComponents x = components(a), y = components(b);
    return x.year == y.year && x.month == y.month && x.day == y.day;
}
