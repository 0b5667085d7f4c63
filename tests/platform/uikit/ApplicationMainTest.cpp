/*
 * Runs UIApplicationMain inside the test process and checks its exit code, the delegate calls it
 * makes, the screenshot it writes and how it treats stop signals. The delegates are created from a
 * class name, so a test has no object to inspect; they append to one shared event list instead,
 * which is cleared before each test and each signal case. SetUp registers the class names, run
 * builds the argument array, and the signal cases also set and restore the process's signal
 * actions around each run.
 */
#include "platform/uikit/UIApplicationMain.h"

#include <signal.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UIKitTestFixture.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIApplicationDelegate.h"
#include "platform/uikit/UIApplicationFrontEnd.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/ui/PixelReading.h"

namespace {

// What the run did, in order, across the delegate objects made by name.
std::vector<std::string>& events() {
    // Lives for the whole process, so entries from an earlier run stay until someone clears them.
    static std::vector<std::string> recorded;
    return recorded;
}

// Shows a red window at launch.
class RecordingAppDelegate : public NSObject, public UIApplicationDelegate {
public:
    bool didFinishLaunchingWithOptions(UIApplication& application, const Value&) override {
        // The text differs if the application does not yet report this very object as its delegate
        // during launch, so the expected lists check that too.
        events().push_back(application.delegate().get() == this ? "launched as the delegate" : "launched");
        window = make<UIWindow>();
        window->setBackgroundColor(UIColor::colorWithRed(1, 0, 0, 1));
        window->makeKeyAndVisible();
        return true;
    }
    void applicationDidBecomeActive(UIApplication&) override { events().push_back("active"); }
    void applicationWillTerminate(UIApplication&) override { events().push_back("terminating"); }
    // Holds a reference to the window beyond the launch call, for as long as the delegate lives.
    std::shared_ptr<UIWindow> window;
};

// Asks to stop the way a user at a terminal does, while it launches: Ctrl-C, kill, or the terminal
// closed. With several signals, it tells after each but the last whether the app is stopping.
class InterruptedAppDelegate : public RecordingAppDelegate {
public:
    // Static because the delegate is made by name and cannot be handed its signals. The value
    // outlasts a run, so a test sets it before starting the app.
    static inline std::vector<int> stopSignals = {SIGTERM};
    bool didFinishLaunchingWithOptions(UIApplication& application, const Value& options) override {
        // The base launch goes first, so that its event is recorded before any signal is raised.
        RecordingAppDelegate::didFinishLaunchingWithOptions(application, options);
        for (size_t i = 0; i < stopSignals.size(); ++i) {
            if (i > 0) {
                // Whatever a handler made of the signal before reaches the run loop now.
                NSRunLoop::mainRunLoop().runUntilIdle();
                events().push_back(std::string(UIApplicationFrontEnd::stopRequested() ? "stopping" : "going on") +
                                   " after " + strsignal(stopSignals[i - 1]));
            }
            // raise returns only after a handler, if one is set, has run in this thread. A signal
            // still at its default action would end the whole test process here, so the app must
            // have its handlers in place before launch.
            raise(stopSignals[i]);
        }
        return true;
    }
};

// Registered by name like the others but without the delegate interface, so the lookup succeeds
// and the refusal must come from the type.
class NotADelegate : public NSObject {};

class ApplicationMainTest : public UIKitTest {
protected:
    void SetUp() override {
        events().clear();
        Class::registerClass<RecordingAppDelegate>("RecordingAppDelegate");
        Class::registerClass<InterruptedAppDelegate>("InterruptedAppDelegate");
        Class::registerClass<NotADelegate>("NotADelegate");
    }
    // Returns the exit code of one run. The program name is inserted before any pointer is taken,
    // because inserting moves the strings that argv points into. The count leaves out the closing
    // null: two options give a count of 3 and an array of 4.
    int run(std::vector<std::string> arguments, const char* delegateClass) {
        arguments.insert(arguments.begin(), "app");
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        return UIApplicationMain(static_cast<int>(arguments.size()), argv.data(), nullptr, delegateClass);
    }
};

TEST_F(ApplicationMainTest, LaunchesTheNamedDelegateRunsAndDrawsTheKeyWindowAtTheEnd) {
    int terminations = 0;
    const auto token = NSNotificationCenter::defaultCenter().addObserverForName(
        UIApplicationWillTerminateNotification, &app, [&](const NSNotification&) { ++terminations; });
    const std::string picture = NSTemporaryDirectory() + "/application-main.png";
    // Removes a picture left by an earlier run, so the image read below must come from this one.
    std::remove(picture.c_str());

    EXPECT_EQ(run({"--run-for=0", "--screenshot=" + picture}, "RecordingAppDelegate"), 0);
    // The observer captures a local by reference, so it has to go before the test returns.
    NSNotificationCenter::defaultCenter().removeObserverToken(token);
    EXPECT_EQ(events(), (std::vector<std::string>{"launched as the delegate", "active", "terminating"}));
    EXPECT_EQ(terminations, 1);

    const auto image = UIImage::imageWithContentsOfFile(picture);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 640u) << "the screen's width at its scale";
    EXPECT_EQ(image->pixelHeight(), 1136u);
    EXPECT_TRUE(near(pixelAt(image->bgraPixels(), image->pixelWidth(), 320, 600), Pixel{255, 0, 0, 255}))
        << "the key window's own colour";
    std::remove(picture.c_str());
}

