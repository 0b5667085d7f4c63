#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIApplicationFrontEnd.h"

class PhoneWindow;

// The program run in a desktop window (tools/window/PhoneWindow.h) on the real clock, when a display is
// there: without arguments, or with
//     --scale N       pixels a point, 1 or 2 (2 without it)
// Without a display, or where the display cannot be used, a program without arguments is left to the
// default tour (a display named in $DISPLAY that cannot be opened is said on standard error); asking
// for a scale then is an error.
class WindowFrontEnd : public UIApplicationFrontEnd {
public:
    WindowFrontEnd();
    ~WindowFrontEnd() override;

    Claim claim(const std::vector<std::string>& arguments, std::string& error) override;
    // Launches the application and runs the main run loop until the window is closed or the process
    // is asked to stop.
    int run(UIApplication& application) override;
    std::string usage() const override;

    int scale() const { return scale_; }

private:
    int scale_ = 2;
    std::unique_ptr<PhoneWindow> window_;
};
