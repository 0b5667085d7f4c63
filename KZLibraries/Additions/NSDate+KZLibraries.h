#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSDateComponents.h"

// Dates through patterns ("yyyy-MM-dd HH:mm:ss") in the default time zone and the system locale,
// and the fields of a date in the current calendar.
namespace KZLibraries {

std::optional<NSDate> dateFromString(std::string_view text, std::string_view format);
// Nothing without a pattern.
std::optional<std::string> dateStringWithFormat(NSDate date, std::string_view format);

// Year, month, day, hour, minute, second and weekday (1 is Sunday).
NSDateComponents dateComponents(NSDate date);
// The same calendar day in the default time zone.
bool isSameDay(NSDate date, NSDate other);

NSInteger year(NSDate date);
NSInteger month(NSDate date);
NSInteger day(NSDate date);
NSInteger hour(NSDate date);
NSInteger minute(NSDate date);
NSInteger second(NSDate date);
NSInteger weekday(NSDate date);

}  // namespace KZLibraries
