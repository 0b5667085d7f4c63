#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Value.h"
#include "tests/runner/ChildProcess.h"
#include "tests/support/TestHome.h"

namespace {

namespace fs = std::filesystem;

constexpr double kProgramTime = 180;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The sign-in tour of tools/tours against the demo service: from the home page's message button by SMS
// code to a chosen store, as scripts/run starts the two programs.
TEST(SignInTourTest, SignsInByCodeAndPicksAStoreWithoutKeepingTheCode) {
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
    const std::string appHome = home.path() + "/app";
    ChildProcess app({PLUMORA_PROGRAM, "--tour", "tools/tours/sign-in.tour", "--shots", shots},
                     {{"PLUMORA_HOME", appHome},
                      {"PLUMORA_SETTINGS", ready->substr(settingsAt + 10)},
                      {"PLUMORA_SCREENSHOTS", ""},
                      {"DISPLAY", ""},
                      {"WAYLAND_DISPLAY", ""}});
    ASSERT_TRUE(app.started());
    ASSERT_EQ(app.waitForExit(kProgramTime).value_or(-1), 0) << app.standardError();
    for (const char* name : {"01-home", "02-login", "03-login-code-sent", "04-store-chooser",
                             "05-store-chooser-city", "06-signed-in"})
        EXPECT_TRUE(fs::exists(fs::path(shots) / (std::string(name) + ".png"))) << name;

    // The member is signed in with the chosen store; the code typed is in no file of the app.
    const Value defaults = Value::JSONObjectWithData(readFile(appHome + "/Library/Preferences/defaults.json"));
    const Value user = defaults["root"]["dictionary"]["user"]["dictionary"];
    EXPECT_EQ(user["store_code"]["string"].stringValue(), "2002");
    EXPECT_EQ(user["login_type"]["integer"].integerValue(), 6);
    for (const auto& entry : fs::recursive_directory_iterator(appHome)) {
        if (entry.is_regular_file()) {
            EXPECT_EQ(readFile(entry.path()).find("123456"), std::string::npos) << entry.path();
        }
    }
}

}  // namespace
