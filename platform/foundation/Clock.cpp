#include "platform/foundation/Clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSRunLoop.h"

namespace {

std::mutex& currentMutex() {
    // Never destroyed: jobs on background queues may still use it while the process exits.
    static std::mutex& m = *new std::mutex;
    return m;
}

std::shared_ptr<Clock>& currentSlot() {
    // Never destroyed: jobs on background queues may still use it while the process exits.
    static auto& clock = *new std::shared_ptr<Clock>(std::make_shared<SystemClock>());
    return clock;
}

}  // namespace

std::shared_ptr<Clock> Clock::current() {
    std::lock_guard lock(currentMutex());
    return currentSlot();
}

void Clock::install(std::shared_ptr<Clock> clock) {
    if (!NSRunLoop::isMainThread()) {
        std::fprintf(stderr, "Clock::install must be called on the main thread\n");
        std::abort();
    }
    if (!clock) clock = std::make_shared<SystemClock>();
    double delta = 0;
    {
        std::lock_guard lock(currentMutex());
        delta = clock->now() - currentSlot()->now();
        currentSlot() = std::move(clock);
    }
    NSRunLoop::mainRunLoop().rebaseTimers(delta);
}

double SystemClock::now() const {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

int64_t ManualClock::toNanos(double seconds) {
    // Split first: seconds × 1e9 at today's magnitudes would round to 256 ns.
    double whole = std::floor(seconds);
    return int64_t(whole) * 1'000'000'000 + std::llround((seconds - whole) * 1e9);
}

double ManualClock::toSeconds(int64_t nanos) {
    int64_t whole = nanos / 1'000'000'000;
    int64_t rest = nanos % 1'000'000'000;
    if (rest < 0) {
        whole -= 1;
        rest += 1'000'000'000;
    }
    return double(whole) + double(rest) * 1e-9;
}

ManualClock::ManualClock(double start) : nanos_(toNanos(start)) {}

double ManualClock::now() const { return toSeconds(nanos_.load()); }

void ManualClock::setNanos(int64_t t) {
    {
        std::lock_guard lock(mutex_);
        nanos_.store(t);
    }
    moved_.notify_all();
}

void ManualClock::advance(double seconds) {
    int64_t target = nanos_.load() + std::llround(std::max(0.0, seconds) * 1e9);
    if (Clock::current().get() != this) {
        setNanos(target);
        return;
    }
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    loop.runUntilIdle();
    for (;;) {
        double next = loop.nextFireTime();
        if (!(next <= toSeconds(target) + NSRunLoop::dueTolerance)) break;
        // An overdue timer (its mode was not running) fires now; time never goes back.
        setNanos(std::max(nanos_.load(), std::min(toNanos(next), target)));
        const bool fired = loop.fireDue();
        // What the timers set off finishes at their time, before time moves on.
        loop.drainMainQueue(true);
        if (!fired && loop.nextFireTime() == next) break;   // it was invalidated meanwhile
    }
    setNanos(std::max(nanos_.load(), target));
    loop.runUntilIdle();
}

void ManualClock::waitUntil(double t) const {
    if (NSRunLoop::isMainThread()) {
        std::fprintf(stderr, "ManualClock::waitUntil would block the main thread, which alone moves the clock\n");
        std::abort();
    }
    std::unique_lock lock(mutex_);
    moved_.wait(lock, [&] { return now() >= t; });
}

bool ManualClock::waitUntil(double t, std::stop_token stop) const {
    if (NSRunLoop::isMainThread()) {
        std::fprintf(stderr, "ManualClock::waitUntil would block the main thread, which alone moves the clock\n");
        std::abort();
    }
    std::unique_lock lock(mutex_);
    return moved_.wait(lock, stop, [&] { return now() >= t; });
}

std::shared_ptr<ManualClock> ManualClock::installNew(double start) {
    auto clock = std::make_shared<ManualClock>(start);
    Clock::install(clock);
    return clock;
}

NSDate NSDate::date() { return NSDate{Clock::current()->now()}; }
