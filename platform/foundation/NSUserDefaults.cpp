#include "platform/foundation/NSUserDefaults.h"

#include <cstdlib>
#include <filesystem>

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/DispatchQueue.h"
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

// Saves run here, one after another, off the thread that made the change.
std::shared_ptr<DispatchQueue> saveQueue() {
    static auto* queue = new std::shared_ptr<DispatchQueue>(DispatchQueue::serial("user defaults saving"));
    return *queue;
}

void flushAtExit() { NSUserDefaults::flushStandardUserDefaults(); }

}  // namespace

std::shared_ptr<NSUserDefaults> NSUserDefaults::standardUserDefaults() {
    std::string file = NSHomeDirectory() + "/Library/Preferences/defaults.json";
    StandardState& s = standardState();
    std::shared_ptr<NSUserDefaults> previous;
    std::shared_ptr<NSUserDefaults> current;
    {
        std::lock_guard lock(s.mutex);
        static const bool flushesAtExit = std::atexit(flushAtExit) == 0;
        (void)flushesAtExit;
        if (!s.defaults || s.defaults->filePath() != file) {
            previous = std::move(s.defaults);
            std::string domain = NSBundle::mainBundle()->bundleIdentifier();
            s.defaults = std::make_shared<NSUserDefaults>(file, domain.empty() ? "plumora" : domain);
        }
        current = s.defaults;
    }
    // The store of the home left behind keeps what was set in it.
    if (previous) previous->flushToDisk();
    return current;
}

void NSUserDefaults::resetStandardUserDefaults() {
    StandardState& s = standardState();
    std::shared_ptr<NSUserDefaults> previous;
    {
        std::lock_guard lock(s.mutex);
        previous = std::move(s.defaults);
    }
    if (previous) previous->flushToDisk();
}

void NSUserDefaults::flushStandardUserDefaults() {
    StandardState& s = standardState();
    std::shared_ptr<NSUserDefaults> open;
    {
        std::lock_guard lock(s.mutex);
        open = s.defaults;
    }
    if (open) open->flushToDisk();
}

NSUserDefaults::NSUserDefaults(std::string filePath, std::string applicationDomainName)
    : filePath_(std::move(filePath)), applicationDomainName_(std::move(applicationDomainName)) {
    load();
}

NSUserDefaults::~NSUserDefaults() { flushToDisk(); }

void NSUserDefaults::load() {
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(filePath_).parent_path(), ignored);
    // Temporary files of a write that never reached its rename hold nothing we promised to keep.
    AtomicFile::removeLeftovers(filePath_);
    std::optional<Value> root;
    const auto found = AtomicFile::readNewest(filePath_, [&root](const std::vector<uint8_t>& bytes) {
        root = PropertyListJSON::parseDocument(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        return root && root->isDictionary();
    });
    if (found == AtomicFile::Found::Nothing) return;
    // What a process killed before its flush left aside goes into place now, on the save queue as
    // every flush does, so that a power loss before the next change does not bring older values back.
    // Until it has, and should it fail, the next flush moves it.
    unflushed_ = found == AtomicFile::Found::Side;
    if (unflushed_) saveQueue()->async([path = filePath_] { AtomicFile::settle(path); });
    for (const auto& [name, domain] : root->entries())
        if (domain.isDictionary()) domains_[name] = domain;
}

bool NSUserDefaults::writeChanges() {
    // Snapshots are taken and written under one lock, so a later snapshot is never overwritten by an
    // earlier one. The disk flush comes after, outside it: a caller that only needs the values in the
    // file never waits for another caller's flush.
    std::lock_guard write(writeMutex_);
    Value root = Value::mutableDictionary();
    uint64_t snapshot = 0;
    {
        std::lock_guard lock(mutex_);
        if (savedChanges_ == changes_ && !lastSaveFailed_) return true;
        for (const auto& [name, domain] : domains_) root.setObject(domain, name);
        snapshot = changes_;
    }
    const bool written = AtomicFile::writeAside(filePath_, PropertyListJSON::document(root), 0600);
    std::lock_guard lock(mutex_);
    lastSaveFailed_ = !written;
    if (written) {
        savedChanges_ = snapshot;
        unflushed_ = true;
    } else {
        scheduleSave();
    }
    return written && savedChanges_ == changes_;
}

bool NSUserDefaults::flushWritten() {
    // Held through the flush, so that a caller who finds nothing left to flush knows the flush that
    // took it has ended.
    std::lock_guard flushing(flushMutex_);
    {
        std::lock_guard lock(mutex_);
        if (!unflushed_) return !lastSaveFailed_;
        unflushed_ = false;
    }
    if (AtomicFile::settle(filePath_)) return true;
    // The next round writes the values again rather than trusting a second flush of a file whose
    // first one failed.
    std::lock_guard lock(mutex_);
    lastSaveFailed_ = true;
    scheduleSave();
    return false;
}

bool NSUserDefaults::flushToDisk() {
    const bool written = writeChanges();
    const bool flushed = flushWritten();
    return written && flushed;
}

void NSUserDefaults::changed() {
    ++changes_;
    scheduleSave();
}

void NSUserDefaults::scheduleSave() {
    if (saveScheduled_) return;
    // A store no one owns through a shared pointer is saved by its destructor alone.
    std::weak_ptr<NSUserDefaults> weakSelf = weak_from_this();
    if (weakSelf.expired()) return;
    saveScheduled_ = true;
    // Timed on the main run loop, then run on the save queue.
    saveQueue()->after(saveDelay, [weakSelf] {
        auto self = weakSelf.lock();
        if (!self) return;
        {
            std::lock_guard lock(self->mutex_);
            self->saveScheduled_ = false;
        }
        self->flushToDisk();
    });
}

void NSUserDefaults::notifyChange() {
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
        changed();
    }
    notifyChange();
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
    notifyChange();
}

void NSUserDefaults::setPersistentDomain(const Value& dictionary, const std::string& domainName) {
    if (!dictionary.isDictionary()) return;
    {
        std::lock_guard lock(mutex_);
        domains_[domainName] = deepImmutableCopy(dictionary);
        changed();
    }
    notifyChange();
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
        changed();
    }
    notifyChange();
}

bool NSUserDefaults::synchronize() {
    // What was set before this returns is in the side file, so a process killed right after keeps it;
    // only the flush that makes it outlast a crash of the machine, and its move into place, wait for
    // the save queue.
    const bool written = writeChanges();
    std::weak_ptr<NSUserDefaults> weakSelf = weak_from_this();
    if (!weakSelf.expired()) {
        saveQueue()->async([weakSelf] {
            if (auto self = weakSelf.lock()) self->flushWritten();
        });
    }
    return written;
}
