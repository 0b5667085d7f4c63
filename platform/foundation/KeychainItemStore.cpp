#include "platform/foundation/KeychainItemStore.h"

#include <filesystem>
#include <sys/stat.h>

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/PropertyListJSON.h"

namespace {

struct SharedState {
    std::mutex mutex;
    std::shared_ptr<KeychainItemStore> store;
};

SharedState& sharedState() {
    // Never destroyed: jobs on background queues may still use it while the process exits.
    static SharedState& state = *new SharedState;
    return state;
}

// Flushes of the items' file run here, one after another, off the thread that changed an item.
std::shared_ptr<DispatchQueue> flushQueue() {
    static auto* queue = new std::shared_ptr<DispatchQueue>(DispatchQueue::serial("keychain flushing"));
    return *queue;
}

void settleLater(const std::string& path) {
    flushQueue()->async([path] { AtomicFile::settle(path); });
}

}  // namespace

std::shared_ptr<KeychainItemStore> KeychainItemStore::shared() {
    std::string file = NSHomeDirectory() + "/Library/Keychains/items.json";
    SharedState& s = sharedState();
    std::lock_guard lock(s.mutex);
    if (!s.store || s.store->filePath() != file) s.store = std::make_shared<KeychainItemStore>(file);
    return s.store;
}

void KeychainItemStore::resetShared() {
    SharedState& s = sharedState();
    std::lock_guard lock(s.mutex);
    s.store.reset();
}

KeychainItemStore::KeychainItemStore(std::string filePath) : filePath_(std::move(filePath)) {
    std::string folder = std::filesystem::path(filePath_).parent_path().string();
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    chmod(folder.c_str(), 0700);
    AtomicFile::removeLeftovers(filePath_);

    std::optional<Value> root;
    const auto found = AtomicFile::readNewest(filePath_, [&root](const std::vector<uint8_t>& bytes) {
        root = PropertyListJSON::parseDocument(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        return root && root->isArray();
    });
    if (found == AtomicFile::Found::Nothing) return;
    // Items a process killed before its flush left aside go into place now.
    if (found == AtomicFile::Found::Side) settleLater(filePath_);
    // The root is an array of {"service", "account", "data"} records.
    for (const Value& record : root->allValues()) {
        if (!record.isDictionary() || !record["service"].isString() || !record["account"].isString() ||
            !record["data"].isData())
            continue;
        items_[{record["service"].stringValue(), record["account"].stringValue()}] = record["data"].dataValue();
    }
}

bool KeychainItemStore::save(const std::map<Key, NSData>& items) const {
    std::vector<Value> records;
    for (const auto& [key, data] : items)
        records.push_back(Value::dictionary({{"service", key.first}, {"account", key.second}, {"data", Value::data(data)}}));
    // In the side file when this returns, so no process that goes on to use the item loses it; the
    // disk flush and the move into place follow on a queue, as a first launch stores the device's
    // identifier on the main thread.
    if (!AtomicFile::writeAside(filePath_, PropertyListJSON::document(Value::array(std::move(records))), 0600))
        return false;
    settleLater(filePath_);
    return true;
}

bool KeychainItemStore::setItem(const std::string& service, const std::string& account, const NSData& data) {
    std::lock_guard lock(mutex_);
    auto updated = items_;
    updated[{service, account}] = data;
    if (!save(updated)) return false;
    items_ = std::move(updated);
    return true;
}

std::optional<NSData> KeychainItemStore::item(const std::string& service, const std::string& account) const {
    std::lock_guard lock(mutex_);
    auto found = items_.find({service, account});
    if (found == items_.end()) return std::nullopt;
    return found->second;
}

bool KeychainItemStore::removeItem(const std::string& service, const std::string& account) {
    std::lock_guard lock(mutex_);
    auto updated = items_;
    if (updated.erase({service, account}) == 0) return false;
    if (!save(updated)) return false;
    items_ = std::move(updated);
    return true;
}
