#include <filesystem>
#include <fstream>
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

// The demo member's session and the store last chosen on the coupon tab, as the app keeps them in its
// defaults (the app's own domain is named after its bundle identifier).
constexpr const char* kMemberDefaults = R"({"format": "plumora-plist", "version": 1, "root": {"dictionary": {
  "user": {"dictionary": {"user_id": {"integer": 20170518}, "access_token": {"string": "demo-member-token"},
                          "phone": {"string": "13800138000"}, "store_code": {"string": "S001"}}},
  "com.cn.molvanecn.plumora": {"dictionary": {
    "lastChooseStoreForCoupon": {"dictionary": {"mall_id": {"string": "S001"}, "name": {"string": "港湾城店"}}}}}}}})";

// The coupons tour (tools/tours/coupons.tour) run by the plumora program against the demo service,
// for the demo member.
class CouponsTourTest : public ::testing::Test {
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

        const fs::path preferences = fs::path(home.path()) / "app" / "Library" / "Preferences";
        fs::create_directories(preferences);
        std::ofstream(preferences / "defaults.json") << kMemberDefaults;
    }

    int runTour() {
        const std::string tour = fs::path(PLUMORA_DEMO_DIRECTORY).parent_path() / "tools" / "tours" / "coupons.tour";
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
    // The points of a rectangle of a shot (in points of the 320 × 568 screen) that pass.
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

TEST_F(CouponsTourTest, TheTourVisitsTheCouponTabADetailMyCouponsSearchAndARefundsProgress) {
    ASSERT_EQ(runTour(), 0) << app->standardError() << app->standardOutput();
    for (const char* name : {"20-coupon-tab", "21-coupon-nearby", "22-coupon-detail", "23-my-coupons", "24-coupon-search",
                             "25-refunded-coupon", "26-refund-progress"})
        EXPECT_TRUE(fs::exists(fs::path(shots) / (std::string(name) + ".png"))) << name;

    const auto red = [](const Pixel& p) { return p.red > 200 && p.green < 110 && p.blue < 110; };
    // The coupon tab: the Store tab underlined in red, a red value and a red Get button on the first ticket.
    const auto tab = picture(fs::path(shots) / "20-coupon-tab.png");
    ASSERT_NE(tab, nullptr);
    EXPECT_GT(count(*tab, CGRectMake(75, 54, 40, 3), red), 20);
    EXPECT_GT(count(*tab, CGRectMake(235, 300, 70, 22), red), 500);
    // Nearby underlined instead.
    const auto nearby = picture(fs::path(shots) / "21-coupon-nearby.png");
    ASSERT_NE(nearby, nullptr);
    EXPECT_EQ(count(*nearby, CGRectMake(75, 54, 40, 3), red), 0);
    EXPECT_GT(count(*nearby, CGRectMake(135, 54, 40, 3), red), 20);
    // The refund's track: its first two pieces red beside the steps.
    const auto refund = picture(fs::path(shots) / "26-refund-progress.png");
    ASSERT_NE(refund, nullptr);
    EXPECT_GT(count(*refund, CGRectMake(22, 240, 6, 150), red), 150);
}
