#include <string>

#include <gtest/gtest.h>

#include "tests/runner/TourFixture.h"

namespace {

// The faults tour (tools/tours/faults.tour) run by the plumora program against the demo service, with
// nobody signed in.
using FaultsTourTest = TourFixture;

}  // namespace

// Four searches whose answers go wrong leave the list empty, each with its empty state and nothing
// loading over it; the app goes on, and the search answered as it should fills the list.
TEST_F(FaultsTourTest, FailedSearchesLeaveTheListEmptyAndTheNextOneFillsIt) {
    ASSERT_EQ(runTour("faults.tour"), 0) << app->standardError() << app->standardOutput();
    const auto red = [](const Pixel& p) { return p.red > 200 && p.green < 110 && p.blue < 110; };
    const auto grey = [](const Pixel& p) { return p.red < 200 && p.red > 150 && p.green < 200 && p.green > 150 && p.blue < 200 && p.blue > 150; };
    // Below the sort bar: the goods' red prices, or the empty state's grey picture in the middle.
    const CGRect list = CGRectMake(0, 100, 320, 468);
    const CGRect emptyPicture = CGRectMake(120, 225, 80, 95);
    for (const char* name : {"faults-02-server-error", "faults-03-not-json", "faults-04-cut-short", "faults-05-reset"}) {
        const auto failed = shot(name);
        ASSERT_NE(failed, nullptr) << name;
        EXPECT_EQ(count(*failed, list, red), 0) << name;
        EXPECT_GT(count(*failed, emptyPicture, grey), 500) << name;
    }
    const auto answered = shot("faults-06-answered");
    ASSERT_NE(answered, nullptr);
    EXPECT_GT(count(*answered, list, red), 500);
}
