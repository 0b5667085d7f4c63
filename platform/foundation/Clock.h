#pragma once

#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stop_token>

// The source of time for the main run loop, its timers and delayed calls, and NSDate::date().
class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() const = 0;       // seconds since 1970
    virtual bool isManual() const { return false; }

    static std::shared_ptr<Clock> current();
    // Installs a clock for the process (tests); nullptr restores the system clock. Call it on the
    // main thread. Timers and delayed calls already scheduled keep their remaining delay: they are
    // moved onto the new clock's time line.
    static void install(std::shared_ptr<Clock> clock);
};

// Wall-clock time.
class SystemClock : public Clock {
public:
    double now() const override;
};

// Time that only moves when a test says so. advance() walks forward through every due timer and
// delayed call of the main run loop in time order (first scheduled first at equal times), firing
// each at its own time as a turn of the loop does (NSRunLoop::fireDue), and drains the main queue
// before moving on to the next time, then settles at the target time and runs until idle: what a
// timer sets off runs at that timer's time, and a block that queues itself for ever holds advance()
// as it holds runUntilIdle().
// Only the installed clock drives the run loop: advancing a clock that is not Clock::current() just
// moves its time.
class ManualClock : public Clock, public std::enable_shared_from_this<ManualClock> {
public:
    explicit ManualClock(double start = 1481500800.0);   // 2016-12-12 00:00:00 UTC
    double now() const override;
    bool isManual() const override { return true; }
    void advance(double seconds);   // call on the main thread
    // Blocks the calling thread (never the main one) until the clock has reached t: how the service
    // stand-in holds an answer back "on the test clock".
    void waitUntil(double t) const;
    // As above, but gives up when stop is requested (a server shutting down); returns whether the
    // clock reached t.
    bool waitUntil(double t, std::stop_token stop) const;

    // Installs a new manual clock as the current clock and returns it.
    static std::shared_ptr<ManualClock> installNew(double start = 1481500800.0);

private:
    // Whole nanoseconds, so that many small advances add up exactly (100 × 0.01 s is 1 s).
    static int64_t toNanos(double seconds);
    static double toSeconds(int64_t nanos);
    void setNanos(int64_t t);
    std::atomic<int64_t> nanos_;
    mutable std::mutex mutex_;
    mutable std::condition_variable_any moved_;
};
