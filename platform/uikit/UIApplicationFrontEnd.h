#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class UIApplication;

// A way of running the application as a program other than UIApplicationMain's own run without a
// screen: a window on a display, a scripted tour. Front ends register themselves with a rank (from
// a library the program links whole); UIApplicationMain offers the program's arguments to each in
// rank order, lowest first, and the first that takes them runs the application. When none does, the
// plain run of UIApplicationMain.h follows.
class UIApplicationFrontEnd {
public:
    enum class Claim {
        Declined,    // not meant for this front end
        Taken,       // this front end runs the program
        Malformed,   // meant for it, but wrong: the program stops with the message
    };

    // Ranks of the front ends there are: explicit tour options first, then a window when a display is
    // there, then the default tour when nothing else applies.
    static constexpr int kRankTour = 100;
    static constexpr int kRankWindow = 200;
    static constexpr int kRankDefaultTour = 300;

    virtual ~UIApplicationFrontEnd() = default;

    // The arguments after the program's name, all of them: a front end takes them all or none. With
    // Malformed, error says what is wrong.
    virtual Claim claim(const std::vector<std::string>& arguments, std::string& error) = 0;
    // Runs the application, whose delegate is installed but not yet launched (the front end decides
    // when, and on which clock), until the program ends; returns the exit status. The main run loop
    // is stopped, and stopRequested() turns true, when the process is asked to stop (SIGINT, SIGTERM).
    virtual int run(UIApplication& application) = 0;
    // The arguments it understands, for the program's usage message: "[--tour FILE] [--shots DIR]".
    virtual std::string usage() const = 0;

    using Maker = std::function<std::unique_ptr<UIApplicationFrontEnd>()>;
    static void registerFrontEnd(int rank, Maker maker);
    // New front ends of every registered kind, by rank (equal ranks in order of registration).
    static std::vector<std::unique_ptr<UIApplicationFrontEnd>> makeRegistered();

    static bool stopRequested();
    // From the stop signals' handling (main thread), and from tests.
    static void setStopRequested(bool requested);
};
