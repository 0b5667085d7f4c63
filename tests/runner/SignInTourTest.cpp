#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "common/StyleGuide_iPhone.h"
#include "platform/foundation/Value.h"
#include "tests/runner/TourFixture.h"

namespace {

namespace fs = std::filesystem;

std::string readTourFile(const fs::path& path) {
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
    const Value defaults = Value::JSONObjectWithData(readTourFile(appHome() + "/Library/Preferences/defaults.json"));
    const Value user = defaults["root"]["dictionary"]["user"]["dictionary"];
    EXPECT_EQ(user["store_code"]["string"].stringValue(), "4302") << "Furong's";
    EXPECT_EQ(user["login_type"]["integer"].integerValue(), 6);
    for (const auto& entry : fs::recursive_directory_iterator(appHome())) {
        if (entry.is_regular_file()) {
            EXPECT_EQ(readTourFile(entry.path()).find("123456"), std::string::npos) << entry.path();
        }
    }
}

// The chooser names as located the store that the demo service finds nearest the phone, where the demo's
// device.json places it: the store that delivers there as the demo stands, and another store once the
// phone is placed elsewhere (a demo folder of its own, the rest of it the repository's).
TEST_F(SignInTourTest, TheChooserNamesTheStoreNearestWhereTheDemoPlacesThePhone) {
    const fs::path moved = fs::path(home.path()) / "demo-phone-in-changsha";
    fs::create_directories(moved);
    for (const auto& entry : fs::directory_iterator(PLUMORA_DEMO_DIRECTORY))
        if (entry.path().filename() != "device.json") fs::create_symlink(entry.path(), moved / entry.path().filename());
    std::ofstream(moved / "device.json") << R"({"device_location": {"latitude": 28.1962, "longitude": 112.9770}})";

    struct Case {
        std::string demo;
        const char* store;
        const char* name;
    };
    for (const Case& c : {Case{PLUMORA_DEMO_DIRECTORY, "2002", "Zhangjiang"}, Case{moved.string(), "4301", "Wuyi Sq."}}) {
        SCOPED_TRACE(c.name);
        service.reset();
        ASSERT_NO_FATAL_FAILURE(startService({}, c.demo));
        const std::string appHome = home.path() + "/app-" + c.store;
        shots = home.path() + "/shots-" + c.store;
        ASSERT_EQ(runApp({"--tour", (toursDirectory() / "sign-in.tour").string(), "--shots", shots}, {{"PLUMORA_HOME", appHome}}), 0)
            << app->standardError();

        const auto chooser = shot("04-store-chooser");
        ASSERT_NE(chooser, nullptr);
        EXPECT_TRUE(sameInk(redInk(*chooser, CGRectMake(8, 102, 87, 30)), redInkOfText(c.name, StyleGuide_iPhone::summaryFontStyle())))
            << "the located row";
        const Value defaults = Value::JSONObjectWithData(readTourFile(appHome + "/Library/Preferences/defaults.json"));
        EXPECT_EQ(defaults["root"]["dictionary"]["nearest_store"]["dictionary"]["mall_id"]["string"].stringValue(), c.store);
    }
}

}  // namespace
