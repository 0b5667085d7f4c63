/*
 * Keeps the added operations in a list, starts those that may run on the global dispatch queue and
 * drops each once it is seen finished. Adding, a new width and the state changes an operation
 * reports all lead to startWhatMay, which picks under the lock and hands over after it. An
 * operation's end arrives through its state observer or after start() returns; the first report
 * removes the entry and frees its place. The mutex guards the list, the width, the running count
 * and the observers.
 */
#include "platform/foundation/NSOperationQueue.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <stdexcept>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSBlockOperation.h"
#include "platform/foundation/NSOperation.h"
#include "platform/foundation/NSRunLoop.h"

// Lives apart from the NSOperationQueue so that threads still running an operation can report to it
// after the queue itself is gone.
struct NSOperationQueue::Core : std::enable_shared_from_this<Core> {
    struct Entry {
        std::shared_ptr<NSOperation> operation;
        bool started = false;
    };

    mutable std::mutex mutex;
    std::vector<Entry> entries;   // in the order added; finished ones leave
    NSInteger width = NSOperationQueueDefaultMaxConcurrentOperationCount;
    size_t running = 0;           // started and not yet finished
    std::map<uint64_t, CountObserver> observers;
    uint64_t nextObserverId = 1;

    // Under the lock, so that reports leave in the order of the changes.
    void reportCount() {
        // The count is captured now, not when the block runs: two quick additions to an empty
        // queue report 1 and then 2. A report that outlives the core is dropped.
        NSRunLoop::mainRunLoop().enqueue([weak = weak_from_this(), count = NSUInteger(entries.size())] {
            auto core = weak.lock();
            if (!core) return;
            // Called from a copy without the lock, so an observer may add or remove observers; one
            // removed during the round still hears this count.
            std::vector<CountObserver> toCall;
            {
                std::lock_guard lock(core->mutex);
                for (const auto& [id, observer] : core->observers) toCall.push_back(observer);
            }
            for (const auto& observer : toCall) observer(count);
        });
    }

    void operationChanged(NSOperation* operation) {
        // The operation's own queries are asked outside the lock (see NSOperation).
        if (operation->isFinished()) {
            // Carries the reference out of the locked block, so that an operation released here is
            // not destroyed under the mutex.
            std::shared_ptr<NSOperation> removed;
            {
                std::lock_guard lock(mutex);
                auto it = std::find_if(entries.begin(), entries.end(),
                                       [&](const Entry& e) { return e.operation.get() == operation; });
                if (it != entries.end()) {
                    // An entry that finished without being started holds no place, and lowering
                    // the unsigned count for it could wrap below zero.
                    if (it->started) --running;
                    removed = std::move(it->operation);
                    entries.erase(it);
                    reportCount();
                }
            }
            if (removed) removed->setStateObserver(nullptr);
        }
        // Also reached by changes other than finishing, since an operation that became ready or
        // was cancelled may now start.
        startWhatMay();
    }

    void startWhatMay() {
        std::vector<std::shared_ptr<NSOperation>> waiting;
        {
            std::lock_guard lock(mutex);
            for (const auto& e : entries)
                if (!e.started) waiting.push_back(e.operation);
        }
        if (waiting.empty()) return;
        struct Look {
            bool cancelled, ready, finished;
        };
        // The queries are virtual and run between the two locked passes, so the list may change
        // meanwhile and each operation is looked up again below.
        std::vector<Look> looks;
        for (const auto& op : waiting) looks.push_back({op->isCancelled(), op->isReady(), op->isFinished()});

        std::vector<std::shared_ptr<NSOperation>> toStart;
        {
            std::lock_guard lock(mutex);
            for (size_t i = 0; i < waiting.size(); ++i) {
                auto it = std::find_if(entries.begin(), entries.end(),
                                       [&](const Entry& e) { return e.operation == waiting[i]; });
                // Another thread may have removed or started it since the first pass; setting
                // started under the lock keeps two threads from both starting it.
                if (it == entries.end() || it->started || looks[i].finished) continue;
                // With width 2, a third operation waits while two run; width 0 leaves no room and
                // -1 always does.
                bool room = width < 0 || running < size_t(width);
                // A cancelled operation needs neither readiness nor room but still counts as
                // running, so running can exceed the width: at width 0 it becomes 1.
                if (!looks[i].cancelled && !(looks[i].ready && room)) continue;
                it->started = true;
                ++running;
                toStart.push_back(it->operation);
            }
        }
        for (auto& op : toStart) {
            // start() runs on a pool thread; a plain operation is finished when it returns, a concurrent
            // one reports its end later through its state observer.
            DispatchQueue::global()->async([core = shared_from_this(), op] {
                op->start();
                // If the observer already reported the end, this finds no entry. If a concurrent
                // operation is still going, it only looks for others to start.
                core->operationChanged(op.get());
            });
        }
    }
};

