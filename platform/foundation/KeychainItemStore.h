#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "platform/foundation/Value.h"

// The keychain's generic items: secret data kept under a service and an account, across runs.
// (The phone's access groups are not modelled: every item of the app is in its one group.)
//
// The items live in <home>/Library/Keychains/items.json, replaced whole (AtomicFile.h) with mode
// 0600 inside a folder of mode 0700, whatever the process's umask; a change is in the side file when
// its call returns, and flushed to disk and moved into place on a queue of the store's own, so a
// power loss never empties the file in place. Safe to use from any thread.
class KeychainItemStore {
public:
    // The store of the current app home; a new one is opened when the home changes.
    static std::shared_ptr<KeychainItemStore> shared();
    static void resetShared();   // the next shared() reads the file again

    explicit KeychainItemStore(std::string filePath);

    // Adds the item or replaces its data. False when it could not be saved (nothing changes then).
    bool setItem(const std::string& service, const std::string& account, const NSData& data);
    std::optional<NSData> item(const std::string& service, const std::string& account) const;
    // False when there was no such item or the removal could not be saved.
    bool removeItem(const std::string& service, const std::string& account);

    const std::string& filePath() const { return filePath_; }

private:
    using Key = std::pair<std::string, std::string>;
    bool save(const std::map<Key, NSData>& items) const;

    const std::string filePath_;
    mutable std::mutex mutex_;
    std::map<Key, NSData> items_;
};
