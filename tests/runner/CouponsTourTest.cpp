#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "tests/runner/TourFixture.h"

namespace {

// The coupons tour (tools/tours/coupons.tour) run by the plumora program against the demo service,
// from a first launch as scripts/run starts it: the tour signs the demo member in itself.
class CouponsTourTest : public TourFixture {};

}  // namespace

TEST_F(CouponsTourTest, TheTourVisitsTheCouponTabADetailMyCouponsSearchAndARefundsProgress) {
    ASSERT_EQ(runTour("coupons.tour"), 0) << app->standardError() << app->standardOutput();
    for (const char* name : {"20-coupon-tab", "21-coupon-nearby", "22-coupon-detail", "23-my-coupons", "24-coupon-search",
                             "25-refunded-coupon", "26-refund-progress"})
        EXPECT_TRUE(hasShot(name)) << name;

    const auto red = [](const Pixel& p) { return p.red > 200 && p.green < 110 && p.blue < 110; };
    // The coupon tab: the Store tab underlined in red, a red value and a red Get button on the first ticket.
    const auto tab = shot("20-coupon-tab");
    ASSERT_NE(tab, nullptr);
    EXPECT_GT(count(*tab, CGRectMake(75, 54, 40, 3), red), 20);
    EXPECT_GT(count(*tab, CGRectMake(235, 300, 70, 22), red), 500);
    // Nearby underlined instead.
    const auto nearby = shot("21-coupon-nearby");
    ASSERT_NE(nearby, nullptr);
    EXPECT_EQ(count(*nearby, CGRectMake(75, 54, 40, 3), red), 0);
    EXPECT_GT(count(*nearby, CGRectMake(135, 54, 40, 3), red), 20);
    // The word searched among the member's coupons finds the food court voucher: its red value.
    const auto search = shot("24-coupon-search");
    ASSERT_NE(search, nullptr);
    EXPECT_GT(count(*search, CGRectMake(105, 120, 48, 36), red), 200);
    // The refund's track: its first two pieces red beside the steps.
    const auto refund = shot("26-refund-progress");
    ASSERT_NE(refund, nullptr);
    EXPECT_GT(count(*refund, CGRectMake(22, 240, 6, 150), red), 150);
}

namespace {

// The coupons road (tools/tours/coupons-road.tour): the tour signs the demo member in itself.
class CouponsRoadTourTest : public TourFixture {};

}  // namespace

TEST_F(CouponsRoadTourTest, ATakenCouponReadsAsTakenAndABoughtOneJoinsMyCouponsOncePaid) {
    ASSERT_EQ(runTour("coupons-road.tour"), 0) << app->standardError() << app->standardOutput();
    const auto before = shot("coupons-road-01-tab");
    const auto after = shot("coupons-road-03-taken");
    ASSERT_NE(before, nullptr);
    ASSERT_NE(after, nullptr);
    // The first ticket's button: red "Get" before the take, the grey disabled "Taken" after it, and the
    // red ring of the taken stamp over the ticket's right half.
    const CGRect button = CGRectMake(237, 301, 66, 20);
    const auto red = [](const Pixel& p) { return p.red > 200 && p.green < 110 && p.blue < 110; };
    const auto grey = [](const Pixel& p) { return std::abs(p.red - 176) < 16 && std::abs(p.green - 176) < 16 && std::abs(p.blue - 176) < 16; };
    EXPECT_GT(count(*before, button, red), 3000);
    EXPECT_EQ(count(*after, button, red), 0);
    EXPECT_GT(count(*after, button, grey), 3000);
    const CGRect stamp = CGRectMake(200, 215, 80, 80);
    EXPECT_LT(count(*before, stamp, red), 600) << "the condition label's red border only";
    EXPECT_GT(count(*after, stamp, red), 2000);

    // Among my coupons the taken coupon shows the tab's picture of it, the brown bag.
    const auto mine = shot("coupons-road-04-my-coupons");
    ASSERT_NE(mine, nullptr);
    const auto brown = [](const Pixel& p) { return std::abs(p.red - 141) < 16 && std::abs(p.green - 110) < 16 && std::abs(p.blue - 99) < 16; };
    EXPECT_GT(count(*mine, CGRectMake(20, 198, 60, 60), brown), 1000);

    // The sold voucher is among my coupons once it is paid for, and not before: its red ticket picture
    // takes the second row, where the food court's voucher was.
    const auto paid = shot("coupons-road-08-paid-my-coupons");
    ASSERT_NE(paid, nullptr);
    const CGRect secondPicture = CGRectMake(20, 348, 60, 60);
    EXPECT_EQ(count(*mine, secondPicture, red), 0);
    EXPECT_GT(count(*paid, secondPicture, red), 1000);
}
