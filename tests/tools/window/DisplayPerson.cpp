#include "tests/tools/window/DisplayPerson.h"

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
    SDL_VERSION(&info.version);
    if (!display_ || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    window_ = info.info.x11.window;
    scale_ = scale;
    ::Window child = 0;
    XTranslateCoordinates(x(display_), window_, DefaultRootWindow(x(display_)), 0, 0, &left_, &top_, &child);
    XSetInputFocus(x(display_), window_, RevertToParent, CurrentTime);
    XSync(x(display_), False);
    return true;
}

void DisplayPerson::click(double px, double py) {
    XTestFakeMotionEvent(x(display_), -1, left_ + static_cast<int>(px * scale_), top_ + static_cast<int>(py * scale_),
                         CurrentTime);
    XTestFakeButtonEvent(x(display_), 1, True, CurrentTime);
    XTestFakeButtonEvent(x(display_), 1, False, CurrentTime);
    XSync(x(display_), False);
}

void DisplayPerson::press(const std::string& key) {
    const KeyCode code = XKeysymToKeycode(x(display_), XStringToKeysym(key.c_str()));
    XTestFakeKeyEvent(x(display_), code, True, CurrentTime);
    XTestFakeKeyEvent(x(display_), code, False, CurrentTime);
    XSync(x(display_), False);
}

unsigned long DisplayPerson::pixel(double px, double py) {
    XImage* image = XGetImage(x(display_), window_, static_cast<int>(px * scale_), static_cast<int>(py * scale_), 1, 1,
                              AllPlanes, ZPixmap);
    if (!image) return 0xFFFFFFFFul;
    const unsigned long value = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return value;
}

std::string DisplayPerson::title() {
    char* name = nullptr;
    XFetchName(x(display_), window_, &name);
    std::string title = name ? name : "";
    if (name) XFree(name);
    return title;
}
