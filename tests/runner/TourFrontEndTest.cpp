/*
 * Checks how a tour front end answers a command line: whether it takes, declines or rejects the
 * arguments, and which tour path, shots folder and error text it then holds. A table of argument
 * lists drives the Explicit kind, with PLUMORA_SCREENSHOTS out of the environment meanwhile. The
 * Default kind is tried with and without arguments, and its built-in tour is parsed to count the
 * shots.
 */
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/front_ends/TourFrontEnd.h"
#include "tools/runner/Tour.h"

namespace {

using Claim = UIApplicationFrontEnd::Claim;

// Without a folder of screenshots named in the environment, for the time of a test.
class ScreenshotsUnnamed {
public:
    ScreenshotsUnnamed() {
        // Copied before unsetenv, which may invalidate the pointer getenv returned.
        if (const char* named = std::getenv(kName)) saved_ = named;
        unsetenv(kName);
    }
    ~ScreenshotsUnnamed() {
        // A variable that was set but empty comes back empty; one that was absent stays absent.
        if (saved_) setenv(kName, saved_->c_str(), 1);
    }

private:
    static constexpr const char* kName = "PLUMORA_SCREENSHOTS";
    std::optional<std::string> saved_;
};

TEST(TourFrontEndTest, TakesTheTourOptionsAndOnlyThem) {
    ScreenshotsUnnamed unnamed;
    struct Case {
        std::vector<std::string> arguments;
        Claim claim;
        const char* tour;
        const char* shots;
        const char* error;
    };
    // The same option can end differently by its company: "--scale 1" alone is declined, but after
    // "--tour a.tour" it is malformed. A malformed list still keeps what was read before the
    // error, as "a.tour" when "--shots" lacks its folder.
    const std::vector<Case> cases = {
        {{"--tour", "a.tour", "--shots", "out"}, Claim::Taken, "a.tour", "out", ""},
        {{"--shots=out", "--tour=a.tour"}, Claim::Taken, "a.tour", "out", ""},
        {{"--shots", "out"}, Claim::Taken, "", "out", ""},
        {{"--tour", "a.tour"}, Claim::Taken, "a.tour", "tour-shots", ""},
        {{}, Claim::Declined, "", "tour-shots", ""},
        {{"--run-for=3"}, Claim::Declined, "", "tour-shots", ""},
        {{"--scale", "1"}, Claim::Declined, "", "tour-shots", ""},
        {{"--tour"}, Claim::Malformed, "", "tour-shots", "--tour needs a file"},
        {{"--tour="}, Claim::Malformed, "", "tour-shots", "--tour needs a file"},
        {{"--tour", "a.tour", "--shots"}, Claim::Malformed, "a.tour", "tour-shots", "--shots needs a folder"},
        {{"--tour", "a.tour", "--scale", "1"}, Claim::Malformed, "a.tour", "tour-shots", "a tour does not take --scale"},
    };
    for (const auto& c : cases) {
        // A new front end for each case, so no path or folder carries over from the case before.
        TourFrontEnd frontEnd(TourFrontEnd::Kind::Explicit);
        std::string error;
        EXPECT_EQ(frontEnd.claim(c.arguments, error), c.claim) << testing::PrintToString(c.arguments);
        EXPECT_EQ(frontEnd.tourPath(), c.tour) << testing::PrintToString(c.arguments);
        EXPECT_EQ(frontEnd.shotsDirectory(), c.shots) << testing::PrintToString(c.arguments);
        EXPECT_EQ(error, c.error) << testing::PrintToString(c.arguments);
    }
}

TEST(TourFrontEndTest, TheDefaultTourRunsWithoutArgumentsAndReads) {
    TourFrontEnd frontEnd(TourFrontEnd::Kind::Default);
    std::string error;
    EXPECT_EQ(frontEnd.claim({}, error), Claim::Taken);
    EXPECT_EQ(frontEnd.claim({"--anything"}, error), Claim::Declined);

    const auto tour = Tour::parse(TourFrontEnd::defaultTour(), error);
    ASSERT_TRUE(tour) << error;
    size_t shots = 0;
    // The comparison adds 1 for a shot command and 0 for another.
    for (const auto& command : tour->commands()) shots += command.kind == TourCommand::Kind::Shot;
    EXPECT_EQ(shots, 15u);
}

}  // namespace
