#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/foundation/NSObjCRuntime.h"

class NSOperation;

constexpr NSInteger NSOperationQueueDefaultMaxConcurrentOperationCount = -1;   // no limit

// Runs operations on the global pool's threads, at most maxConcurrentOperationCount at a time (no
// limit by default), in the order they were added among those that are ready. Width 0 holds
// operations back without failing them; raising it starts them. A cancelled operation that has not
// started is started at once whatever the width, so that it finishes (without its work) and leaves.
// The queue keeps each operation until it is finished.
//
// Threads: every call may come from any thread. Operation-count observers are called on the main
// thread, through the main queue, once per change, in the order of the changes, each with the count
// as it was at that change (so the main loop must be running or pumped to hear them).
//
// Destroying the queue leaves operations that have not started unstarted; running ones carry on.
class NSOperationQueue {
public:
    using CountObserver = std::function<void(NSUInteger operationCount)>;

    NSOperationQueue();
    ~NSOperationQueue();
    NSOperationQueue(const NSOperationQueue&) = delete;
    NSOperationQueue& operator=(const NSOperationQueue&) = delete;

    // Throws std::invalid_argument for an operation that is already in a queue, executing or finished.
    void addOperation(const std::shared_ptr<NSOperation>& operation);
    void addOperationWithBlock(std::function<void()> block);

    std::vector<std::shared_ptr<NSOperation>> operations() const;   // in the order they were added
    NSUInteger operationCount() const;
    NSInteger maxConcurrentOperationCount() const;
    void setMaxConcurrentOperationCount(NSInteger count);   // below -1 counts as -1
    void cancelAllOperations();

    uint64_t addOperationCountObserver(CountObserver observer);
    void removeOperationCountObserver(uint64_t id);

    struct Core;
private:
    std::shared_ptr<Core> core_;
};
