#pragma once

#include <time.h>

#include "platform/foundation/Clock.h"

// What long work on the main thread is sliced by (the run loop's ready sources, a tile drawn, an
// answer's faces loaded): the thread's own CPU time, which no other thread or process of a busy
// machine spends; under a manual clock (tests) the clock's time, which stands still while the work
// is done, so that a test sees it done in one go.
class SliceClock {
public:
    static double now() {
        if (Clock::current()->isManual()) return Clock::current()->now();
        timespec spent{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent);
        return static_cast<double>(spent.tv_sec) + static_cast<double>(spent.tv_nsec) / 1e9;
    }
};
