#pragma once

#include <chrono>

// What page scripts may spend before they are stopped (see WebScriptContext). The instruction count
// makes a stop exact, so a runaway loop ends at the same point on every machine; real time catches a
// loop whose every turn calls a costly builtin, which the count hardly sees. Each is far beyond what
// a page's own scripts take.
struct WebScriptBudget {
    long instructions = 10'000'000;
    std::chrono::milliseconds time{1000};
};
