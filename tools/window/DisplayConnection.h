#pragma once

#include <string>

struct SDL_Window;

// The descriptor of the X11 display connection a window lives on, for the run loop to wait on; -1 with
// the reason when the window is not on an X11 display. Kept apart from the views: X11's headers define
// names (None, Always, Status) that the platform's own enumerations use.
int displayConnectionOf(SDL_Window* window, std::string& error);
