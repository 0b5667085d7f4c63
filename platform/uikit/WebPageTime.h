#pragma once

#include <cstdint>
#include <functional>

// What reading, styling and laying out a page takes of the thread (internal to the web view's
// sources), against the page's budget of time (WebPageLimits::seconds). Time is the thread's own CPU
// time, whatever else the machine is busy with, or, where the process runs on a test clock, that
// clock's, which moves only when a test moves it: a test says the same on a fast machine and a slow
// one. The work is counted in stretches, from start to stop; how long the page waits between them is
// not its own.
class WebPageTime {
public:
    // Seconds.
    using Clock = std::function<double()>;

    // clock: none for the thread's time, or the test clock's where one is installed.
    WebPageTime(Clock clock, double budget);

    void start();
    void stop();
    // Whether the stretch under way has reached the end of the budget. Reading the thread's clock
    // costs as much as placing a few words, so it is read once calls have brought `kReadEvery` of
    // work: each call brings `work`, one for placing a word, more for what costs more (a word
    // measured), kReadEvery for what costs far more than a read (a font made).
    bool spent(uint32_t work = 1);
    static constexpr uint32_t kReadEvery = 256;
    // Counts the page's work anew: what it does next (styled again, laid out at another width) has the
    // whole budget.
    void reset();
    // Gives the work `seconds` more from now, once since the last reset: a page cut for its time is
    // laid out again in them. Whether they were given.
    bool allowOnce(double seconds);
    // Seconds the page's work has taken: the stretches done and the one under way.
    double taken() const;
    double budget() const { return budget_; }

private:
    Clock clock_;
    double budget_;
    double taken_ = 0;      // by the stretches done
    double started_ = 0;    // the clock at the start of the stretch under way
    bool running_ = false;
    uint32_t sinceRead_ = 0;   // work since the clock was last read
    bool spent_ = false;
    double allowed_ = 0;
};
