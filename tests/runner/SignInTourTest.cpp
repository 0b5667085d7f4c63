#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/Value.h"
#include "tests/runner/TourFixture.h"

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

using SignInTourTest = TourFixture;

// The sign-in tour of tools/tours against the demo service: from the home page's message button by SMS
// code to a chosen store, as scripts/run starts the two programs.
TEST_F(SignInTourTest, SignsInByCodeAndPicksAStoreWithoutKeepingTheCode) {
    ASSERT_EQ(runTour("sign-in.tour"), 0) << app->standardError();
    for (const char* name : {"01-home", "02-login", "03-login-code-sent", "04-store-chooser",
                             "05-store-chooser-city", "06-signed-in"})
        EXPECT_TRUE(hasShot(name)) << name;

    // The member is signed in with the chosen store; the code typed is in no file of the app.
    const Value defaults = Value::JSONObjectWithData(readFile(appHome() + "/Library/Preferences/defaults.json"));
    const Value user = defaults["root"]["dictionary"]["user"]["dictionary"];
    EXPECT_EQ(user["store_code"]["string"].stringValue(), "4302") << "Furong's";
    EXPECT_EQ(user["login_type"]["integer"].integerValue(), 6);
    for (const auto& entry : fs::recursive_directory_iterator(appHome())) {
        if (entry.is_regular_file()) {
            EXPECT_EQ(readFile(entry.path()).find("123456"), std::string::npos) << entry.path();
        }
    }
}

}  // namespace
