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
//
// Threads: addTimer, performAfterDelay, cancelPreviousPerformRequestsWithTarget, enqueue, the
// source and real-time-timeout calls and wakeUp may be called from any thread; they wake the loop.
// Everything that runs or changes the loop's mode (run*, fireDue, pushMode, popMode, reset) is for
// the main thread only and aborts elsewhere. Every callback runs on the main thread.
class NSRunLoop {
public:
    static NSRunLoop& mainRunLoop();
    static NSRunLoop& currentRunLoop() { return mainRunLoop(); }   // the app runs one loop
    static bool isMainThread();

    // Timers (a timer's target stays alive while the timer is scheduled). Adding a scheduled timer
    // again, in another mode, adds that mode; it still fires once per fire date.
    void addTimer(const std::shared_ptr<NSTimer>& timer, const NSRunLoopMode& mode);

    // Delayed calls on a target (performSelector:withObject:afterDelay:). The target is identified by
    // address and not retained; cancelPreviousPerformRequestsWithTarget drops every pending call of it
    // (and so releases what the calls captured). A null target gives a call that nothing cancels.
    void performAfterDelay(const void* target, double delay, std::function<void()> call,
                           const std::vector<NSRunLoopMode>& modes = {NSDefaultRunLoopMode});
    void cancelPreviousPerformRequestsWithTarget(const void* target);

    // The main queue: runs the block on the main thread at the loop's next turn, in any mode, in the
    // order blocks were enqueued. Callable from any thread; wakes the loop.
    void enqueue(std::function<void()> block);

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

    // Observers of the moment the loop is about to wait: the main queue is empty and nothing else is
    // due, so the changes of this turn are complete (where the screen's changes become one frame).
    // The callback runs on the main thread each time the loop would wait with a wait longer than
    // zero; work it enqueues runs before the loop waits. Main thread only.
    uint64_t addBeforeWaitingObserver(std::function<void()> callback);
    void removeBeforeWaitingObserver(uint64_t id);

    // One-shot callbacks after a delay in real (monotonic) time, whatever clock is installed and
    // whatever the mode: for timeouts of I/O (libcurl's timer), which real time drives. They run
    // inside runOnce/runUntil/run/runUntilIdle once due; the loop's wait never outlasts the earliest.
    uint64_t addRealTimeTimeout(double seconds, std::function<void()> callback);
    void cancelRealTimeTimeout(uint64_t id);

    // Work that may take long on the main thread (a page's pictures arriving together, a tile drawn)
    // goes on over turns: it does a piece, and leaves the rest for the next turn once the turn has
    // spent kTurnSlice seconds of the thread's time (SliceClock's; under a manual clock, never).
    static constexpr double kTurnSlice = 0.004;
    bool turnIsLong() const;

    // Running. runOnce processes what is ready (the main-queue blocks queued before it, due timers,
    // ready sources), waiting up to maxWait real seconds for something to happen; it returns whether
    // anything ran. runUntil pumps until done() is true or realTimeout seconds of real time pass, and
    // returns done(); it asks done() again at least every 10 ms of real time, so a result another
    // thread publishes without waking the loop is still seen.
    // With a manual clock installed, waiting never moves time: only ManualClock::advance does.
    bool runOnce(double maxWait = 0);
    bool runUntil(const std::function<bool()>& done, double realTimeout = 60.0);
    // Drains the main queue and everything due now (timers, delayed calls, ready sources, real-time
    // timeouts) until nothing more is, without waiting. A block that enqueues itself forever keeps it
    // busy forever.
    void runUntilIdle();
    void run();            // until stop()
    void stop();           // makes the current run() return, or the next one if none is running

    // Time of the earliest pending timer or delayed call that may fire in the current mode (infinity
    // when none): what ManualClock::advance walks through.
    double nextFireTime() const;
    // How far past the clock's now a fire date may lie and still be due: fire dates (origin plus n
    // intervals) and a target reached by several advances may differ in their last bits.
    static constexpr double dueTolerance = 1e-6;
    // Fires everything due at the clock's now, in time order (first scheduled first at equal times).
    // After each firing it runs the main-queue blocks queued so far, not those they queue in turn:
    // those run at the next turn, so that no block that queues itself again holds the turn. Returns
    // whether anything fired.
    bool fireDue();

    // Between tests: drops every timer, delayed call and pending main-queue block and returns to the
    // default mode. Sources and real-time timeouts (owned by the URL loading) stay.
    void reset();

    NSRunLoop(const NSRunLoop&) = delete;
    NSRunLoop& operator=(const NSRunLoop&) = delete;
    ~NSRunLoop();

    struct State;
private:
    friend class Clock;
    friend class ManualClock;   // drains the main queue between the times it walks through
    friend class NSTimer;
    NSRunLoop();
    bool drainMainQueue(bool untilEmpty);
    bool fireRealTimeTimeouts();
    bool pollSources(double maxWait);
    void fireTimer(const std::shared_ptr<NSTimer>& timer);
    void rebaseTimers(double delta);             // a new clock was installed
    void setTimerFireDate(NSTimer& timer, double date);
    double timerFireDate(const NSTimer& timer) const;
    std::unique_ptr<State> state_;
};