NSOperationQueue::NSOperationQueue() : core_(std::make_shared<Core>()) {}

NSOperationQueue::~NSOperationQueue() = default;

void NSOperationQueue::addOperation(const std::shared_ptr<NSOperation>& operation) {
    if (!operation) return;
    // The exchange claims the operation in one step, so two threads adding it at once cannot both
    // succeed. Finishing does not clear the flag, so it cannot be added again later.
    if (operation->queued_.exchange(true))
        throw std::invalid_argument("NSOperationQueue: the operation is already in a queue");
    if (operation->isExecuting() || operation->isFinished()) {
        operation->queued_ = false;
        throw std::invalid_argument("NSOperationQueue: the operation is executing or finished");
    }
    // Installed before the entry joins the list, so changes after that are heard. The weak pointer
    // avoids a cycle, as the core holds the operation and the operation holds this observer.
    operation->setStateObserver([weak = std::weak_ptr<Core>(core_), raw = operation.get()] {
        // raw is safe: the operation owns this observer and calls it itself.
        if (auto core = weak.lock()) core->operationChanged(raw);
    });
    {
        std::lock_guard lock(core_->mutex);
        core_->entries.push_back({operation});
        core_->reportCount();
    }
    core_->startWhatMay();
}

void NSOperationQueue::addOperationWithBlock(std::function<void()> block) {
    addOperation(NSBlockOperation::blockOperationWithBlock(std::move(block)));
}

std::vector<std::shared_ptr<NSOperation>> NSOperationQueue::operations() const {
    std::vector<std::shared_ptr<NSOperation>> result;
    std::lock_guard lock(core_->mutex);
    for (const auto& e : core_->entries) result.push_back(e.operation);
    return result;
}

NSUInteger NSOperationQueue::operationCount() const {
    std::lock_guard lock(core_->mutex);
    return core_->entries.size();
}

NSInteger NSOperationQueue::maxConcurrentOperationCount() const {
    std::lock_guard lock(core_->mutex);
    return core_->width;
}

void NSOperationQueue::setMaxConcurrentOperationCount(NSInteger count) {
    {
        std::lock_guard lock(core_->mutex);
        core_->width = std::max<NSInteger>(count, NSOperationQueueDefaultMaxConcurrentOperationCount);
    }
    // A larger width may let waiting operations start. A smaller one stops nothing: going from 4
    // to 2 with four running, ready ones wait until fewer than two run.
    core_->startWhatMay();
}

void NSOperationQueue::cancelAllOperations() {
    // Walks a copy, because cancel() reports back into the queue, which takes the lock and may
    // change the list.
    for (auto& op : operations()) op->cancel();
}

uint64_t NSOperationQueue::addOperationCountObserver(CountObserver observer) {
    std::lock_guard lock(core_->mutex);
    uint64_t id = core_->nextObserverId++;
    core_->observers.emplace(id, std::move(observer));
    return id;
}

void NSOperationQueue::removeOperationCountObserver(uint64_t id) {
    // Declared before the lock, so whatever the observer captured is released after unlocking.
    CountObserver released;
    std::lock_guard lock(core_->mutex);
    auto it = core_->observers.find(id);
    if (it == core_->observers.end()) return;
    released = std::move(it->second);
    core_->observers.erase(it);
}
