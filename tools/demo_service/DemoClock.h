#pragma once

#include <atomic>
#include <ctime>
#include <optional>
#include <string>

// The demo service's time: the system's, moved on as a test asks (advance), so that what runs out with
// time, as an order's time to pay, runs out without anyone waiting. Every time the service writes or
// compares (its replies' "timestamp", when orders are placed, paid and due) is read here. Safe from the
// service's threads.
class DemoClock {
public:
    // Seconds since 1970.
    std::time_t now() const;
    // The local time that many seconds from now, as the service writes its times: "yyyy-MM-dd HH:mm:ss".
    std::string localTime(long long secondsFromNow) const { return textOf(now() + static_cast<std::time_t>(secondsFromNow)); }
    // A time as the service writes it, and back (nothing for any other text).
    static std::string textOf(std::time_t at);
    static std::optional<std::time_t> timeOf(const std::string& text);

    // From now on the clock stands but for advance(): a test's clock, which time spent running the test
    // does not move.
    void hold() { heldAt_ = systemNow(); }
    void advance(long long seconds) { offset_ += seconds; }

private:
    static long long systemNow();

    std::atomic<long long> heldAt_ = 0;   // 0 while it runs with the system's
    std::atomic<long long> offset_ = 0;
};
