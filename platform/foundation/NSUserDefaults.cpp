#include "platform/foundation/NSUserDefaults.h"

#include <filesystem>

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/PropertyListJSON.h"

const std::string NSUserDefaultsDidChangeNotification = "NSUserDefaultsDidChangeNotification";

namespace {

Value deepImmutableCopy(const Value& v) {
    if (v.isArray()) {
        std::vector<Value> items;
        for (const Value& item : v.allValues()) items.push_back(deepImmutableCopy(item));
        return Value::array(std::move(items));
    }
    if (v.isDictionary()) {
        Value members = Value::mutableDictionary();
        for (const auto& [key, item] : v.entries()) members.setObject(deepImmutableCopy(item), key);
        return members.copy();
    }
    return v;   // every other kind is immutable already
}

struct StandardState {
    std::mutex mutex;
    std::shared_ptr<NSUserDefaults> defaults;
};

StandardState& standardState() {
    // Never destroyed: jobs on background queues may still use it while the process exits.
    static StandardState& state = *new StandardState;
    return state;
}

}  // namespace

std::shared_ptr<NSUserDefaults> NSUserDefaults::standardUserDefaults() {
    std::string file = NSHomeDirectory() + "/Library/Preferences/defaults.json";
    StandardState& s = standardState();
    std::lock_guard lock(s.mutex);
    if (!s.defaults || s.defaults->filePath() != file) {
        std::string domain = NSBundle::mainBundle()->bundleIdentifier();
        s.defaults = std::make_shared<NSUserDefaults>(file, domain.empty() ? "plumora" : domain);
    }
    return s.defaults;
}

void NSUserDefaults::resetStandardUserDefaults() {
    StandardState& s = standardState();
    std::lock_guard lock(s.mutex);
    s.defaults.reset();
}

NSUserDefaults::NSUserDefaults(std::string filePath, std::string applicationDomainName)
    : filePath_(std::move(filePath)), applicationDomainName_(std::move(applicationDomainName)) {
    load();
}

void NSUserDefaults::load() {
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(filePath_).parent_path(), ignored);
    // Temporary files of a write that never reached its rename hold nothing we promised to keep.
    AtomicFile::removeLeftovers(filePath_);
    auto bytes = AtomicFile::read(filePath_);
    if (!bytes) return;
    auto root = PropertyListJSON::parseDocument(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (!root || !root->isDictionary()) return;
    for (const auto& [name, domain] : root->entries())
        if (domain.isDictionary()) domains_[name] = domain;
}

bool NSUserDefaults::save() {
    Value root = Value::mutableDictionary();
    for (const auto& [name, domain] : domains_) root.setObject(domain, name);
    dirty_ = !AtomicFile::write(filePath_, PropertyListJSON::document(root), 0600);
    return !dirty_;
}

void NSUserDefaults::changed() {
    NSNotificationCenter::defaultCenter().postNotificationName(NSUserDefaultsDidChangeNotification, this);
}

Value NSUserDefaults::applicationDomain() const {
    auto found = domains_.find(applicationDomainName_);
    return found == domains_.end() ? Value() : found->second;
}

Value NSUserDefaults::objectForKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    Value own = applicationDomain().objectForKey(key);
    return own.isNil() ? registration_.objectForKey(key) : own;
}

std::optional<std::string> NSUserDefaults::stringForKey(std::string_view key) const {
    Value v = objectForKey(key);
    if (v.isString() || v.isNumber()) return v.stringValue();
    return std::nullopt;
}

NSInteger NSUserDefaults::integerForKey(std::string_view key) const { return objectForKey(key).integerValue(); }
bool NSUserDefaults::boolForKey(std::string_view key) const { return objectForKey(key).boolValue(); }
double NSUserDefaults::doubleForKey(std::string_view key) const { return objectForKey(key).doubleValue(); }

Value NSUserDefaults::dictionaryForKey(std::string_view key) const {
    Value v = objectForKey(key);
    return v.isDictionary() ? v : Value();
}

Value NSUserDefaults::arrayForKey(std::string_view key) const {
    Value v = objectForKey(key);
    return v.isArray() ? v : Value();
}

std::optional<NSData> NSUserDefaults::dataForKey(std::string_view key) const {
    Value v = objectForKey(key);
    if (!v.isData()) return std::nullopt;
    return v.dataValue();
}

void NSUserDefaults::setObject(const Value& value, const std::string& key) {
    {
        std::lock_guard lock(mutex_);
        Value own = applicationDomain();
        Value updated = own.isNil() ? Value::mutableDictionary() : own.mutableCopy();
        if (value.isNil()) updated.removeObjectForKey(key);
        else updated.setObject(deepImmutableCopy(value), key);
        domains_[applicationDomainName_] = updated.copy();
        save();
    }
    changed();
}

void NSUserDefaults::setInteger(NSInteger value, const std::string& key) { setObject(Value(value), key); }
void NSUserDefaults::setBool(bool value, const std::string& key) { setObject(Value(value), key); }
void NSUserDefaults::setDouble(double value, const std::string& key) { setObject(Value(value), key); }
void NSUserDefaults::removeObjectForKey(const std::string& key) { setObject(Value(), key); }

void NSUserDefaults::registerDefaults(const Value& dictionary) {
    if (!dictionary.isDictionary()) return;
    {
        std::lock_guard lock(mutex_);
        Value merged = registration_.mutableCopy();
        for (const auto& [key, item] : dictionary.entries()) merged.setObject(deepImmutableCopy(item), key);
        registration_ = merged.copy();
    }
    changed();
}

void NSUserDefaults::setPersistentDomain(const Value& dictionary, const std::string& domainName) {
    if (!dictionary.isDictionary()) return;
    {
        std::lock_guard lock(mutex_);
        domains_[domainName] = deepImmutableCopy(dictionary);
        save();
    }
    changed();
}

Value NSUserDefaults::persistentDomainForName(const std::string& domainName) const {
    std::lock_guard lock(mutex_);
    auto found = domains_.find(domainName);
    return found == domains_.end() ? Value() : found->second;
}

void NSUserDefaults::removePersistentDomainForName(const std::string& domainName) {
    {
        std::lock_guard lock(mutex_);
        domains_.erase(domainName);
        save();
    }
    changed();
}

bool NSUserDefaults::synchronize() {
    std::lock_guard lock(mutex_);
    return dirty_ ? save() : true;
}
