/*
 * Checks a single page of the picture preview: its layout at rest, its placeholder and reset, the
 * first zoom that makes a picture fill the page, and zooming by double tap. Tests that need a
 * loaded picture go through openOn, which fills the preview, lets the loop run and hands back page
 * 0. Gestures go through the driver, and enough time has to be pumped for an animation to end
 * before frames are read. host->dismissals tells whether a tap closed the preview.
 */
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "KZLibraries/KZImageView.h"
#include "platform/graphics/UIImage.h"
#include "tests/goods/PreviewFixture.h"

namespace {

void expectNear(CGRect actual, CGRect expected) {
    EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-6);
    EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-6);
    EXPECT_NEAR(actual.size.width, expected.size.width, 1e-6);
    EXPECT_NEAR(actual.size.height, expected.size.height, 1e-6);
}

class ZoomingScrollViewTest : public PreviewTest {
protected:
    // The page of the first of n pictures of that size, shown in the open preview.
    std::shared_ptr<ZoomingScrollView_iPhone> openOn(CGSize pictureSize) {
        preview->setImageURLData(pictures(1, pictureSize));
        preview->setIndex(0);
        driver.runUntilIdle();
        preview->display();
        driver.pump(0.4);
        return placedPage(0);
    }
};

TEST_F(ZoomingScrollViewTest, APageShowsItsPictureAsACentredSquareThatDoesNotScroll) {
    const auto page = openOn(CGSizeMake(300, 300));
    ASSERT_TRUE(page);
    // The page is 320 × 568, so a square as wide as the page starts at (568 - 320) / 2 = 124.
    EXPECT_EQ(page->browserImageView()->frame(), CGRectMake(0, 124, 320, 320));
    EXPECT_EQ(page->minimumZoomScale(), 1);
    EXPECT_EQ(page->maximumZoomScale(), 3);
    EXPECT_EQ(page->zoomScale(), 1);
    EXPECT_EQ(page->contentSize(), CGSizeZero);
    EXPECT_FALSE(page->showsHorizontalScrollIndicator());
    EXPECT_FALSE(page->showsVerticalScrollIndicator());
    // The page is its own delegate. The cast turns the page's pointer into one to its delegate
    // base, so both sides compare as the same type.
    EXPECT_EQ(page->delegate().get(), static_cast<UIScrollViewDelegate*>(page.get()));
    const auto& picture = page->browserImageView();
    ASSERT_TRUE(picture->image());
    EXPECT_EQ(picture->image()->size(), CGSizeMake(300, 300)) << "the picture itself, not a thumbnail";
    EXPECT_EQ(picture->contentMode(), UIViewContentMode::ScaleAspectFit);
}

TEST_F(ZoomingScrollViewTest, APageWithoutAPictureShowsThePlaceholderAndAReusedOneForgetsItsPicture) {
    preview->setImageURLData({""});
    const auto page = placedPage(0);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->imageName(), "");
    EXPECT_EQ(page->zoomScale(), 1);

    // This page belongs to no preview. Nothing runs the loop before its image is read, so the
    // placeholder has to be there as soon as the name is set.
    auto fresh = make<ZoomingScrollView_iPhone>(&ZoomingScrollView_iPhone::initWithFrame, CGRectMake(0, 0, 320, 568));
    fresh->setImageName("http://127.0.0.1:9/goods/missing.png");
    ASSERT_TRUE(fresh->browserImageView()->image());
    EXPECT_EQ(fresh->browserImageView()->image(), UIImage::imageNamed("no_picture"));
    fresh->setIndex(4);
    fresh->prepareForReuse();
    // A reset page has no name at all, unlike the page above, whose name is set but empty.
    EXPECT_FALSE(fresh->imageName());
    EXPECT_EQ(fresh->index(), -1);
    fresh->show();
    fresh->dismiss(true);
    EXPECT_EQ(host->dismissals, 0) << "outside a preview a page opens and closes nothing";
}

struct InitialZoomCase {
    CGSize picture;
    double zoom;
};
// GoogleTest finds this by the argument's namespace and uses it to describe a failing case by its
// picture size.
void PrintTo(const InitialZoomCase& c, std::ostream* os) { *os << c.picture.width << " x " << c.picture.height; }

class InitialZoomTest : public ZoomingScrollViewTest, public ::testing::WithParamInterface<InitialZoomCase> {};

// The page is 320 × 568 (ratio 0.563): pictures of nearly that shape fill it.
TEST_P(InitialZoomTest, APictureOfThePagesShapeFillsIt) {
    const auto page = openOn(GetParam().picture);
    // The zoom is the larger of 320 / width and 568 / height, at most 3: 200 × 360 gives 1.6
    // against 1.578, and 100 × 200 gives 3.2, cut to 3. 400 × 600 has ratio 0.667, too far from
    // 0.563, and stays at 1.
    EXPECT_NEAR(page->initialZoomScaleWithMinScale(), GetParam().zoom, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Shapes, InitialZoomTest,
                         ::testing::Values(InitialZoomCase{CGSizeMake(300, 300), 1},
                                           InitialZoomCase{CGSizeMake(320, 560), 568.0 / 560},
                                           InitialZoomCase{CGSizeMake(200, 360), 1.6},
                                           InitialZoomCase{CGSizeMake(100, 200), 3},
                                           InitialZoomCase{CGSizeMake(400, 600), 1}));

TEST_F(ZoomingScrollViewTest, ADoubleTapZoomsToTwoAroundTheFingerAndAnotherGoesBack) {
    const auto page = openOn(CGSizeMake(300, 300));
    const CGPoint finger = CGPointMake(100, 200);   // 76 down into the picture
    ASSERT_TRUE(driver.tapAt(finger));
    ASSERT_TRUE(driver.tapAt(finger));
    driver.pump(0.3);
    // Down the picture the finger is at 76 × 2 = 152 after the zoom. Centring that would need the
    // offset 152 - 284 = -132, which is held at 0.
    EXPECT_EQ(page->zoomScale(), 2);
    // The point under the finger ends in the middle of the page, as far as the content lets it.
    EXPECT_EQ(page->contentOffset(), CGPointMake(100 * 2 - 160, 0));
    EXPECT_EQ(page->contentSize(), CGSizeMake(640, 640));
    EXPECT_EQ(page->browserImageView()->frame().origin, CGPointMake(0, 0)) << "as tall as the page: not centred";
    EXPECT_EQ(host->dismissals, 0) << "no single tap";

    // The pause keeps the next two taps apart from the first pair.
    driver.pump(0.5);
    ASSERT_TRUE(driver.tapAt(finger));
    ASSERT_TRUE(driver.tapAt(finger));
    driver.pump(0.3);
    EXPECT_EQ(page->zoomScale(), 1);
    expectNear(page->browserImageView()->frame(), CGRectMake(0, 124, 320, 320));
    // A single tap recognised late would still have time to close the preview here.
    driver.pump(0.5);
    EXPECT_EQ(host->dismissals, 0);
}

}  // namespace
