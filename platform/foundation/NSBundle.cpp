/*
 * Finds resource files, information values and localised texts below one resources folder. The
 * main bundle is made on first request and shared under its own mutex; setMainResourcePath() drops
 * it so that the next request opens the new folder. Each bundle reads Info.json and its .strings
 * tables when first asked for them and keeps the results, failures included, under a second mutex.
 * Names are checked as text before they become part of a path.
 */
#include "platform/foundation/NSBundle.h"

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/StringsFile.h"

#ifndef PLUMORA_SOURCE_RESOURCES
// A relative default, so it is resolved against the process's working directory.
#define PLUMORA_SOURCE_RESOURCES "resources"
#endif

namespace {

struct MainState {
    std::mutex mutex;
    std::string overridePath;
    std::shared_ptr<NSBundle> bundle;
};

MainState& mainState() {
    // Never destroyed: jobs on background queues may still use it while the process exits.
    static MainState& state = *new MainState;
    return state;
}

std::string defaultResourcePath() {
    std::error_code code;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", code);
    // When the link can't be read or no folder stands beside the executable, control falls through
    // to the source tree's path.
    if (!code) {
        auto beside = executable.parent_path() / "resources";
        if (std::filesystem::is_directory(beside, code)) return beside.string();
    }
    return PLUMORA_SOURCE_RESOURCES;
}

// One path segment that stays where it is put: no separators, no "." or "..", no NUL.
bool isPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

bool isRelativeFolder(std::string_view folder) {
    if (folder.empty()) return true;
    if (folder.front() == '/') return false;
    size_t start = 0;
    // Walks the parts between slashes: "a/../b" yields "a", then "..", which refuses the folder.
    // The <= lets a trailing slash give one last empty part, after which start passes the end.
    while (start <= folder.size()) {
        size_t end = folder.find('/', start);
        if (end == std::string_view::npos) end = folder.size();
        std::string_view part = folder.substr(start, end - start);
        // An empty part is a doubled or trailing "/", harmless; "." and ".." are not.
        if (!part.empty() && !isPlainName(part)) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

std::shared_ptr<NSBundle> NSBundle::mainBundle() {
    MainState& s = mainState();
    std::lock_guard lock(s.mutex);
    if (!s.bundle) s.bundle = std::make_shared<NSBundle>(s.overridePath.empty() ? defaultResourcePath() : s.overridePath);
    return s.bundle;
}

void NSBundle::setMainResourcePath(const std::string& path) {
    MainState& s = mainState();
    std::lock_guard lock(s.mutex);
    s.overridePath = path;
    // Callers that still hold the old bundle keep it, with its folder and whatever it has read;
    // only later mainBundle() calls see the change.
    s.bundle.reset();
}

NSBundle::NSBundle(std::string resourcePath) : resourcePath_(std::move(resourcePath)) {}

Value NSBundle::infoDictionary() const {
    std::lock_guard lock(mutex_);
    if (!info_) {
        auto bytes = AtomicFile::read(resourcePath_ + "/Info.json");
        Value parsed = bytes ? Value::JSONObjectWithData(std::string_view(reinterpret_cast<const char*>(bytes->data()),
                                                                          bytes->size()))
                             : Value();
        // A missing file, bad JSON or a root that is no dictionary leaves an empty dictionary, so
        // lookups find nothing and the file is not tried again.
        info_ = parsed.isDictionary() ? parsed.copy() : Value::dictionary();
    }
    return *info_;
}

Value NSBundle::objectForInfoDictionaryKey(std::string_view key) const { return infoDictionary().objectForKey(key); }

std::string NSBundle::bundleIdentifier() const { return objectForInfoDictionaryKey("CFBundleIdentifier").stringValue(); }

std::optional<std::string> NSBundle::pathForResource(std::string_view name, std::string_view type) const {
    return pathForResource(name, type, {});
}

std::optional<std::string> NSBundle::pathForResource(std::string_view name, std::string_view type,
                                                     std::string_view directory) const {
    if (!type.empty() && type.front() == '.') type.remove_prefix(1);
    std::string file(name);
    if (!type.empty()) file += "." + std::string(type);
    // The bare name is checked as well as the joined one: ".." with type "png" joins to "...png",
    // and an empty name to ".png", both of which would pass alone.
    if (!isPlainName(name) || !isPlainName(file) || !isRelativeFolder(directory)) return std::nullopt;

    std::string path = resourcePath_;
    if (!directory.empty()) path += "/" + std::string(directory);
    path += "/" + file;
    struct stat st{};
    if (stat(path.c_str(), &st) != 0) return std::nullopt;
    // Tidies doubled slashes that the folder check lets through: "icons//small" comes back as
    // "icons/small".
    return std::filesystem::path(path).lexically_normal().string();
}

const std::map<std::string, std::string>& NSBundle::table(const std::string& name) const {
    // Called with mutex_ held.
    auto found = tables_.find(name);
    if (found != tables_.end()) return found->second;
    std::map<std::string, std::string> entries;
    if (isPlainName(name)) {
        if (auto bytes = AtomicFile::read(resourcePath_ + "/" + name + ".strings")) {
            auto parsed = StringsFile::parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
            if (parsed) entries = std::move(*parsed);
        }
    }
    // A table that is missing, unreadable or badly named is stored empty, so each name costs one
    // read at most. The reference outlives later insertions, since std::map does not move its
    // nodes.
    return tables_.emplace(name, std::move(entries)).first->second;
}

std::string NSBundle::localizedStringForKey(const std::string& key, const std::optional<std::string>& value,
                                            const std::optional<std::string>& tableName) const {
    {
        // Held through the lookup because table() may insert; the found text is copied into the
        // result before the lock goes.
        std::lock_guard lock(mutex_);
        const auto& entries = table(tableName && !tableName->empty() ? *tableName : "Localizable");
        auto found = entries.find(key);
        if (found != entries.end()) return found->second;
    }
    if (value && !value->empty()) return *value;
    return key;
}
