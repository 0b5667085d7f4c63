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

// The goods lists tour (tools/tours/goods-lists.tour) and the scan tour (tools/tours/scan.tour) run by
// the plumora program against the demo service, with nobody signed in.
class GoodsListsTourTest : public ::testing::Test {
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

    int runTour(const std::string& name = "goods-lists") {
        const std::string tour = fs::path(PLUMORA_DEMO_DIRECTORY).parent_path() / "tools" / "tours" / (name + ".tour");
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

TEST_F(GoodsListsTourTest, TheTourSearchesOpensTheTreeACategoryAndATheme) {
    ASSERT_EQ(runTour(), 0) << app->standardError() << app->standardOutput();
    for (const char* name : {"lists-01-search", "lists-02-search-filter", "lists-03-search-filtered", "lists-04-tree",
                             "lists-05-tree-clothing", "lists-06-category", "lists-07-category-scrolled",
                             "lists-08-category-dropdown", "lists-09-sub-category", "lists-10-theme"})
        EXPECT_TRUE(fs::exists(fs::path(shots) / (std::string(name) + ".png"))) << name;

    const auto red = [](const Pixel& p) { return p.red > 200 && p.green < 110 && p.blue < 110; };
    const auto white = [](const Pixel& p) { return p.red > 245 && p.green > 245 && p.blue > 245; };
    // The tree: the first category chosen (its red bar), its banner over the grid.
    const auto tree = picture(fs::path(shots) / "lists-04-tree.png");
    ASSERT_NE(tree, nullptr);
    EXPECT_GT(count(*tree, CGRectMake(0, 70, 4, 30), red), 200);
    EXPECT_GT(count(*tree, CGRectMake(88, 72, 224, 90), [&](const Pixel& p) { return !white(p); }), 40000);
    // Another category without banners: its grid starts at the top, its row now red.
    const auto clothing = picture(fs::path(shots) / "lists-05-tree-clothing.png");
    ASSERT_NE(clothing, nullptr);
    EXPECT_EQ(count(*clothing, CGRectMake(0, 70, 4, 30), red), 0);
    EXPECT_GT(count(*clothing, CGRectMake(0, 114, 4, 30), red), 200);
    // The category list scrolled: the sort bar pinned under the navigation bar, Sales in red.
    const auto scrolled = picture(fs::path(shots) / "lists-07-category-scrolled.png");
    ASSERT_NE(scrolled, nullptr);
    EXPECT_GT(count(*scrolled, CGRectMake(0, 64, 80, 34), red), 20);
}

TEST_F(GoodsListsTourTest, TheScanTourReadsTheLabelAndTheScannerAgainReachesItsHistory) {
    ASSERT_EQ(runTour("scan"), 0) << app->standardError() << app->standardOutput();
    const auto white = [](const Pixel& p) { return p.red > 245 && p.green > 245 && p.blue > 245; };
    const auto dark = [](const Pixel& p) { return p.red < 90 && p.green < 90 && p.blue < 90; };
    // The scanner: the camera's shelf through the window, dimmed above and below it.
    const auto scanner = picture(fs::path(shots) / "30-scanner.png");
    ASSERT_NE(scanner, nullptr);
    EXPECT_GT(count(*scanner, CGRectMake(0, 440, 320, 100), dark), 30000);
    EXPECT_EQ(count(*scanner, CGRectMake(40, 150, 240, 200), dark), 0);
    // The goods the label names, in place of the scanner.
    const auto goods = picture(fs::path(shots) / "31-scanned-goods.png");
    ASSERT_NE(goods, nullptr);
    EXPECT_EQ(count(*goods, CGRectMake(0, 440, 320, 60), dark), 0);
    // The scanner's history: one row, its picture and texts on white, nothing under it.
    const auto history = picture(fs::path(shots) / "32-scan-history.png");
    ASSERT_NE(history, nullptr);
    EXPECT_GT(count(*history, CGRectMake(20, 76, 72, 72), [&](const Pixel& p) { return !white(p); }), 5000);
    EXPECT_GT(count(*history, CGRectMake(104, 76, 180, 30), dark), 200) << "the goods name";
    EXPECT_EQ(count(*history, CGRectMake(0, 170, 320, 380), [&](const Pixel& p) { return !white(p) && p.red < 200; }), 0)
        << "a single row";
}
