#pragma once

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
// notification never reaches a freed screen. A null name or object filter matches any.
class NSNotificationCenter {
public:
    using Block = std::function<void(const NSNotification&)>;

    static NSNotificationCenter& defaultCenter();

    void addObserver(const std::shared_ptr<void>& owner, const std::string& name, const void* object, Block block);
    // An observation with no owner object; removed only by removeObserver(token).
    uint64_t addObserverForName(const std::string& name, const void* object, Block block);
    void removeObserver(const void* owner);
    void removeObserver(const void* owner, const std::string& name, const void* object = nullptr);
    void removeObserverToken(uint64_t token);

    void postNotification(const NSNotification& n);
    void postNotificationName(const std::string& name, const void* object = nullptr, Value userInfo = {});

    struct Observation;
private:
    std::recursive_mutex mutex_;
    std::vector<std::shared_ptr<Observation>> observations_;
    uint64_t nextToken_ = 1;
};
