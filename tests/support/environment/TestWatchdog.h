#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// Names a test that has hung. Suites print only their failures, so a test that never ends would
// leave nothing in the log but CTest's time-out: once a test has run longer than the limit, its name
// goes to standard error and the process aborts. The limit is PLUMORA_TEST_TIME_LIMIT seconds, 300
// unless set; 0 switches the watch off (a debugging session, say).
class TestWatchdog {
public:
    TestWatchdog();
    ~TestWatchdog();
    TestWatchdog(const TestWatchdog&) = delete;
    TestWatchdog& operator=(const TestWatchdog&) = delete;

    void testStarted(std::string name);
    void testEnded();
    // Ends the watch for good (before the process's exit-time checks).
    void stop();

private:
    static std::chrono::seconds limitFromEnvironment();
    void watch();

    const std::chrono::seconds limit_ = limitFromEnvironment();
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string running_;
    std::chrono::steady_clock::time_point deadline_;
    bool stopping_ = false;
    std::thread thread_;   // started once everything above is in place
};
