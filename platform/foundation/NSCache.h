#pragma once

#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/foundation/NSObjCRuntime.h"

// A memory cache of objects under keys, safe to use from several threads at once. Each entry may
// carry a cost; while the total cost is above totalCostLimit (0: no limit), the least recently used
// entries go first, so an entry that alone costs more than the limit is not kept. Entries stored
// without a cost never count toward the limit. Reads hand out copies.
template <class Key, class Object>
class NSCache {
public:
    std::string name() const {
        std::lock_guard lock(mutex_);
        return name_;
    }
    void setName(std::string name) {
        std::lock_guard lock(mutex_);
        name_ = std::move(name);
    }

    NSUInteger totalCostLimit() const {
        std::lock_guard lock(mutex_);
        return totalCostLimit_;
    }
    void setTotalCostLimit(NSUInteger limit) {
        std::lock_guard lock(mutex_);
        totalCostLimit_ = limit;
        evictOverLimit();
    }

    NSUInteger totalCost() const {
        std::lock_guard lock(mutex_);
        return totalCost_;
    }
    NSUInteger count() const {
        std::lock_guard lock(mutex_);
        return entries_.size();
    }

    std::optional<Object> objectForKey(const Key& key) {
        std::lock_guard lock(mutex_);
        auto found = index_.find(key);
        if (found == index_.end()) return std::nullopt;
        entries_.splice(entries_.end(), entries_, found->second);
        return found->second->object;
    }

    void setObject(Object object, const Key& key, NSUInteger cost = 0) {
        std::lock_guard lock(mutex_);
        removeLocked(key);
        entries_.push_back(Entry{key, std::move(object), cost});
        index_.emplace(key, std::prev(entries_.end()));
        totalCost_ += cost;
        evictOverLimit();
    }

    void removeObjectForKey(const Key& key) {
        std::lock_guard lock(mutex_);
        removeLocked(key);
    }

    void removeAllObjects() {
        std::lock_guard lock(mutex_);
        index_.clear();
        entries_.clear();
        totalCost_ = 0;
    }

private:
    struct Entry {
        Key key;
        Object object;
        NSUInteger cost = 0;
    };
    using Entries = std::list<Entry>;   // least recently used first

    void removeLocked(const Key& key) {
        auto found = index_.find(key);
        if (found == index_.end()) return;
        totalCost_ -= found->second->cost;
        entries_.erase(found->second);
        index_.erase(found);
    }

    void evictOverLimit() {
        if (totalCostLimit_ == 0) return;
        for (auto it = entries_.begin(); totalCost_ > totalCostLimit_ && it != entries_.end();) {
            if (it->cost == 0) {
                ++it;
                continue;
            }
            totalCost_ -= it->cost;
            index_.erase(it->key);
            it = entries_.erase(it);
        }
    }

    mutable std::mutex mutex_;
    std::string name_;
    NSUInteger totalCostLimit_ = 0;
    NSUInteger totalCost_ = 0;
    Entries entries_;
    std::unordered_map<Key, typename Entries::iterator> index_;
};
