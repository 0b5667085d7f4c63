#include <climits>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/runner/TourFixture.h"
#include "tests/tools/window/ClosedDisplay.h"

namespace {

// The demo service and the plumora program started as scripts/run starts them, with tours written
// here or none at all.
class RunnerTest : public TourFixture {
protected:
    RunnerTest() : TourFixture(120) {}

    std::string writeTour(const std::string& text) const {
        const std::string path = home.path() + "/test.tour";
        std::ofstream(path) << text;
        return path;
    }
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
    EXPECT_TRUE(hasShot("shell"));

    const auto page = shot("home");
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
    EXPECT_FALSE(hasShot("never")) << "the tour stops at the line";
    EXPECT_TRUE(hasShot("failed")) << "the screen at that moment";

    EXPECT_EQ(runApp({"--tour", writeTour("wait 1\ntap at 160 9999\n"), "--shots", shots}), 1);
    EXPECT_NE(app->standardError().find("line 2 (tap at 160 9999): nothing on the screen takes a touch there"),
              std::string::npos)
        << app->standardError();

    EXPECT_EQ(runApp({"--tour", writeTour("wait 1\nkey return\n"), "--shots", shots}), 1);
    EXPECT_NE(app->standardError().find("line 2 (key return): no text field is being edited"), std::string::npos)
        << app->standardError();

    EXPECT_EQ(runApp({"--tour", writeTour("wait 1\n\njump 3\n")}), 1);
    EXPECT_NE(app->standardError().find("line 3 (jump 3): no such command"), std::string::npos) << app->standardError();
}

// A tour written for a demo started with flags, stopped at a step while the run lacks some of them:
// the step alone cannot say that the demo is the wrong one, so the stop names what is missing.
TEST_F(RunnerTest, ATourStoppedWithoutTheDemoFlagsItNeedsNamesThem) {
    const std::string tour = writeTour("demo-flags gift late\nwait 1\ntap at 160 9999\n");
    struct Case {
        const char* given;
        const char* missing;
    };
    for (const Case& c : std::vector<Case>{{"", "gift,late"}, {"late,queue", "gift"}, {"queue,late,gift", ""}}) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(runApp({"--tour", tour, "--shots", shots}, {{"PLUMORA_DEMO_FLAGS", c.given}}), 1);
        const std::string& said = app->standardError();
        const std::string step = "line 3 (tap at 160 9999): nothing on the screen takes a touch there";
        const std::string needs = "; this tour needs PLUMORA_DEMO_FLAGS=";
        EXPECT_NE(said.find(*c.missing ? step + needs + c.missing + ", which this run does not set" : step), std::string::npos)
            << said;
        if (!*c.missing) {
            EXPECT_EQ(said.find(needs), std::string::npos) << said;
        }
    }
}

