#include <string>

#include <gtest/gtest.h>

#include "common/StyleGuide_iPhone.h"
#include "tests/runner/TourFixture.h"

namespace {

// The quick-delivery tour (tools/tours/quick-delivery.tour) run by the plumora program against the demo
// service, on a phone placed where the demo's device settings say, with no one signed in until settling.
using QuickDeliveryTourTest = TourFixture;

}  // namespace

TEST_F(QuickDeliveryTourTest, TheTourFindsTheStoreThatDeliversToATypedAddressAndSettlesItsCart) {
    ASSERT_EQ(runTour("quick-delivery.tour"), 0) << app->standardError() << app->standardOutput();
    for (const char* name : {"30-home-end", "30b-nearest-store", "31-address-search", "32-nearby", "33-city-list", "34-shenzhen-ranges",
                             "35-typed-address", "36-store-page", "37-store-page-scrolled", "38-store-search", "39-store-goods", "40-added-to-cart",
                             "41-cart-panel", "42-login", "43-order-confirmation"})
        EXPECT_TRUE(hasShot(name)) << name;

    const auto red = [](const Pixel& p) { return p.red > 200 && p.green < 110 && p.blue < 110; };
    const auto dark = [](const Pixel& p) { return p.red < 150 && p.green < 150 && p.blue < 150; };
    // Quick delivery opens at the store nearest the phone: its name at the right of the bar, over its
    // goods.
    const auto nearest = shot("30b-nearest-store");
    ASSERT_NE(nearest, nullptr);
    EXPECT_TRUE(sameInk(redInk(*nearest, CGRectMake(260, 30, 58, 24)), redInkOfText("张江店", StyleGuide_iPhone::smallFontStyle())));
    EXPECT_GT(count(*nearest, CGRectMake(130, 325, 180, 30), dark), 60);
    // The located row names the phone's street in red, beside its red target.
    const auto search = shot("31-address-search");
    ASSERT_NE(search, nullptr);
    EXPECT_GT(count(*search, CGRectMake(10, 110, 30, 30), red), 20);
    EXPECT_GT(count(*search, CGRectMake(48, 112, 120, 24), red), 60);
    // Nearby addresses and the stores delivering there, in red at the right of each row.
    const auto nearby = shot("32-nearby");
    ASSERT_NE(nearby, nullptr);
    EXPECT_GT(count(*nearby, CGRectMake(250, 70, 60, 24), red), 40);
    EXPECT_GT(count(*nearby, CGRectMake(250, 290, 60, 24), red), 40);
    // Matches of the typed address.
    const auto typed = shot("35-typed-address");
    ASSERT_NE(typed, nullptr);
    EXPECT_GT(count(*typed, CGRectMake(10, 110, 100, 24), dark), 60);
    EXPECT_GT(count(*typed, CGRectMake(250, 110, 60, 24), red), 40);
    // The keyboard under them: rows of white keys, each with its letter.
    const auto white = [](const Pixel& p) { return p.red > 245 && p.green > 245 && p.blue > 245; };
    EXPECT_GT(count(*typed, CGRectMake(0, 352, 320, 216), white), 80000);
    EXPECT_GT(count(*typed, CGRectMake(0, 352, 320, 216), dark), 3000);
    // The picked store's page: its name at the right of the bar, its goods, the cart bar at the bottom.
    const auto page = shot("36-store-page");
    ASSERT_NE(page, nullptr);
    EXPECT_GT(count(*page, CGRectMake(260, 30, 55, 24), red), 30);
    EXPECT_GT(count(*page, CGRectMake(130, 325, 180, 30), dark), 60);
    EXPECT_GT(count(*page, CGRectMake(5, 520, 50, 45), red), 200);
    // Searching the store: the field in the bar with its cancel button, the store's hot words below.
    const auto prompt = shot("38-store-search");
    ASSERT_NE(prompt, nullptr);
    EXPECT_GT(count(*prompt, CGRectMake(262, 30, 40, 24), dark), 30);
    EXPECT_GT(count(*prompt, CGRectMake(16, 146, 270, 80), dark), 150);
    // One more of the goods into the cart: the bar's badge and total change at once, and its check-out
    // button counts one more.
    const auto goods = shot("39-store-goods");
    const auto added = shot("40-added-to-cart");
    ASSERT_NE(goods, nullptr);
    ASSERT_NE(added, nullptr);
    EXPECT_GT(differing(*goods, *added, CGRectMake(40, 515, 22, 22)), 40) << "the badge";
    EXPECT_GT(differing(*goods, *added, CGRectMake(100, 528, 60, 30)), 200) << "the total";
    EXPECT_GT(differing(*goods, *added, CGRectMake(225, 528, 80, 30)), 40) << "the check-out button's count";
    // The cart panel holds the store's goods, chosen, with their total in red: before anyone signs in,
    // only the eggs just put in the cart.
    const auto panel = shot("41-cart-panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_GT(count(*panel, CGRectMake(114, 405, 100, 16), dark), 60);
    EXPECT_GT(count(*panel, CGRectMake(16, 430, 16, 16), red), 40);
    EXPECT_LT(count(*panel, CGRectMake(114, 325, 100, 16), dark), 10) << "no row of the demo member's above it";
    EXPECT_GT(count(*panel, CGRectMake(105, 532, 55, 20), red), 60);
    // Settled: the order confirmation lists the store's parcel with its goods' pictures and the submit button.
    const auto eggs = [](const Pixel& p) { return p.red > 180 && p.green > 110 && p.green < 200 && p.blue < 160 && p.red - p.blue > 60; };
    const auto confirmation = shot("43-order-confirmation");
    ASSERT_NE(confirmation, nullptr);
    EXPECT_GT(count(*confirmation, CGRectMake(41, 242, 42, 18), dark), 40);
    EXPECT_GT(count(*confirmation, CGRectMake(20, 290, 50, 50), eggs), 1000) << "the eggs' picture";
    EXPECT_GT(count(*confirmation, CGRectMake(228, 530, 75, 25), red), 800);
}

// The quick-delivery road: one more of a goods by its row's "+" in the cart panel is answered, so the cart
// bar's total and check-out count follow; the order settled from there is submitted, and the cashier
// asks what the confirmation showed.
TEST_F(QuickDeliveryTourTest, ThePanelsStepperChangesTheTotalAndTheCashierAsksTheConfirmedTotal) {
    ASSERT_EQ(runTour("quick-delivery-road.tour"), 0) << app->standardError() << app->standardOutput();
    EXPECT_TRUE(hasShot("00-nearest-store"));
    const auto panel = shot("08-cart-panel");
    const auto stepped = shot("08b-cart-panel-one-more");
    ASSERT_TRUE(panel && stepped);
    EXPECT_GT(differing(*panel, *stepped, CGRectMake(100, 528, 60, 30)), 200) << "the total";
    EXPECT_GT(differing(*panel, *stepped, CGRectMake(225, 528, 80, 30)), 40) << "the check-out button's count";

    const auto confirmation = shot("09-order-confirmation");
    const auto cashier = shot("10-cashier");
    ASSERT_TRUE(confirmation && cashier);
    EXPECT_TRUE(sameInk(redInk(*cashier, askedTotal()), redInk(*confirmation, confirmedTotal())));
}

// Quick delivery at another store than the nearest: the address of the nearby list's second page opens
// 金桥店's own page, with goods of its own; its goods alone are in the cart, settled in its parcel at its
// price and freight, and the cashier asks that. A Shenzhen address's store, without shelves in the demo,
// says in an alert that it does not deliver there.
TEST_F(QuickDeliveryTourTest, AnotherStoreShowsItsOwnShelvesAndSettlesItsOwnParcel) {
    ASSERT_EQ(runTour("quick-delivery-stores.tour"), 0) << app->standardError() << app->standardOutput();
    const auto nearest = shot("50-nearest-store");
    const auto other = shot("52-other-store-page");
    ASSERT_TRUE(nearest && other);
    EXPECT_TRUE(sameInk(redInk(*other, CGRectMake(260, 30, 58, 24)), redInkOfText("金桥店", StyleGuide_iPhone::smallFontStyle())));
    EXPECT_GT(differing(*nearest, *other, CGRectMake(130, 325, 180, 30)), 200) << "another store's goods";

    const auto confirmation = shot("56-order-confirmation");
    const auto cashier = shot("57-cashier");
    ASSERT_TRUE(confirmation && cashier);
    EXPECT_TRUE(sameInk(redInk(*confirmation, confirmedTotal()), redInkOfText("\xEF\xBF\xA5" "43"))) << "the beans and the freight";
    EXPECT_TRUE(sameInk(redInk(*cashier, askedTotal()), redInk(*confirmation, confirmedTotal())));

    const auto ranges = shot("58-shenzhen-ranges");
    const auto closed = shot("59-store-not-delivering");
    ASSERT_TRUE(ranges && closed);
    const auto red = [](const Pixel& p) { return p.red > 200 && p.green < 110 && p.blue < 110; };
    EXPECT_GT(count(*closed, CGRectMake(185, 335, 90, 30), red), 1500) << "the alert's button";
    EXPECT_EQ(count(*ranges, CGRectMake(185, 335, 90, 30), red), 0);
    EXPECT_TRUE(hasShot("60-mall-home"));
}
