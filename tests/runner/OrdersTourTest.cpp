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

// The order cancelled in the orders to pay leaves that list, the account tab's To pay badge moves and
// To ship's does not, and an order's Tracking opens its tracking page, which names its state in red.
TEST_F(OrdersTourTest, ACancelledOrderLeavesToPayAndTrackingShowsTheOrder) {
    ASSERT_EQ(runTour("orders.tour"), 0) << app->standardError();
    const auto account = shot("orders-04-account");
    const auto toPay = shot("orders-05-to-pay");
    const auto cancelled = shot("orders-06-cancelled");
    const auto accountAfter = shot("orders-07-account-after-cancel");
    const auto tracking = shot("orders-09-tracking");
    ASSERT_TRUE(account && toPay && cancelled && accountAfter && tracking);

    const CGRect firstTotal = CGRectMake(60, 285, 90, 25);
    EXPECT_TRUE(sameInk(redInk(*toPay, firstTotal), redInkOfText("\xEF\xBF\xA5" "467")));
    EXPECT_TRUE(sameInk(redInk(*cancelled, CGRectMake(60, 205, 90, 25)), redInkOfText("\xEF\xBF\xA5" "59")))
        << "the next order, of one goods, comes up";
    EXPECT_GT(differing(*account, *accountAfter, CGRectMake(48, 243, 20, 20)), 20) << "To pay counts one fewer";
    EXPECT_EQ(differing(*account, *accountAfter, CGRectMake(128, 243, 20, 20)), 0) << "To ship counts as many";

    const auto red = [](const Pixel& p) { return p.red > 200 && p.green < 110 && p.blue < 110; };
    EXPECT_GT(count(*tracking, CGRectMake(15, 98, 100, 20), red), 50);
}

}  // namespace
