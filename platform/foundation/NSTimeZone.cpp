/*
 * Wraps ICU time zones in values made of a name and a shared pointer to the ICU zone. Each factory
 * fills in a Rules object and then hands it over as const, so copies share it without locking. One
 * mutex-guarded state holds the detected machine zone and an optional default. A default lookup
 * returns that default if set, else falls through to the system lookup, which tries the setting
 * before the machine zone. The date queries put an instant to ICU, which works in milliseconds.
 */
#include "platform/foundation/NSTimeZone.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <unicode/simpletz.h>
#include <unicode/ucal.h>

#include "platform/foundation/NSTimeZoneRules.h"
#include "platform/foundation/Settings.h"

namespace {

std::string toUTF8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

// The mutex guards both fields. An empty machine means not detected yet; an empty defaultZone
// means the system zone is followed.
struct ZoneState {
    std::mutex mutex;
    std::optional<NSTimeZone> machine;
    std::optional<NSTimeZone> defaultZone;
};

ZoneState& state() {
    // Never destroyed: jobs on background queues may still use it while the process exits.
    static ZoneState& s = *new ZoneState;
    return s;
}

}  // namespace

std::optional<NSTimeZone> NSTimeZone::timeZoneWithName(std::string_view name) {
    if (name.empty()) return std::nullopt;
    icu::UnicodeString id = icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), int32_t(name.size())));
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(id));
    if (!zone) return std::nullopt;
    icu::UnicodeString resolved;
    zone->getID(resolved);
    // ICU answers an unknown name with its "unknown" zone rather than failing.
    if (resolved == icu::UnicodeString(UCAL_UNKNOWN_ZONE_ID)) return std::nullopt;
    auto rules = std::make_shared<Rules>();
    rules->zone = std::move(zone);
    // Keeps the name as the caller spelled it, not ICU's resolved id; operator== compares this
    // name.
    return NSTimeZone(std::string(name), std::move(rules));
}

NSTimeZone NSTimeZone::timeZoneForSecondsFromGMT(int seconds) {
    char name[32] = "GMT";
    if (seconds != 0) {
        int magnitude = seconds < 0 ? -seconds : seconds;
        // For -12600 the magnitude is 12600, giving 3 hours and 210 % 60 = 30 minutes: "GMT-0330".
        std::snprintf(name, sizeof name, "GMT%c%02d%02d", seconds < 0 ? '-' : '+', magnitude / 3600,
                      (magnitude / 60) % 60);
    }
    auto rules = std::make_shared<Rules>();
    rules->zone = std::make_unique<icu::SimpleTimeZone>(seconds * 1000, icu::UnicodeString::fromUTF8(name));
    return NSTimeZone(name, std::move(rules));
}

NSTimeZone NSTimeZone::systemTimeZone() {
    // Read on every call and never cached, so a changed setting takes effect without
    // resetSystemTimeZone(). An unknown name falls through to the machine zone.
    std::string configured = Settings::shared().string("time_zone");
    if (!configured.empty())
        if (auto zone = timeZoneWithName(configured)) return *zone;

    ZoneState& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.machine) {
        std::unique_ptr<icu::TimeZone> host(icu::TimeZone::detectHostTimeZone());
        icu::UnicodeString id;
        if (host) host->getID(id);
        auto rules = std::make_shared<Rules>();
        std::string name = host ? toUTF8(id) : "GMT";
        // The name is taken before this line because host is moved from here. getGMT() returns a
        // zone ICU owns, hence the clone.
        rules->zone = host ? std::move(host) : std::unique_ptr<icu::TimeZone>(icu::TimeZone::getGMT()->clone());
        s.machine = NSTimeZone(name, std::move(rules));
    }
    return *s.machine;
}

void NSTimeZone::resetSystemTimeZone() {
    ZoneState& s = state();
    std::lock_guard lock(s.mutex);
    s.machine.reset();
}

NSTimeZone NSTimeZone::defaultTimeZone() {
    {
        // This scope releases the mutex before systemTimeZone() locks it again; std::mutex is not
        // recursive, so holding it would deadlock.
        ZoneState& s = state();
        std::lock_guard lock(s.mutex);
        if (s.defaultZone) return *s.defaultZone;
    }
    return systemTimeZone();
}

void NSTimeZone::setDefaultTimeZone(NSTimeZone zone) {
    ZoneState& s = state();
    std::lock_guard lock(s.mutex);
    s.defaultZone = std::move(zone);
}

void NSTimeZone::resetDefaultTimeZone() {
    ZoneState& s = state();
    std::lock_guard lock(s.mutex);
    s.defaultZone.reset();
}

int NSTimeZone::secondsFromGMT() const { return secondsFromGMTForDate(NSDate::date()); }

int NSTimeZone::secondsFromGMTForDate(NSDate date) const {
    int32_t raw = 0, dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    // The false says the date is in GMT, not local time. An offset of raw 28800000 and dst 0
    // returns 28800.
    rules_->zone->getOffset(date.timeIntervalSince1970 * 1000.0, false, raw, dst, status);
    return U_SUCCESS(status) ? (raw + dst) / 1000 : 0;
}

bool NSTimeZone::isDaylightSavingTimeForDate(NSDate date) const {
    int32_t raw = 0, dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    rules_->zone->getOffset(date.timeIntervalSince1970 * 1000.0, false, raw, dst, status);
    return U_SUCCESS(status) && dst != 0;
}
