#include "tests/support/environment/TestEnvironment.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/NSRunLoop.h"

namespace {

std::vector<std::pair<TestEnvironment::Layer, TestEnvironment::Reset>>& resets() {
    static std::vector<std::pair<TestEnvironment::Layer, TestEnvironment::Reset>> registered;
    return registered;
}

}  // namespace

bool TestEnvironment::add(Layer layer, Reset reset) {
    resets().emplace_back(layer, reset);
    return true;
}

void TestEnvironment::resetProcessState() {
    auto& loop = NSRunLoop::mainRunLoop();
    loop.reset();
    NSNotificationCenter::defaultCenter().resetForTesting();

    auto ordered = resets();
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [layer, reset] : ordered) reset();
    // What the resets themselves queued (a reset view's last layout pass, say) goes too.
    loop.reset();
}

void TestEnvironment::OnTestStart(const ::testing::TestInfo& test) {
    watchdog_.testStarted(std::string(test.test_suite_name()) + "." + test.name());
    std::string pattern = (std::filesystem::temp_directory_path() / "plumora-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary app home");
    home_ = pattern;
    NSSetHomeDirectory(home_);
    resetProcessState();
}

void TestEnvironment::OnTestEnd(const ::testing::TestInfo&) {
    resetProcessState();
    // The home stays installed until the next test brings its own, so that nothing finds its way into
    // the user's real one in between.
    std::error_code ignored;
    std::filesystem::remove_all(std::exchange(home_, {}), ignored);
    watchdog_.testEnded();
}

void TestEnvironment::OnTestProgramEnd(const ::testing::UnitTest&) { watchdog_.stop(); }
