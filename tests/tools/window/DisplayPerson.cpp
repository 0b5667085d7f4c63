/*
 * Finds an X window, notes its id, scale and origin on the root window, then sends pointer and key
 * events through XTest and reads pixels and the title back. lookAt or waitForWindowTitled has to
 * succeed first, as the other calls work on what it stored. The origin is not followed afterwards,
 * so a window that moves needs another look before a click.
 */
#include "tests/tools/window/DisplayPerson.h"

#include <poll.h>

#include <chrono>
#include <optional>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {

Display* x(void* display) { return static_cast<Display*>(display); }

}  // namespace

DisplayPerson::DisplayPerson(const std::string& display) : display_(XOpenDisplay(display.c_str())) {}

DisplayPerson::~DisplayPerson() {
    if (display_) XCloseDisplay(x(display_));
}

bool DisplayPerson::lookAt(SDL_Window* window, int scale) {
    SDL_SysWMinfo info;
    // SDL reads the version on input to choose the layout it fills in.
    SDL_VERSION(&info.version);
    if (!display_ || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    window_ = info.info.x11.window;
    scale_ = scale;
    ::Window child = 0;
    XTranslateCoordinates(x(display_), window_, DefaultRootWindow(x(display_)), 0, 0, &left_, &top_, &child);
    // Fake keys go to whichever window has the focus. waitForWindowTitled leaves the focus alone.
    XSetInputFocus(x(display_), window_, RevertToParent, CurrentTime);
    XSync(x(display_), False);
    return true;
}

bool DisplayPerson::waitForWindowTitled(const std::string& title, int scale, double seconds) {
    if (!display_) return false;
    Display* server = x(display_);
    const ::Window root = DefaultRootWindow(server);
    // Selected before the first look, so a window created after the query still leaves an event to
    // wake the poll.
    XSelectInput(server, root, SubstructureNotifyMask);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        ::Window rootReturn = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        std::optional<::Window> found;
        if (XQueryTree(server, root, &rootReturn, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && !found; ++i) {
                // A title set later arrives as a property change of the window.
                XSelectInput(server, children[i], PropertyChangeMask);
                char* name = nullptr;
                if (XFetchName(server, children[i], &name) && name && title == name) found = children[i];
                if (name) XFree(name);
            }
            if (children) XFree(children);
        }
        if (found) {
            window_ = *found;
            scale_ = scale;
            ::Window child = 0;
            XTranslateCoordinates(server, window_, root, 0, 0, &left_, &top_, &child);
            return true;
        }
        // Events read meanwhile are only a reason to look again; otherwise wait for the next.
        bool queued = false;
        // Xlib may already have read events off the socket, where poll would no longer see them,
        // so its queue is emptied before waiting.
        while (XPending(server)) {
            XEvent event;
            XNextEvent(server, &event);
            queued = true;
        }
        if (queued) continue;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready{ConnectionNumber(server), POLLIN, 0};
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
    }
}

// XTest takes screen positions: at scale 2 with the origin at (10, 20), point (160, 300) becomes
// (330, 620). The sync waits for the server, not for the program's reaction.
void DisplayPerson::click(double px, double py) {
    XTestFakeMotionEvent(x(display_), -1, left_ + static_cast<int>(px * scale_), top_ + static_cast<int>(py * scale_),
                         CurrentTime);
    XTestFakeButtonEvent(x(display_), 1, True, CurrentTime);
    XTestFakeButtonEvent(x(display_), 1, False, CurrentTime);
    XSync(x(display_), False);
}

// No modifier is held, so "A" presses the same key as "a".
void DisplayPerson::press(const std::string& key) {
    const KeyCode code = XKeysymToKeycode(x(display_), XStringToKeysym(key.c_str()));
    XTestFakeKeyEvent(x(display_), code, True, CurrentTime);
    XTestFakeKeyEvent(x(display_), code, False, CurrentTime);
    XSync(x(display_), False);
}

unsigned long DisplayPerson::pixel(double px, double py) {
    XImage* image = XGetImage(x(display_), window_, static_cast<int>(px * scale_), static_cast<int>(py * scale_), 1, 1,
                              AllPlanes, ZPixmap);
    // Lies outside the 24 bits kept below, so a failed read never equals a colour.
    if (!image) return 0xFFFFFFFFul;
    const unsigned long value = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return value;
}

std::string DisplayPerson::title() {
    char* name = nullptr;
    // The name stays null for a window without a title, which gives an empty string.
    XFetchName(x(display_), window_, &name);
    std::string title = name ? name : "";
    if (name) XFree(name);
    return title;
}
