#pragma once

#include <optional>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSDateComponents.h"
#include "platform/foundation/NSTimeZone.h"

// The Gregorian calendar in a time zone. currentCalendar() takes the default time zone at the
// moment it is asked, so a test that pins the default zone pins every calendar the app makes.
class NSCalendar {
public:
    static NSCalendar currentCalendar() { return NSCalendar(NSTimeZone::defaultTimeZone()); }
    explicit NSCalendar(NSTimeZone timeZone) : timeZone_(std::move(timeZone)) {}

    const NSTimeZone& timeZone() const { return timeZone_; }
    void setTimeZone(NSTimeZone zone) { timeZone_ = std::move(zone); }

    // Every field of the date: year, month, day, hour, minute, second and weekday.
    NSDateComponents components(NSDate date) const;
    // Undefined fields take their smallest value (month and day 1, time 0); weekday is ignored.
    // Out-of-range fields carry over, as on the phone (month 13 is January of the next year).
    std::optional<NSDate> dateFromComponents(const NSDateComponents& components) const;
    // Adds each defined field (weekday ignored); months keep the day where it exists (Jan 31 + 1
    // month is the last day of February).
    std::optional<NSDate> dateByAddingComponents(const NSDateComponents& components, NSDate date) const;

    NSDate startOfDayForDate(NSDate date) const;
    bool isDateInSameDayAsDate(NSDate a, NSDate b) const;

private:
    NSTimeZone timeZone_;
};
