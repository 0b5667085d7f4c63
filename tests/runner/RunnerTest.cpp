#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIImage.h"
#include "tests/runner/ChildProcess.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/PixelReading.h"

namespace {

namespace fs = std::filesystem;

// Generous: the programs are built with the sanitizers, and the machine may be busy.
constexpr double kProgramTime = 120;

// The demo service and the plumora program started as scripts/run starts them: the service on a free
// port with a data folder of its own, the app in a fresh home with the service's settings, no display.
class RunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        service = std::make_unique<ChildProcess>(
            std::vector<std::string>{PLUMORA_DEMO_SERVICE_PROGRAM, "--data", home.path() + "/demo-service", "--demo",
                                     PLUMORA_DEMO_DIRECTORY},
            std::map<std::string, std::string>{});
        ASSERT_TRUE(service->started());
        const auto ready = service->readLine(kProgramTime);
        ASSERT_TRUE(ready) << service->standardError();
        const std::string prefix = "listening on ";
        const size_t settingsAt = ready->find(" settings ");
        ASSERT_TRUE(ready->starts_with(prefix) && settingsAt != std::string::npos) << *ready;
        settings = ready->substr(settingsAt + 10);
    }

    // Runs plumora with the arguments to its end; its exit status.
    int runApp(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& extra = {}) {
        std::vector<std::string> argv{PLUMORA_PROGRAM};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::map<std::string, std::string> environment{{"PLUMORA_HOME", home.path() + "/app"},
                                                       {"PLUMORA_SETTINGS", settings},
                                                       {"PLUMORA_SCREENSHOTS", ""},
                                                       {"DISPLAY", ""},
                                                       {"WAYLAND_DISPLAY", ""}};
        for (const auto& [name, value] : extra) environment[name] = value;
        app = std::make_unique<ChildProcess>(argv, environment);
        EXPECT_TRUE(app->started());
        const auto status = app->waitForExit(kProgramTime);
        EXPECT_TRUE(status) << "the app did not end";
        return status.value_or(-1);
    }

    std::string writeTour(const std::string& text) const {
        const std::string path = home.path() + "/test.tour";
        std::ofstream(path) << text;
        return path;
    }

    static std::unique_ptr<CGContext> picture(const fs::path& path) {
        const auto image = UIImage::imageWithContentsOfFile(path.string());
        if (!image) return nullptr;
        const CGSize pixels = CGSizeMake(image->size().width * image->scale(), image->size().height * image->scale());
        auto context = std::make_unique<CGContext>(pixels, true, 1);
        context->drawImage(*image, CGRectMake(0, 0, pixels.width, pixels.height));
        return context;
    }

    TestHome home;
    std::unique_ptr<ChildProcess> service;
    std::unique_ptr<ChildProcess> app;
    std::string settings;
    std::string shots = home.path() + "/shots";
};

// The first launch: the start-up chain with the welcome pages and the pop-up advert, then the home page.
constexpr const char* kToHome = R"(wait 1.3
shot shell
drag 280 300 40 300
wait 0.6
drag 280 300 40 300
wait 0.6
drag 280 300 40 300
wait 0.6
tap at 160 300
wait 1
tap "关闭"
wait 2
shot home
)";

TEST_F(RunnerTest, ATourShowsTheHomePageWithThePicturesOfTheDemoService) {
    ASSERT_EQ(runApp({"--tour", writeTour(kToHome), "--shots", shots}), 0) << app->standardError();
    EXPECT_NE(app->standardOutput().find("tour done: 2 shots in " + shots), std::string::npos) << app->standardOutput();
    EXPECT_TRUE(fs::exists(fs::path(shots) / "shell.png"));

    const auto page = picture(fs::path(shots) / "home.png");
    ASSERT_TRUE(page);
    ASSERT_EQ(page->pixelWidth(), 640u) << "320 points at scale 2";
    ASSERT_EQ(page->pixelHeight(), 1136u);
    // The navigation-bar module under the banner: its first icon is the service's red "nav-1" picture,
    // with the white shape in its middle, and its fifth the green "nav-5".
    EXPECT_TRUE(near(pixelAt(*page, 40, 312), Pixel{228, 57, 60, 255}, 6)) << pixelAt(*page, 40, 312);
    EXPECT_TRUE(near(pixelAt(*page, 70, 312), Pixel{255, 255, 255, 255}, 6)) << pixelAt(*page, 70, 312);
    EXPECT_TRUE(near(pixelAt(*page, 572, 290), Pixel{42, 157, 143, 255}, 6)) << pixelAt(*page, 572, 290);
}

TEST_F(RunnerTest, ALineThatFindsNothingStopsTheTourNamingIt) {
    EXPECT_EQ(runApp({"--tour", writeTour("wait 1.3\ntap \"没有这个按钮\"\nshot never\n"), "--shots", shots}), 1);
    EXPECT_NE(app->standardError().find("line 2 (tap \"没有这个按钮\"): nothing on the screen shows this text"),
              std::string::npos)
        << app->standardError();
    EXPECT_FALSE(fs::exists(fs::path(shots) / "never.png")) << "the tour stops at the line";
    EXPECT_TRUE(fs::exists(fs::path(shots) / "failed.png")) << "the screen at that moment";

    EXPECT_EQ(runApp({"--tour", writeTour("wait 1\ntap at 160 9999\n"), "--shots", shots}), 1);
    EXPECT_NE(app->standardError().find("line 2 (tap at 160 9999): nothing on the screen takes a touch there"),
              std::string::npos)
        << app->standardError();

    EXPECT_EQ(runApp({"--tour", writeTour("wait 1\n\njump 3\n")}), 1);
    EXPECT_NE(app->standardError().find("line 3 (jump 3): no such command"), std::string::npos) << app->standardError();
}

