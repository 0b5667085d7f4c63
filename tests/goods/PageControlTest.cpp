/*
 * Checks a row of page dots from three sides: the numbers it keeps, the touches it answers and the
 * pixels it draws. The fixture makes the row but leaves it out of the view tree, so the tests of
 * touches and drawing add it to the root themselves. The current page is held within the page
 * count, and the page the dots show can lag behind the current one while display is deferred.
 */
#include <memory>
#include <ostream>

#include <gtest/gtest.h>

#include "common/StyleGuide_iPhone.h"
#include "goods/PageControl_iPhone.h"
#include "platform/graphics/UIColor.h"
#include "tests/core/SavedScreen.h"
#include "tests/support/ui/WhiteScreenTest.h"

namespace {

class PageControlTest : public WhiteScreenTest<> {
protected:
    std::shared_ptr<PageControl_iPhone> dots =
        make<PageControl_iPhone>(&PageControl_iPhone::initWithFrame, CGRectMake(60, 400, 200, 100));
};

TEST_F(PageControlTest, ANewRowIsClearWithWhiteRedAndGreyCircles) {
    EXPECT_TRUE(dots->backgroundColor()->isEqual(*UIColor::clearColor()));
    EXPECT_TRUE(dots->currentPageLineColor()->isEqual(*UIColor::whiteColor()));
    EXPECT_TRUE(dots->fillColor()->isEqual(*StyleGuide_iPhone::redTextColor()));
    EXPECT_TRUE(dots->otherPageLineColor()->isEqual(*StyleGuide_iPhone::highlightedLightTextColor()));
    EXPECT_FALSE(dots->defersCurrentPageDisplay());
    EXPECT_EQ(dots->numberOfPages(), 0);
    EXPECT_EQ(dots->currentPage(), 0);
    EXPECT_EQ(dots->type(), 0);
}

// Each case starts from 5 pages at startPage, sets the count to pages, then asks for askedPage;
// the last three fields are the state expected after that.
struct PagesCase {
    const char* name;
    NSInteger startPage;   // on 5 pages
    NSInteger pages;
    NSInteger askedPage;
    NSInteger numberOfPages;
    NSInteger currentPage;
    bool hidden;
};
void PrintTo(const PagesCase& c, std::ostream* os) { *os << c.name; }

class PageControlPagesTest : public PageControlTest, public ::testing::WithParamInterface<PagesCase> {};

TEST_P(PageControlPagesTest, PagesAndTheCurrentPageStayInRange) {
    const auto& c = GetParam();
    dots->setNumberOfPages(5);
    dots->setCurrentPage(c.startPage);
    dots->setNumberOfPages(c.pages);
    dots->setCurrentPage(c.askedPage);
    EXPECT_EQ(dots->numberOfPages(), c.numberOfPages);
    EXPECT_EQ(dots->currentPage(), c.currentPage);
    EXPECT_EQ(dots->isHidden(), c.hidden);
}

// With 3 pages the last index is 2, so asking for 4 gives 2; a count of -3 becomes 0, and the page
// with it. The dots hide at one page or fewer. The names become part of the test names, so they
// must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageControlPagesTest,
    ::testing::Values(PagesCase{"SevenOfFiveIsTheLast", 0, 5, 7, 5, 4, false},
                      PagesCase{"BelowZeroIsTheFirst", 3, 5, -2, 5, 0, false},
                      PagesCase{"FewerPagesPullTheCurrentOneIn", 4, 3, 4, 3, 2, false},
                      PagesCase{"OnePageHidesTheDots", 2, 1, 0, 1, 0, true},
                      PagesCase{"NegativeCountsAsNone", 2, -3, 0, 0, 0, true},
                      PagesCase{"NoPagesTakeNoCurrentPage", 2, 0, 3, 0, 0, true}),
    [](const ::testing::TestParamInfo<PagesCase>& info) { return info.param.name; });

