#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSTimeZone.h"

// Dates to text and back with the Unicode date-pattern language ("yyyy-MM-dd HH:mm:ss",
// "yyyyMMdd", "HH:mm"), in a time zone (the default time zone when the formatter was made) and a
// locale (the system locale by default: ICU's root, with ASCII digits).
//
// Parsing is strict: the whole text must match the pattern and every field must be in range
// ("2016-13-45" gives nothing). Fields the pattern lacks come from 2000-01-01 00:00:00 in the
// formatter's zone, as on the phone. A formatter is meant for one thread at a time.
class NSDateFormatter {
public:
    NSDateFormatter();
    explicit NSDateFormatter(std::string dateFormat);
    ~NSDateFormatter();
    NSDateFormatter(const NSDateFormatter&) = delete;
    NSDateFormatter& operator=(const NSDateFormatter&) = delete;

    const std::string& dateFormat() const { return dateFormat_; }
    void setDateFormat(std::string format);
    const NSTimeZone& timeZone() const { return timeZone_; }
    void setTimeZone(NSTimeZone zone);
    // An ICU locale identifier; the empty text is the system locale.
    const std::string& localeIdentifier() const { return localeIdentifier_; }
    void setLocaleIdentifier(std::string identifier);

    // The empty text for an empty or unusable pattern.
    std::string stringFromDate(NSDate date) const;
    std::optional<NSDate> dateFromString(std::string_view text) const;

private:
    struct Engine;
    Engine* engine() const;

    std::string dateFormat_;
    NSTimeZone timeZone_ = NSTimeZone::defaultTimeZone();
    std::string localeIdentifier_;
    mutable std::unique_ptr<Engine> engine_;   // rebuilt after any setting changes
};
