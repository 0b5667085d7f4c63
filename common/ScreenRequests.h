#pragma once

#include <memory>
#include <vector>

#include "KZLibraries/KZRequestOperation.h"

// The requests a screen has sent for itself and not yet had answered. They end with the screen: a
// screen left while its request runs keeps no connection open, and its late answer reaches nobody.
// A screen holds one as a member and adds each operation its services return. Main thread only.
class ScreenRequests {
public:
    ScreenRequests() = default;
    ScreenRequests(const ScreenRequests&) = delete;
    ScreenRequests& operator=(const ScreenRequests&) = delete;
    ~ScreenRequests() { cancelAll(); }

    void add(const std::shared_ptr<KZRequestOperation>& operation) {
        if (!operation) return;
        // The queue lets a finished operation go, so what has expired has been answered.
        std::erase_if(operations_, [](const std::weak_ptr<KZRequestOperation>& known) { return known.expired(); });
        operations_.push_back(operation);
    }
    // Every request still out is cancelled; a cancelled operation calls neither of its callbacks.
    void cancelAll() {
        auto operations = std::move(operations_);
        operations_.clear();
        for (const auto& known : operations) {
            if (const auto operation = known.lock(); operation && !operation->isFinished()) operation->cancel();
        }
    }
    size_t count() const { return operations_.size(); }

private:
    std::vector<std::weak_ptr<KZRequestOperation>> operations_;
};
