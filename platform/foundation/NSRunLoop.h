#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class NSTimer;

using NSRunLoopMode = std::string;
extern const NSRunLoopMode NSDefaultRunLoopMode;     // "kCFRunLoopDefaultMode"
extern const NSRunLoopMode UITrackingRunLoopMode;    // "UITrackingRunLoopMode"
extern const NSRunLoopMode NSRunLoopCommonModes;     // "kCFRunLoopCommonModes": default and tracking

// The one main run loop: it runs the main queue, timers, delayed calls and file-descriptor sources
// (network I/O) on the thread that calls run()/runUntil() — the main thread. Time comes from
// Clock::current(). While the loop is in tracking mode (a finger drags a scroll view), timers and
// delayed calls of the default mode wait; those of the common modes keep firing.
class NSRunLoop {
public:
    static NSRunLoop& mainRunLoop();
    static NSRunLoop& currentRunLoop() { return mainRunLoop(); }   // the app runs one loop
    static bool isMainThread();

    // Timers (a timer's target stays alive while the timer is scheduled).
    void addTimer(const std::shared_ptr<NSTimer>& timer, const NSRunLoopMode& mode);

    // Delayed calls on a target (performSelector:withObject:afterDelay:). The target is identified by
    // address and not retained; cancelPreviousPerformRequestsWithTarget drops every pending call of it.
    void performAfterDelay(const void* target, double delay, std::function<void()> call,
                           const std::vector<NSRunLoopMode>& modes = {NSDefaultRunLoopMode});
    void cancelPreviousPerformRequestsWithTarget(const void* target);

    // Modes. The loop runs in the default mode; the UI pushes the tracking mode during a drag.
    const NSRunLoopMode& currentMode() const;
    void pushMode(const NSRunLoopMode& mode);
    void popMode();

    // File-descriptor sources, watched with poll() while the loop waits. events are poll() flags;
    // the callback gets the revents. Returns an id for removeSource.
    using SourceCallback = std::function<void(short revents)>;
    uint64_t addSource(int fd, short events, SourceCallback callback);
    void updateSource(uint64_t id, short events);
    void removeSource(uint64_t id);
    // Wakes the loop from another thread (the main queue does this on every async).
    void wakeUp();

    // Running. runOnce processes what is ready (main queue, due timers, ready sources), waiting up to
    // maxWait real seconds for something to happen; it returns whether anything ran. runUntil pumps
    // until done() is true or realTimeout seconds of real time pass, and returns done().
    // With a manual clock installed, waiting never moves time: only ManualClock::advance does.
    bool runOnce(double maxWait = 0);
    bool runUntil(const std::function<bool()>& done, double realTimeout = 10.0);
    void runUntilIdle();   // drains the main queue and everything due now, without waiting
    void run();            // until stop()
    void stop();

    // Time of the earliest pending timer or delayed call that may fire in the current mode (infinity
    // when none): what ManualClock::advance walks through.
    double nextFireTime() const;
    void fireDue();        // fires everything due at the clock's now, in time order

    NSRunLoop(const NSRunLoop&) = delete;
    NSRunLoop& operator=(const NSRunLoop&) = delete;
    ~NSRunLoop();

    struct State;
private:
    NSRunLoop();
    std::unique_ptr<State> state_;
};
