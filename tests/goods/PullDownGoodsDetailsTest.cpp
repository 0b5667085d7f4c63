/*
 * Checks the header a goods-detail page shows when pulled down: its fixed height, the place of its
 * text, and the change of text once the pull reaches 70 points. The fixture installs the header by
 * class name on the inherited page. Drags reach it through the page's delegate, which passes
 * scrolling and releases to the KZLibraries extension and counts the refreshes asked for.
 */
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "KZLibraries/KZRefreshViewClass.h"
#include "common/StyleGuide_iPhone.h"
#include "goods/PullDownGoodsDetails_iPhone.h"
#include "platform/foundation/NSBundle.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UILabel.h"
#include "tests/goods/PullFootersFixture.h"

namespace {

std::string pullLocalized(const std::string& key) { return NSBundle::mainBundle()->localizedStringForKey(key, std::string()); }

class PullDownGoodsDetailsTest : public PullFootersTest {
protected:
    void SetUp() override {
        PullFootersTest::SetUp();
        // The class name goes in before pull-down refresh is enabled, and the view is fetched
        // after both. The cast gives null for a view of another class, and a fatal failure in
        // SetUp keeps the test body from running.
        KZLibraries::setRefreshClass(*page, "PullDownGoodsDetails_iPhone");
        KZLibraries::setPullDownRefreshEnabled(*page, true);
        header = std::dynamic_pointer_cast<PullDownGoodsDetails_iPhone>(KZLibraries::refreshView(*page));
        ASSERT_TRUE(header);
    }
    std::string shown() const { return header->statusLabel()->text(); }

    std::shared_ptr<PullDownGoodsDetails_iPhone> header;
};

TEST_F(PullDownGoodsDetailsTest, AHeaderIsAlways405HighWhateverFrameItIsMadeWith) {
    auto made = make<PullDownGoodsDetails_iPhone>(&PullDownGoodsDetails_iPhone::initWithFrame, CGRectMake(5, 7, 300, 44));
    EXPECT_EQ(made->frame(), CGRectMake(5, 7, 300, 405));
    // The strip stays 320 wide on a narrower header: (300 - 320) / 2 = -10 across, and 405 - 32 =
    // 373 down.
    EXPECT_EQ(made->statusLabel()->superview()->frame(), CGRectMake(-10, 373, 320, 20)) << "centred on a 300 header";

    const auto headerClass = KZRefreshViewClass::classNamed("PullDownGoodsDetails_iPhone");
    ASSERT_TRUE(headerClass);
    EXPECT_EQ(headerClass->dragDistance(), 70);
    EXPECT_EQ(headerClass->contentHeight(), 405);
    EXPECT_EQ(header->frame(), CGRectMake(0, -405, 320, 405));
    // The content starts at 0 in the page's coordinates and the header at -405, so the strip's 373
    // becomes 373 - 405 = -32.
    EXPECT_EQ(header->statusLabel()->convertRectToView(header->statusLabel()->bounds(), page),
              CGRectMake(0, -32, 320, 20))
        << "32 points above the content";
    EXPECT_EQ(shown(), pullLocalized("PullDownReturnsGoodsDetails"));
    EXPECT_TRUE(header->statusLabel()->textColor()->isEqual(*StyleGuide_iPhone::darkTextColor()));
    EXPECT_EQ(header->statusLabel()->textAlignment(), NSTextAlignment::Center);
}

struct DetailsPullCase {
    CGFloat pull;
    bool goesBack;
};
void PrintTo(const DetailsPullCase& c, std::ostream* os) { *os << "pulled " << c.pull; }

class PullDownGoodsDetailsPullTest : public PullDownGoodsDetailsTest, public ::testing::WithParamInterface<DetailsPullCase> {};

TEST_P(PullDownGoodsDetailsPullTest, TheTextSaysWhetherLettingGoNowGoesBack) {
    const auto& c = GetParam();
    page->beginDrag();
    page->dragBy(0, c.pull);
    EXPECT_EQ(shown(), pullLocalized(c.goesBack ? "FreeReturnsGoodsDetails" : "PullDownReturnsGoodsDetails"));
    page->endDrag();
    driver.pump(0.5);
    EXPECT_EQ(delegate->refreshes, c.goesBack ? 1 : 0);
    EXPECT_EQ(shown(), pullLocalized(c.goesBack ? "FreeReturnsGoodsDetails" : "PullDownReturnsGoodsDetails"))
        << "a released header keeps its text until the page is done";
}

// 69 and 70 stand on either side of the drag distance: exactly 70 is already far enough.
INSTANTIATE_TEST_SUITE_P(Pulls, PullDownGoodsDetailsPullTest,
                         ::testing::Values(DetailsPullCase{30, false}, DetailsPullCase{60, false}, DetailsPullCase{69, false},
                                           DetailsPullCase{70, true}, DetailsPullCase{120, true}));

TEST_F(PullDownGoodsDetailsTest, PullingBackUnderTheDistanceAndEndingTheRefreshBothRestoreThePullText) {
    page->beginDrag();
    page->dragBy(0, 80);
    ASSERT_EQ(shown(), pullLocalized("FreeReturnsGoodsDetails"));
    // 80 - 20 leaves 60, under the 70 needed, so the release below must ask for no refresh.
    page->dragBy(0, -20);
    EXPECT_EQ(shown(), pullLocalized("PullDownReturnsGoodsDetails"));
    page->endDrag();
    EXPECT_EQ(delegate->refreshes, 0);

    driver.pump(1);
    driver.drag(page, CGPointMake(0, 90));
    driver.pump(0.5);
    ASSERT_EQ(delegate->refreshes, 1);
    ASSERT_EQ(shown(), pullLocalized("FreeReturnsGoodsDetails"));
    KZLibraries::refreshCompleted(*page);
    // Read with no pump in between, so the text has to change within refreshCompleted itself.
    EXPECT_EQ(shown(), pullLocalized("PullDownReturnsGoodsDetails"));
    driver.pump(2);
}

}  // namespace
