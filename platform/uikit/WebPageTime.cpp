/*
 * Adds up clock differences between start and stop and compares the total with a budget. A spent
 * answer holds until the next start, reset or granted extension. Reset takes the extension back
 * out of the budget.
 */
#include "platform/uikit/WebPageTime.h"

#include <time.h>

#include <algorithm>

#include "platform/foundation/Clock.h"

namespace {

double threadTime() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

WebPageTime::WebPageTime(Clock clock, double budget) : clock_(std::move(clock)), budget_(budget) {
    if (clock_) return;
    if (::Clock::current()->isManual()) clock_ = [] { return ::Clock::current()->now(); };
    else clock_ = threadTime;
}

void WebPageTime::start() {
    if (running_) return;
    running_ = true;
    // Earlier stretches still count: over budget already, spent() turns true again at its first
    // clock read.
    spent_ = false;
    sinceRead_ = 0;
    started_ = clock_();
}

void WebPageTime::stop() {
    if (!running_) return;
    taken_ += clock_() - started_;
    running_ = false;
}

bool WebPageTime::spent(uint32_t work) {
    if (spent_ || !running_) return spent_;
    sinceRead_ += work;
    if (sinceRead_ < kReadEvery) return false;
    sinceRead_ = 0;
    spent_ = taken() >= budget_;
    return spent_;
}

void WebPageTime::reset() {
    budget_ -= allowed_;
    allowed_ = 0;
    taken_ = 0;
    spent_ = false;
    // Otherwise the stretch's time before the reset would still count.
    if (running_) started_ = clock_();
}

bool WebPageTime::allowOnce(double seconds) {
    if (allowed_ > 0) return false;
    // From now: work that ran past the budget has taken its own time already.
    allowed_ = std::max(0.0, taken() - budget_) + seconds;
    // With budget 2, taken 3 and seconds 1, allowed_ is 2 and the budget becomes 4, one second
    // past now.
    budget_ += allowed_;
    spent_ = false;
    return true;
}

double WebPageTime::taken() const { return taken_ + (running_ ? clock_() - started_ : 0); }
