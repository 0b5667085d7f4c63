/*
 * Judges the kit's pictures by the pixels of a saved screen. A test puts a view on the white root,
 * saves the screen as a PNG, reads that back through Screen and counts or probes pixels with the
 * colour predicates. The places to probe come from the views' own bounds converted to screen
 * points, so they follow the layout. Animated views need the clock advanced before the screen is
 * saved.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZPageControl.h"
#include "KZLibraries/KZPullDownRefreshView.h"
#include "KZLibraries/KZTipsHUD.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "tests/support/ui/PixelReading.h"
#include "tests/support/ui/WhiteScreenTest.h"

namespace {

// Leaves room below 255, so that edge pixels blended slightly with their surroundings still count
// as white.
bool isWhite(const Pixel& p) { return p.red > 230 && p.green > 230 && p.blue > 230; }
// That mix gives 255 × 0.25, about 64 a channel, which leaves some room below the limit of 90.
bool namedIsDark(const Pixel& p) { return p.red < 90 && p.green < 90 && p.blue < 90; }   // the box: black at 0.75 over white
// Red alone is held to the middle range, because green and blue must lie within 6 of it. White and
// black both fall outside.
bool isArrowGrey(const Pixel& p) {
    return p.red > 120 && p.red < 190 && std::abs(p.red - p.green) < 6 && std::abs(p.red - p.blue) < 6;
}

// A saved screen, read in points at scale 2.
class Screen {
public:
    // An unreadable file leaves the image null and the pixels empty. Tests must check loaded()
    // before reading, since pixel() dereferences the image.
    explicit Screen(const std::string& path) : image_(UIImage::imageWithContentsOfFile(path)) {
        if (image_) pixels_ = image_->bgraPixels();
    }
    bool loaded() const { return image_ && !pixels_.empty(); }
    // Two pixels to a point, with the fraction cut off: 10.75 points is pixel 21.
    Pixel at(CGPoint point) const { return pixel(static_cast<int>(point.x * 2), static_cast<int>(point.y * 2)); }
    // Coordinates must not be negative, because the cast to size_t would turn -1 into a huge
    // index.
    Pixel pixel(int x, int y) const {
        return pixelAt(pixels_, image_->pixelWidth(), static_cast<size_t>(x), static_cast<size_t>(y));
    }
    template <class Test>
    int count(CGRect rect, Test&& test) const {
        // The right and bottom edges are left out, so a rectangle of 28 × 28 whole points covers
        // exactly 56 × 56 = 3136 pixels.
        int n = 0;
        for (int y = static_cast<int>(CGRectGetMinY(rect) * 2); y < static_cast<int>(CGRectGetMaxY(rect) * 2); ++y)
            for (int x = static_cast<int>(CGRectGetMinX(rect) * 2); x < static_cast<int>(CGRectGetMaxX(rect) * 2); ++x)
                n += test(pixel(x, y)) ? 1 : 0;
        return n;
    }
    // Which pixels of the rectangle pass the test, row by row.
    template <class Test>
    std::vector<bool> mask(CGRect rect, Test&& test) const {
        // Masks can be compared bit by bit only when their rectangles cover the same number of
        // pixels in each direction, so that an index means the same place in both.
        std::vector<bool> bits;
        for (int y = static_cast<int>(CGRectGetMinY(rect) * 2); y < static_cast<int>(CGRectGetMaxY(rect) * 2); ++y)
            for (int x = static_cast<int>(CGRectGetMinX(rect) * 2); x < static_cast<int>(CGRectGetMaxX(rect) * 2); ++x)
                bits.push_back(test(pixel(x, y)));
        return bits;
    }

private:
    // Kept after loading for its pixel width, which is needed to find a row in the pixel data.
    std::shared_ptr<UIImage> image_;
    NSData pixels_;
};

// The kit's own pictures, as the app ships them in its resources, on screen.
class NamedPicturesTest : public WhiteScreenTest<> {
protected:
    // The HUD is shared between tests, so it is dismissed and its animation given time to run out
    // before the base class takes the screen down.
    void TearDown() override {
        KZTipsHUD::sharedHUD()->dismiss();
        clock->advance(1);
        WhiteScreenTest::TearDown();
    }
    // Starts from the view's own bounds, so the offsets of its parents are counted in. A null
    // target stands for the window, as in UIKit.
    static CGRect onScreen(const std::shared_ptr<UIView>& view) { return view->convertRectToView(view->bounds(), nullptr); }
};

TEST_F(NamedPicturesTest, EachTipsTypeShowsItsOwnWhiteIconOnTheDarkBox) {
    // In the order of the type numbers, because the index is also the type that is passed to the
    // HUD.
    const char* names[] = {"notify", "warning", "error", "success"};
    std::vector<std::vector<bool>> icons;
    for (int type = 0; type < 4; ++type) {
        SCOPED_TRACE(names[type]);
        auto hud = KZTipsHUD::showWithTips("Saved", type);
        clock->advance(0.2);   // popped in
        ASSERT_TRUE(hud->icon());
        EXPECT_EQ(hud->icon()->size(), CGSizeMake(28, 28));
        EXPECT_EQ(hud->icon()->scale(), 2);
        const Screen screen(driver.savePNG(std::string("kz-tips-icon-") + names[type]));
        ASSERT_TRUE(screen.loaded());

        const CGRect icon = onScreen(hud->iconImageView());
        // The 28 × 28 point icon has 3136 pixels at scale 2, so thin white lines over 200 and a
        // dark ground over 1500 fit in it together.
        EXPECT_GT(screen.count(icon, isWhite), 200) << "line art";
        EXPECT_GT(screen.count(icon, namedIsDark), 1500) << "on the box";
        // Six points above the icon's top edge, outside the picture but still inside the box.
        EXPECT_TRUE(namedIsDark(screen.at(CGPointMake(CGRectGetMidX(icon), CGRectGetMinY(icon) - 6)))) << "the box above it";
        icons.push_back(screen.mask(icon, isWhite));
        hud->dismiss();
        // Lets this HUD go before the next type is shown, so that the two don't mix in one
        // screenshot.
        clock->advance(1);
    }
    // Four different pictures.
    for (size_t a = 0; a < icons.size(); ++a) {
        // Starting at a + 1 compares each pair once, six in all, and no icon with itself.
        for (size_t b = a + 1; b < icons.size(); ++b) {
            size_t differing = 0;
            for (size_t i = 0; i < icons[a].size(); ++i) differing += icons[a][i] != icons[b][i] ? 1 : 0;
            EXPECT_GT(differing, 100u) << names[a] << " and " << names[b];
        }
    }
}

TEST_F(NamedPicturesTest, ThePageDotsShowTheCurrentPageInTheAccentAndTheOthersInLightGrey) {
    auto control = make<KZPageControl>(&KZPageControl::initWithFrame, CGRectMake(60, 300, 200, 20));
    root->addSubview(control);
    control->setNumberOfPages(5);
    control->setCurrentPage(2);
    const Screen screen(driver.savePNG("kz-page-control-dots"));
    ASSERT_TRUE(screen.loaded());
    ASSERT_EQ(control->subviews().size(), 5u);
    for (const auto& view : control->subviews()) {
        SCOPED_TRACE(view->tag());
        const CGRect dot = onScreen(view);
        const Pixel middle = screen.at(CGPointMake(CGRectGetMidX(dot), CGRectGetMidY(dot)));
        // Tags count from 0 as the pages do, so tag 2 is the dot of current page 2.
        if (view->tag() == 2) {
            EXPECT_TRUE(near(middle, {252, 129, 88, 255}, 4)) << middle;
        } else {
            EXPECT_TRUE(near(middle, {209, 209, 209, 255}, 4)) << middle;
        }
        // Round: the dot's corners stay white.
        EXPECT_TRUE(isWhite(screen.at(CGPointMake(dot.origin.x + 0.5, dot.origin.y + 0.5))));
        // Between the dots, the page behind.
        EXPECT_TRUE(isWhite(screen.at(CGPointMake(CGRectGetMaxX(dot) + 4, CGRectGetMidY(dot)))));
    }
}

TEST_F(NamedPicturesTest, TheRefreshHeaderShowsAGreyArrowPointingDown) {
    auto header = make<KZPullDownRefreshView>(&KZPullDownRefreshView::initWithFrame, CGRectMake(0, 100, 320, 50));
    root->addSubview(header);
    const auto& arrow = header->arrowView();
    ASSERT_TRUE(arrow->image());
    EXPECT_EQ(arrow->image()->size(), CGSizeMake(20, 40));
    const Screen screen(driver.savePNG("kz-refresh-header-arrow"));
    ASSERT_TRUE(screen.loaded());

    const CGRect frame = onScreen(arrow);
    const CGRect upper = CGRectMake(frame.origin.x, frame.origin.y, frame.size.width, frame.size.height / 2);
    // The same rectangle moved down by its own height, so the halves are equal in size and their
    // counts can be compared.
    const CGRect lower = CGRectOffset(upper, 0, frame.size.height / 2);
    EXPECT_GT(screen.count(upper, isArrowGrey), 100) << "the shaft";
    // The head is wider than the shaft, so the half that holds it has far more grey. An arrow
    // pointing up would reverse the two counts.
    EXPECT_GT(screen.count(lower, isArrowGrey), 2 * screen.count(upper, isArrowGrey)) << "the head, below";
    // A vertical inset of -4 adds 4 points above and below and nothing at the sides. Equal counts
    // mean that those strips hold no grey.
    EXPECT_EQ(screen.count(CGRectInset(frame, 0, -4), isArrowGrey), screen.count(frame, isArrowGrey))
        << "nothing grey around it";
}

}  // namespace
