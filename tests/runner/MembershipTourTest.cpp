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

constexpr double kProgramTime = 240;

// The membership tours (tools/tours/membership.tour and membership-gift.tour) run by the plumora
// program against the demo service, from a first launch.
class MembershipTourTest : public ::testing::Test {
protected:
    void startService(const std::string& flags) {
        service = std::make_unique<ChildProcess>(
            std::vector<std::string>{PLUMORA_DEMO_SERVICE_PROGRAM, "--data", home.path() + "/demo-service", "--demo",
                                     PLUMORA_DEMO_DIRECTORY},
            std::map<std::string, std::string>{{"PLUMORA_DEMO_FLAGS", flags}});
        ASSERT_TRUE(service->started());
        const auto ready = service->readLine(kProgramTime);
        ASSERT_TRUE(ready) << service->standardError();
        const size_t settingsAt = ready->find(" settings ");
        ASSERT_NE(settingsAt, std::string::npos) << *ready;
        settings = ready->substr(settingsAt + 10);
    }

    int runTour(const std::string& name) {
        const std::string tour = fs::path(PLUMORA_DEMO_DIRECTORY).parent_path() / "tools" / "tours" / name;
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

    std::unique_ptr<CGContext> picture(const std::string& name) const {
        const auto image = UIImage::imageWithContentsOfFile((fs::path(shots) / (name + ".png")).string());
        if (!image) return nullptr;
        const CGSize pixels = CGSizeMake(image->size().width * image->scale(), image->size().height * image->scale());
        auto context = std::make_unique<CGContext>(pixels, true, 1);
        context->drawImage(*image, CGRectMake(0, 0, pixels.width, pixels.height));
        return context;
    }
    // The pixels of a rectangle of a shot (in points of the 320 × 568 screen) that pass.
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
    static bool near(const Pixel& p, int red, int green, int blue) {
        return std::abs(p.red - red) < 24 && std::abs(p.green - green) < 24 && std::abs(p.blue - blue) < 24;
    }

    TestHome home;
    std::unique_ptr<ChildProcess> service;
    std::unique_ptr<ChildProcess> app;
    std::string settings;
    std::string shots = home.path() + "/shots";
};

}  // namespace

TEST_F(MembershipTourTest, TheCardBindingWheelPrizesAndInvitation) {
    startService("");
    ASSERT_EQ(runTour("membership.tour"), 0) << app->standardError() << app->standardOutput();
    for (const char* name : {"30-coupon-banners", "31-membership-card-guide", "32-membership-card", "33-card-binding",
                             "34-wheel", "35-wheel-spinning", "36-wheel-result", "37-prize-detail", "38-my-prizes",
                             "39-invitation"})
        EXPECT_TRUE(fs::exists(fs::path(shots) / (std::string(name) + ".png"))) << name;

    // The gold card's picture; the wheel with its sector 0 (0xFFE13A) at the top.
    const auto card = picture("32-membership-card");
    ASSERT_NE(card, nullptr);
    EXPECT_GT(count(*card, CGRectMake(90, 140, 20, 20), [](const Pixel& p) { return p.red > 200 && p.green > 150 && p.blue < 150; }),
              1200);
    const auto wheel = picture("34-wheel");
    ASSERT_NE(wheel, nullptr);
    EXPECT_GT(count(*wheel, CGRectMake(178, 233, 4, 4), [](const Pixel& p) { return near(p, 0xFF, 0xE1, 0x3A); }), 40);

    // The invitation's page colour around its white QR frame.
    const auto invitation = picture("39-invitation");
    ASSERT_NE(invitation, nullptr);
    EXPECT_GT(count(*invitation, CGRectMake(10, 100, 60, 60), [](const Pixel& p) { return near(p, 0xED, 0x48, 0x2A); }), 10000);
    // Its white frame: the margin left of the QR symbol.
    EXPECT_GT(count(*invitation, CGRectMake(91, 100, 8, 100), [](const Pixel& p) { return near(p, 255, 255, 255); }), 3000);
}

TEST_F(MembershipTourTest, TheGiftOfferedAtStartUpSignsUpANewMemberWithTheSentCode) {
    startService("gift");
    ASSERT_EQ(runTour("membership-gift.tour"), 0) << app->standardError() << app->standardOutput();
    for (const char* name : {"40-gift-form", "41-gift-code-sent", "42-gift-store-chooser", "43-gift-success",
                             "44-gift-coupon-tab", "45-gift-coupons"})
        EXPECT_TRUE(fs::exists(fs::path(shots) / (std::string(name) + ".png"))) << name;
}
