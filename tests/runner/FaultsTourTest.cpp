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

// The goods lists tour (tools/tours/faults.tour) run by the plumora program against the demo
// service, with nobody signed in.
class FaultsTourTest : public ::testing::Test {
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
        const std::string tour = fs::path(PLUMORA_DEMO_DIRECTORY).parent_path() / "tools" / "tours" / "faults.tour";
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

// Four searches whose answers go wrong leave the list empty, each with its empty state and nothing
// loading over it; the app goes on, and the search answered as it should fills the list.
TEST_F(FaultsTourTest, FailedSearchesLeaveTheListEmptyAndTheNextOneFillsIt) {
    ASSERT_EQ(runTour(), 0) << app->standardError() << app->standardOutput();
    const auto red = [](const Pixel& p) { return p.red > 200 && p.green < 110 && p.blue < 110; };
    const auto grey = [](const Pixel& p) { return p.red < 200 && p.red > 150 && p.green < 200 && p.green > 150 && p.blue < 200 && p.blue > 150; };
    // Below the sort bar: the goods' red prices, or the empty state's grey picture in the middle.
    const CGRect list = CGRectMake(0, 100, 320, 468);
    const CGRect emptyPicture = CGRectMake(120, 225, 80, 95);
    for (const char* name : {"faults-02-server-error", "faults-03-not-json", "faults-04-cut-short", "faults-05-reset"}) {
        const auto shot = picture(fs::path(shots) / (std::string(name) + ".png"));
        ASSERT_NE(shot, nullptr) << name;
        EXPECT_EQ(count(*shot, list, red), 0) << name;
        EXPECT_GT(count(*shot, emptyPicture, grey), 500) << name;
    }
    const auto answered = picture(fs::path(shots) / "faults-06-answered.png");
    ASSERT_NE(answered, nullptr);
    EXPECT_GT(count(*answered, list, red), 500);
}
