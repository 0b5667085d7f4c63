#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/runner/TourFixture.h"
#include "tools/demo_service/DemoService.h"

namespace {

namespace fs = std::filesystem;

// What a tour starts from: the demo flags of its service. Every tour of tools/tours is run from a first
// launch in a fresh home, as scripts/run runs it; one against the plain demo needs no line here.
struct TourSetup {
    std::string file;
    std::string demoFlags;
};

const std::vector<TourSetup> kSetups = {
    {"launch.tour", "gift"},
    {"membership-gift.tour", "gift"},
};

void PrintTo(const TourSetup& tour, std::ostream* out) { *out << tour.file; }

std::vector<TourSetup> everyTour() {
    std::vector<TourSetup> tours;
    for (const auto& entry : fs::directory_iterator(TourFixture::toursDirectory())) {
        if (entry.path().extension() != ".tour") continue;
        TourSetup tour{entry.path().filename().string(), ""};
        for (const auto& setup : kSetups)
            if (setup.file == tour.file) tour = setup;
        tours.push_back(tour);
    }
    std::sort(tours.begin(), tours.end(), [](const auto& a, const auto& b) { return a.file < b.file; });
    return tours;
}

TEST(EveryTourTest, EachSetupNamesATourOfTheFolder) {
    for (const auto& setup : kSetups)
        EXPECT_TRUE(fs::exists(TourFixture::toursDirectory() / setup.file)) << setup.file << " is no tour";
    EXPECT_GE(everyTour().size(), 15u) << "the tours' folder is read whole";
}

// A tour runs to its end against the demo service, which has data for every request of it: no screen
// of a tour shows the demo's "no data" error, a missing picture or a missing page.
class EveryTourTest : public TourFixture, public ::testing::WithParamInterface<TourSetup> {
protected:
    EveryTourTest() : TourFixture(240) {}
    // The service runs in the test, which reads what it could not answer.
    void SetUp() override {}
    void TearDown() override { unsetenv("PLUMORA_DEMO_FLAGS"); }
};

TEST_P(EveryTourTest, RunsToItsEndAndTheDemoHasDataForEveryRequest) {
    const TourSetup& tour = GetParam();
    // The flags are read as the service reads its routes.
    if (!tour.demoFlags.empty()) setenv("PLUMORA_DEMO_FLAGS", tour.demoFlags.c_str(), 1);
    DemoService demo({.demoDirectory = PLUMORA_DEMO_DIRECTORY, .dataDirectory = home.path() + "/demo-service"});
    std::string error;
    ASSERT_TRUE(demo.start(error)) << error;

    settings = demo.settingsPath();
    EXPECT_EQ(runTour(tour.file), 0) << app->standardError();
    EXPECT_EQ(demo.unanswered(), std::vector<std::string>{}) << "the demo service has no data for these";
}

INSTANTIATE_TEST_SUITE_P(Tours, EveryTourTest, ::testing::ValuesIn(everyTour()),
                         [](const ::testing::TestParamInfo<TourSetup>& info) {
                             std::string name = fs::path(info.param.file).stem().string();
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
