#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIImage.h"
#include "tests/runner/ChildProcess.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/PixelReading.h"

namespace {

namespace fs = std::filesystem;

constexpr double kProgramTime = 180;

// The quick-delivery tour (tools/tours/quick-delivery.tour) run by the plumora program against the demo
// service, on a phone placed where the demo's device settings say, with no one signed in until settling.
class QuickDeliveryTourTest : public ::testing::Test {
protected:
    void SetUp() override {
        service = std::make_unique<ChildProcess>(
            std::vector<std::string>{PLUMORA_DEMO_SERVICE_PROGRAM, "--data", home.path() + "/demo-service", "--demo",
                                     PLUMORA_DEMO_DIRECTORY},
            std::map<std::string, std::string>{});
        ASSERT_TRUE(service->started());
        const auto ready = service->readLine(kProgramTime);
        ASSERT_TRUE(ready) << service->standardError();
        const size_t settingsAt = ready->find(" settings ");
        ASSERT_NE(settingsAt, std::string::npos) << *ready;
        settings = ready->substr(settingsAt + 10);
    }

    int runTour() {
        const std::string tour = fs::path(PLUMORA_DEMO_DIRECTORY).parent_path() / "tools" / "tours" / "quick-delivery.tour";
        app = std::make_unique<ChildProcess>(
            std::vector<std::string>{PLUMORA_PROGRAM, "--tour", tour, "--shots", shots},
            std::map<std::string, std::string>{{"PLUMORA_HOME", home.path() + "/app"},
                                               {"PLUMORA_SETTINGS", settings},
                                               {"PLUMORA_SCREENSHOTS", ""},
                                               {"DISPLAY", ""},
                                               {"WAYLAND_DISPLAY", ""}});
        EXPECT_TRUE(app->started());
        const auto status = app->waitForExit(kProgramTime);
        EXPECT_TRUE(status) << "the app did not end";
        return status.value_or(-1);
    }

    static std::unique_ptr<CGContext> picture(const fs::path& path) {
        const auto image = UIImage::imageWithContentsOfFile(path.string());
        if (!image) return nullptr;
        const CGSize pixels = CGSizeMake(image->size().width * image->scale(), image->size().height * image->scale());
        auto context = std::make_unique<CGContext>(pixels, true, 1);
        context->drawImage(*image, CGRectMake(0, 0, pixels.width, pixels.height));
        return context;
    }
    // The share of the points in a rectangle of a shot (in points of the 320 × 568 screen) that pass.
    template <class Test>
    static int count(const CGContext& shot, CGRect rect, Test test) {
        const NSData pixels = shot.bgraPixels();
        const size_t width = static_cast<size_t>(shot.size().width);
        int n = 0;
        for (int y = static_cast<int>(rect.origin.y * 2); y < static_cast<int>(CGRectGetMaxY(rect) * 2); ++y)
            for (int x = static_cast<int>(rect.origin.x * 2); x < static_cast<int>(CGRectGetMaxX(rect) * 2); ++x)
                n += test(pixelAt(pixels, width, static_cast<size_t>(x), static_cast<size_t>(y))) ? 1 : 0;
        return n;
    }

    TestHome home;
    std::unique_ptr<ChildProcess> service;
    std::unique_ptr<ChildProcess> app;
    std::string settings;
    std::string shots = home.path() + "/shots";
};

}  // namespace

TEST_F(QuickDeliveryTourTest, TheTourFindsTheStoreThatDeliversToATypedAddressAndSettlesItsCart) {
    ASSERT_EQ(runTour(), 0) << app->standardError() << app->standardOutput();
    for (const char* name : {"30-home-end", "31-address-search", "32-nearby", "33-city-list", "34-shenzhen-ranges",
                             "35-typed-address", "36-store-page", "37-store-page-scrolled", "38-store-search", "39-store-goods", "40-added-to-cart",
                             "41-cart-panel", "42-login", "43-order-confirmation"})
        EXPECT_TRUE(fs::exists(fs::path(shots) / (std::string(name) + ".png"))) << name;

    const auto red = [](const Pixel& p) { return p.red > 200 && p.green < 110 && p.blue < 110; };
    const auto dark = [](const Pixel& p) { return p.red < 150 && p.green < 150 && p.blue < 150; };
    // The located row names the phone's street in red, beside its red target.
    const auto search = picture(fs::path(shots) / "31-address-search.png");
    ASSERT_NE(search, nullptr);
    EXPECT_GT(count(*search, CGRectMake(10, 110, 30, 30), red), 20);
    EXPECT_GT(count(*search, CGRectMake(48, 112, 120, 24), red), 60);
    // Nearby addresses and the stores delivering there, in red at the right of each row.
    const auto nearby = picture(fs::path(shots) / "32-nearby.png");
    ASSERT_NE(nearby, nullptr);
    EXPECT_GT(count(*nearby, CGRectMake(250, 70, 60, 24), red), 40);
    EXPECT_GT(count(*nearby, CGRectMake(250, 290, 60, 24), red), 40);
    // Matches of the typed address.
    const auto typed = picture(fs::path(shots) / "35-typed-address.png");
    ASSERT_NE(typed, nullptr);
    EXPECT_GT(count(*typed, CGRectMake(10, 110, 100, 24), dark), 60);
    EXPECT_GT(count(*typed, CGRectMake(250, 110, 60, 24), red), 40);
    // The picked store's page: its name at the right of the bar, its goods, the cart bar at the bottom.
    const auto page = picture(fs::path(shots) / "36-store-page.png");
    ASSERT_NE(page, nullptr);
    EXPECT_GT(count(*page, CGRectMake(260, 30, 55, 24), red), 30);
    EXPECT_GT(count(*page, CGRectMake(130, 325, 180, 30), dark), 60);
    EXPECT_GT(count(*page, CGRectMake(5, 520, 50, 45), red), 200);
    // Searching the store: the field in the bar with its cancel button, the store's hot words below.
    const auto prompt = picture(fs::path(shots) / "38-store-search.png");
    ASSERT_NE(prompt, nullptr);
    EXPECT_GT(count(*prompt, CGRectMake(262, 30, 40, 24), dark), 30);
    EXPECT_GT(count(*prompt, CGRectMake(16, 146, 270, 80), dark), 150);
    // The cart panel holds the store's goods, chosen, with their total in red.
    const auto panel = picture(fs::path(shots) / "41-cart-panel.png");
    ASSERT_NE(panel, nullptr);
    EXPECT_GT(count(*panel, CGRectMake(114, 325, 100, 16), dark), 60);
    EXPECT_GT(count(*panel, CGRectMake(16, 350, 16, 16), red), 40);
    EXPECT_GT(count(*panel, CGRectMake(105, 532, 55, 20), red), 60);
    // Settled: the order confirmation lists the store's parcel with its goods' pictures and the submit button.
    const auto teal = [](const Pixel& p) { return p.green > 120 && p.red < 100; };
    const auto confirmation = picture(fs::path(shots) / "43-order-confirmation.png");
    ASSERT_NE(confirmation, nullptr);
    EXPECT_GT(count(*confirmation, CGRectMake(41, 242, 42, 18), dark), 40);
    EXPECT_GT(count(*confirmation, CGRectMake(20, 290, 50, 50), teal), 200);
    EXPECT_GT(count(*confirmation, CGRectMake(228, 530, 75, 25), red), 800);
}
