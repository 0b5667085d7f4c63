#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/MoneyAmount.h"
#include "orders/MoneyText.h"
#include "tests/runner/TourFixture.h"

namespace {

using BuyTourTest = TourFixture;

// The buy tour: the scanned tote bag goes into the cart beside the demo's goods (the tour checks out
// "Check out(5)"), the order holds it, and, as the bag is overseas goods, each merchant's parcel is an
// order paid on its own: their amounts add up to the total the confirmation showed.
TEST_F(BuyTourTest, TheScannedBagIsOrderedAndTheParcelsAskTheConfirmedTotal) {
    ASSERT_EQ(runTour("buy.tour"), 0) << app->standardError();
    const auto confirmation = shot("buy-04-confirmation");
    const auto cashier = shot("buy-05-cashier");
    const auto lastParcel = shot("buy-05c-last-parcel");
    ASSERT_TRUE(confirmation && cashier && lastParcel);

    // The scarf and mug less their promotion and the shop's coupon, shipped free; the gift box with its
    // freight; the bag.
    struct Parcel {
        const CGContext& shot;
        CGRect amount;
        const char* text;
    };
    const Parcel parcels[] = {{*cashier, CGRectMake(60, 340, 140, 25), "138.80"},
                              {*cashier, CGRectMake(60, 452, 140, 25), "53.50"},
                              {*lastParcel, CGRectMake(60, 528, 140, 25), "129.00"}};
    MoneyAmount sum;
    for (const Parcel& parcel : parcels) {
        EXPECT_TRUE(sameInk(redInk(parcel.shot, parcel.amount), redInkOfText(std::string("\xEF\xBF\xA5") + parcel.text)))
            << parcel.text;
        sum += MoneyAmount::fromText(parcel.text);
    }
    EXPECT_TRUE(sameInk(redInk(*confirmation, confirmedTotal()), redInkOfText(MoneyText::yenText(sum))));
}

// The completed order whose refund the tour asks: opened again, it no longer offers "Request a refund"
// on its last goods, and the refunds list holds it above the order that was in refund before.
TEST_F(BuyTourTest, ARefundAskedShowsUnderWayInTheOrderAndInTheRefundsList) {
    ASSERT_EQ(runTour("buy.tour"), 0) << app->standardError();
    const auto completed = shot("buy-08-completed-order");
    const auto underWay = shot("buy-10b-refund-under-way");
    const auto refunds = shot("buy-10d-refunds");
    ASSERT_TRUE(completed && underWay && refunds);
    const auto red = [](const Pixel& p) { return p.red > 200 && p.green < 110 && p.blue < 110; };
    const CGRect refundButton = CGRectMake(235, 276, 70, 25);
    EXPECT_GT(count(*completed, refundButton, red), 100);
    EXPECT_EQ(count(*underWay, refundButton, red), 0);
    // Each order's header names its state in red at the right: a second header stands under the first
    // order's goods and summary.
    EXPECT_GT(count(*refunds, CGRectMake(230, 80, 80, 30), red), 200);
    EXPECT_GT(count(*refunds, CGRectMake(230, 500, 80, 36), red), 200) << "a second order in refund, under the first";
}

}  // namespace
