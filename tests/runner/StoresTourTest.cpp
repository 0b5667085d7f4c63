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

// The session of the demo member as the app keeps it in its defaults: a member with a mobile number,
// which the queueing section needs.
constexpr const char* kMemberDefaults = R"({"format": "plumora-plist", "version": 1, "root": {"dictionary": {
  "user": {"dictionary": {"user_id": {"integer": 20170518}, "access_token": {"string": "demo-member-token"},
                          "phone": {"string": "13800138000"}, "store_code": {"string": "S001"}}}}}})";

// The stores tour (tools/tours/stores.tour) run by the plumora program against the demo service, for
// the demo member.
class StoresTourTest : public ::testing::Test {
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
        const std::string tour = fs::path(PLUMORA_DEMO_DIRECTORY).parent_path() / "tools" / "tours" / "stores.tour";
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

TEST_F(StoresTourTest, TheTourOpensAMerchantSortsItAndTakesANumberForTheDemoMember) {
    ASSERT_EQ(runTour(), 0) << app->standardError() << app->standardOutput();
    for (const char* name : {"08-merchant", "09-merchant-price", "10-queue", "11-restaurant", "12-party-size",
                             "13-number-taken", "14-my-numbers"})
        EXPECT_TRUE(fs::exists(fs::path(shots) / (std::string(name) + ".png"))) << name;

    const auto red = [](const Pixel& p) { return p.red > 200 && p.green < 110 && p.blue < 110; };
    // The price sort in red on the sort bar, which the first goods row follows.
    const auto sorted = picture(fs::path(shots) / "09-merchant-price.png");
    ASSERT_NE(sorted, nullptr);
    EXPECT_GT(count(*sorted, CGRectMake(225, 64, 60, 34), red), 20);
    // The restaurants with their waiting tables in red at the right.
    const auto queue = picture(fs::path(shots) / "10-queue.png");
    ASSERT_NE(queue, nullptr);
    EXPECT_GT(count(*queue, CGRectMake(240, 100, 40, 40), red), 20);
    // The member's numbers: the first one still in force, with its red button.
    const auto mine = picture(fs::path(shots) / "14-my-numbers.png");
    ASSERT_NE(mine, nullptr);
    EXPECT_GT(count(*mine, CGRectMake(224, 187, 80, 30), red), 20);
}
