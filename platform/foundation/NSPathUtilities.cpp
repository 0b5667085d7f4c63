/*
 * Works out the app's home folder on first use, remembers it and builds the other folder paths
 * from it. NSSetHomeDirectory replaces the remembered home or clears it, after which the next
 * request works out the default again. One mutex guards the string, and callers receive copies.
 */
#include "platform/foundation/NSPathUtilities.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace {

std::mutex& homeMutex() {
    // Never destroyed: jobs on background queues may still use it while the process exits.
    static std::mutex& mutex = *new std::mutex;
    return mutex;
}

std::string& installedHome() {
    // Never destroyed: jobs on background queues may still use it while the process exits.
    static std::string& home = *new std::string;
    return home;
}

std::string defaultHome() {
    // A variable that is set but empty counts as unset, here and below.
    if (const char* home = std::getenv("PLUMORA_HOME"); home && *home) return home;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) return std::string(data) + "/plumora";
    if (const char* user = std::getenv("HOME"); user && *user) return std::string(user) + "/.local/share/plumora";
    return std::filesystem::temp_directory_path().string() + "/plumora";
}

void makeLayout(const std::string& home) {
    // A folder that cannot be created raises no error here; the home is used all the same.
    std::error_code ignored;
    for (const char* folder : {"Documents", "Library/Caches", "Library/Preferences", "tmp"})
        std::filesystem::create_directories(home + "/" + folder, ignored);
}

}  // namespace

std::string NSHomeDirectory() {
    std::lock_guard lock(homeMutex());
    std::string& home = installedHome();
    if (home.empty()) {
        // Made absolute so that a later change of working directory does not move the home.
        home = std::filesystem::absolute(defaultHome()).lexically_normal().string();
        makeLayout(home);
    }
    return home;
}

void NSSetHomeDirectory(const std::string& path) {
    std::lock_guard lock(homeMutex());
    std::string& home = installedHome();
    if (path.empty()) {
        home.clear();
        return;
    }
    home = std::filesystem::absolute(path).lexically_normal().string();
    // Normalising keeps a trailing slash, so "/data/home/" loses it here and appended names do not
    // get two; the root "/" stays whole.
    if (home.size() > 1 && home.back() == '/') home.pop_back();
    makeLayout(home);
}

std::string NSTemporaryDirectory() { return NSHomeDirectory() + "/tmp/"; }

std::string NSLibraryDirectoryPath() { return NSHomeDirectory() + "/Library"; }
std::string NSDocumentDirectoryPath() { return NSHomeDirectory() + "/Documents"; }
std::string NSCachesDirectoryPath() { return NSHomeDirectory() + "/Library/Caches"; }

std::vector<std::string> NSSearchPathForDirectoriesInDomains(NSSearchPathDirectory directory,
                                                             NSSearchPathDomainMask, bool) {
    switch (directory) {
    case NSLibraryDirectory: return {NSLibraryDirectoryPath()};
    case NSDocumentDirectory: return {NSDocumentDirectoryPath()};
    case NSCachesDirectory: return {NSCachesDirectoryPath()};
    }
    // Reached only by a value outside the enumeration.
    return {};
}

std::string NSStringByAppendingPathComponent(std::string_view path, std::string_view component) {
    while (!component.empty() && component.front() == '/') component.remove_prefix(1);
    std::string joined(path);
    while (joined.size() > 1 && joined.back() == '/') joined.pop_back();
    // A component that is empty or only slashes adds nothing: "a/" and "/" give "a".
    if (component.empty()) return joined;
    // An empty path gets no slash, so "" and "b" give "b", not "/b"; the root and "b" give "/b".
    if (!joined.empty() && joined.back() != '/') joined += '/';
    return joined + std::string(component);
}
