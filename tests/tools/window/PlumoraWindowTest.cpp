#include <signal.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/runner/ChildProcess.h"
#include "tests/support/TestHome.h"
#include "tests/tools/window/DisplayPerson.h"
#include "tests/tools/window/VirtualDisplay.h"
#include "tools/demo_service/DemoService.h"

namespace {

// Generous: the program is built with the sanitizers, and the machine may be busy.
constexpr double kProgramTime = 120;

// The plumora program as a person starts it on a desktop: no arguments, a display, the demo service.
TEST(PlumoraWindowTest, TheProgramShowsItsWindowOnADisplayAndEndsWhenAskedTo) {
    VirtualDisplay server;
    std::string why;
    if (!server.start(800, 1300, why)) GTEST_SKIP() << "no X server could be started for the window: " << why;
    TestHome home;
    DemoService service({PLUMORA_DEMO_DIRECTORY, home.path() + "/service", 0});
    ASSERT_TRUE(service.start(why)) << why;

    ChildProcess app({PLUMORA_PROGRAM}, {{"DISPLAY", server.name()},
                                         {"WAYLAND_DISPLAY", ""},
                                         {"PLUMORA_HOME", home.path() + "/app"},
                                         {"PLUMORA_SETTINGS", service.settingsPath()}});
    ASSERT_TRUE(app.started());
    DisplayPerson person(server.name());
    ASSERT_TRUE(person.isThere());
    // The splash, then the first launch's welcome pages over the tab shell.
    ASSERT_TRUE(person.waitForWindowTitled("WelcomeView_iPhone", 2, kProgramTime)) << app.standardError();
    EXPECT_NE(person.pixel(160, 300), 0x000000u) << "a frame of the app reached the display";

    kill(app.pid(), SIGTERM);
    const auto status = app.waitForExit(kProgramTime);
    ASSERT_TRUE(status) << "the app did not end";
    EXPECT_EQ(*status, 0) << app.standardError();
}

}  // namespace
