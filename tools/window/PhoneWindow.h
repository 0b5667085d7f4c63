#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "tools/runner/ScreenChanges.h"
#include "tools/window/ScreenInput.h"

struct SDL_Window;
union SDL_Event;

// The phone's screen in a window on the desktop (SDL2 over X11): 320 × 568 points at the given scale
// (pixels a point). The window is a front end of the main run loop, never a loop of its own:
//   - the display connection is one of the loop's sources, so the loop wakes for a person's input and
//     otherwise waits for its next timer or network reply; an idle app uses no CPU;
//   - when the loop is about to wait, the turn's changes are complete: a frame is drawn then, and only
//     when what the screen shows has changed since the last one (ScreenChanges: a change to a layer
//     no shown window draws, such as a timer's on a screen out of sight, draws nothing), at most one
//     a turn;
//   - the title names the screen in front, a view laid over the screens included
//     (ShownScreen::frontScreenName).
// Input: the left button (or a touchscreen) is a finger, pressed, dragged and lifted; the wheel
// scrolls what is under the pointer; typed text, compositions of an input method, Backspace, Return
// and a paste go to the first responder. Closing the window runs the close handler, which stops the
// main run loop unless set otherwise.
//
// One window at a time. Main thread only.
class PhoneWindow {
public:
    // Opens the window on the display named by $DISPLAY; null, with the reason in `error`, when there
    // is no display or it cannot be used.
    static std::unique_ptr<PhoneWindow> open(int scale, std::string& error);
    ~PhoneWindow();
    PhoneWindow(const PhoneWindow&) = delete;
    PhoneWindow& operator=(const PhoneWindow&) = delete;

    int scale() const { return scale_; }
    // Frames drawn since the window opened.
    uint64_t framesDrawn() const { return framesDrawn_; }
    const std::string& title() const { return title_; }
    SDL_Window* sdlWindow() const { return window_; }
    void setCloseHandler(std::function<void()> handler) { closeHandler_ = std::move(handler); }

    // How far a wheel's notch moves content, in points.
    static constexpr double kWheelStep = 40;

private:
    PhoneWindow() = default;
    bool start(int scale, std::string& error);
    void handleEvents();
    void handle(const SDL_Event& event);
    void beforeWaiting();
    void drawFrame();
    void updateTitle();
    double toPoints(int pixels) const { return static_cast<double>(pixels) / scale_; }

    SDL_Window* window_ = nullptr;
    int scale_ = 2;
    uint64_t sourceId_ = 0;
    uint64_t observerId_ = 0;
    bool videoStarted_ = false;
    bool hooked_ = false;
    bool presentNeeded_ = false;
    ScreenChanges shown_;
    uint64_t framesDrawn_ = 0;
    std::string title_;
    ScreenInput input_;
    std::function<void()> closeHandler_;
    // Blocks this window queued for the loop run only while it lives.
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};
