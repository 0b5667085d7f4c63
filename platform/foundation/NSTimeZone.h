#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/NSDate.h"

// A time zone: a region of the time-zone database ("Asia/Shanghai") or a fixed offset from GMT.
// A small value; copies share the zone's immutable rules and may be used from any thread.
//
// The system time zone is the device's: the settings' "time_zone" when it names a zone (so a
// deployment or a demo can pin it), else the machine's (TZ, then /etc/localtime). The default
// time zone, which calendars and date formatters start from, is the system one until a test or
// the app sets another.
class NSTimeZone {
public:
    // Nothing for a name the database does not know.
    static std::optional<NSTimeZone> timeZoneWithName(std::string_view name);
    static NSTimeZone timeZoneForSecondsFromGMT(int seconds);   // named "GMT+0800", "GMT-0330", "GMT"
    static NSTimeZone GMT() { return timeZoneForSecondsFromGMT(0); }

    static NSTimeZone systemTimeZone();
    static void resetSystemTimeZone();       // forgets the cached machine zone and reads it again
    static NSTimeZone defaultTimeZone();
    static void setDefaultTimeZone(NSTimeZone zone);
    static void resetDefaultTimeZone();      // back to following the system time zone

    const std::string& name() const { return name_; }
    int secondsFromGMT() const;              // at NSDate::date()
    int secondsFromGMTForDate(NSDate date) const;
    bool isDaylightSavingTimeForDate(NSDate date) const;

    friend bool operator==(const NSTimeZone& a, const NSTimeZone& b) { return a.name_ == b.name_; }

    struct Rules;
    const Rules& rules() const { return *rules_; }   // for the calendar and the date formatter

private:
    NSTimeZone(std::string name, std::shared_ptr<const Rules> rules)
        : name_(std::move(name)), rules_(std::move(rules)) {}
    std::string name_;
    std::shared_ptr<const Rules> rules_;
};
