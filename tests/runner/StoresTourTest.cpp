#include <string>

#include <gtest/gtest.h>

#include "tests/runner/TourFixture.h"

namespace {

// The stores tour (tools/tours/stores.tour) run by the plumora program against the demo service, from
// a first launch as scripts/run starts it: the tour signs the demo member in itself.
class StoresTourTest : public TourFixture {};

}  // namespace

TEST_F(StoresTourTest, TheTourOpensAMerchantSortsItAndTakesANumberForTheDemoMember) {
    ASSERT_EQ(runTour("stores.tour"), 0) << app->standardError() << app->standardOutput();
    for (const char* name : {"08-merchant", "09-merchant-price", "10-queue", "11-restaurant", "12-party-size",
                             "13-number-taken", "14-my-numbers"})
        EXPECT_TRUE(hasShot(name)) << name;

    const auto red = [](const Pixel& p) { return p.red > 200 && p.green < 110 && p.blue < 110; };
    // The price sort in red on the sort bar, which the first goods row follows.
    const auto sorted = shot("09-merchant-price");
    ASSERT_NE(sorted, nullptr);
    EXPECT_GT(count(*sorted, CGRectMake(225, 64, 60, 34), red), 20);
    // The restaurants with their waiting tables in red at the right.
    const auto queue = shot("10-queue");
    ASSERT_NE(queue, nullptr);
    EXPECT_GT(count(*queue, CGRectMake(240, 100, 40, 40), red), 20);
    // The second restaurant opens as itself: its own two table types above its Get number button,
    // where the first restaurant has three.
    const auto restaurant = shot("11-restaurant");
    ASSERT_NE(restaurant, nullptr);
    EXPECT_GT(count(*restaurant, CGRectMake(232, 199, 76, 26), red), 400);
    // The member's numbers: the one taken there first, in force with its red button, behind that
    // restaurant's 12 small tables.
    const auto mine = shot("14-my-numbers");
    ASSERT_NE(mine, nullptr);
    EXPECT_GT(count(*mine, CGRectMake(224, 187, 80, 30), red), 20);
    EXPECT_TRUE(sameInk(redInk(*mine, CGRectMake(16, 132, 100, 22)), redInkOfText("12 tables", StyleGuide_iPhone::summaryFontStyle())));
}

namespace {

// The stores road (tools/tours/stores-road.tour): the tour signs the demo member in itself.
class StoresRoadTourTest : public TourFixture {};

}  // namespace

TEST_F(StoresRoadTourTest, ANumberGivenBackShowsAsGivenBackAndANumberTakenAfterItWaits) {
    ASSERT_EQ(runTour("stores-road.tour"), 0) << app->standardError() << app->standardOutput();
    const auto before = shot("12-my-numbers");
    const auto after = shot("14-number-given-back");
    ASSERT_NE(before, nullptr);
    ASSERT_NE(after, nullptr);
    const auto red = [](const Pixel& p) { return p.red > 200 && p.green < 110 && p.blue < 110; };
    // The first ticket: its red Give back button while the number waits; given back, the ticket is
    // shorter by its remark, the red button is gone from there and the red stamp lies under the
    // number, which stays readable.
    const CGRect button = CGRectMake(224, 187, 80, 30);
    const CGRect number = CGRectMake(229, 125, 60, 25);
    const CGRect stamp = CGRectMake(229, 150, 62, 33);
    EXPECT_GT(count(*before, button, red), 400);
    EXPECT_EQ(count(*before, number, red), 0);
    EXPECT_EQ(count(*before, stamp, red), 0);
    EXPECT_LT(count(*after, button, red), 20);
    EXPECT_EQ(count(*after, number, red), 0);
    EXPECT_GT(count(*after, stamp, red), 300);

    // A number taken after the give-back is a new one, waiting: the first ticket has its red Give back
    // button and no stamp again, and the number given back lies under it with its stamp.
    const auto again = shot("16-my-numbers-again");
    ASSERT_NE(again, nullptr);
    EXPECT_GT(count(*again, button, red), 400);
    EXPECT_EQ(count(*again, stamp, red), 0);
    EXPECT_GT(count(*again, CGRectOffset(stamp, 0, 161), red), 300);
}
