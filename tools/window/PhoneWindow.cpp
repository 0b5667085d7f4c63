#include "tools/window/PhoneWindow.h"

#include <poll.h>

#include <cstdlib>
#include <string_view>

#include <SDL.h>
#include <cairo.h>

#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIScreen.h"
#include "tools/runner/PhoneScreen.h"
#include "tools/window/DisplayConnection.h"
#include "tools/window/ShownScreen.h"

namespace {

// The only window: SDL's events are the process's, so two windows would take each other's.
bool windowOpen = false;

std::string sdlError(const char* what) { return std::string(what) + ": " + SDL_GetError(); }

bool hasX11Driver() {
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        if (std::string_view(SDL_GetVideoDriver(i)) == "x11") return true;
    }
    return false;
}

}  // namespace

std::unique_ptr<PhoneWindow> PhoneWindow::open(int scale, std::string& error) {
    if (windowOpen) {
        error = "a window is already open";
        return nullptr;
    }
    if (scale < 1 || scale > 4) {
        error = "the scale is 1 to 4 pixels a point";
        return nullptr;
    }
    std::unique_ptr<PhoneWindow> window(new PhoneWindow);
    if (!window->start(scale, error)) return nullptr;
    return window;
}

bool PhoneWindow::start(int scale, std::string& error) {
    scale_ = scale;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        error = "no display ($DISPLAY is not set)";
        return false;
    }
    // The run loop waits on the display connection, which only the X11 driver hands out; a Wayland
    // desktop serves X11 programs too. The process's own stop signals stay its own.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // A frame is a finished picture copied once: the display's own shared-memory images do that
    // without loading a GL driver (a software one under a virtual display, with threads of its own).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        // SDL says "x11 not available" both when it was built without X11 and when the display named
        // does not take its connection (nothing there, or it refuses this program); only the first
        // is about X being missing.
        error = hasX11Driver() ? "the display " + std::string(display) + " could not be opened"
                               : sdlError("the display cannot be used");
        return false;
    }
    videoStarted_ = true;
    windowOpen = true;

    const CGRect bounds = UIScreen::mainScreen()->bounds();
    window_ = SDL_CreateWindow("Plumora", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                               static_cast<int>(bounds.size.width) * scale, static_cast<int>(bounds.size.height) * scale,
                               SDL_WINDOW_SHOWN);
    if (!window_) {
        error = sdlError("the window cannot be made");
        return false;
    }
    const int connection = displayConnectionOf(window_, error);
    if (connection < 0) return false;

    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    sourceId_ = loop.addSource(connection, POLLIN, [this](short) { handleEvents(); });
    observerId_ = loop.addBeforeWaitingObserver([this] { beforeWaiting(); });
    hooked_ = true;
    closeHandler_ = [] { NSRunLoop::mainRunLoop().stop(); };
    SDL_StartTextInput();
    return true;
}

PhoneWindow::~PhoneWindow() {
    if (hooked_) {
        NSRunLoop& loop = NSRunLoop::mainRunLoop();
        loop.removeSource(sourceId_);
        loop.removeBeforeWaitingObserver(observerId_);
    }
    if (window_) SDL_DestroyWindow(window_);
    if (videoStarted_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
        windowOpen = false;
    }
}

void PhoneWindow::handleEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(event);
}

void PhoneWindow::handle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT) input_.pointerDown({toPoints(event.button.x), toPoints(event.button.y)});
        break;
    case SDL_MOUSEMOTION:
        if (input_.isPointerDown() && (event.motion.state & SDL_BUTTON_LMASK)) {
            input_.pointerMoved({toPoints(event.motion.x), toPoints(event.motion.y)});
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT) input_.pointerUp({toPoints(event.button.x), toPoints(event.button.y)});
        break;
    case SDL_MOUSEWHEEL: {
        const double flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
        // A wheel turned away from the person (positive y) brings the content's top into view; turned
        // right, the content's right side.
        const CGPoint travel{-event.wheel.preciseX * flip * kWheelStep, event.wheel.preciseY * flip * kWheelStep};
        input_.wheel({toPoints(event.wheel.mouseX), toPoints(event.wheel.mouseY)}, travel);
        break;
    }
    case SDL_TEXTINPUT:
        input_.typeText(event.text.text);
        break;
    case SDL_TEXTEDITING:
        input_.setMarkedText(event.edit.text, event.edit.start);
        break;
    case SDL_KEYDOWN:
        switch (event.key.keysym.sym) {
        case SDLK_BACKSPACE:
            input_.deleteBackward();
            break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            if (!event.key.repeat) input_.pressReturn();
            break;
        case SDLK_v:
            if ((event.key.keysym.mod & KMOD_CTRL) && !event.key.repeat && SDL_HasClipboardText()) {
                char* pasted = SDL_GetClipboardText();
                if (pasted) input_.typeText(pasted);
                SDL_free(pasted);
            }
            break;
        default:
            break;
        }
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED) presentNeeded_ = true;
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) input_.pointerCancelled();
        if (event.window.event == SDL_WINDOWEVENT_CLOSE && closeHandler_) closeHandler_();
        break;
    case SDL_QUIT:
        if (closeHandler_) closeHandler_();
        break;
    default:
        break;
    }
}

void PhoneWindow::beforeWaiting() {
    handleEvents();
    if (shown_.sinceDrawn()) {
        drawFrame();
    } else if (presentNeeded_) {
        SDL_UpdateWindowSurface(window_);
        presentNeeded_ = false;
    }
    updateTitle();
    // Talking to the display reads what it sent meanwhile into the client's own queue, where the
    // loop's wait cannot see it: such events get a turn of their own before the loop waits.
    SDL_PumpEvents();
    if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        NSRunLoop::mainRunLoop().enqueue([this, life = std::weak_ptr<int>(life_)] {
            if (life.lock()) handleEvents();
        });
    }
}

void PhoneWindow::drawFrame() {
    const auto frame = PhoneScreen::render(scale_);
    // Layout during the render is part of this frame.
    shown_.markDrawn();
    presentNeeded_ = false;
    // The frame's own pixels are laid into the window as they are: copied out first, they were a
    // screen of fresh memory each frame, every page of it faulted in (up to half the main thread of
    // a page scrolled, and a screen's memory more than the frame needs). Cairo's ARGB32 is SDL's
    // 32-bit word of alpha, red, green and blue, each stored in the machine's own byte order; the
    // screen is opaque, so its alpha is left unread and the window's pixels are copied, not blended.
    const auto image = frame->takeImage();
    cairo_surface_t* pixels = image->cairoSurface();
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
        cairo_image_surface_get_data(pixels), cairo_image_surface_get_width(pixels), cairo_image_surface_get_height(pixels),
        32, cairo_image_surface_get_stride(pixels), SDL_PIXELFORMAT_RGB888);
    SDL_Surface* target = SDL_GetWindowSurface(window_);
    if (source && target) {
        SDL_BlitSurface(source, nullptr, target, nullptr);
        SDL_UpdateWindowSurface(window_);
        ++framesDrawn_;
    }
    SDL_FreeSurface(source);
}

void PhoneWindow::updateTitle() {
    std::string title = ShownScreen::frontScreenName();
    if (title.empty()) title = "Plumora";
    if (title == title_) return;
    title_ = std::move(title);
    SDL_SetWindowTitle(window_, title_.c_str());
}
