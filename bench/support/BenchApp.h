#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Value.h"

class ManualClock;
class TourRunner;
class UITableView;
class UIViewController;

// The app as the benchmarks run it, in this process: the real delegate against the demo service
// that $PLUMORA_SETTINGS names, as a returning member of the public who has seen the welcome pages.
// Time is a manual clock that jumps over the app's own pauses (the splash's wait, a push's slide), so
// that what is measured is the work; the network runs in real time and is always let finish.
class BenchApp {
public:
    BenchApp();
    ~BenchApp();
    BenchApp(const BenchApp&) = delete;
    BenchApp& operator=(const BenchApp&) = delete;

    // Launches the app and runs it until the home page shows with its modules and nothing more is
    // loading, and renders that screen once. The milliseconds it took, or a negative number with why.
    double launchToHome(std::string& why);

    // The screen in front (tools/window/ShownScreen) and its class name.
    static std::shared_ptr<UIViewController> frontController();
    static std::string frontControllerName();
    // The table of the screen the home tab shows; null when it shows none.
    std::shared_ptr<UITableView> homeTable() const;

    // Lets the main queue, the network and the background finish (without moving the clock).
    bool settle(std::string& why);
    // Moves the clock on, a jump to each timer due within the time with a settle after each.
    bool pass(double seconds, std::string& why);
    // Routes an in-app link record (PageManager), lets the new screen come in and load, and renders it.
    bool open(const Value& link, std::string& why);

private:
    bool homeIsReady() const;

    std::shared_ptr<ManualClock> clock_;
    std::unique_ptr<TourRunner> runner_;
    std::shared_ptr<UIViewController> homeScreen_;
};
