/*
 * Keeps a list of observations under a mutex and calls the matching blocks when a notification is
 * posted. Both ways of adding append to the list, and the removal methods share removeWhere, which
 * takes entries out and marks them removed. A post copies its targets under the lock and runs them
 * after releasing it, checking the mark and the owner again before each block.
 */
#include "platform/foundation/NSNotificationCenter.h"

#include <atomic>

struct NSNotificationCenter::Observation {
    std::weak_ptr<void> owner;
    bool owned = false;               // false: a token observation, which lives until removed
    // Kept beside the weak pointer because that yields nothing once the owner is being destroyed,
    // while removeObserver called from the owner's destructor still has to find its entries.
    const void* ownerAddress = nullptr;
    uint64_t token = 0;
    std::string name;
    const void* object = nullptr;
    Block block;
    std::atomic<bool> removed = false;   // a post already under way skips it from then on

    // Both filters must pass. An observation with an empty name and an object set receives every
    // notification from that object, whatever its name.
    bool matches(const NSNotification& n) const {
        return (name.empty() || name == n.name) && (!object || object == n.object);
    }
};

NSNotificationCenter& NSNotificationCenter::defaultCenter() {
    // Never destroyed: objects freed during exit may still remove their observations.
    static NSNotificationCenter* center = new NSNotificationCenter;
    return *center;
}

void NSNotificationCenter::addObserver(const std::shared_ptr<void>& owner, const std::string& name,
                                       const void* object, Block block) {
    if (!owner) return;
    auto o = std::make_shared<Observation>();
    o->owner = owner;
    o->owned = true;
    o->ownerAddress = owner.get();
    o->name = name;
    o->object = object;
    o->block = std::move(block);
    std::lock_guard lock(mutex_);
    o->token = nextToken_++;
    observations_.push_back(std::move(o));
}

uint64_t NSNotificationCenter::addObserverForName(const std::string& name, const void* object, Block block) {
    auto o = std::make_shared<Observation>();
    o->name = name;
    o->object = object;
    o->block = std::move(block);
    std::lock_guard lock(mutex_);
    // Drawn under the lock because all observations share the counter. It starts at 1, so 0 is
    // free for callers to mean no token.
    o->token = nextToken_++;
    uint64_t token = o->token;
    observations_.push_back(std::move(o));
    return token;
}

void NSNotificationCenter::removeWhere(const std::function<bool(const Observation&)>& match) {
    // Released after unlocking: a block's captures may remove observations in their destructors.
    std::vector<std::shared_ptr<Observation>> released;
    // Declared after released, so on return the lock goes first and the observations are destroyed
    // after it.
    std::lock_guard lock(mutex_);
    std::erase_if(observations_, [&](std::shared_ptr<Observation>& o) {
        if (!match(*o)) return false;
        o->removed = true;
        released.push_back(std::move(o));
        return true;
    });
}

void NSNotificationCenter::removeObserver(const void* owner) {
    if (!owner) return;
    removeWhere([&](const Observation& o) { return o.owned && o.ownerAddress == owner; });
}

void NSNotificationCenter::removeObserver(const void* owner, const std::string& name, const void* object) {
    if (!owner) return;
    removeWhere([&](const Observation& o) {
        return o.owned && o.ownerAddress == owner && (name.empty() || o.name == name) &&
               (!object || o.object == object);
    });
}

void NSNotificationCenter::removeObserverToken(uint64_t token) {
    removeWhere([&](const Observation& o) { return !o.owned && o.token == token; });
}

void NSNotificationCenter::resetForTesting() {
    removeWhere([](const Observation& o) { return !o.owned || o.owner.expired(); });
}

void NSNotificationCenter::postNotification(const NSNotification& n) {
    std::vector<std::shared_ptr<Observation>> targets;
    std::vector<std::shared_ptr<Observation>> expired;
    {
        std::lock_guard lock(mutex_);
        std::erase_if(observations_, [&](std::shared_ptr<Observation>& o) {
            if (!o->owned || !o->owner.expired()) return false;
            o->removed = true;
            expired.push_back(std::move(o));
            return true;
        });
        for (const auto& o : observations_)
            if (o->matches(n)) targets.push_back(o);
    }
    // Done outside the lock, since dropping these may run destructors of whatever the blocks
    // captured.
    expired.clear();
    // No lock is held here, so blocks can call back into the center and other threads are not held
    // up. The shared pointers in targets keep a block alive even when it removes its own
    // observation while running.
    for (const auto& o : targets) {
        if (o->removed) continue;
        std::shared_ptr<void> owner;   // kept alive through its block
        if (o->owned) {
            owner = o->owner.lock();
            if (!owner) continue;
        }
        o->block(n);
    }
}

void NSNotificationCenter::postNotificationName(const std::string& name, const void* object, Value userInfo) {
    postNotification(NSNotification{name, object, std::move(userInfo)});
}
