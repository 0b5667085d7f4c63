#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/runner/ChildProcess.h"
#include "tests/support/TestHome.h"

namespace {

namespace fs = std::filesystem;

constexpr double kProgramTime = 180;

// The orders tour of tools/tours against the demo service, as scripts/run starts the two programs: a
// member signs in, the app is opened with an order's address, shows the order and goes to the cashier.
TEST(OrdersTourTest, AnOrderOpenedByItsAddressIsShownAndReachesTheCashier) {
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
    ChildProcess app({PLUMORA_PROGRAM, "--tour", "tools/tours/orders.tour", "--shots", shots},
                     {{"PLUMORA_HOME", home.path() + "/app"},
                      {"PLUMORA_SETTINGS", ready->substr(settingsAt + 10)},
                      {"PLUMORA_SCREENSHOTS", ""},
                      {"DISPLAY", ""},
                      {"WAYLAND_DISPLAY", ""}});
    ASSERT_TRUE(app.started());
    ASSERT_EQ(app.waitForExit(kProgramTime).value_or(-1), 0) << app.standardError();
    for (const char* name : {"orders-01-detail-to-pay", "orders-02-detail-scrolled", "orders-03-cashier"})
        EXPECT_TRUE(fs::exists(fs::path(shots) / (std::string(name) + ".png"))) << name;
}

}  // namespace
