/*
 * Exercises the welcome guide through a driven window: which picture suits which screen, how the
 * four pages are laid out and coloured, and what closes the guide. The fixture shows the view with
 * a listener as its delegate, and the tests then move its scroll view, tap or drag through the
 * driver, and pump time forward. Closing is a timed fade, so a test must pump before it reads the
 * listener's count or checks that the view has left its superview. The last test checks saved
 * screenshots instead of view properties.
 */
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/UIColor+KZLibraries.h"
#include "app/WelcomeView_iPhone.h"
#include "app/WelcomeView_iPhoneDelegate.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Make.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIWindow.h"
#include "tests/core/SavedScreen.h"
#include "tests/support/ui/UIDriver.h"

namespace {

struct ClosingListener : WelcomeView_iPhoneDelegate {
    // Samples the superview during the call itself, because the view is already gone by the time a
    // test can look.
    void welcomeViewDidClose(WelcomeView_iPhone& view) override {
        ++closings;
        stillInWindow = view.superview() != nullptr;
    }
    int closings = 0;
    bool stillInWindow = false;
};

class WelcomeViewTest : public ::testing::Test {
protected:
    // The frame passed in deliberately differs from the screen, so the layout test can show that
    // the view takes the screen's size instead.
    std::shared_ptr<WelcomeView_iPhone> showWelcome() {
        auto welcome = make<WelcomeView_iPhone>(&WelcomeView_iPhone::initWithFrame, CGRectMake(10, 10, 100, 100));
        welcome->setDelegate(listener);
        driver.showView(welcome);
        return welcome;
    }
    // The guide shows page (1 to 4), as after paging there.
    static void turnTo(const std::shared_ptr<WelcomeView_iPhone>& welcome, int page) {
        // Pages count from 1 and offsets from 0: on a 320-point-wide view, page 4 sits at 320 × 3
        // = 960.
        const CGFloat width = welcome->scrollView()->bounds().size.width;
        welcome->scrollView()->setContentOffset(CGPointMake(width * (page - 1), 0));
    }
    // Keeps only image views that hold an image, in subview order. Tests index the result as page
    // number minus one, so that order matters.
    static std::vector<std::shared_ptr<UIImageView>> pages(const std::shared_ptr<WelcomeView_iPhone>& welcome) {
        std::vector<std::shared_ptr<UIImageView>> found;
        for (const auto& view : welcome->scrollView()->subviews())
            if (auto page = std::dynamic_pointer_cast<UIImageView>(view); page && page->image()) found.push_back(page);
        return found;
    }
    static bool sameColor(const std::shared_ptr<UIColor>& color, unsigned hex) {
        // A missing colour counts as different, so a background that was never set fails the
        // expectation rather than being dereferenced.
        return color && color->isEqual(*KZLibraries::colorWithHex(static_cast<NSInteger>(hex)));
    }

