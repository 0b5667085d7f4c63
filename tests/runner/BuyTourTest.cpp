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

}  // namespace
