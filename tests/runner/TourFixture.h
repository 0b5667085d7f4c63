#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/StyleGuide_iPhone.h"
#include "platform/foundation/Make.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UILabel.h"
#include "tests/runner/ChildProcess.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/PixelReading.h"

// The demo service and the plumora program started as scripts/run starts them: the service on a free
// port with a data folder of its own, the app in a fresh home with the service's settings and no
// display; then the shots the app wrote, read back as pictures whose points a test counts.
//
//     class CouponsTourTest : public TourFixture {};
//     TEST_F(CouponsTourTest, ...) { ASSERT_EQ(runTour("coupons.tour"), 0) << app->standardError(); ... }
class TourFixture : public ::testing::Test {
public:
    // The tours of tools/tours.
    static std::filesystem::path toursDirectory() {
        return std::filesystem::path(PLUMORA_DEMO_DIRECTORY).parent_path() / "tools" / "tours";
    }

protected:
    // The time the programs get to be ready and to end, in real time: generous, they are built with the
    // sanitizers and the machine may be busy.
    explicit TourFixture(double programTime = 180) : programTime_(programTime) {}

    // The demo service without flags; a test that starts it otherwise overrides this.
    void SetUp() override { startService(); }

    // Starts the demo service program with these variables added to (or, when empty, taken from) the
    // environment, over the repository's demo data or another folder of it, and keeps the settings file
    // it names on its first line for the app.
    void startService(const std::map<std::string, std::string>& environment = {},
                      const std::string& demoDirectory = PLUMORA_DEMO_DIRECTORY) {
        service = std::make_unique<ChildProcess>(
            std::vector<std::string>{PLUMORA_DEMO_SERVICE_PROGRAM, "--data", home.path() + "/demo-service", "--demo",
                                     demoDirectory},
            environment);
        ASSERT_TRUE(service->started());
        const auto ready = service->readLine(programTime_);
        ASSERT_TRUE(ready) << service->standardError();
        const size_t settingsAt = ready->find(" settings ");
        ASSERT_TRUE(ready->starts_with("listening on ") && settingsAt != std::string::npos) << *ready;
        settings = ready->substr(settingsAt + 10);
    }

    // Runs plumora with the arguments to its end; its exit status (-1 when it did not end in time).
    int runApp(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& extra = {}) {
        std::vector<std::string> argv{PLUMORA_PROGRAM};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::map<std::string, std::string> environment{{"PLUMORA_HOME", appHome()},
                                                       {"PLUMORA_SETTINGS", settings},
                                                       {"PLUMORA_SCREENSHOTS", ""},
                                                       {"DISPLAY", ""},
                                                       {"WAYLAND_DISPLAY", ""}};
        for (const auto& [name, value] : extra) environment[name] = value;
        app = std::make_unique<ChildProcess>(argv, environment);
        EXPECT_TRUE(app->started());
        const auto status = app->waitForExit(programTime_);
        EXPECT_TRUE(status) << "the app did not end";
        return status.value_or(-1);
    }

    // Runs a tour of tools/tours (its file name) with its shots into `shots`; the app's exit status.
    int runTour(const std::string& file) { return runApp({"--tour", (toursDirectory() / file).string(), "--shots", shots}); }

    std::string appHome() const { return home.path() + "/app"; }

    bool hasShot(const std::string& name) const { return std::filesystem::exists(shotPath(name)); }

    // A shot the app wrote, drawn at its pixel size; null when there is none.
    std::unique_ptr<CGContext> shot(const std::string& name) const {
        const auto image = UIImage::imageWithContentsOfFile(shotPath(name));
        if (!image) return nullptr;
        const CGSize pixels = CGSizeMake(image->size().width * image->scale(), image->size().height * image->scale());
        auto context = std::make_unique<CGContext>(pixels, true, 1);
        context->drawImage(*image, CGRectMake(0, 0, pixels.width, pixels.height));
        return context;
    }

    // The pixels of a rectangle of a shot (in points of the 320 × 568 screen at scale 2) that pass.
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

    // The pixels of a rectangle (in points) that two shots show differently.
    static int differing(const CGContext& one, const CGContext& other, CGRect rect) {
        const NSData first = one.bgraPixels();
        const NSData second = other.bgraPixels();
        const size_t width = static_cast<size_t>(one.size().width);
        int n = 0;
        for (int y = static_cast<int>(rect.origin.y * 2); y < static_cast<int>(CGRectGetMaxY(rect) * 2); ++y)
            for (int x = static_cast<int>(rect.origin.x * 2); x < static_cast<int>(CGRectGetMaxX(rect) * 2); ++x) {
                const Pixel a = pixelAt(first, width, static_cast<size_t>(x), static_cast<size_t>(y));
                const Pixel b = pixelAt(second, width, static_cast<size_t>(x), static_cast<size_t>(y));
                n += a.red != b.red || a.green != b.green || a.blue != b.blue ? 1 : 0;
            }
        return n;
    }

