/*
 * Checks the footer under a goods page's content that invites a further pull up: how it is made by
 * class name, where its text and two lines lie, and that being reached does not change its look.
 * Layout is compared by frames, the unchanged look by rendering the footer to pixels, and the
 * final colours by sampling a saved picture of the screen. In the tests on a page, the footer
 * class is set before show-more is enabled, and the footer is fetched after that.
 */
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "KZLibraries/KZShowMoreViewClass.h"
#include "common/StyleGuide_iPhone.h"
#include "goods/PullUpToViewGraphicsView_iPhone.h"
#include "platform/foundation/NSBundle.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "tests/core/SavedScreen.h"
#include "tests/goods/PullFootersFixture.h"

namespace {

using PullUpToViewGraphicsViewTest = PullFootersTest;

// Null when the page has no such view or one of another class, so callers assert on it before use.
std::shared_ptr<PullUpToViewGraphicsView_iPhone> footerOf(UIScrollView& scrollView) {
    return std::dynamic_pointer_cast<PullUpToViewGraphicsView_iPhone>(KZLibraries::showMoreView(scrollView));
}

TEST_F(PullUpToViewGraphicsViewTest, TheGoodsTableMakesItByNameAndPutsItUnderTheContent) {
    const auto footerClass = KZShowMoreViewClass::classNamed("PullUpToViewGraphicsView_iPhone");
    ASSERT_TRUE(footerClass);
    EXPECT_EQ(footerClass->dragDistance(), 44);

    KZLibraries::setShowMoreClass(*page, "PullUpToViewGraphicsView_iPhone");
    KZLibraries::setPullUpShowMoreEnabled(*page, true);
    const auto footer = footerOf(*page);
    ASSERT_TRUE(footer);
    EXPECT_EQ(footer->frame(), CGRectMake(0, 1000, 320, 44));
    EXPECT_EQ(page->contentInset().bottom, 44);
}

// Made before it is sized, as the extension makes it, and made at its size: the same look either way.
TEST_F(PullUpToViewGraphicsViewTest, TheTextSitsCentredBetweenTwoHairlinesTwelvePointsDown) {
    auto madeByName = std::dynamic_pointer_cast<PullUpToViewGraphicsView_iPhone>(
        KZShowMoreViewClass::classNamed("PullUpToViewGraphicsView_iPhone")->makeView());
    ASSERT_TRUE(madeByName);
    madeByName->setFrame(CGRectMake(0, 1000, 320, 44));
    auto madeAtSize = make<PullUpToViewGraphicsView_iPhone>(&PullUpToViewGraphicsView_iPhone::initWithFrame,
                                                             CGRectMake(0, 1000, 320, 44));

    const std::string text =
        NSBundle::mainBundle()->localizedStringForKey("ContinueToDragViewTheGraphicDetails", std::string());
    ASSERT_FALSE(text.empty());
    const CGFloat width = std::ceil(sizeWithFont(text, StyleGuide_iPhone::summaryFontStyle()).width);
    const CGFloat left = std::ceil((320 - width) / 2);
    for (const auto& footer : {madeByName, madeAtSize}) {
        EXPECT_TRUE(footer->backgroundColor()->isEqual(*UIColor::colorWithHex(0xF6F6F6)));
        const auto& label = footer->statusLabel();
        EXPECT_EQ(label->text(), text);
        EXPECT_EQ(label->superview()->frame(), CGRectMake(0, 12, 320, 20)) << "the strip";
        EXPECT_EQ(label->frame(), CGRectMake(left, 0, width, 20));
        EXPECT_TRUE(label->textColor()->isEqual(*UIColor::colorWithHex(0x747474)));
        // 10 is the middle of the 20-point strip, which itself starts 12 down, so the lines lie 22
        // below the footer's top.
        EXPECT_EQ(footer->leftLine()->frame(), CGRectMake(10, 10, left - 10, 0.5));
        EXPECT_EQ(footer->rightLine()->frame(), CGRectMake(left + width, 10, left - 10, 0.5));
        EXPECT_TRUE(footer->leftLine()->backgroundColor()->isEqual(*StyleGuide_iPhone::highlightBackgroundColor()));
    }
}

TEST_F(PullUpToViewGraphicsViewTest, ReachingItChangesNothingOnScreen) {
    KZLibraries::setShowMoreClass(*page, "PullUpToViewGraphicsView_iPhone");
    KZLibraries::setPullUpShowMoreEnabled(*page, true);
    const auto footer = footerOf(*page);
    ASSERT_TRUE(footer);
    const auto before = footer->renderedImage()->bgraPixels();

    // 600 is more than the 1000 + 44 - 568 = 476 points the page can scroll, so the drag is sure
    // to reach the footer.
    driver.drag(page, CGPointMake(0, -600));
    EXPECT_EQ(delegate->showMores, 1) << "the footer was reached";
    EXPECT_EQ(footer->renderedImage()->bgraPixels(), before);
    KZLibraries::showMoreCompleted(*page);
    EXPECT_EQ(footer->renderedImage()->bgraPixels(), before);
}

TEST_F(PullUpToViewGraphicsViewTest, AtTheEndOfTheTableTheFooterShowsItsGreyBandAndLines) {
    KZLibraries::setShowMoreClass(*page, "PullUpToViewGraphicsView_iPhone");
    KZLibraries::setPullUpShowMoreEnabled(*page, true);
    // The furthest offset, 476, puts the footer's top at 1000 - 476 = 524 and its bottom at the
    // screen's edge, 568.
    page->setContentOffset(CGPointMake(0, 1000 + 44 - 568));
    const auto footer = footerOf(*page);

    const SavedScreen screen(driver.savePNG("goods-pull-up-footer"));
    ASSERT_TRUE(screen.loaded());
    const CGRect band = SavedScreen::frameOf(footer);
    EXPECT_EQ(band, CGRectMake(0, 524, 320, 44));
    const auto isBand = [](const Pixel& p) { return std::abs(p.red - 0xF6) <= 2 && p.red == p.green; };
    // Both samples avoid the strip, which covers 536 to 556: one lies above it, the other below.
    EXPECT_TRUE(isBand(screen.at(3, 530))) << screen.at(3, 530);
    EXPECT_TRUE(isBand(screen.at(160, 565)));
    const CGRect leftLine = SavedScreen::frameOf(footer->leftLine());
    EXPECT_EQ(leftLine.origin.y, 524 + 22);
    // The band may read as low as 0xF4 within its tolerance, so a limit of 0xF0 cannot take it for
    // a line.
    const auto isLine = [](const Pixel& p) { return p.red < 0xF0; };
    // The area stops 2 points short of each end of the line. It is one pixel row high at two
    // pixels a point, so a line ending at 70 must give (70 - 14) * 2 = 112 pixels; a single gap
    // lowers the count.
    EXPECT_EQ(screen.count(CGRectMake(12, 546, CGRectGetMaxX(leftLine) - 14, 0.5), isLine),
              static_cast<int>((CGRectGetMaxX(leftLine) - 14) * 2)) << "an unbroken hairline";
    EXPECT_GT(screen.count(SavedScreen::frameOf(footer->statusLabel()), isDarkTextPixel), 30) << "the text";
    EXPECT_EQ(screen.count(CGRectMake(0, 524, 320, 10), isLine), 0) << "nothing above the strip";
}

}  // namespace
