#pragma once

#include <string>

#include "platform/foundation/Value.h"

// How often the analytics client sends what it gathered.
enum AnalyticsReportPolicy : int {
    AnalyticsReportRealtime = 0,
    AnalyticsReportBatch = 1,   // at each start of the app
};

// The usage-analytics client: the app's version, page views by screen name, and named events.
//
// Here it keeps what it is told in a local log (see LocalAnalytics), one line per call. The app key
// only opens the service and is never written down. Safe from any thread.
class AnalyticsClient {
public:
    static void setAppVersion(const std::string& version);
    // An empty channel means the app's own distribution.
    static void startWithAppkey(const std::string& appKey, int reportPolicy, const std::string& channelId);
    static void beginLogPageView(const std::string& pageName);
    static void endLogPageView(const std::string& pageName);
    static void event(const std::string& eventId);
    static void event(const std::string& eventId, const std::string& label);
    static void eventAttributes(const std::string& eventId, const Value& attributes);
};
