#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/runner/ChildProcess.h"
#include "tests/support/TestHome.h"

namespace {

// scripts/run as a person starts it, from a folder of their own: the script finds the tests' build
// with nothing left to build, and keeps its run (the demo service's data, the app's home) in the test's
// folder.
class RunScriptTest : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(here()); }

    void TearDown() override {
        // Whatever a faulty script left running goes with the test.
        for (const auto& [pid, name] : leftOver()) kill(pid, SIGKILL);
    }

    std::unique_ptr<ChildProcess> startScript(const std::vector<std::string>& arguments) const {
        const std::filesystem::path repository = std::filesystem::path(PLUMORA_DEMO_DIRECTORY).parent_path();
        std::vector<std::string> argv{(repository / "scripts" / "run").string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return std::make_unique<ChildProcess>(
            argv,
            std::map<std::string, std::string>{
                {"PLUMORA_RUN_BUILD_DIR", std::filesystem::path(PLUMORA_PROGRAM).parent_path().string()},
                {"PLUMORA_RUN_DIR", runDirectory()},
                {"PLUMORA_SCREENSHOTS", ""},
                {"DISPLAY", ""},
                {"WAYLAND_DISPLAY", ""}},
            here());
    }

    // What the script said to arguments it answers at once, and how it ended (-1: it did not end).
    struct Said {
        int status = -1;
        std::string out;
        std::string err;
    };
    // The script run with arguments it answers at once: it ends, and installs, builds and starts
    // nothing (not even the folder of its runs).
    Said answeredAtOnce(const std::vector<std::string>& arguments) const {
        Said said;
        auto script = startScript(arguments);
        EXPECT_TRUE(script->started());
        if (!script->started()) return said;
        const auto status = script->waitForExit(60);
        EXPECT_TRUE(status) << "the script did not end";
        if (status) said.status = *status;
        said.out = script->standardOutput();
        said.err = script->standardError();
        EXPECT_FALSE(std::filesystem::exists(runDirectory())) << "the script went on to run the app";
        return said;
    }

    void writeTour(const std::string& name, const std::string& text) const { std::ofstream(here() + "/" + name) << text; }

    std::string here() const { return home.path() + "/here"; }
    std::string runDirectory() const { return home.path() + "/run"; }

    // The script and the processes it started that are still there: those whose environment names this
    // test's run folder (the script gives its own environment to the app and the service), by id and name.
    std::map<pid_t, std::string> leftOver() const {
        const std::string mark = "PLUMORA_RUN_DIR=" + runDirectory();
        std::map<pid_t, std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            const pid_t pid = std::stoi(name);
            if (pid == getpid()) continue;
            std::ifstream environ(entry.path() / "environ", std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(environ)), std::istreambuf_iterator<char>());
            if ((std::string(1, '\0') + text).find(std::string(1, '\0') + mark + '\0') == std::string::npos) continue;
            std::string command;
            std::getline(std::ifstream(entry.path() / "comm"), command);
            found[pid] = command;
        }
        return found;
    }

    TestHome home;
};