TEST_F(PageControlTest, ADeferredRowShowsTheNewPageOnlyWhenAskedTo) {
    dots->setNumberOfPages(5);
    dots->setCurrentPage(1);
    EXPECT_EQ(dots->displayedPage(), 1);

    dots->setDefersCurrentPageDisplay(true);
    dots->setCurrentPage(3);
    EXPECT_EQ(dots->currentPage(), 3);
    EXPECT_EQ(dots->displayedPage(), 1);
    dots->updateCurrentPageDisplay();
    EXPECT_EQ(dots->displayedPage(), 3);

    dots->setDefersCurrentPageDisplay(false);
    dots->setCurrentPage(0);
    dots->setCurrentPage(2);
    EXPECT_EQ(dots->displayedPage(), 2);
}

// The row covers x from 60 to 260, so its middle is x = 160: 200 and 250 go on, 70 goes back. The
// second tap at 250 meets the last page and leaves it at 2, yet still sends a value change, which
// is why four taps give four changes.
TEST_F(PageControlTest, ATouchInTheLeftHalfGoesBackAndInTheRightHalfOnNeverPastTheEnds) {
    root->addSubview(dots);
    dots->setNumberOfPages(3);
    int changes = 0;
    dots->addTarget(std::weak_ptr<void>(), [&changes](UIControl&) { ++changes; }, UIControlEventValueChanged);

    ASSERT_TRUE(driver.tapAt(CGPointMake(200, 450)));
    EXPECT_EQ(dots->currentPage(), 1);
    ASSERT_TRUE(driver.tapAt(CGPointMake(250, 420)));
    ASSERT_TRUE(driver.tapAt(CGPointMake(250, 420)));
    EXPECT_EQ(dots->currentPage(), 2);
    ASSERT_TRUE(driver.tapAt(CGPointMake(70, 450)));
    EXPECT_EQ(dots->currentPage(), 1);
    EXPECT_EQ(changes, 4);
}

TEST_F(PageControlTest, TheCurrentPageIsARedDiscRingedInWhiteTheOthersGreyRings) {
    root->setBackgroundColor(UIColor::blackColor());
    root->addSubview(dots);
    dots->setNumberOfPages(4);
    dots->setCurrentPage(2);

    EXPECT_EQ(dots->centreOfDot(0), CGPointMake(100 - 25, 46)) << "4 dots of 8 with gaps of 6: 50 wide";
    // Neighbouring centres are 8 + 6 = 14 apart, so the fourth lies 3 × 14 = 42 beyond the first.
    EXPECT_EQ(dots->centreOfDot(3), CGPointMake(75 + 42, 46));

    const SavedScreen screen(driver.savePNG("goods-page-dots"));
    ASSERT_TRUE(screen.loaded());
    // Dot centres are in the row's own coordinates; adding the row's origin (60, 400) gives screen
    // points.
    const auto centre = [&](NSInteger i) {
        const CGPoint c = dots->centreOfDot(i);
        return CGPointMake(c.x + 60, c.y + 400);
    };
    const auto isRed = [](const Pixel& p) { return p.red > 200 && p.green < 80 && p.blue < 80; };
    const auto isGrey = [](const Pixel& p) { return p.red > 100 && std::abs(p.red - p.green) < 10; };
    EXPECT_TRUE(isRed(screen.at(centre(2)))) << screen.at(centre(2));
    // A dot of 8 has a radius of 4, so 3.75 from the centre falls on its outer rim.
    EXPECT_TRUE(isWhitePixel(screen.at(centre(2).x + 3.75, centre(2).y))) << "the white ring";
    for (NSInteger other : {0, 1, 3}) {
        EXPECT_FALSE(isGrey(screen.at(centre(other)))) << "an empty middle";
        EXPECT_TRUE(isGrey(screen.at(centre(other).x + 3.75, centre(other).y))) << "a grey ring";
    }
}

}  // namespace
