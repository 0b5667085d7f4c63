/*
 * Runs one thread that sleeps on a condition variable until the current test's deadline passes or
 * another thread changes the state. The running test's name, its deadline and the stop flag are
 * shared under one mutex, and each change is followed by a notify so that the thread looks again.
 * An empty name means that no test is running.
 */
#include "tests/support/environment/TestWatchdog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

TestWatchdog::TestWatchdog() {
    if (limit_.count() > 0) thread_ = std::thread([this] { watch(); });
}

TestWatchdog::~TestWatchdog() { stop(); }

void TestWatchdog::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    // Joined after the lock is released, since the thread must retake the mutex to see the flag.
    // The joinable check allows a second stop, such as the destructor's, and a watch that never
    // started.
    if (thread_.joinable()) thread_.join();
}

std::chrono::seconds TestWatchdog::limitFromEnvironment() {
    const char* text = std::getenv("PLUMORA_TEST_TIME_LIMIT");
    if (!text || !*text) return std::chrono::seconds(300);
    return std::chrono::seconds(std::max(0L, std::strtol(text, nullptr, 10)));
}

void TestWatchdog::testStarted(std::string name) {
    {
        std::lock_guard lock(mutex_);
        running_ = std::move(name);
        deadline_ = std::chrono::steady_clock::now() + limit_;
    }
    changed_.notify_all();
}

void TestWatchdog::testEnded() {
    {
        std::lock_guard lock(mutex_);
        running_.clear();
    }
    changed_.notify_all();
}

void TestWatchdog::watch() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (running_.empty()) {
            changed_.wait(lock);
            continue;
        }
        const std::string watched = running_;
        const auto deadline = deadline_;
        // A repeated test has the same name, so the deadline is compared too: a new run sets a new
        // one.
        if (changed_.wait_until(lock, deadline) == std::cv_status::timeout && !stopping_ && running_ == watched &&
            deadline_ == deadline) {
            std::fprintf(stderr, "\n[  HUNG    ] %s has run for more than %lld s; stopping the suite\n", watched.c_str(),
                         static_cast<long long>(limit_.count()));
            std::fflush(stderr);
            std::abort();
        }
    }
}
