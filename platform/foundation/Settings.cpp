/*
 * Answers settings by name from values set in code, laid over values read from JSON files. The
 * typed getters go through lookup(), which takes the mutex, tries the overrides and then has
 * loadIfNeeded() fill the file values. That one mutex guards both maps and the load state, so
 * threads asking together cause a single load.
 */
#include "platform/foundation/Settings.h"

#include <cstdlib>

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/NSBundle.h"

namespace {

Value readObject(const std::string& path) {
    auto bytes = AtomicFile::read(path);
    if (!bytes) return {};
    Value parsed = Value::JSONObjectWithData(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    return parsed.isDictionary() ? parsed : Value();
}

}  // namespace

Settings& Settings::shared() {
    // Never destroyed: jobs on background queues may still use it while the process exits.
    static Settings& settings = *new Settings;
    return settings;
}

void Settings::loadIfNeeded() const {
    std::string resources = NSBundle::mainBundle()->resourcePath();
    // The path is compared on each call, so a moved main bundle is noticed without a reset().
    if (loaded_ && loadedFrom_ == resources) return;
    files_.clear();
    for (auto& [name, value] : readObject(resources + "/settings.json").entries()) files_[name] = value;
    // An empty variable counts as unset. It is looked at only during a load, so a later change
    // shows at the next one.
    if (const char* deployment = std::getenv("PLUMORA_SETTINGS"); deployment && *deployment)
        for (auto& [name, value] : readObject(deployment).entries()) files_[name] = value;
    loaded_ = true;
    loadedFrom_ = resources;
}

Value Settings::lookup(std::string_view name) const {
    std::lock_guard lock(mutex_);
    // Tried before the load, so an overridden name touches no file.
    if (auto found = overrides_.find(name); found != overrides_.end()) return found->second;
    loadIfNeeded();
    if (auto found = files_.find(name); found != files_.end()) return found->second;
    return {};
}

Value Settings::value(std::string_view name) const { return lookup(name); }
std::string Settings::string(std::string_view name) const { return lookup(name).stringValue(); }
NSInteger Settings::integer(std::string_view name) const { return lookup(name).integerValue(); }
double Settings::number(std::string_view name) const { return lookup(name).doubleValue(); }
bool Settings::contains(std::string_view name) const { return !lookup(name).isNil(); }

void Settings::set(const std::string& name, Value value) {
    std::lock_guard lock(mutex_);
    // Erasing lets the file's value show again; a nil kept here would hide it.
    if (value.isNil()) overrides_.erase(name);
    else overrides_[name] = std::move(value);
}

void Settings::reset() {
    std::lock_guard lock(mutex_);
    overrides_.clear();
    // files_ keeps its old entries until loadIfNeeded() next runs and refills it.
    loaded_ = false;
}
