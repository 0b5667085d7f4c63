#pragma once

#include <functional>
#include <vector>

#include "tests/support/StandInReply.h"

// How long a held request may wait for its answer in these tests: the app's own 45 s would hold every
// test. Only while a faulted request is out, and long enough that no request answered at once meets it.
constexpr double kTimeOutLimit = 1.0;
// A late answer, on the clock; whoever waits for one waits in real time no longer than this.
constexpr double kAnswerDelay = 2.0;
constexpr double kLateAnswerTimeOutLimit = 10.0;

// One way a request goes wrong, made from the answer a working service would give.
struct Fault {
    const char* name = "";
    std::function<StandInReply(const StandInReply& normal)> reply;
    bool offline = false;          // the phone knows it has no network
    bool leftWhileWaiting = false; // the user goes back before the answer comes
    double timeOutLimit = 0;       // the longest wait of the screen's requests, 0 for their own
};

// The ways the service's answer goes wrong while the phone is on the network and on the screen.
inline std::vector<Fault> answerFaults() {
    return {
        {"ServerError",
         [](const StandInReply&) {
             return StandInReply::text("<html><body><h1>500 Internal Server Error</h1></body></html>",
                                       "text/html; charset=utf-8", 500);
         }},
        // Held on the clock far past any time-out; only the app's own time-out ends the wait.
        {"HeldPastTimeOut", [](const StandInReply& normal) { return normal.delayedOnClock(24 * 3600); }, false, false,
         kTimeOutLimit},
        {"CutShort", [](const StandInReply& normal) { return normal.cutShort(); }},
        {"NotJSON",
         [](const StandInReply&) {
             return StandInReply::text("<html><body>服务器繁忙，请稍后再试</body></html>", "text/html; charset=utf-8");
         }},
        {"Reset", [](const StandInReply&) { return StandInReply::closeConnection(); }},
    };
}

// Those, and the phone off the network, and the user leaving before the answer.
inline std::vector<Fault> everyFault() {
    std::vector<Fault> faults = answerFaults();
    faults.push_back({"Offline", [](const StandInReply&) { return StandInReply::closeConnection(); }, true});
    // The answer comes a while later on the clock, after the screen has gone.
    faults.push_back({"LeftWhileWaiting", [](const StandInReply& normal) { return normal.delayedOnClock(kAnswerDelay); },
                      false, true, kLateAnswerTimeOutLimit});
    return faults;
}
