#include <string>

#include <gtest/gtest.h>

#include "tests/runner/TourFixture.h"

namespace {

using OrdersTourTest = TourFixture;

// The orders tour of tools/tours against the demo service, as scripts/run starts the two programs: a
// member signs in, the app is opened with an order's address, shows the order and goes to the cashier.
TEST_F(OrdersTourTest, AnOrderOpenedByItsAddressIsShownAndReachesTheCashier) {
    ASSERT_EQ(runTour("orders.tour"), 0) << app->standardError();
    for (const char* name : {"orders-01-detail-to-pay", "orders-02-detail-scrolled", "orders-03-cashier"})
        EXPECT_TRUE(hasShot(name)) << name;
}

}  // namespace
