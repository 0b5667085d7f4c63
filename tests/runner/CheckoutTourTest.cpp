#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/runner/ChildProcess.h"
#include "tests/support/TestHome.h"

namespace {

namespace fs = std::filesystem;

constexpr double kProgramTime = 180;

// The checkout tour of tools/tours against the demo service, as scripts/run starts the two programs: a
// member signs in, checks the cart out, changes a coupon on the confirmation, submits and pays.
TEST(CheckoutTourTest, TheCartIsCheckedOutConfirmedAndPaid) {
    TestHome home;
    ChildProcess service({PLUMORA_DEMO_SERVICE_PROGRAM, "--data", home.path() + "/demo-service", "--demo",
                          PLUMORA_DEMO_DIRECTORY},
                         {});
    ASSERT_TRUE(service.started());
    const auto ready = service.readLine(kProgramTime);
    ASSERT_TRUE(ready) << service.standardError();
    const size_t settingsAt = ready->find(" settings ");
    ASSERT_NE(settingsAt, std::string::npos) << *ready;

    const std::string shots = home.path() + "/shots";
    ChildProcess app({PLUMORA_PROGRAM, "--tour", "tools/tours/checkout.tour", "--shots", shots},
                     {{"PLUMORA_HOME", home.path() + "/app"},
                      {"PLUMORA_SETTINGS", ready->substr(settingsAt + 10)},
                      {"PLUMORA_SCREENSHOTS", ""},
                      {"DISPLAY", ""},
                      {"WAYLAND_DISPLAY", ""}});
    ASSERT_TRUE(app.started());
    ASSERT_EQ(app.waitForExit(kProgramTime).value_or(-1), 0) << app.standardError();
    for (const char* name : {"checkout-01-cart", "checkout-02-confirmation", "checkout-03-coupons", "checkout-04-coupon-changed",
                             "checkout-05-groups-invoice-remark", "checkout-07-cashier", "checkout-08-paid"})
        EXPECT_TRUE(fs::exists(fs::path(shots) / (std::string(name) + ".png"))) << name;
}

}  // namespace
