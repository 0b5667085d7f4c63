#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "tests/runner/TourFixture.h"

namespace {

// The membership tours (tools/tours/membership.tour and membership-gift.tour) run by the plumora
// program against the demo service, from a first launch; each test starts the service with its flags.
class MembershipTourTest : public TourFixture {
protected:
    MembershipTourTest() : TourFixture(240) {}
    void SetUp() override {}

    static bool near(const Pixel& p, int red, int green, int blue) {
        return std::abs(p.red - red) < 24 && std::abs(p.green - green) < 24 && std::abs(p.blue - blue) < 24;
    }
};

}  // namespace

TEST_F(MembershipTourTest, TheCardBindingWheelPrizesAndInvitation) {
    ASSERT_NO_FATAL_FAILURE(startService({{"PLUMORA_DEMO_FLAGS", ""}}));
    ASSERT_EQ(runTour("membership.tour"), 0) << app->standardError() << app->standardOutput();
    for (const char* name : {"30-coupon-banners", "31-membership-card-guide", "32-membership-card", "33-card-binding",
                             "34-wheel", "35-wheel-spinning", "36-wheel-result", "37-prize-detail", "38-my-prizes",
                             "39-invitation"})
        EXPECT_TRUE(hasShot(name)) << name;

    // The gold card's picture; the wheel with its sector 0 (0xFFE13A) at the top.
    const auto card = shot("32-membership-card");
    ASSERT_NE(card, nullptr);
    EXPECT_GT(count(*card, CGRectMake(90, 140, 20, 20), [](const Pixel& p) { return p.red > 200 && p.green > 150 && p.blue < 150; }),
              1200);
    const auto wheel = shot("34-wheel");
    ASSERT_NE(wheel, nullptr);
    EXPECT_GT(count(*wheel, CGRectMake(178, 233, 4, 4), [](const Pixel& p) { return near(p, 0xFF, 0xE1, 0x3A); }), 40);
    // The logo pill names the chain: the white stem of its "P" right of the gold coin; the heading ribbon
    // names the page: the dark red of "LUCKY" on its gold, left of its middle.
    EXPECT_GT(count(*wheel, CGRectMake(34, 82, 5, 12), [](const Pixel& p) { return p.red > 230 && p.green > 230 && p.blue > 230; }),
              40);
    EXPECT_GT(count(*wheel, CGRectMake(100, 114, 40, 16), [](const Pixel& p) { return near(p, 0x8C, 0x0A, 0x1A); }), 300);

    // The invitation's page colour around its white QR frame.
    const auto invitation = shot("39-invitation");
    ASSERT_NE(invitation, nullptr);
    EXPECT_GT(count(*invitation, CGRectMake(10, 100, 60, 60), [](const Pixel& p) { return near(p, 0xED, 0x48, 0x2A); }), 10000);
    // Its white frame: the margin left of the QR symbol.
    EXPECT_GT(count(*invitation, CGRectMake(91, 100, 8, 100), [](const Pixel& p) { return near(p, 255, 255, 255); }), 3000);
}

TEST_F(MembershipTourTest, TheGiftOfferedAtStartUpSignsUpANewMemberWithTheSentCode) {
    ASSERT_NO_FATAL_FAILURE(startService({{"PLUMORA_DEMO_FLAGS", "gift"}}));
    ASSERT_EQ(runTour("membership-gift.tour"), 0) << app->standardError() << app->standardOutput();
    for (const char* name : {"40-gift-form", "41-gift-code-sent", "42-gift-store-chooser", "43-gift-success",
                             "44-gift-coupon-tab", "45-gift-coupons"})
        EXPECT_TRUE(hasShot(name)) << name;
}
