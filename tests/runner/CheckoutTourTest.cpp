#include <string>

#include <gtest/gtest.h>

#include "tests/runner/TourFixture.h"

namespace {

using CheckoutTourTest = TourFixture;

// The checkout tour of tools/tours against the demo service, as scripts/run starts the two programs: a
// member signs in, checks the cart out, changes a coupon on the confirmation, submits and pays.
TEST_F(CheckoutTourTest, TheCartIsCheckedOutConfirmedAndPaid) {
    ASSERT_EQ(runTour("checkout.tour"), 0) << app->standardError();
    for (const char* name : {"checkout-01-cart", "checkout-02-confirmation", "checkout-03-coupons", "checkout-04-coupon-changed",
                             "checkout-05-groups-invoice-remark", "checkout-07-cashier", "checkout-08-paid"})
        EXPECT_TRUE(hasShot(name)) << name;
}

}  // namespace