TEST_F(ApplicationMainTest, AStopSignalEndsTheRun) {
    const std::vector<std::string> launchedAndEnded = {"launched as the delegate", "active", "terminating"};
    struct Case {
        std::vector<int> signals;
        bool hangUpIgnoredAtStart;   // as under nohup
        std::vector<std::string> events;
    };
    // The first three rows end through their single signal. In the last, SIGHUP is ignored from
    // the start and must stay so: the app goes on after it, and SIGTERM then ends the run. No time
    // limit is passed, so nothing else in the arguments would stop the app.
    const Case cases[] = {
        {{SIGTERM}, false, launchedAndEnded},
        {{SIGINT}, false, launchedAndEnded},
        {{SIGHUP}, false, launchedAndEnded},
        {{SIGHUP, SIGTERM},
         true,
         {"launched as the delegate", std::string("going on after ") + strsignal(SIGHUP), "active", "terminating"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(strsignal(c.signals.front()) + std::string(c.hangUpIgnoredAtStart ? ", ignored at start" : ""));
        events().clear();
        InterruptedAppDelegate::stopSignals = c.signals;
        // Each signal as the row starts the app with, whatever this process was started with: a suite
        // run under nohup, or as a background job of a shell, inherits SIGHUP or SIGINT ignored.
        std::vector<struct sigaction> original(c.signals.size());
        // Saves each signal's action while setting the row's own. In the last row SIGHUP becomes
        // ignored and SIGTERM gets its default.
        for (size_t i = 0; i < c.signals.size(); ++i) {
            struct sigaction atStart {};
            atStart.sa_handler = c.hangUpIgnoredAtStart && c.signals[i] == SIGHUP ? SIG_IGN : SIG_DFL;
            sigaction(c.signals[i], &atStart, &original[i]);
        }
        struct sigaction before {};
        // A null new action only reads the current one, giving the state to compare with after the
        // run.
        sigaction(c.signals.front(), nullptr, &before);
        EXPECT_EQ(run({}, "InterruptedAppDelegate"), 0);
        EXPECT_EQ(events(), c.events);

        // The handler goes with the run: the signal is handled as before it again.
        struct sigaction after {};
        sigaction(c.signals.front(), nullptr, &after);
        EXPECT_EQ(after.sa_handler, before.sa_handler);
        // Puts back what the process had at the start of the row, so neither the next row nor
        // later tests inherit these settings.
        for (size_t i = 0; i < c.signals.size(); ++i) sigaction(c.signals[i], &original[i], nullptr);
    }
}

TEST_F(ApplicationMainTest, RefusesAnUnknownDelegateOrArgumentWithoutLaunching) {
    // Each call has a single fault: the first two pair a valid argument with a bad delegate, the
    // other four a good delegate with a bad argument. The checks at the end cover all six, so even
    // with a usable delegate class nothing is launched or installed.
    EXPECT_EQ(run({"--run-for=0"}, "NoSuchDelegate"), 1);
    EXPECT_EQ(run({"--run-for=0"}, "NotADelegate"), 1);
    EXPECT_EQ(run({"--run-for=soon"}, "RecordingAppDelegate"), 1);
    EXPECT_EQ(run({"--run-for=-1"}, "RecordingAppDelegate"), 1);
    EXPECT_EQ(run({"--verbose"}, "RecordingAppDelegate"), 1);
    EXPECT_EQ(run({"--screenshot="}, "RecordingAppDelegate"), 1);
    EXPECT_TRUE(events().empty());
    EXPECT_FALSE(app.delegate());
}

}  // namespace
