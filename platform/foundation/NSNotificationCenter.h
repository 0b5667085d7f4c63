#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

struct NSNotification {
    std::string name;
    const void* object = nullptr;    // the sender, by identity
    Value userInfo;
};

// Synchronous delivery by name, on the posting thread, in the order observers were added. An
// observer registers with an owner: when the owner is freed its observations are dropped, so a
// notification never reaches a freed screen (and the owner is kept alive while its block runs). An
// empty name or a null object filter matches any.
//
// Re-entrant: a block may add or remove observers or post. A post reaches the observers registered
// when it began, minus those removed before their turn came.
class NSNotificationCenter {
public:
    using Block = std::function<void(const NSNotification&)>;

    static NSNotificationCenter& defaultCenter();

    // The owner is identified by the address it points at: removeObserver(owner) takes that address
    // (a class's `this`, when the owner is a shared_ptr to that class).
    void addObserver(const std::shared_ptr<void>& owner, const std::string& name, const void* object, Block block);
    // An observation with no owner object; removed only by removeObserverToken(token).
    uint64_t addObserverForName(const std::string& name, const void* object, Block block);
    void removeObserver(const void* owner);
    // The owner's observations of that name (every name when empty) and object (every object when null).
    void removeObserver(const void* owner, const std::string& name, const void* object = nullptr);
    void removeObserverToken(uint64_t token);
    // Between tests: drops every observation made without an owner (nothing else ends one a test
    // left behind) and those whose owners have gone. Observations of living owners stay.
    void resetForTesting();

    void postNotification(const NSNotification& n);
    void postNotificationName(const std::string& name, const void* object = nullptr, Value userInfo = {});

    struct Observation;
private:
    void removeWhere(const std::function<bool(const Observation&)>& match);

    std::recursive_mutex mutex_;
    std::vector<std::shared_ptr<Observation>> observations_;
    uint64_t nextToken_ = 1;
};
