#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/Value.h"

// A timer on the main run loop. The target (held in the block) is kept alive while the timer is
// scheduled, as on the phone; invalidate() releases it. A repeating timer fires at its first fire
// date and then every interval after it; when the loop falls behind (or the timer's mode was not
// running) it fires once and resumes at the next interval still ahead.
//
// Threads: a timer may be made, added, moved (setFireDate) and invalidated on any thread; the run
// loop fires it on the main thread. fire() runs the block on the calling thread.
class NSTimer : public std::enable_shared_from_this<NSTimer> {
public:
    using Block = std::function<void(NSTimer&)>;

    // Made and added to the current run loop in the default mode.
    static std::shared_ptr<NSTimer> scheduledTimerWithTimeInterval(double interval, bool repeats, Block block,
                                                                   Value userInfo = {});
    // Made, not scheduled: add it with NSRunLoop::addTimer.
    static std::shared_ptr<NSTimer> timerWithTimeInterval(double interval, bool repeats, Block block,
                                                          Value userInfo = {});

    // Stops the timer for good and releases its block (and so its target); safe inside the block.
    void invalidate();
    void fire();                       // runs the block now; a one-shot timer is then invalidated
    bool isValid() const { return valid_; }
    double timeInterval() const { return interval_; }
    bool repeats() const { return repeats_; }
    NSDate fireDate() const;
    void setFireDate(NSDate d);
    const Value& userInfo() const { return userInfo_; }

    NSTimer(double interval, bool repeats, Block block, Value userInfo);

private:
    friend class NSRunLoop;
    bool runBlock();                   // false when the timer was already invalid

    double interval_ = 0;
    bool repeats_ = false;
    std::atomic<bool> valid_ = true;
    mutable std::mutex blockMutex_;    // invalidate() may come from another thread while it fires
    Block block_;
    Value userInfo_;
    // Scheduling, guarded by the run loop once the timer is added: the fire date is origin_ plus
    // fireCount_ intervals (never a running sum, which would drift), order_ breaks ties.
    NSDate fireDate_;
    double origin_ = 0;
    uint64_t fireCount_ = 0;
    uint64_t order_ = 0;
    uint64_t dateChanges_ = 0;         // setFireDate inside the block wins over the re-arm
    const void* performTarget_ = nullptr;   // the target of a delayed call
};