TEST_F(RunnerTest, WithoutArgumentsOrDisplayTheDefaultTourWritesItsScreenshots) {
    ASSERT_EQ(runApp({}, {{"PLUMORA_SCREENSHOTS", shots}}), 0) << app->standardError();
    for (const char* name : {"01-splash", "02-welcome", "03-advert", "04-home", "05-web-page", "06-home-scrolled",
                             "07-search", "08-search-words"}) {
        EXPECT_TRUE(fs::exists(fs::path(shots) / (std::string(name) + ".png"))) << name;
    }
    // The brand module's picture opened the service's spring page, drawn: its red picture under the title.
    const auto page = picture(fs::path(shots) / "05-web-page.png");
    ASSERT_TRUE(page);
    EXPECT_TRUE(near(pixelAt(*page, 40, 300), Pixel{230, 85, 88, 255}, 8)) << pixelAt(*page, 40, 300);
    EXPECT_TRUE(near(pixelAt(*page, 60, 480), Pixel{225, 80, 83, 255}, 8)) << pixelAt(*page, 60, 480);

    // One screen of each part of the app, each showing what only the demo service's data gives it: a
    // region of the shot (in pixels) that holds at least so many pixels of a colour.
    struct Region {
        const char* shot;
        CGRect pixels;
        Pixel colour;
        int atLeast;
        const char* what;
    };
    const std::vector<Region> regions = {
        {"04-home", CGRectMake(0, 260, 640, 100), {228, 57, 60, 255}, 2000, "the red icon of the navigation module"},
        {"09-goods-detail", CGRectMake(200, 200, 240, 500), {141, 110, 99, 255}, 30000, "the goods' brown bag picture"},
        {"10-merchant", CGRectMake(0, 340, 640, 240), {251, 89, 66, 255}, 35000, "the merchant's red coupons"},
        {"11-quick-delivery", CGRectMake(0, 210, 640, 170), {68, 166, 154, 255}, 20000, "the store page's green banner"},
        {"11-quick-delivery", CGRectMake(440, 1050, 180, 70), {254, 44, 34, 255}, 4000, "the cart bar's check-out button"},
        {"12-account", CGRectMake(0, 470, 640, 60), {255, 0, 0, 255}, 1000, "the member's order-count badges"},
        {"13-cart", CGRectMake(0, 150, 80, 750), {254, 44, 34, 255}, 1500, "the cart's ticked shops and goods"},
        {"14-coupons", CGRectMake(60, 440, 580, 140), {254, 44, 34, 255}, 1500, "the store coupon's red amount"},
        {"15-restaurants", CGRectMake(0, 130, 120, 870), {253, 238, 223, 255}, 4000, "the first restaurant's picture"},
    };
    for (const auto& region : regions) {
        const auto shot = picture(fs::path(shots) / (std::string(region.shot) + ".png"));
        ASSERT_TRUE(shot) << region.shot;
        const NSData pixels = shot->bgraPixels();
        int count = 0;
        for (auto y = size_t(region.pixels.origin.y); y < size_t(CGRectGetMaxY(region.pixels)); ++y)
            for (auto x = size_t(region.pixels.origin.x); x < size_t(CGRectGetMaxX(region.pixels)); ++x)
                count += near(pixelAt(pixels, shot->pixelWidth(), x, y), region.colour, 12);
        EXPECT_GE(count, region.atLeast) << region.shot << ": " << region.what;
    }
}

TEST_F(RunnerTest, TheGoodsDetailTourShowsAGoodsOfTheDemoItsDetailsItsShareAndItsDeliveryPicker) {
    const std::string tour = std::string(PLUMORA_DEMO_DIRECTORY) + "/../tools/tours/goods-detail.tour";
    ASSERT_EQ(runApp({"--tour", tour, "--shots", shots}), 0) << app->standardError();
    for (const char* name : {"01-goods-first-area", "02-goods", "04-picture-details", "05-parameters", "07-share",
                             "08-delivery-picker"}) {
        EXPECT_TRUE(fs::exists(fs::path(shots) / (std::string(name) + ".png"))) << name;
    }
    // The goods: the bar's yellow add-to-cart button from x 124 and the red buy-now one from x 222.
    const auto goods = picture(fs::path(shots) / "02-goods.png");
    ASSERT_TRUE(goods);
    EXPECT_TRUE(near(pixelAt(*goods, 2 * 150, 2 * 540), Pixel{255, 209, 41, 255}, 24)) << pixelAt(*goods, 2 * 150, 2 * 540);
    EXPECT_TRUE(near(pixelAt(*goods, 2 * 250, 2 * 540), Pixel{254, 44, 34, 255}, 24)) << pixelAt(*goods, 2 * 250, 2 * 540);
    // The picture details: the chosen title of the menu in its colour, left of the parameters' dark one.
    const auto details = picture(fs::path(shots) / "04-picture-details.png");
    ASSERT_TRUE(details);
    const NSData pixels = details->bgraPixels();
    int chosen = 0;
    for (size_t x = 0; x < 320; ++x)
        for (size_t y = 2 * 64; y < 2 * 98; ++y)
            chosen += near(pixelAt(pixels, details->pixelWidth(), x, y), Pixel{253, 132, 124, 255}, 30);
    EXPECT_GT(chosen, 40);
}

}  // namespace
