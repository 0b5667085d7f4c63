#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// A unit of work for an NSOperationQueue, which calls start() on one of its threads.
//
// A plain operation overrides main(): the base start() runs it between executing and finished, and
// skips it (going straight to finished) when the operation was cancelled first.
//
// A concurrent operation overrides start() and isAsynchronous(): start() begins the work (typically
// by hopping to the main queue), calls setExecuting(true) and returns at once; the work later calls
// finish(). Its start() must itself finish a cancelled operation without doing the work. One that
// keeps its own state and overrides isReady/isExecuting/isFinished calls stateDidChange() after every
// change, so that its queue looks again.
//
// The queries are asked by the queue from any thread and must answer without blocking.
class NSOperation : public std::enable_shared_from_this<NSOperation> {
public:
    virtual ~NSOperation() = default;

    virtual void start();
    virtual void main() {}
    // Marks the operation cancelled; a queued operation that has not started then finishes without
    // running its work (the queue starts it at once, whatever its width, and start() finishes it).
    virtual void cancel();

    virtual bool isReady() const { return true; }
    virtual bool isExecuting() const { return executing_; }
    virtual bool isFinished() const { return finished_; }
    bool isCancelled() const { return cancelled_; }
    virtual bool isAsynchronous() const { return false; }
    bool isConcurrent() const { return isAsynchronous(); }

protected:
    void setExecuting(bool executing);
    void setFinished(bool finished);
    void finish();           // executing → finished, in one change
    void stateDidChange();   // tells the queue to look at the state again

private:
    friend class NSOperationQueue;
    // Set by the queue holding the operation; called (outside any lock) on every state change.
    void setStateObserver(std::function<void()> observer);

    std::atomic<bool> executing_ = false;
    std::atomic<bool> finished_ = false;
    std::atomic<bool> cancelled_ = false;
    std::atomic<bool> queued_ = false;   // in a queue: an operation belongs to one queue at most, once
    std::mutex observerMutex_;
    std::function<void()> stateObserver_;
};
