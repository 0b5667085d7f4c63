#pragma once

#include <functional>
#include <memory>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/Value.h"

// A timer on the main run loop. The target (held in the block) is kept alive while the timer is
// scheduled, as on the phone; invalidate() releases it.
class NSTimer : public std::enable_shared_from_this<NSTimer> {
public:
    using Block = std::function<void(NSTimer&)>;

    // Made and added to the current run loop in the default mode.
    static std::shared_ptr<NSTimer> scheduledTimerWithTimeInterval(double interval, bool repeats, Block block,
                                                                   Value userInfo = {});
    // Made, not scheduled: add it with NSRunLoop::addTimer.
    static std::shared_ptr<NSTimer> timerWithTimeInterval(double interval, bool repeats, Block block,
                                                          Value userInfo = {});

    void invalidate();
    void fire();                       // runs the block now; a one-shot timer is then invalidated
    bool isValid() const { return valid_; }
    double timeInterval() const { return interval_; }
    bool repeats() const { return repeats_; }
    NSDate fireDate() const { return fireDate_; }
    void setFireDate(NSDate d);
    const Value& userInfo() const { return userInfo_; }

    NSTimer(double interval, bool repeats, Block block, Value userInfo);

private:
    friend class NSRunLoop;
    double interval_ = 0;
    bool repeats_ = false;
    bool valid_ = true;
    Block block_;
    Value userInfo_;
    NSDate fireDate_;
};