TEST_F(RunScriptTest, PathsAreReadFromWhereThePersonStandsAndTheClosingLineNamesTheShots) {
    writeTour("short.tour", "wait 1.3\nshot first\n");
    auto script = startScript({"--tour", "short.tour", "--shots", "my-shots"});
    ASSERT_TRUE(script->started());
    const auto status = script->waitForExit(300);
    ASSERT_TRUE(status) << "the script did not end";
    const std::string& out = script->standardOutput();
    ASSERT_EQ(*status, 0) << out << script->standardError();

    EXPECT_TRUE(std::filesystem::exists(here() + "/my-shots/first.png")) << out;
    EXPECT_NE(out.find("screenshots: " + here() + "/my-shots (1 picture)\n"), std::string::npos) << out;
    // The tests' build has nothing left to do: the line says so alone, without the build's own check.
    EXPECT_NE(out.find("the app is built\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("step 0 of"), std::string::npos) << out;
}

// Help, asked for anywhere among the arguments, is the usage alone: the script installs, builds and
// starts nothing (not even the folder of its runs) and ends well. It names every option the app takes.
TEST_F(RunScriptTest, HelpPrintsTheUsageAndStartsNothing) {
    std::string usage;
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{{"--help"}, {"--tour", "x.tour", "-h"}}) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        const Said said = answeredAtOnce(arguments);
        EXPECT_EQ(said.status, 0) << said.out << said.err;
        usage = said.out;
        EXPECT_TRUE(usage.starts_with("usage: scripts/run ")) << usage;
        EXPECT_EQ(said.err, "");
    }

    // The app's own usage, printed for an argument it does not know.
    ChildProcess app({PLUMORA_PROGRAM, "--no-such-option"},
                     {{"PLUMORA_HOME", home.path() + "/app"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    ASSERT_TRUE(app.started());
    ASSERT_EQ(app.waitForExit(60), 1) << app.standardError();
    const std::string& appUsage = app.standardError();
    ASSERT_NE(appUsage.find("usage: "), std::string::npos) << appUsage;
    int options = 0;
    for (size_t at = appUsage.find("--"); at != std::string::npos; at = appUsage.find("--", at + 2)) {
        const size_t end = appUsage.find_first_not_of("abcdefghijklmnopqrstuvwxyz-", at + 2);
        const std::string option = appUsage.substr(at, end - at);
        EXPECT_NE(usage.find(option), std::string::npos) << option << " is not in the script's usage:\n" << usage;
        ++options;
    }
    EXPECT_GE(options, 5) << appUsage;
}

// An argument that is none of the options the usage names, nor the value of one, is answered with the
// script's own usage (the app's would name another program), before anything is built or started.
TEST_F(RunScriptTest, AnArgumentNeitherTheScriptNorTheAppTakesIsAnsweredWithTheScriptsUsage) {
    struct Case {
        std::vector<std::string> arguments;
        std::string taken;
    };
    for (const Case& c : std::vector<Case>{{{"--bogus"}, "--bogus"},
                                           {{"--tour", "a.tour", "extra"}, "extra"},
                                           {{"--shots=out", "--run-for-ever=1"}, "--run-for-ever=1"}}) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const Said said = answeredAtOnce(c.arguments);
        EXPECT_EQ(said.status, 2);
        EXPECT_TRUE(said.err.starts_with("scripts/run: neither the script nor the app takes " + c.taken +
                                         "\nusage: scripts/run "))
            << said.err;
        EXPECT_EQ(said.out, "");
    }
}

// An option the app takes, given without its value, is answered as the app answers it, before anything
// is built or started.
TEST_F(RunScriptTest, AnOptionWithoutItsValueIsAnsweredBeforeAnythingIsBuilt) {
    struct Case {
        std::vector<std::string> arguments;
        std::string said;
    };
    for (const Case& c : std::vector<Case>{{{"--tour"}, "--tour needs a file"},
                                           {{"--shots", "out", "--tour="}, "--tour needs a file"},
                                           {{"--tour", "a.tour", "--shots"}, "--shots needs a folder"},
                                           {{"--scale"}, "--scale needs 1 or 2"}}) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const Said said = answeredAtOnce(c.arguments);
        EXPECT_EQ(said.status, 2);
        EXPECT_EQ(said.err, "scripts/run: " + c.said + "\n");
        EXPECT_EQ(said.out, "");
    }
}

// A run that writes no tour shots (for a while, with or without its own picture; in the window) ends
// with the app's status.
TEST_F(RunScriptTest, ARunWithoutTourShotsEndsWithTheAppsStatus) {
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--run-for=1"}, {"--run-for=1", "--screenshot=picture.png"}}) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        auto script = startScript(arguments);
        ASSERT_TRUE(script->started());
        const auto status = script->waitForExit(300);
        ASSERT_TRUE(status) << "the script did not end";
        EXPECT_EQ(*status, 0) << script->standardOutput() << script->standardError();
        EXPECT_EQ(script->standardOutput().find("screenshots:"), std::string::npos) << script->standardOutput();
    }
    EXPECT_TRUE(std::filesystem::exists(here() + "/picture.png"));
}

// `timeout` sends TERM, Ctrl-C INT, a closed terminal HUP: each ends the script with the app and the
// demo service, the app in the middle of a long tour.
TEST_F(RunScriptTest, AStoppedScriptEndsTheAppAndTheDemoService) {
    writeTour("long.tour", "wait 1\nshot started\nwait 3600\n");
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        const std::string shots = here() + "/shots-" + std::to_string(signal);
        std::filesystem::create_directories(shots);
        // The first shot tells that the app runs its tour.
        const int watch = inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, shots.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO), 0);
        auto script = startScript({"--tour", here() + "/long.tour", "--shots", shots});
        ASSERT_TRUE(script->started());
        // A script that ends before (an app that could not start) wakes the wait too.
        const int ended = static_cast<int>(syscall(SYS_pidfd_open, script->pid(), 0));
        pollfd ready[2] = {{watch, POLLIN, 0}, {ended, POLLIN, 0}};
        poll(ready, 2, 120'000);
        close(watch);
        close(ended);
        ASSERT_TRUE(ready[0].revents & POLLIN) << "the app wrote no first shot\n"
                                               << script->standardOutput() << script->standardError();
        std::vector<std::string> running;
        for (const auto& [pid, name] : leftOver()) running.push_back(name);
        // The names as the kernel keeps them, cut to 15 characters.
        for (const char* program : {"plumora", "plumora-demo-se"}) {
            ASSERT_NE(std::find(running.begin(), running.end(), program), running.end()) << program << " runs";
        }

        kill(script->pid(), signal);
        const auto status = script->waitForExit(120);
        ASSERT_TRUE(status) << "the script did not end";
        EXPECT_EQ(*status, 128 + signal);
        const auto left = leftOver();
        for (const auto& [pid, name] : left) ADD_FAILURE() << "still running: " << name << " (" << pid << ")";
    }
}

}  // namespace
