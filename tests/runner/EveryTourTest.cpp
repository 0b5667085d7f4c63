#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/runner/ChildProcess.h"
#include "tests/support/TestHome.h"
#include "tools/demo_service/DemoService.h"

namespace {

namespace fs = std::filesystem;

constexpr double kProgramTime = 240;

// The demo member's session and the store last chosen on the coupon tab, as the app keeps them in its
// defaults: the home of the tours that begin signed in.
constexpr const char* kMemberDefaults = R"({"format": "plumora-plist", "version": 1, "root": {"dictionary": {
  "user": {"dictionary": {"user_id": {"integer": 20170518}, "access_token": {"string": "demo-member-token"},
                          "phone": {"string": "13800138000"}, "store_code": {"string": "S001"}}},
  "com.cn.molvanecn.plumora": {"dictionary": {
    "lastChooseStoreForCoupon": {"dictionary": {"mall_id": {"string": "S001"}, "name": {"string": "港湾城店"}}}}}}}})";

// What a tour starts from: the demo flags of its service, and whether the app's home holds the demo
// member's session. Every tour of tools/tours is run; a first launch against the plain demo needs no
// line here.
struct TourSetup {
    std::string file;
    std::string demoFlags;
    bool signedIn = false;
};

const std::vector<TourSetup> kSetups = {
    {"coupons.tour", "", true},
    {"launch.tour", "gift", false},
    {"membership-gift.tour", "gift", false},
    {"stores.tour", "", true},
};

void PrintTo(const TourSetup& tour, std::ostream* out) { *out << tour.file; }

fs::path toursDirectory() { return fs::path(PLUMORA_DEMO_DIRECTORY).parent_path() / "tools" / "tours"; }

std::vector<TourSetup> everyTour() {
    std::vector<TourSetup> tours;
    for (const auto& entry : fs::directory_iterator(toursDirectory())) {
        if (entry.path().extension() != ".tour") continue;
        TourSetup tour{entry.path().filename().string(), "", false};
        for (const auto& setup : kSetups)
            if (setup.file == tour.file) tour = setup;
        tours.push_back(tour);
    }
    std::sort(tours.begin(), tours.end(), [](const auto& a, const auto& b) { return a.file < b.file; });
    return tours;
}

TEST(EveryTourTest, EachSetupNamesATourOfTheFolder) {
    for (const auto& setup : kSetups)
        EXPECT_TRUE(fs::exists(toursDirectory() / setup.file)) << setup.file << " is no tour";
    EXPECT_GE(everyTour().size(), 15u) << "the tours' folder is read whole";
}

// A tour runs to its end against the demo service, which has data for every request of it: no screen
// of a tour shows the demo's "no data" error, a missing picture or a missing page.
class EveryTourTest : public ::testing::TestWithParam<TourSetup> {
protected:
    void TearDown() override { unsetenv("PLUMORA_DEMO_FLAGS"); }

    TestHome home;
};

TEST_P(EveryTourTest, RunsToItsEndAndTheDemoHasDataForEveryRequest) {
    const TourSetup& tour = GetParam();
    // The flags are read as the service reads its routes.
    if (!tour.demoFlags.empty()) setenv("PLUMORA_DEMO_FLAGS", tour.demoFlags.c_str(), 1);
    DemoService service({.demoDirectory = PLUMORA_DEMO_DIRECTORY, .dataDirectory = home.path() + "/demo-service"});
    std::string error;
    ASSERT_TRUE(service.start(error)) << error;

    if (tour.signedIn) {
        const fs::path preferences = fs::path(home.path()) / "app" / "Library" / "Preferences";
        fs::create_directories(preferences);
        std::ofstream(preferences / "defaults.json") << kMemberDefaults;
    }
    ChildProcess app({PLUMORA_PROGRAM, "--tour", (toursDirectory() / tour.file).string(), "--shots",
                      home.path() + "/shots"},
                     {{"PLUMORA_HOME", home.path() + "/app"},
                      {"PLUMORA_SETTINGS", service.settingsPath()},
                      {"PLUMORA_SCREENSHOTS", ""},
                      {"DISPLAY", ""},
                      {"WAYLAND_DISPLAY", ""}});
    ASSERT_TRUE(app.started());
    EXPECT_EQ(app.waitForExit(kProgramTime).value_or(-1), 0) << app.standardError();
    EXPECT_EQ(service.unanswered(), std::vector<std::string>{}) << "the demo service has no data for these";
}

INSTANTIATE_TEST_SUITE_P(Tours, EveryTourTest, ::testing::ValuesIn(everyTour()),
                         [](const ::testing::TestParamInfo<TourSetup>& info) {
                             std::string name = fs::path(info.param.file).stem().string();
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
