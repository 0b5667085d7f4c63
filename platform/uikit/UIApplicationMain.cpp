#include "platform/uikit/UIApplicationMain.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Class.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIApplicationDelegate.h"
#include "platform/uikit/UIApplicationFrontEnd.h"
#include "platform/uikit/UIWindow.h"

namespace {

// The write end of the pipe through which a stop signal reaches the run loop: a signal handler may
// do little more than write.
int stopSignalPipe[2] = {-1, -1};

extern "C" void onStopSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(stopSignalPipe[1], &byte, 1);
}

struct Arguments {
    std::optional<double> runFor;
    std::string screenshot;
};

std::optional<Arguments> parseArguments(int argc, char* argv[]) {
    Arguments parsed;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i] ? argv[i] : "";
        if (argument.starts_with("--run-for=")) {
            const std::string value(argument.substr(10));
            char* end = nullptr;
            const double seconds = std::strtod(value.c_str(), &end);
            if (value.empty() || *end != '\0' || !(seconds >= 0)) return std::nullopt;
            parsed.runFor = seconds;
        } else if (argument.starts_with("--screenshot=")) {
            parsed.screenshot = std::string(argument.substr(13));
            if (parsed.screenshot.empty()) return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    return parsed;
}

// Stops the main run loop on SIGINT, SIGTERM and SIGHUP (the terminal closed) for as long as it lives,
// so that the app ends as it does when asked to: terminating, with its defaults saved.
class StopSignals {
public:
    StopSignals() {
        if (pipe2(stopSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
        sourceId_ = NSRunLoop::mainRunLoop().addSource(stopSignalPipe[0], POLLIN, [](short) {
            char drained[16];
            while (read(stopSignalPipe[0], drained, sizeof drained) > 0) {}
            UIApplicationFrontEnd::setStopRequested(true);
            NSRunLoop::mainRunLoop().stop();
        });
        struct sigaction action {};
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        catchUnlessIgnored(SIGINT, action, previousInterrupt_);
        catchUnlessIgnored(SIGTERM, action, previousTerminate_);
        catchUnlessIgnored(SIGHUP, action, previousHangUp_);
        installed_ = true;
    }
    ~StopSignals() {
        if (!installed_) return;
        sigaction(SIGINT, &previousInterrupt_, nullptr);
        sigaction(SIGTERM, &previousTerminate_, nullptr);
        sigaction(SIGHUP, &previousHangUp_, nullptr);
        NSRunLoop::mainRunLoop().removeSource(sourceId_);
        close(stopSignalPipe[0]);
        close(stopSignalPipe[1]);
        stopSignalPipe[0] = stopSignalPipe[1] = -1;
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    // A signal ignored when the app started stays ignored: whoever started it under nohup (or a
    // shell's background job) asked for the app to outlive its terminal.
    static void catchUnlessIgnored(int signal, const struct sigaction& action, struct sigaction& previous) {
        sigaction(signal, nullptr, &previous);
        if (previous.sa_handler != SIG_IGN) sigaction(signal, &action, nullptr);
    }

    bool installed_ = false;
    uint64_t sourceId_ = 0;
    struct sigaction previousInterrupt_ {};
    struct sigaction previousTerminate_ {};
    struct sigaction previousHangUp_ {};
};

// The delegate, and with it the app's windows and screens, goes while the process's services are
// still there: left to the end of the process, it would be let go after some of them, which its
// teardown still calls.
// Real seconds the program waits at its end for work on other threads.
constexpr double kBackgroundWorkAtExit = 5.0;

void endRun(UIApplication& application) {
    application.setDelegate(nullptr);
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    loop.runUntilIdle();
    // The pool's threads are detached: work still running on them (a picture being hashed into the disk
    // cache) would meet the libraries' exit clean-up. Let it end first, within a bound, answering the
    // hops it makes to the main queue meanwhile.
    loop.runUntil([] { return DispatchQueue::backgroundWorkCount() == 0; }, kBackgroundWorkAtExit);
    loop.runUntilIdle();
}

}  // namespace

int UIApplicationMain(int argc, char* argv[], const char* principalClassName, const char* delegateClassName) {
    if (principalClassName && std::string_view(principalClassName) != "UIApplication") {
        std::fprintf(stderr, "only UIApplication can be the principal class\n");
        return 1;
    }
    const char* program = argc > 0 && argv[0] ? argv[0] : "app";
    std::vector<std::string> given;
    for (int i = 1; i < argc; ++i) given.emplace_back(argv[i] ? argv[i] : "");

    std::vector<std::unique_ptr<UIApplicationFrontEnd>> frontEnds = UIApplicationFrontEnd::makeRegistered();
    std::unique_ptr<UIApplicationFrontEnd> frontEnd;
    for (auto& candidate : frontEnds) {
        std::string error;
        const auto claim = candidate->claim(given, error);
        if (claim == UIApplicationFrontEnd::Claim::Malformed) {
            std::fprintf(stderr, "%s: %s\n", program, error.c_str());
            return 1;
        }
        if (claim == UIApplicationFrontEnd::Claim::Taken) {
            frontEnd = std::move(candidate);
            break;
        }
    }

    const std::optional<Arguments> arguments = frontEnd ? Arguments{} : parseArguments(argc, argv);
    if (!arguments) {
        std::fprintf(stderr, "usage: %s [--run-for=SECONDS] [--screenshot=PATH]\n", program);
        for (const auto& other : frontEnds) {
            if (other) std::fprintf(stderr, "       %s %s\n", program, other->usage().c_str());
        }
        return 1;
    }
    const auto delegateClass = NSClassFromString(delegateClassName ? delegateClassName : "");
    auto delegate = delegateClass ? delegateClass->makeAs<UIApplicationDelegate>() : nullptr;
    if (!delegate) {
        std::fprintf(stderr, "no application delegate class named \"%s\"\n", delegateClassName ? delegateClassName : "");
        return 1;
    }

    const auto& application = UIApplication::sharedApplication();
    application->setDelegate(std::move(delegate));
    UIApplicationFrontEnd::setStopRequested(false);
    StopSignals stopSignals;
    if (frontEnd) {
        const int status = frontEnd->run(*application);
        application->terminate();
        endRun(*application);
        return status;
    }
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    std::optional<uint64_t> deadline;
    if (arguments->runFor) deadline = loop.addRealTimeTimeout(*arguments->runFor, [&loop] { loop.stop(); });

    application->launchWithOptions();
    loop.run();
    if (deadline) loop.cancelRealTimeTimeout(*deadline);

    int status = 0;
    if (!arguments->screenshot.empty()) {
        auto window = application->keyWindow();
        if (window) window->updateIfNeeded();
        if (!window || !window->renderToPNG(arguments->screenshot)) {
            std::fprintf(stderr, "the window could not be drawn into %s\n", arguments->screenshot.c_str());
            status = 1;
        }
    }
    application->terminate();
    endRun(*application);
    return status;
}
