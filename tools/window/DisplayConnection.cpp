/*
 * Gets the file descriptor of a window's X11 connection from SDL, or -1 with an error text on
 * other displays.
 */
#include "tools/window/DisplayConnection.h"

#include <SDL.h>
#include <SDL_syswm.h>

int displayConnectionOf(SDL_Window* window, std::string& error) {
    SDL_SysWMinfo info;
    // SDL reads the version from the struct before filling it, so this must come first.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        error = "the window is not on an X11 display";
        return -1;
    }
    return ConnectionNumber(info.info.x11.display);
}
