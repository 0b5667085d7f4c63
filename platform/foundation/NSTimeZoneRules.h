#pragma once

#include <memory>

#include <unicode/timezone.h>

#include "platform/foundation/NSTimeZone.h"

// The ICU rules behind an NSTimeZone; only the time classes of this folder include this header.
struct NSTimeZone::Rules {
    std::unique_ptr<const icu::TimeZone> zone;
};
