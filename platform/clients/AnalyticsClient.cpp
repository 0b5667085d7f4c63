/*
 * Turns each analytics call into one line of the local log. The mutex in the shared state guards
 * the version, the open pages and the file together, so every method takes it before touching any
 * of them. The version must be set before the start call to appear in its line.
 */
#include "platform/clients/AnalyticsClient.h"

#include <mutex>

#include "platform/clients/LocalAnalytics.h"
#include "platform/foundation/NSDate.h"

void AnalyticsClient::setAppVersion(const std::string& version) {
    std::lock_guard lock(LocalAnalytics::state().mutex);
    LocalAnalytics::state().version = version;
}

void AnalyticsClient::startWithAppkey(const std::string& /*appKey*/, int reportPolicy, const std::string& channelId) {
    auto& log = LocalAnalytics::state();
    // Held until the method returns: append takes no lock itself, and the version is read under it
    // too.
    std::lock_guard lock(log.mutex);
    LocalAnalytics::append({{"kind", "start"}, {"version", log.version}, {"policy", reportPolicy}, {"channel", channelId}});
}

void AnalyticsClient::beginLogPageView(const std::string& pageName) {
    auto& log = LocalAnalytics::state();
    std::lock_guard lock(log.mutex);
    // A second begin for the same page overwrites the time, so the duration counts from the latest
    // one.
    log.openPages[pageName] = NSDate::date().timeIntervalSince1970;
    LocalAnalytics::append({{"kind", "page_begin"}, {"page", pageName}});
}

void AnalyticsClient::endLogPageView(const std::string& pageName) {
    auto& log = LocalAnalytics::state();
    std::lock_guard lock(log.mutex);
    std::vector<std::pair<std::string, Value>> fields = {{"kind", "page_end"}, {"page", pageName}};
    // A page begun at 100 and ended at 130 logs a duration of 30. Erasing the entry means another
    // end without a new begin logs no duration.
    if (auto open = log.openPages.find(pageName); open != log.openPages.end()) {
        fields.emplace_back("duration", NSDate::date().timeIntervalSince1970 - open->second);
        log.openPages.erase(open);
    }
    LocalAnalytics::append(std::move(fields));
}

void AnalyticsClient::event(const std::string& eventId) {
    std::lock_guard lock(LocalAnalytics::state().mutex);
    LocalAnalytics::append({{"kind", "event"}, {"id", eventId}});
}

void AnalyticsClient::event(const std::string& eventId, const std::string& label) {
    std::lock_guard lock(LocalAnalytics::state().mutex);
    LocalAnalytics::append({{"kind", "event"}, {"id", eventId}, {"label", label}});
}

void AnalyticsClient::eventAttributes(const std::string& eventId, const Value& attributes) {
    std::lock_guard lock(LocalAnalytics::state().mutex);
    LocalAnalytics::append({{"kind", "event"}, {"id", eventId}, {"attributes", attributes}});
}