    // Members are built in declaration order, so the manual clock is installed before the driver
    // is constructed; keep it first.
    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
    UIDriver driver;
    std::shared_ptr<ClosingListener> listener = std::make_shared<ClosingListener>();
};

TEST_F(WelcomeViewTest, ThePicturesAreTheScreensOwn) {
    struct Case {
        CGSize screen;
        CGFloat scale;
        const char* name;
    };
    // The 375 × 667 screen gets its own picture at scale 2 and 3, while 320 × 568 needs scale 2
    // for the tall one. The remaining sizes fall back to the plain name.
    for (const Case& c : {Case{{320, 568}, 2, "guide03_568h"}, Case{{375, 667}, 2, "guide03_750h"},
                          Case{{375, 667}, 3, "guide03_750h"}, Case{{320, 480}, 2, "guide03"},
                          Case{{320, 568}, 1, "guide03"}, Case{{414, 736}, 3, "guide03"}}) {
        UIScreen::mainScreen()->setBounds(CGRectMake(0, 0, c.screen.width, c.screen.height));
        UIScreen::mainScreen()->setScale(c.scale);
        EXPECT_EQ(WelcomeView_iPhone::pageImageName(3), c.name) << c.screen.width << "×" << c.screen.height << " @" << c.scale;
    }
}

TEST_F(WelcomeViewTest, FourPagesSideBySideOverTheWholeScreen) {
    const auto welcome = showWelcome();
    EXPECT_EQ(welcome->frame(), CGRectMake(0, 0, 320, 568)) << "the frame given is not used";
    const auto& scroll = welcome->scrollView();
    EXPECT_TRUE(scroll->isPagingEnabled());
    EXPECT_FALSE(scroll->showsHorizontalScrollIndicator());
    EXPECT_EQ(scroll->contentSize(), CGSizeMake(1280, 568));
    EXPECT_TRUE(sameColor(scroll->backgroundColor(), 0xCAE8F2));

    const auto shown = pages(welcome);
    ASSERT_EQ(shown.size(), 4u);
    for (size_t i = 0; i < shown.size(); ++i) {
        // With i = 3 this expects x = 960 and the picture guide04_568h, since picture names count
        // from 1.
        EXPECT_EQ(shown[i]->frame(), CGRectMake(320.0 * i, 0, 320, 568)) << i;
        EXPECT_EQ(shown[i]->image(), UIImage::imageNamed("guide0" + std::to_string(i + 1) + "_568h")) << i;
    }
}

TEST_F(WelcomeViewTest, AShorterPictureIsCentredOverThePageColour) {
    UIScreen::mainScreen()->setScale(1);   // a 568-point screen at scale 1 gets the shorter pictures
    const auto welcome = showWelcome();
    const auto shown = pages(welcome);
    ASSERT_EQ(shown.size(), 4u);
    // The 480-point picture on a 568-point screen leaves 88 points, split evenly: 44 above and 44
    // below.
    EXPECT_EQ(shown[1]->frame(), CGRectMake(320, 44, 320, 480));

    const auto& scroll = welcome->scrollView();
    // One point short of page 2 still has the first colour; the change comes exactly at 320 and is
    // undone on scrolling back.
    scroll->setContentOffset(CGPointMake(319, 0));
    EXPECT_TRUE(sameColor(scroll->backgroundColor(), 0xCAE8F2));
    scroll->setContentOffset(CGPointMake(320, 0));
    EXPECT_TRUE(sameColor(scroll->backgroundColor(), 0xFBF4D7)) << "from the second page on";
    scroll->setContentOffset(CGPointMake(0, 0));
    EXPECT_TRUE(sameColor(scroll->backgroundColor(), 0xCAE8F2));
}

TEST_F(WelcomeViewTest, OnlyATapOnTheLastPageClosesItAfterTheFade) {
    const auto welcome = showWelcome();
    for (int page = 1; page <= 3; ++page) {
        turnTo(welcome, page);
        EXPECT_TRUE(driver.tapAt(CGPointMake(160, 300)));
        // A full second outlasts the 0.3-second fade, so a close wrongly started by this tap would
        // show up in the count.
        driver.pump(1);
        EXPECT_EQ(listener->closings, 0) << "page " << page;
        EXPECT_EQ(welcome->alpha(), 1) << "page " << page;
    }

    turnTo(welcome, 4);
    driver.tapAt(CGPointMake(160, 300));
    driver.tapAt(CGPointMake(100, 200));   // a second tap while it fades
    // Alpha reads 0 as soon as the fade starts, so it can't tell whether the fade has finished;
    // the listener and the superview do that.
    EXPECT_EQ(welcome->alpha(), 0);
    driver.pump(0.29);
    EXPECT_EQ(listener->closings, 0) << "still fading";
    EXPECT_NE(welcome->superview(), nullptr);
    // Brings the total to 0.29 + 0.01 = 0.3 seconds, the moment the fade ends.
    driver.pump(0.01);
    EXPECT_EQ(listener->closings, 1) << "told once";
    EXPECT_TRUE(listener->stillInWindow) << "the delegate hears first, then it goes";
    EXPECT_EQ(welcome->superview(), nullptr);
}

TEST_F(WelcomeViewTest, PullingTheLastPageMoreThanFortyPointsCloses) {
    const auto welcome = showWelcome();
    const auto& scroll = welcome->scrollView();
    turnTo(welcome, 4);
    // How far the content moved past the last page when the finger lifted decides.
    welcome->scrollViewDidEndDragging(*scroll, false);
    // The last page rests at 960, so 1000 is a pull of exactly 40 points, which is not enough. The
    // limit is exclusive, and 1000.5 below just passes it.
    scroll->setContentOffset(CGPointMake(1000, 0));
    welcome->scrollViewDidEndDragging(*scroll, true);
    driver.pump(1);
    EXPECT_EQ(listener->closings, 0) << "40 points springs back";

    scroll->setContentOffset(CGPointMake(1000.5, 0));
    welcome->scrollViewDidEndDragging(*scroll, true);
    driver.pump(1);
    EXPECT_EQ(listener->closings, 1);
    EXPECT_EQ(welcome->superview(), nullptr);
}

TEST_F(WelcomeViewTest, AFingerPullingPastTheLastPageClosesIt) {
    const auto welcome = showWelcome();
    const auto& scroll = welcome->scrollView();
    turnTo(welcome, 4);
    // Goes through the driver's touch handling, unlike the test above, which calls the scroll
    // callback directly.
    driver.drag(scroll, CGPointMake(-200, 0), 8);
    EXPECT_GT(scroll->contentOffset().x, 1000) << "the content follows the finger past the end";
    driver.pump(1);
    EXPECT_EQ(listener->closings, 1);

    // Both guides report to the same listener, so the first closing has to be cleared before the
    // second is judged.
    listener->closings = 0;
    const auto second = showWelcome();
    turnTo(second, 3);
    // Page 3 rests at 640, so a 200-point pull reaches about 840, still short of the last page at
    // 960.
    driver.drag(second->scrollView(), CGPointMake(-200, 0), 8);
    driver.pump(1);
    EXPECT_EQ(listener->closings, 0) << "paging on from page 3 is no pull past the end";
}

TEST_F(WelcomeViewTest, WithoutADelegateItStillGoes) {
    // No delegate is set here, so the removal has to happen without anyone being told.
    auto welcome = make<WelcomeView_iPhone>(&WelcomeView_iPhone::initWithFrame, CGRectZero);
    driver.showView(welcome);
    turnTo(welcome, 4);
    driver.tapAt(CGPointMake(160, 300));
    driver.pump(0.3);
    EXPECT_EQ(welcome->superview(), nullptr);
}

TEST_F(WelcomeViewTest, PagesAsShown) {
    const auto welcome = showWelcome();
    SavedScreen first(driver.savePNG("welcome-page-1"));
    ASSERT_TRUE(first.loaded());
    // Allows each channel to be off by up to 3: for 0xCA, which is 202, red may be 199 to 205.
    auto near = [](const Pixel& p, int r, int g, int b) {
        return std::abs(p.red - r) < 4 && std::abs(p.green - g) < 4 && std::abs(p.blue - b) < 4;
    };
    EXPECT_TRUE(near(first.at(10, 10), 0xCA, 0xE8, 0xF2)) << "the first page's colour reaches the corner";
    EXPECT_FALSE(near(first.at(160, 204), 0xCA, 0xE8, 0xF2)) << "its picture in the upper middle";

    turnTo(welcome, 4);
    SavedScreen last(driver.savePNG("welcome-page-4"));
    ASSERT_TRUE(last.loaded());
    EXPECT_TRUE(near(last.at(10, 10), 0xFB, 0xF4, 0xD7));
    // The page colour is also high in red (0xFB), so the low green limit is what separates the
    // button from the background, whose green is 0xF4.
    EXPECT_GT(last.count(CGRectMake(100, 430, 120, 30), [](const Pixel& p) { return p.red > 200 && p.green < 100; }), 500)
        << "the red start button above the dots";
}

}  // namespace