// Without arguments and without a window (here a display named that cannot be opened, which the program
// says), the default tour.
TEST_F(RunnerTest, WithoutArgumentsOrDisplayTheDefaultTourWritesItsScreenshots) {
    const std::string display = closedDisplay();
    ASSERT_FALSE(display.empty()) << "every display number has a server";
    ASSERT_EQ(runApp({}, {{"PLUMORA_SCREENSHOTS", shots}, {"DISPLAY", display}}), 0) << app->standardError();
    // Said in the program's words: SDL's own ("x11 not available") read as if X were not installed.
    EXPECT_NE(app->standardError().find("no window: the display " + display +
                                        " could not be opened; the default tour runs instead\n"),
              std::string::npos)
        << app->standardError();
    for (const char* name : {"01-splash", "02-welcome", "03-advert", "04-home", "05-web-page", "06-home-scrolled",
                             "07-search", "08-search-words"}) {
        EXPECT_TRUE(hasShot(name)) << name;
    }
    // The brand module's picture (the purple smart-living poster) opened the service's page of that
    // name, drawn: the same purple poster under its title, not another campaign's picture.
    const auto page = shot("05-web-page");
    ASSERT_TRUE(page);
    EXPECT_TRUE(near(pixelAt(*page, 40, 300), Pixel{128, 115, 233, 255}, 12)) << pixelAt(*page, 40, 300);
    EXPECT_TRUE(near(pixelAt(*page, 60, 480), Pixel{124, 110, 228, 255}, 12)) << pixelAt(*page, 60, 480);

    // One screen of each part of the app, each showing what only the demo service's data gives it: a
    // region of the shot (in pixels) that holds at least so many pixels of a colour.
    struct Region {
        const char* shot;
        CGRect pixels;
        Pixel colour;
        int atLeast;
        const char* what;
        int atMost = INT_MAX;
    };
    const std::vector<Region> regions = {
        {"04-home", CGRectMake(0, 260, 640, 100), {228, 57, 60, 255}, 2000, "the red icon of the navigation module"},
        // The keyboard under the search prompt: white letter keys and space bar, each key with its letter.
        {"07-search", CGRectMake(0, 704, 640, 432), {255, 255, 255, 255}, 80000, "the keyboard's white keys"},
        {"07-search", CGRectMake(0, 704, 640, 432), {0, 0, 0, 255}, 3000, "the letters on the keyboard's keys"},
        {"09-goods-detail", CGRectMake(200, 200, 240, 500), {141, 110, 99, 255}, 30000, "the goods' brown bag picture"},
        {"10-merchant", CGRectMake(0, 340, 640, 240), {251, 89, 66, 255}, 35000, "the merchant's red coupons"},
        {"11-quick-delivery", CGRectMake(0, 210, 640, 170), {68, 166, 154, 255}, 20000, "the store page's green banner"},
        {"11-quick-delivery", CGRectMake(540, 60, 90, 50), {254, 44, 34, 255}, 60, "the nearest store's name"},
        // Nobody has signed in yet: the phone's own cart, nothing in it, and none of the demo member's goods.
        {"11-quick-delivery", CGRectMake(130, 1060, 200, 50), {50, 50, 50, 255}, 250, "the cart bar's empty-cart text"},
        {"11-quick-delivery", CGRectMake(440, 1050, 180, 70), {254, 44, 34, 255}, 0, "no check-out button", 400},
        {"12-account", CGRectMake(0, 470, 640, 60), {255, 0, 0, 255}, 1000, "the member's order-count badges"},
        {"13-cart", CGRectMake(0, 150, 80, 750), {254, 44, 34, 255}, 1500, "the cart's ticked shops and goods"},
        {"14-coupons", CGRectMake(60, 440, 580, 140), {254, 44, 34, 255}, 1500, "the store coupon's red amount"},
        {"15-restaurants", CGRectMake(0, 130, 120, 870), {253, 238, 223, 255}, 4000, "the first restaurant's picture"},
    };
    for (const auto& region : regions) {
        const auto picture = shot(region.shot);
        ASSERT_TRUE(picture) << region.shot;
        const NSData pixels = picture->bgraPixels();
        int matching = 0;
        for (auto y = size_t(region.pixels.origin.y); y < size_t(CGRectGetMaxY(region.pixels)); ++y)
            for (auto x = size_t(region.pixels.origin.x); x < size_t(CGRectGetMaxX(region.pixels)); ++x)
                matching += near(pixelAt(pixels, picture->pixelWidth(), x, y), region.colour, 12);
        EXPECT_GE(matching, region.atLeast) << region.shot << ": " << region.what;
        EXPECT_LE(matching, region.atMost) << region.shot << ": " << region.what;
    }

    // The home bar's captions ("Scan", "Messages") and its search field over the banner: the banner
    // keeps the bar's 64 points free of its white words and shapes, so little but the bar's own items
    // is white there.
    const auto home = shot("04-home");
    ASSERT_TRUE(home);
    const auto white = [](const Pixel& p) { return p.red > 235 && p.green > 235 && p.blue > 235; };
    EXPECT_LT(count(*home, CGRectMake(0, 20, 52, 44), white), 500) << "under Scan";
    EXPECT_LT(count(*home, CGRectMake(268, 20, 52, 44), white), 800) << "under Messages";
    EXPECT_LT(count(*home, CGRectMake(0, 0, 320, 64), white), 2000);

    // The overseas goods' flag fills the room its name keeps before it.
    const auto goods = shot("09-goods-detail");
    ASSERT_TRUE(goods);
    EXPECT_GT(count(*goods, CGRectMake(12, 398, 20, 16), [](const Pixel& p) { return p.red > 150 && p.green < 80 && p.blue < 90; }),
              60)
        << "the flag's red disc";
    // The merchant's second line of coupons stands in the columns of the first: white between its two.
    const auto merchant = shot("10-merchant");
    ASSERT_TRUE(merchant);
    EXPECT_EQ(count(*merchant, CGRectMake(105, 250, 6, 40), [](const Pixel& p) { return p.red < 240 || p.green < 240 || p.blue < 240; }),
              0);

    // The cart's free-shipping strip is a band of its own above the bar: no row of the list shows
    // through it (a row's text or lines would darken its red).
    const auto cart = shot("13-cart");
    ASSERT_TRUE(cart);
    EXPECT_EQ(count(*cart, CGRectMake(0, 432, 320, 36), [](const Pixel& p) { return p.red < 245; }), 0);
}

TEST_F(RunnerTest, TheGoodsDetailTourShowsAGoodsOfTheDemoItsDetailsItsShareAndItsDeliveryPicker) {
    ASSERT_EQ(runTour("goods-detail.tour"), 0) << app->standardError();
    for (const char* name : {"01-goods-first-area", "02-goods", "04-picture-details", "05-parameters", "07-share",
                             "08-delivery-picker"}) {
        EXPECT_TRUE(hasShot(name)) << name;
    }
    // The goods: the bar's yellow add-to-cart button from x 124 and the red buy-now one from x 222.
    const auto goods = shot("02-goods");
    ASSERT_TRUE(goods);
    EXPECT_TRUE(near(pixelAt(*goods, 2 * 150, 2 * 540), Pixel{255, 209, 41, 255}, 24)) << pixelAt(*goods, 2 * 150, 2 * 540);
    EXPECT_TRUE(near(pixelAt(*goods, 2 * 250, 2 * 540), Pixel{254, 44, 34, 255}, 24)) << pixelAt(*goods, 2 * 250, 2 * 540);
    // The picture details: the chosen title of the menu in its colour, left of the parameters' dark one.
    const auto details = shot("04-picture-details");
    ASSERT_TRUE(details);
    const NSData pixels = details->bgraPixels();
    int chosen = 0;
    for (size_t x = 0; x < 320; ++x)
        for (size_t y = 2 * 64; y < 2 * 98; ++y)
            chosen += near(pixelAt(pixels, details->pixelWidth(), x, y), Pixel{253, 132, 124, 255}, 30);
    EXPECT_GT(chosen, 40);
    // The page's text keeps off the screen's edge: nothing dark in its first 8 points above the picture.
    int atEdge = 0;
    for (size_t x = 0; x < 2 * 8; ++x)
        for (size_t y = 2 * 100; y < 2 * 180; ++y) {
            const Pixel p = pixelAt(pixels, details->pixelWidth(), x, y);
            atEdge += p.red < 150 && p.green < 150 && p.blue < 150;
        }
    EXPECT_EQ(atEdge, 0);
}

}  // namespace
