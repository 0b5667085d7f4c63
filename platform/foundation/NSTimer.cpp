/*
 * Runs a timer's block and controls how long that block lives, while the run loop keeps the
 * schedule. Firing goes through runBlock(), which copies the block under blockMutex_ and calls the
 * copy unlocked; invalidate() clears the flag and the block under the same mutex. Fire dates are
 * read and changed through the main run loop.
 */
#include "platform/foundation/NSTimer.h"

#include "platform/foundation/NSRunLoop.h"

NSTimer::NSTimer(double interval, bool repeats, Block block, Value userInfo)
    : interval_(interval), repeats_(repeats), block_(std::move(block)), userInfo_(std::move(userInfo)),
      fireDate_(NSDate::dateWithTimeIntervalSinceNow(interval)), origin_(fireDate_.timeIntervalSince1970) {}

std::shared_ptr<NSTimer> NSTimer::scheduledTimerWithTimeInterval(double interval, bool repeats, Block block,
                                                                 Value userInfo) {
    auto timer = timerWithTimeInterval(interval, repeats, std::move(block), std::move(userInfo));
    NSRunLoop::currentRunLoop().addTimer(timer, NSDefaultRunLoopMode);
    return timer;
}

std::shared_ptr<NSTimer> NSTimer::timerWithTimeInterval(double interval, bool repeats, Block block,
                                                        Value userInfo) {
    return std::make_shared<NSTimer>(interval, repeats, std::move(block), std::move(userInfo));
}

void NSTimer::invalidate() {
    // Declared before the lock, so it is destroyed after the unlock: destroying the block's
    // captures may run code that calls invalidate() again, which would deadlock on a held mutex.
    Block released;
    std::lock_guard lock(blockMutex_);
    valid_ = false;
    released = std::move(block_);
    block_ = nullptr;
}

bool NSTimer::runBlock() {
    Block block;
    {
        std::lock_guard lock(blockMutex_);
        if (!valid_ || !block_) return false;
        // A copy: the block may invalidate this timer, which releases block_ while it runs.
        block = block_;
    }
    // Called without the mutex, so the block itself can invalidate the timer.
    block(*this);
    return true;
}

void NSTimer::fire() {
    // Keeps the timer alive through a block that drops the last reference to it.
    auto self = weak_from_this().lock();
    if (!runBlock()) return;
    if (!repeats_) invalidate();
}

NSDate NSTimer::fireDate() const { return NSDate{NSRunLoop::mainRunLoop().timerFireDate(*this)}; }

void NSTimer::setFireDate(NSDate d) { NSRunLoop::mainRunLoop().setTimerFireDate(*this, d.timeIntervalSince1970); }
