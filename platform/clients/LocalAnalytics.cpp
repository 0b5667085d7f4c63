/*
 * Writes the analytics log as JSON lines and reads it back. Reading and resetting take the state's
 * mutex themselves, while append relies on its caller holding it, since locking a std::mutex twice
 * on one thread is undefined.
 */
#include "platform/clients/LocalAnalytics.h"

#include <filesystem>
#include <fstream>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSPathUtilities.h"

LocalAnalytics::State& LocalAnalytics::state() {
    static State shared;
    return shared;
}

std::string LocalAnalytics::logPath() { return NSStringByAppendingPathComponent(NSCachesDirectoryPath(), "analytics.log"); }

std::vector<Value> LocalAnalytics::entries() {
    std::lock_guard lock(state().mutex);
    std::vector<Value> lines;
    std::ifstream file(logPath());
    for (std::string line; std::getline(file, line);)
        if (!line.empty()) lines.push_back(Value::JSONObjectWithData(line));
    return lines;
}

void LocalAnalytics::reset() {
    std::lock_guard lock(state().mutex);
    std::error_code ignored;
    // The error code overload keeps a missing log from throwing.
    std::filesystem::remove(logPath(), ignored);
    state().version.clear();
    state().openPages.clear();
}

void LocalAnalytics::append(std::vector<std::pair<std::string, Value>> fields) {
    fields.insert(fields.begin(), {"time", NSDate::date().timeIntervalSince1970});
    // The temporary stream closes with this statement, so the line is written out before the
    // caller unlocks.
    std::ofstream(logPath(), std::ios::app) << Value::dictionary(std::move(fields)).JSONString() << '\n';
}
