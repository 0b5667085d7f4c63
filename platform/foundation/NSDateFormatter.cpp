/*
 * Formats and parses dates through an ICU SimpleDateFormat that is built on first use and kept
 * until a setting changes. Each setter drops this engine, and the next conversion builds it again
 * from the pattern, zone and locale. Both conversions go through engine() and give an empty result
 * when it returns null.
 */
#include "platform/foundation/NSDateFormatter.h"

#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>

#include "platform/foundation/NSTimeZoneRules.h"

// Defined here to keep ICU types out of the header, which is also why the destructor is defined in
// this file: unique_ptr needs the complete type to delete it.
struct NSDateFormatter::Engine {
    std::unique_ptr<icu::SimpleDateFormat> format;
    icu::Locale locale;
};

NSDateFormatter::NSDateFormatter() = default;
NSDateFormatter::NSDateFormatter(std::string dateFormat) : dateFormat_(std::move(dateFormat)) {}
NSDateFormatter::~NSDateFormatter() = default;

void NSDateFormatter::setDateFormat(std::string format) {
    dateFormat_ = std::move(format);
    engine_.reset();
}

void NSDateFormatter::setTimeZone(NSTimeZone zone) {
    timeZone_ = std::move(zone);
    engine_.reset();
}

void NSDateFormatter::setLocaleIdentifier(std::string identifier) {
    localeIdentifier_ = std::move(identifier);
    engine_.reset();
}

NSDateFormatter::Engine* NSDateFormatter::engine() const {
    // An engine without a format records a failed build, so a bad pattern is not tried again until
    // a setter resets it.
    if (engine_) return engine_->format ? engine_.get() : nullptr;
    engine_ = std::make_unique<Engine>();
    if (dateFormat_.empty()) return nullptr;
    engine_->locale = localeIdentifier_.empty() ? icu::Locale::getRoot() : icu::Locale(localeIdentifier_.c_str());
    UErrorCode status = U_ZERO_ERROR;
    auto format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(dateFormat_),
                                                          engine_->locale, status);
    if (U_FAILURE(status)) return nullptr;
    // The formatter takes ownership of the calendar, and the calendar of the cloned zone, so
    // neither is deleted here.
    format->adoptCalendar(new icu::GregorianCalendar(timeZone_.rules().zone->clone(), engine_->locale, status));
    if (U_FAILURE(status)) return nullptr;
    // Set after adoptCalendar, because strictness also has to reach the calendar just installed.
    format->setLenient(false);
    engine_->format = std::move(format);
    return engine_.get();
}

std::string NSDateFormatter::stringFromDate(NSDate date) const {
    Engine* e = engine();
    if (!e) return {};
    icu::UnicodeString text;
    // ICU counts in milliseconds, NSDate in seconds.
    e->format->format(date.timeIntervalSince1970 * 1000.0, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::optional<NSDate> NSDateFormatter::dateFromString(std::string_view text) const {
    Engine* e = engine();
    if (!e || text.empty()) return std::nullopt;
    icu::UnicodeString input = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));

    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(e->format->getCalendar()->clone());
    // Clearing removes the current time a new calendar carries. With the pattern "HH:mm", "08:30"
    // then gives 2000-01-01 08:30:00 in the formatter's zone.
    calendar->clear();
    calendar->set(2000, UCAL_JANUARY, 1, 0, 0, 0);
    calendar->setLenient(false);

    icu::ParsePosition position(0);
    e->format->parse(input, *calendar, position);
    // Text left over is a failure: "2016-01-01x" with "yyyy-MM-dd" stops at index 10 of 11.
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
    // The fields are resolved to a time here, where a strict calendar rejects a day such as 30
    // February.
    UDate ms = calendar->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return NSDate{ms / 1000.0};
}
