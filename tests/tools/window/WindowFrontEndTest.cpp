/*
 * Checks when the window front end takes a start, leaves it to another front end, or reports the
 * arguments as malformed. The outcome depends on the arguments and on $DISPLAY, so each test first
 * fixes that variable: unset, pointing at a display nobody serves, or pointing at a virtual
 * server. Claims then go through one helper that uses a new front end every time.
 */
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tools/window/ClosedDisplay.h"
#include "tests/tools/window/VirtualDisplay.h"
#include "tools/front_ends/WindowFrontEnd.h"

namespace {

using Claim = UIApplicationFrontEnd::Claim;

// $DISPLAY as the test sets it, put back afterwards.
class DisplaySetting {
public:
    // An empty string stands for no display at all, here and in the value kept for the destructor.
    explicit DisplaySetting(const std::string& display) {
        // Copied into a string, because the pointer from getenv may no longer hold after setenv or
        // unsetenv.
        if (const char* kept = std::getenv("DISPLAY")) kept_ = kept;
        if (display.empty()) {
            unsetenv("DISPLAY");
        } else {
            setenv("DISPLAY", display.c_str(), 1);
        }
    }
    ~DisplaySetting() {
        if (kept_.empty()) {
            unsetenv("DISPLAY");
        } else {
            setenv("DISPLAY", kept_.c_str(), 1);
        }
    }

private:
    std::string kept_;
};

// The front end lives for this one call, so no scale carries over from an earlier claim; it is
// read out before the object goes.
Claim claim(const std::vector<std::string>& arguments, std::string& error, int* scale = nullptr) {
    WindowFrontEnd frontEnd;
    const Claim made = frontEnd.claim(arguments, error);
    if (scale) *scale = frontEnd.scale();
    return made;
}

// A start that did not ask for a window is declined, so another front end can have it. Asking for
// a scale is asking for a window, so there the lack of a display becomes an error with a reason.
TEST(WindowFrontEndTest, WithoutADisplayAPlainStartIsLeftToTheTourAndAScaleIsAnError) {
    DisplaySetting none("");
    std::string error;
    EXPECT_EQ(claim({}, error), Claim::Declined);
    EXPECT_EQ(claim({"--tour", "a.tour"}, error), Claim::Declined);
    EXPECT_EQ(claim({"--scale", "1"}, error), Claim::Malformed);
    EXPECT_EQ(error, "no window: no display ($DISPLAY is not set)");

    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    // In the last case "--scale=" carries an empty value, so the message ends after "not "; the
    // "1" behind it is not taken as the scale.
    for (const Case& bad : std::vector<Case>{{{"--scale"}, "--scale needs 1 or 2"},
                                             {{"--scale", "3"}, "--scale is 1 or 2, not 3"},
                                             {{"--scale=", "1"}, "--scale is 1 or 2, not "}}) {
        error.clear();
        EXPECT_EQ(claim(bad.arguments, error), Claim::Malformed) << bad.error;
        EXPECT_EQ(error, bad.error);
    }
}

// A display left in $DISPLAY by a session that has ended is said to be one that could not be opened,
// not in SDL's words, which read as if X were not installed.
TEST(WindowFrontEndTest, ADisplayNothingAnswersAtIsSaidToBeOneThatCouldNotBeOpened) {
    const std::string closed = closedDisplay();
    ASSERT_FALSE(closed.empty()) << "every display number has a server";
    DisplaySetting display(closed);
    std::string error;
    EXPECT_EQ(claim({}, error), Claim::Declined);
    EXPECT_EQ(claim({"--scale", "1"}, error), Claim::Malformed);
    EXPECT_EQ(error, "no window: the display " + closed + " could not be opened");
}

TEST(WindowFrontEndTest, WithADisplayTheWindowTakesThePlainStartAndTheScale) {
    // Declared before the display setting, so that on the way out $DISPLAY is put back first and
    // the server stopped after it.
    VirtualDisplay server;
    std::string why;
    if (!server.start(800, 1300, why)) GTEST_SKIP() << "no X server could be started for the window: " << why;
    DisplaySetting display(server.name());
    std::string error;
    int scale = 0;
    EXPECT_EQ(claim({}, error, &scale), Claim::Taken) << error;
    EXPECT_EQ(scale, 2);
    EXPECT_EQ(claim({"--scale=1"}, error, &scale), Claim::Taken) << error;
    EXPECT_EQ(scale, 1);
    // A good scale and a working display do not suffice here: with --shots the start is declined.
    EXPECT_EQ(claim({"--scale", "1", "--shots", "here"}, error), Claim::Declined);
}

}  // namespace
