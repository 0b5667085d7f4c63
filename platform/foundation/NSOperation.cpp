/*
 * Each state change stores its atomic flag before calling the installed observer, so a queue that
 * looks again reads the new state.
 */
#include "platform/foundation/NSOperation.h"

void NSOperation::start() {
    if (isExecuting() || isFinished()) return;
    if (isCancelled()) {
        setFinished(true);
        return;
    }
    setExecuting(true);
    main();
    finish();
}

void NSOperation::cancel() {
    if (isFinished() || cancelled_.exchange(true)) return;
    stateDidChange();
}

void NSOperation::setExecuting(bool executing) {
    executing_ = executing;
    stateDidChange();
}

void NSOperation::setFinished(bool finished) {
    finished_ = finished;
    stateDidChange();
}

void NSOperation::finish() {
    executing_ = false;
    finished_ = true;
    stateDidChange();
}

void NSOperation::stateDidChange() {
    // Copied out and called unlocked, because the observer may call setStateObserver on this
    // thread, which takes the same mutex.
    std::function<void()> observer;
    {
        std::lock_guard lock(observerMutex_);
        observer = stateObserver_;
    }
    if (observer) observer();
}

void NSOperation::setStateObserver(std::function<void()> observer) {
    // Declared before the lock, so the old observer is destroyed after unlocking.
    std::function<void()> released;
    std::lock_guard lock(observerMutex_);
    released = std::move(stateObserver_);
    stateObserver_ = std::move(observer);
}
