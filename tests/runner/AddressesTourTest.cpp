#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/runner/ChildProcess.h"
#include "tests/support/TestHome.h"

namespace {

namespace fs = std::filesystem;

constexpr double kProgramTime = 240;

// The addresses tour of tools/tours against the demo service, as scripts/run starts the two programs:
// signed in by SMS code, through the account tab and the profile to the address list, the editor with
// its area picker, a saved edit, and a store address's street search. Every step must be doable.
TEST(AddressesTourTest, ReachesEveryAddressScreenFromTheAccountTab) {
    TestHome home;
    ChildProcess service({PLUMORA_DEMO_SERVICE_PROGRAM, "--data", home.path() + "/demo-service", "--demo",
                          PLUMORA_DEMO_DIRECTORY},
                         {});
    ASSERT_TRUE(service.started());
    const auto ready = service.readLine(kProgramTime);
    ASSERT_TRUE(ready) << service.standardError();
    const size_t settingsAt = ready->find(" settings ");
    ASSERT_NE(settingsAt, std::string::npos) << *ready;

    const std::string shots = home.path() + "/shots";
    ChildProcess app({PLUMORA_PROGRAM, "--tour", "tools/tours/addresses.tour", "--shots", shots},
                     {{"PLUMORA_HOME", home.path() + "/app"},
                      {"PLUMORA_SETTINGS", ready->substr(settingsAt + 10)},
                      {"PLUMORA_SCREENSHOTS", ""},
                      {"DISPLAY", ""},
                      {"WAYLAND_DISPLAY", ""}});
    ASSERT_TRUE(app.started());
    ASSERT_EQ(app.waitForExit(kProgramTime).value_or(-1), 0) << app.standardError();
    EXPECT_FALSE(fs::exists(fs::path(shots) / "failed.png"));
    for (const char* name : {"12-addresses", "14-area-picker", "15-area-picked", "17-address-saved",
                             "20-streets", "21-street-chosen", "22-profile-address"})
        EXPECT_TRUE(fs::exists(fs::path(shots) / (std::string(name) + ".png"))) << name;
}

}  // namespace
