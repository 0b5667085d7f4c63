#include <fstream>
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

// A tap on a text that several rows show (each order to pay has its "Cancel") takes the one highest on
// the screen: the first order is the one cancelled, and the next comes up.
TEST_F(OrdersTourTest, ATapOnATextOfSeveralRowsTakesTheTopmost) {
    const std::string tour = home.path() + "/cancel-first.tour";
    std::ofstream(tour) << "wait 1.3\ndrag 280 300 40 300\nwait 0.6\ndrag 280 300 40 300\nwait 0.6\ndrag 280 300 40 300\n"
                           "wait 0.6\ntap at 160 300\nwait 1\ntap \"关闭\"\nwait 2\n"
                           "tap \"Messages\"\nwait 1\ntap at 160 177\ntype \"13800138000\"\ntap \"Get code\"\nwait 1.5\n"
                           "type \"123456\"\ntap at 160 287\nwait 1.5\ntap \"长沙\"\nwait 0.5\ntap \"Furong\"\nwait 1.5\n"
                           "open \"molvane-plumora://type=my\"\nwait 2\ntap \"To pay\"\nwait 2\nshot to-pay\n"
                           "tap \"Cancel\"\nwait 1\ntap \"OK\"\nwait 3\nshot cancelled\n";
    ASSERT_EQ(runApp({"--tour", tour, "--shots", shots}), 0) << app->standardError();
    const auto toPay = shot("to-pay");
    const auto cancelled = shot("cancelled");
    ASSERT_TRUE(toPay && cancelled);
    const CGRect firstTotal = CGRectMake(60, 285, 90, 25);
    ASSERT_TRUE(sameInk(redInk(*toPay, firstTotal), redInkOfText("\xEF\xBF\xA5" "467"))) << "two orders to pay, ¥467 first";
    EXPECT_TRUE(sameInk(redInk(*cancelled, CGRectMake(60, 205, 90, 25)), redInkOfText("\xEF\xBF\xA5" "59")))
        << "the first order cancelled, the next comes up";
}

}  // namespace
