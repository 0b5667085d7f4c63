#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Value.h"

// The local log of AnalyticsClient: <home>/Library/Caches/analytics.log, one JSON object per line,
// each with "time" (seconds since 1970 on the main run loop's clock) and "kind":
//   "start"       with "version", "policy" and "channel";
//   "page_begin"  with "page";
//   "page_end"    with "page" and, after its begin, "duration" in seconds;
//   "event"       with "id" and "label" or "attributes" when given.
class LocalAnalytics {
public:
    static std::string logPath();
    // The log's lines in order, each read back as a dictionary.
    static std::vector<Value> entries();
    // No log, no version, no pages open.
    static void reset();

private:
    friend class AnalyticsClient;
    struct State {
        std::mutex mutex;
        std::string version;
        std::map<std::string, double> openPages;   // page name to the time its view began
    };
    static State& state();
    // Adds "time" first; with the state's mutex held.
    static void append(std::vector<std::pair<std::string, Value>> fields);
};
