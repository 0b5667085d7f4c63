/*
 * Runs the application in a desktop window. Opening the window is part of claim(), since only the
 * attempt shows whether a display can be used; run() relies on the window claim() left in window_
 * and closes it once the main run loop returns.
 */
#include "tools/front_ends/WindowFrontEnd.h"

#include <cstdio>
#include <cstdlib>

#include "platform/foundation/NSRunLoop.h"
#include "platform/clients/ReturnToApplication.h"
#include "platform/uikit/UIApplication.h"
#include "tools/runner/TourRunner.h"
#include "tools/window/PhoneWindow.h"

namespace {

[[maybe_unused]] const bool registered = [] {
    UIApplicationFrontEnd::registerFrontEnd(UIApplicationFrontEnd::kRankWindow,
                                            [] { return std::make_unique<WindowFrontEnd>(); });
    return true;
}();

}  // namespace

// Constructor and destructor are defined here, where PhoneWindow is a complete type; the header
// only declares it, and the unique_ptr needs its definition to delete it.
WindowFrontEnd::WindowFrontEnd() = default;

WindowFrontEnd::~WindowFrontEnd() = default;

// Arguments are read in order, and the first that is not a scale declines the whole command line,
// before a window is opened. A repeated "--scale" is allowed and the last one counts.
UIApplicationFrontEnd::Claim WindowFrontEnd::claim(const std::vector<std::string>& arguments, std::string& error) {
    bool scaleGiven = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string value;
        if (arguments[i] == "--scale" && i + 1 < arguments.size()) {
            value = arguments[++i];
        } else if (arguments[i].starts_with("--scale=")) {
            // 8 is the length of "--scale=", so "--scale=2" leaves "2"; an empty rest fails the
            // check below.
            value = arguments[i].substr(8);
        } else if (arguments[i] == "--scale") {
            error = "--scale needs 1 or 2";
            return Claim::Malformed;
        } else {
            return Claim::Declined;
        }
        if (value != "1" && value != "2") {
            error = "--scale is 1 or 2, not " + value;
            return Claim::Malformed;
        }
        scale_ = value == "1" ? 1 : 2;
        scaleGiven = true;
    }
    std::string why;
    window_ = PhoneWindow::open(scale_, why);
    if (window_) return Claim::Taken;
    // A scale makes sense only for a window, so the failure is an error; without one the claim is
    // declined.
    if (scaleGiven) {
        error = "no window: " + why;
        return Claim::Malformed;
    }
    // A person who names a display expects a window there: the tour that runs in its place is said.
    if (const char* display = std::getenv("DISPLAY"); display && *display)
        std::fprintf(stderr, "no window: %s; the default tour runs instead\n", why.c_str());
    return Claim::Declined;
}

int WindowFrontEnd::run(UIApplication& application) {
    // Without a successful claim() there is no window to run in.
    if (!window_) return 1;
    // Set before the launch, so the opener is in place for whatever the application starts with.
    ReturnToApplication::setOpener(TourRunner::openURLOnThePhone);
    application.launchWithOptions();
    NSRunLoop::mainRunLoop().run();
    window_.reset();
    return 0;
}

std::string WindowFrontEnd::usage() const { return "[--scale 1|2]     (with a display: the app in a window)"; }
