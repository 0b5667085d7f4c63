#pragma once

#include <string>

#include <sys/types.h>

// An X server of the test's own (Xvfb), on a display number the server picks itself, stopped when the
// object goes. Where Xvfb is missing or cannot start, start() says why and the test is skipped.
class VirtualDisplay {
public:
    VirtualDisplay() = default;
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // Starts the server (a screen of width × height at 24 bits) and waits, up to 20 s of real time, for
    // it to accept connections. False with the reason otherwise.
    bool start(int width, int height, std::string& why);
    // ":N", for $DISPLAY and XOpenDisplay.
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};
