#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

// The source of time for the main run loop, its timers and delayed calls, and NSDate::date().
class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() const = 0;       // seconds since 1970
    virtual bool isManual() const { return false; }

    static std::shared_ptr<Clock> current();
    // Installs a clock for the process (tests); nullptr restores the system clock.
    static void install(std::shared_ptr<Clock> clock);
};

// Wall-clock time.
class SystemClock : public Clock {
public:
    double now() const override;
};

// Time that only moves when a test says so. advance() walks forward through every due timer and
// delayed call of the main run loop in time order (first scheduled first at equal times), firing
// each at its own time and draining the main queue between them, then settles at the target time.
class ManualClock : public Clock, public std::enable_shared_from_this<ManualClock> {
public:
    explicit ManualClock(double start = 1481500800.0);   // 2016-12-12 00:00:00 UTC
    double now() const override;
    bool isManual() const override { return true; }
    void advance(double seconds);   // call on the main thread
    // Blocks the calling thread (never the main one) until the clock has reached t: how the service
    // stand-in holds an answer back "on the test clock".
    void waitUntil(double t) const;

    // Installs a new manual clock as the current clock and returns it.
    static std::shared_ptr<ManualClock> installNew(double start = 1481500800.0);

private:
    friend class NSRunLoop;
    void setNow(double t);
    std::atomic<double> now_;
    mutable std::mutex mutex_;
    mutable std::condition_variable moved_;
};
