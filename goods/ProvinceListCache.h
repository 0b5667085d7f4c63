#pragma once

#include <string>

#include "platform/foundation/Value.h"

// The one stored copy of the province list (provinces with their cities and districts), kept in the
// shared file cache under the key "provinceCacheFileName" as a property list. It counts only on the
// calendar day it was written: the list changes rarely, but a day is as long as a copy is trusted.
// Main thread only.
class ProvinceListCache final {
public:
    ProvinceListCache() = delete;

    static constexpr const char* kCacheKey = "provinceCacheFileName";

    // Where the copy lives.
    static std::string path();
    // Today's copy; nil when there is none, it is older, unreadable, or not a non-empty list.
    static Value todaysList();
    // Replaces the copy at once and whole. False when it could not be written.
    static bool store(const Value& list);
};
