#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/runner/TourFixture.h"
#include "tools/runner/Tour.h"
#include "tools/demo_service/DemoService.h"

namespace {

namespace fs = std::filesystem;

// What a tour starts from: the demo flags its own first lines name, with which its service is started.
// Every tour of tools/tours is run from a first launch in a fresh home, as scripts/run runs it.
struct TourSetup {
    std::string file;
    std::string demoFlags;
};

void PrintTo(const TourSetup& tour, std::ostream* out) { *out << tour.file; }

std::vector<TourSetup> everyTour() {
    std::vector<TourSetup> tours;
    for (const auto& entry : fs::directory_iterator(TourFixture::toursDirectory())) {
        if (entry.path().extension() != ".tour") continue;
        TourSetup tour{entry.path().filename().string(), ""};
        std::string error;
        // A tour that does not read is run all the same, and its run says why it stopped.
        if (const auto read = Tour::read(entry.path().string(), error)) {
            for (const auto& flag : read->demoFlags()) tour.demoFlags += (tour.demoFlags.empty() ? "" : ",") + flag;
        }
        tours.push_back(tour);
    }
    std::sort(tours.begin(), tours.end(), [](const auto& a, const auto& b) { return a.file < b.file; });
    return tours;
}

TEST(EveryTourTest, TheToursAreReadWithTheFlagsTheyName) {
    const auto tours = everyTour();
    EXPECT_GE(tours.size(), 15u) << "the tours' folder is read whole";
    const auto flagsOf = [&](const std::string& file) {
        const auto tour = std::find_if(tours.begin(), tours.end(), [&](const TourSetup& t) { return t.file == file; });
        return tour == tours.end() ? std::string("(no such tour)") : tour->demoFlags;
    };
    EXPECT_EQ(flagsOf("launch.tour"), "gift");
    EXPECT_EQ(flagsOf("membership-gift.tour"), "gift");
    EXPECT_EQ(flagsOf("buy.tour"), "");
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
