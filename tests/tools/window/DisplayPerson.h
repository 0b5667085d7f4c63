#pragma once

#include <memory>
#include <string>

struct SDL_Window;

// A person at an X server, on a connection of their own (XTest): the pointer, the keys, and what the
// screen shows. Points are the phone's screen points in the window being looked at. X11's headers stay
// in the .cpp: they define names the platform's enumerations use.
class DisplayPerson {
public:
    explicit DisplayPerson(const std::string& display);
    ~DisplayPerson();
    DisplayPerson(const DisplayPerson&) = delete;
    DisplayPerson& operator=(const DisplayPerson&) = delete;

    bool isThere() const { return display_ != nullptr; }
    // The window to look at and act on, at its scale; it also gets the keyboard.
    bool lookAt(SDL_Window* window, int scale);
    // Waits, up to the real time given, for a top-level window of any program to carry the title, and
    // looks at it (at the scale); false when none does in time. Waits on the server's events.
    bool waitForWindowTitled(const std::string& title, int scale, double seconds);
    void click(double x, double y);
    // Presses and releases the key of that keysym name ("a", "BackSpace").
    void press(const std::string& key);
    // The window's pixel at the point as 0xRRGGBB.
    unsigned long pixel(double x, double y);
    std::string title();

private:
    void* display_ = nullptr;
    unsigned long window_ = 0;
    int scale_ = 1;
    int left_ = 0;
    int top_ = 0;
};
