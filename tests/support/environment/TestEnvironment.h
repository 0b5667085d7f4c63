#pragma once

#include <string>

#include <gtest/gtest.h>

#include "tests/support/environment/TestWatchdog.h"

// Puts everything process-wide that a test can change back where a fresh process has it, before each
// test and again after it, so that no test's outcome depends on which tests ran before it in the same
// process: the clock, the run loop and notification observers, settings, bundle, home, user defaults,
// keychain, time zones, URL cache and agent; the application with its windows, delegate and touch
// blocking, the screen, device and keyboard; the device sources; the outside clients; the kit's
// queues, caches and HUDs; the request pipeline. Each test also gets an empty home of its own.
//
// Every suite's main installs it (TestMain.cpp). Each layer of the tree resets its own state in
// tests/support/environment/<Layer>State.cpp, which a suite links when it uses the layer; the resets run
// from the top layer down, since the application's objects hold views and views hold timers. A fixture
// only sets up what its own tests need. A test that hangs is named by the watchdog.
class TestEnvironment : public ::testing::EmptyTestEventListener {
public:
    enum class Layer { Foundation, Graphics, UIKit, Device, Clients, Kit, Core };
    using Reset = void (*)();

    // Called by a namespace-scope object of a layer's state file, before main runs.
    static bool add(Layer layer, Reset reset);

    // What runs between tests: the main run loop emptied and every ownerless observation dropped
    // first, so that nothing of the last test runs or hears anything; then the layers' resets.
    static void resetProcessState();

    void OnTestStart(const ::testing::TestInfo& test) override;
    void OnTestEnd(const ::testing::TestInfo& test) override;
    void OnTestProgramEnd(const ::testing::UnitTest& unitTest) override;

private:
    std::string home_;
    TestWatchdog watchdog_;
};
