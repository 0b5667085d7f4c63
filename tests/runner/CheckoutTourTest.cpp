#include <string>

#include <gtest/gtest.h>

#include "tests/runner/TourFixture.h"

namespace {

using CheckoutTourTest = TourFixture;

// The checkout tour of tools/tours against the demo service, as scripts/run starts the two programs: a
// member signs in, checks the cart out, changes a coupon on the confirmation, submits and pays; the
// cashier asks what the confirmation showed with the coupon changed.
TEST_F(CheckoutTourTest, TheCartIsCheckedOutConfirmedAndPaid) {
    ASSERT_EQ(runTour("checkout.tour"), 0) << app->standardError();
    for (const char* name : {"checkout-01-cart", "checkout-02-confirmation", "checkout-03-coupons", "checkout-04-coupon-changed",
                             "checkout-05-groups-invoice-remark", "checkout-07-cashier", "checkout-08-paid"})
        EXPECT_TRUE(hasShot(name)) << name;
    const auto confirmation = shot("checkout-05-groups-invoice-remark");
    const auto cashier = shot("checkout-07-cashier");
    ASSERT_TRUE(confirmation && cashier);
    EXPECT_TRUE(sameInk(redInk(*cashier, askedTotal()), redInk(*confirmation, confirmedTotal())));
}

// The pickup tour: the cart checked out for pickup in store, submitted; the cashier asks what the
// confirmation with the pickup point showed.
TEST_F(CheckoutTourTest, ThePickupCashierAsksWhatTheConfirmationShowed) {
    ASSERT_EQ(runTour("pickup.tour"), 0) << app->standardError();
    const auto confirmation = shot("pickup-04-confirmation-with-point");
    const auto cashier = shot("pickup-05-cashier");
    ASSERT_TRUE(confirmation && cashier);
    EXPECT_TRUE(sameInk(redInk(*cashier, askedTotal()), redInk(*confirmation, confirmedTotal())));
}

}  // namespace
