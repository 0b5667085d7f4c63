#pragma once

// Runs the application as a program: the application object (the shared UIApplication; a principal
// class other than it is not supported, so pass nullptr), a delegate of the class registered under
// delegateClassName (platform/foundation/Class.h) installed and launched, then the main run loop until
// the process is asked to stop (SIGINT or SIGTERM) or the loop is stopped. Then the delegate hears that
// the application will terminate.
//
// A front end registered with UIApplicationFrontEnd (a window, a scripted tour) may take the arguments
// and run the application its own way. Otherwise, the arguments it understands, for a run without a
// screen:
//   --run-for=SECONDS    stop after that much real time
//   --screenshot=PATH    at the end, the key window drawn into a PNG at the screen's scale
// Returns the program's exit status: 0, or 1 when the delegate class is unknown or is no application
// delegate, an argument is not understood or the picture cannot be written. Main thread only.
int UIApplicationMain(int argc, char* argv[], const char* principalClassName, const char* delegateClassName);
