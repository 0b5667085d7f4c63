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

// The brands tour (tools/tours/brands.tour) run by the plumora program against the demo service: the
// overseas page from the home banner, the brand street, a brand's page, and the member's favourites.
class BrandsTourTest : public ::testing::Test {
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
        const std::string tour = fs::path(PLUMORA_DEMO_DIRECTORY).parent_path() / "tools" / "tours" / "brands.tour";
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

    std::unique_ptr<CGContext> shot(const std::string& name) const {
        const auto image = UIImage::imageWithContentsOfFile((fs::path(shots) / (name + ".png")).string());
        if (!image) return nullptr;
        const CGSize pixels = CGSizeMake(image->size().width * image->scale(), image->size().height * image->scale());
        auto context = std::make_unique<CGContext>(pixels, true, 1);
        context->drawImage(*image, CGRectMake(0, 0, pixels.width, pixels.height));
        return context;
    }
    // The pixels of a rectangle of a shot (in points of the 320 × 568 screen) that pass the test.
    template <class Test>
    static int count(const CGContext& picture, CGRect rect, Test test) {
        const NSData pixels = picture.bgraPixels();
        const size_t width = static_cast<size_t>(picture.size().width);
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

TEST_F(BrandsTourTest, TheTourShowsTheOverseasPageTheBrandStreetABrandAndTheFavourites) {
    ASSERT_EQ(runTour(), 0) << app->standardError() << app->standardOutput();
    for (const char* name : {"28-overseas", "29-overseas-reloaded", "30-brand-street", "31-brand-street-second",
                             "32-brand-page", "33-brand-page-price", "35-favorites", "37-favorites-removed"})
        EXPECT_TRUE(fs::exists(fs::path(shots) / (std::string(name) + ".png"))) << name;

    const auto red = [](const Pixel& p) { return p.red > 200 && p.green < 110 && p.blue < 110; };
    // The overseas page drew its pictures, before and after a pull: the French flag's blue and red.
    for (const char* name : {"28-overseas", "29-overseas-reloaded"}) {
        SCOPED_TRACE(name);
        const auto page = shot(name);
        ASSERT_NE(page, nullptr);
        EXPECT_GT(count(*page, CGRectMake(165, 170, 20, 30), [](const Pixel& p) { return p.blue > 120 && p.red < 40; }), 300);
        EXPECT_GT(count(*page, CGRectMake(275, 170, 20, 30), red), 300);
    }
    // The brand street: the first street open, its logos on white under the banner.
    const auto street = shot("30-brand-street");
    ASSERT_NE(street, nullptr);
    EXPECT_GT(count(*street, CGRectMake(230, 370, 60, 30), [](const Pixel& p) { return p.red > 250 && p.green > 250; }), 2000);
    EXPECT_GT(count(*street, CGRectMake(30, 180, 100, 60), [](const Pixel& p) { return p.red > p.green + 40; }), 3000)
        << "the street's banner";
    // The brand page's sort bar: "Sales" in red at first, then "Price".
    const auto sales = shot("32-brand-page");
    const auto price = shot("33-brand-page-price");
    ASSERT_TRUE(sales && price);
    const CGRect salesTitle = CGRectMake(35, 335, 60, 22);
    const CGRect priceTitle = CGRectMake(225, 335, 60, 22);
    EXPECT_GT(count(*sales, salesTitle, red), 100);
    EXPECT_EQ(count(*sales, priceTitle, red), 0);
    EXPECT_EQ(count(*price, salesTitle, red), 0);
    EXPECT_GT(count(*price, priceTitle, red), 100);
    // The favourites: the first goods' grey bin in place of a cart.
    const auto favorites = shot("35-favorites");
    ASSERT_NE(favorites, nullptr);
    EXPECT_GT(count(*favorites, CGRectMake(120, 275, 25, 23), [](const Pixel& p) {
        return p.red == p.green && p.green == p.blue && p.red < 180;
    }), 10);
    EXPECT_EQ(count(*favorites, CGRectMake(120, 275, 25, 23), red), 0);
}

}  // namespace