    // Where order confirmation and the cashier show the amount due: beside "Total:" in their bottom bars
    // (the confirmation's submit button, red too, is left out).
    static CGRect confirmedTotal() { return CGRectMake(60, 522, 160, 44); }
    static CGRect askedTotal() { return CGRectMake(60, 526, 255, 40); }

    // The red ink of a rectangle of a picture (in points of the 320 × 568 screen at scale 2): each row of
    // pixels within the ink's own bounds, '#' for red and '.' for anything else, so that the same red text
    // in the same font reads the same wherever it stands; nothing for a rectangle without red.
    static std::vector<std::string> redInk(const CGContext& picture, CGRect rect) {
        const auto red = [](const Pixel& p) { return p.red > 200 && p.green < 110 && p.blue < 110; };
        const NSData pixels = picture.bgraPixels();
        const size_t width = static_cast<size_t>(picture.size().width * picture.scale());
        std::vector<std::string> rows;
        for (int y = static_cast<int>(rect.origin.y * 2); y < static_cast<int>(CGRectGetMaxY(rect) * 2); ++y) {
            std::string row;
            for (int x = static_cast<int>(rect.origin.x * 2); x < static_cast<int>(CGRectGetMaxX(rect) * 2); ++x)
                row += red(pixelAt(pixels, width, static_cast<size_t>(x), static_cast<size_t>(y))) ? '#' : '.';
            rows.push_back(row);
        }
        while (!rows.empty() && rows.back().find('#') == std::string::npos) rows.pop_back();
        while (!rows.empty() && rows.front().find('#') == std::string::npos) rows.erase(rows.begin());
        size_t left = std::string::npos, right = 0;
        for (const auto& row : rows) {
            left = std::min(left, row.find('#'));
            if (row.find('#') != std::string::npos) right = std::max(right, row.rfind('#'));
        }
        for (auto& row : rows) row = row.substr(left, right - left + 1);
        return rows;
    }
    // Whether two red inks show the same text in the same font: the same size, and no more pixels apart
    // than where a text standing at another fraction of a pixel is smoothed otherwise (one in fifty).
    static ::testing::AssertionResult sameInk(const std::vector<std::string>& one, const std::vector<std::string>& other) {
        size_t ink = 0, apart = 0;
        bool sameSize = !one.empty() && one.size() == other.size();
        for (size_t y = 0; sameSize && y < one.size(); ++y) {
            sameSize = one[y].size() == other[y].size();
            for (size_t x = 0; sameSize && x < one[y].size(); ++x) {
                ink += one[y][x] == '#' ? 1 : 0;
                apart += one[y][x] != other[y][x] ? 1 : 0;
            }
        }
        if (sameSize && apart * 50 <= ink) return ::testing::AssertionSuccess();
        auto failure = ::testing::AssertionFailure() << (sameSize ? std::to_string(apart) + " pixels apart" : "of other sizes");
        for (const auto* shown : {&one, &other}) {
            failure << "\n";
            for (const auto& row : *shown) failure << row << "\n";
        }
        return failure;
    }
    // The red ink of a text as the app's labels draw it in the red text colour and a font of the style
    // guide, its normal one unless given.
    static std::vector<std::string> redInkOfText(const std::string& text, std::shared_ptr<UIFont> font = nullptr) {
        const CGRect frame = CGRectMake(0, 0, 300, 30);
        auto label = make<UILabel>(&UILabel::initWithFrame, frame);
        label->setFont(font ? font : StyleGuide_iPhone::normalFontStyle());
        label->setTextColor(StyleGuide_iPhone::redTextColor());
        label->setText(text);
        CGContext picture(frame.size, true, 2);
        picture.setFillColor(UIColor::whiteColor());
        picture.fillRect(frame);
        label->renderInContext(picture);
        return redInk(picture, frame);
    }

    TestHome home;
    std::unique_ptr<ChildProcess> service;
    std::unique_ptr<ChildProcess> app;
    std::string settings;
    std::string shots = home.path() + "/shots";

private:
    std::string shotPath(const std::string& name) const { return shots + "/" + name + ".png"; }

    double programTime_;
};
