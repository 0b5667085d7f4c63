#include <string>

#include <gtest/gtest.h>

#include "tests/runner/TourFixture.h"

namespace {

// The coupons tour (tools/tours/coupons.tour) run by the plumora program against the demo service,
// for the demo member.
class CouponsTourTest : public TourFixture {
protected:
    void SetUp() override {
        TourFixture::SetUp();
        signInDemoMember();
    }
};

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
    // The refund's track: its first two pieces red beside the steps.
    const auto refund = shot("26-refund-progress");
    ASSERT_NE(refund, nullptr);
    EXPECT_GT(count(*refund, CGRectMake(22, 240, 6, 150), red), 150);
}
