#include <string>

#include <gtest/gtest.h>

#include "orders/MoneyText.h"
#include "tests/runner/TourFixture.h"

namespace {

// The shop road (tools/tours/shop-road.tour): the tour signs the demo member in itself.
using ShopRoadTourTest = TourFixture;

}  // namespace

// The vest put in the cart from 潮流服饰's home is in the cart under that shop and is checked out at its
// own price; the shop's ¥10 coupon taken on its home reads taken in the cart's coupon sheet, is offered
// at the checkout and takes its ¥10 off there, and is among the member's online coupons.
TEST_F(ShopRoadTourTest, AVestFromItsShopsHomeAndACouponTakenThereAreTheMembersWhereverTheyShow) {
    ASSERT_EQ(runTour("shop-road.tour"), 0) << app->standardError() << app->standardOutput();
    const auto cart = shot("shop-road-02-cart");
    const auto sheet = shot("shop-road-03-coupon-sheet");
    const auto confirmation = shot("shop-road-04-confirmation");
    const auto chosen = shot("shop-road-06-coupon-chosen");
    const auto mine = shot("shop-road-07-my-online-coupons");
    ASSERT_TRUE(cart && sheet && confirmation && chosen && mine);
    const auto red = [](const Pixel& p) { return p.red > 200 && p.green < 110 && p.blue < 110; };
    const auto lightGrey = [](const Pixel& p) { return p.red == p.green && p.green == p.blue && std::abs(p.red - 238) < 4; };

    // The third row of 潮流服饰's group, under the scarf and the mugs: the vest's slate-blue picture.
    const auto slate = [](const Pixel& p) { return std::abs(p.red - 84) < 12 && std::abs(p.green - 110) < 12 && std::abs(p.blue - 122) < 12; };
    EXPECT_GT(count(*cart, CGRectMake(42, 284, 60, 64), slate), 1000);

    // The shop's three coupons, the first one taken: its button filled light grey without red, the next
    // one's white with its red frame and title.
    const CGRect taken = CGRectMake(226, 244, 76, 26), next = CGRectOffset(taken, 0, 90);
    EXPECT_GT(count(*sheet, taken, lightGrey), 5000);
    EXPECT_EQ(count(*sheet, taken, red), 0);
    EXPECT_LT(count(*sheet, next, lightGrey), 100);
    EXPECT_GT(count(*sheet, next, red), 150);
    EXPECT_GT(count(*sheet, CGRectMake(16, 410, 60, 40), red), 300) << "a third coupon's value";

    // The scarf less its promotion, the mugs and the vest less the shop's ¥20, shipped free; the gift box
    // with its freight. Then the taken ¥10 chosen instead of the ¥20.
    EXPECT_TRUE(sameInk(redInk(*confirmation, confirmedTotal()), redInkOfText(MoneyText::yenText(MoneyAmount::fromText("331.3")))));
    EXPECT_TRUE(sameInk(redInk(*chosen, confirmedTotal()), redInkOfText(MoneyText::yenText(MoneyAmount::fromText("341.3")))));

    // The member's online coupons: the shop's two of the demo, and a third, the one taken.
    EXPECT_GT(count(*mine, CGRectMake(20, 455, 90, 50), red), 500);
}
