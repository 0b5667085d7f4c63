/*
 * Drives a two-column waterfall list through simulated touches and checks where its item views
 * land, which stay live and which calls reach its delegate. An ItemSource supplies heights and
 * answers, and counts what the controller asks for. The fixture shows the controller, makes that
 * source its delegate, and gives the tests load() to swap the heights and lay the list out again.
 * Tests set the source's answers and the header before load(), then compare frames, content size
 * and live views with hand-computed numbers. The parameterised suites reuse the fixture for
 * spacing and for the choice of column.
 */
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "KZLibraries/Additions/UIView+KZWaterfallViewController.h"
#include "KZLibraries/KZView.h"
#include "KZLibraries/KZWaterfallViewController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UIDriver.h"

namespace {

using KZLibraries::waterfallItemTag;

// Items of the given heights, each 145 wide (two columns with 10 between them in 320 points); it
// notes every view it makes and forwards the refresh calls as a list screen that switched them on.
class ItemSource : public KZWaterfallViewControllerDelegate {
public:
    // An empty optional stands for a delegate that gives no count, which is a different answer
    // from a count of 0.
    std::optional<NSInteger> numberOfItemsInWaterfallView(KZWaterfallViewController&) override {
        if (!answersCount) return std::nullopt;
        return static_cast<NSInteger>(heights.size());
    }
    std::shared_ptr<UIView> viewAtIndex(KZWaterfallViewController&, NSInteger index) override {
        // Recorded on every call, so an index that occurs twice shows that its view was dropped
        // and built again.
        made.push_back(index);
        return make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 145, heights.at(static_cast<size_t>(index))));
    }
    std::optional<CGFloat> spacingWidthInWaterfallView(KZWaterfallViewController&) override { return spacing; }
    // The controller is itself the scroll view's delegate, so the pull helpers are fed from here
    // and from the end of dragging below.
    void waterfallViewDidScroll(KZWaterfallViewController& waterfall) override {
        KZLibraries::detectScrolling(*waterfall.scrollView());
    }
    void waterfallViewDidEndDragging(KZWaterfallViewController& waterfall) override {
        KZLibraries::detectDragging(*waterfall.scrollView());
    }
    void waterfallViewDidRefresh(KZWaterfallViewController&) override { ++refreshes; }
    void waterfallViewDidShowMore(KZWaterfallViewController&) override { ++showMores; }
    std::optional<bool> waterfallViewIsLoading(KZWaterfallViewController&) override { return loading; }

    std::vector<CGFloat> heights;
    bool answersCount = true;
    std::optional<CGFloat> spacing;
    // Unset means no answer. The refresh test expects a pull to be passed on when this is false,
    // and not when it is unset.
    std::optional<bool> loading;
    std::vector<NSInteger> made;
    int refreshes = 0;
    int showMores = 0;
};

// GoogleTest builds a new fixture for each test, so the counters and the made list start empty.
// Members are destroyed in reverse order: the controller's pointer goes before the source, the
// driver and the clock.
class WaterfallViewControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        waterfall = driver.show<KZWaterfallViewController>();
        waterfall->setDelegate(source);
    }

    const std::shared_ptr<UIScrollView>& scrollView() const { return waterfall->scrollView(); }

    // The heights must be replaced before the reload, which asks the source for them, and pending
    // work must run before frames are read. The made list and the counters carry over from one
    // load to the next.
    void load(std::vector<CGFloat> heights) {
        source->heights = std::move(heights);
        waterfall->clearAndReloadData();
        driver.runUntilIdle();
    }
    std::shared_ptr<UIView> live(NSInteger index) const { return waterfall->dequeueReusableItemViewWithIndex(index); }
    // An item without a live view gives CGRectNull, so a comparison fails instead of dereferencing
    // a null pointer.
    CGRect frameOf(NSInteger index) const {
        auto view = live(index);
        return view ? view->frame() : CGRectNull;
    }
    // Item views in the scroll view: those that carry an item index.
    size_t shownItems() const {
        // The header and the refresh views are subviews too, but carry no item tag and so are not
        // counted.
        const auto subviews = scrollView()->subviews();
        return static_cast<size_t>(std::count_if(subviews.begin(), subviews.end(), [](const auto& view) {
            return !view->associatedValue(KZLibraries::kWaterfallItemTagKey).isNil();
        }));
    }
    // Every item of the cache that meets the visible part is a live view in the scroll view, where it
    // was first placed.
    void expectVisibleItemsShown() const {
        // The origin of a scroll view's bounds is its content offset, so this rectangle is in the
        // same coordinates as the stored positions. At offset 250 it starts at y 250.
        const CGRect visible = scrollView()->bounds();
        // Items that have no position yet are not checked here; the long scrolling test compares
        // the list's size with the number of heights at the end.
        for (size_t index = 0; index < waterfall->positionList().size(); ++index) {
            const CGRect placed = waterfall->positionList()[index];
            if (!CGRectIntersectsRect(placed, visible)) continue;
            const auto view = live(static_cast<NSInteger>(index));
            // ASSERT leaves this helper only, not the calling test, and it guards the dereferences
            // below.
            ASSERT_TRUE(view) << "item " << index << " is visible but not live at offset " << visible.origin.y;
            EXPECT_EQ(view->superview(), scrollView()) << "item " << index;
            EXPECT_EQ(view->frame(), placed) << "item " << index;
        }
    }

    TestHome home;
    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
    UIDriver driver;
    std::shared_ptr<ItemSource> source = std::make_shared<ItemSource>();
    std::shared_ptr<KZWaterfallViewController> waterfall;
};

TEST_F(WaterfallViewControllerTest, TheScrollViewFillsTheViewWithoutIndicatorsAndTheControllerIsItsDelegate) {
    ASSERT_TRUE(scrollView());
    EXPECT_EQ(scrollView()->frame(), waterfall->view()->bounds());
    EXPECT_FALSE(scrollView()->showsVerticalScrollIndicator());
    EXPECT_FALSE(scrollView()->showsHorizontalScrollIndicator());
    // The cast selects the controller's UIScrollViewDelegate part, so that both sides are pointers
    // of the same type.
    EXPECT_EQ(scrollView()->delegate().get(), static_cast<UIScrollViewDelegate*>(waterfall.get()));
    EXPECT_EQ(waterfall->scrollDirection(), 1);
}

// Here left is the x of the first item and also the gap between the header and the first row;
// right is the x of the second item.
struct SpacingCase {
    const char* name;
    std::optional<CGFloat> answer;
    CGFloat left;
    CGFloat right;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. Without it a failure would print the raw bytes of the case.
void PrintTo(const SpacingCase& c, std::ostream* os) { *os << c.name; }

class WaterfallSpacingTest : public WaterfallViewControllerTest, public ::testing::WithParamInterface<SpacingCase> {};

TEST_P(WaterfallSpacingTest, TheFirstTwoItemsStartTheColumnsUnderTheHeader) {
    const auto& c = GetParam();
    source->spacing = c.answer;
    waterfall->setHeaderView(make<KZView>(&KZView::initWithFrame, CGRectMake(0, 0, 320, 40)));
    load({100, 100});
    EXPECT_EQ(frameOf(0), CGRectMake(c.left, c.left + 40, 145, 100));
    EXPECT_EQ(frameOf(1), CGRectMake(c.right, c.left + 40, 145, 100));
}

// A missing or negative answer falls back to 10. The right column starts at 160 plus half the
// spacing, 165 for 10 and 170 for 20, and the items keep their width of 145. With 20 the gap
// between the columns is therefore 5, from 165 to 170.
INSTANTIATE_TEST_SUITE_P(Answers, WaterfallSpacingTest,
                         ::testing::Values(SpacingCase{"Ten", 10, 10, 165}, SpacingCase{"NoAnswer", std::nullopt, 10, 165},
                                           SpacingCase{"Negative", -5, 10, 165}, SpacingCase{"Twenty", 20, 20, 170}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ColumnCase {
    const char* name;
    std::vector<CGFloat> heights;
    CGRect last;
};

void PrintTo(const ColumnCase& c, std::ostream* os) { *os << c.name; }

class WaterfallColumnTest : public WaterfallViewControllerTest, public ::testing::WithParamInterface<ColumnCase> {};

TEST_P(WaterfallColumnTest, ANewItemGoesUnderTheColumnThatEndsHigher) {
    const auto& c = GetParam();
    load(c.heights);
    EXPECT_EQ(frameOf(static_cast<NSInteger>(c.heights.size()) - 1), c.last);
}

// With the default spacing of 10, heights 100 and 50 end at 110 and 60, so the third item starts
// at 60 + 10 = 70 on the right and ends at 150. The left column now ends higher, and a fourth item
// starts there at 120.
INSTANTIATE_TEST_SUITE_P(
    Heights, WaterfallColumnTest,
    ::testing::Values(
        // The right column ends 50 points higher.
        ColumnCase{"UnderTheShorterRight", {100, 50, 80}, CGRectMake(165, 70, 145, 80)},
        ColumnCase{"BackUnderTheLeft", {100, 50, 80, 30}, CGRectMake(10, 120, 145, 30)},
        // Columns ending level: the left one.
        ColumnCase{"LevelGoesLeft", {100, 100, 40}, CGRectMake(10, 120, 145, 40)},
        // One tall item leaves the last four in the right column, which still ends higher.
        ColumnCase{"PastATallItem", {1000, 50, 50, 50, 50, 50}, CGRectMake(165, 250, 145, 50)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WaterfallViewControllerTest, TheContentIsAlwaysTallerThanTheViewAndEndsUnderTheLowerColumn) {
    load({100, 50, 80});
    // The longer column ends at 150, short of the 568 point view, so the height is raised to 568 +
    // 1 and the list can still be scrolled. The width of 0 leaves nothing to scroll sideways.
    EXPECT_EQ(scrollView()->contentSize(), CGSizeMake(0, 569));

    load({600});
    // Spacing above and below the item: 10 + 600 + 10.
    EXPECT_EQ(scrollView()->contentSize(), CGSizeMake(0, 620));

    load({600, 700});
    EXPECT_EQ(scrollView()->contentSize(), CGSizeMake(0, 720));

    // Without a count nothing is shown or changed.
    source->answersCount = false;
    // This is the 720 from the previous load. Clearing removes the two old item views but leaves
    // this size in place.
    const CGSize before = scrollView()->contentSize();
    load({});
    EXPECT_EQ(shownItems(), 0u);
    EXPECT_EQ(scrollView()->contentSize(), before);
}

TEST_F(WaterfallViewControllerTest, ScrollingThroughManyItemsKeepsAtMostTenAliveAndShowsWhatIsVisible) {
    std::vector<CGFloat> heights;
    // Heights run from 150 to 249 in a scattered order: 150, 187, 224, 161. With at least 150 per
    // item and 10 between, no more than five items of a column can meet a 568 point window, so ten
    // live views are enough.
    for (int i = 0; i < 120; ++i) heights.push_back(150 + (i * 37) % 100);
    load(heights);
    expectVisibleItemsShown();

    // Stops once the visible bottom is within a point of the content's end, which avoids an exact
    // floating-point comparison. The content size is read again on each pass, in case it has
    // changed.
    while (scrollView()->contentOffset().y + 568 < scrollView()->contentSize().height - 1) {
        driver.drag(scrollView(), CGPointMake(0, -250));
        ASSERT_LE(waterfall->itemList().size(), KZWaterfallViewController::kMaximumLiveItems);
        ASSERT_LE(shownItems(), KZWaterfallViewController::kMaximumLiveItems);
        expectVisibleItemsShown();
    }
    EXPECT_EQ(waterfall->positionList().size(), heights.size());
    // Each item was made once on the way down.
    EXPECT_EQ(source->made.size(), heights.size());
}

TEST_F(WaterfallViewControllerTest, ScrollingBackMakesEarlierItemsAgainWhereTheyWereFirstPlaced) {
    std::vector<CGFloat> heights;
    for (int i = 0; i < 60; ++i) heights.push_back(120 + (i * 53) % 140);
    load(heights);
    for (int i = 0; i < 12; ++i) driver.drag(scrollView(), CGPointMake(0, -250));
    // The first item must have been dropped by now, or coming back would not show that it is made
    // again.
    ASSERT_EQ(live(0), nullptr);
    // A copy, so the comparison at the end is against the positions as they were before scrolling
    // back.
    const auto placed = waterfall->positionList();
    const size_t madeOnTheWayDown = source->made.size();

    // A finger moving down: towards earlier items.
    const CGPoint middle{160, 300};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(driver.dragTouch(CGPointMake(middle.x, 100), CGPointMake(middle.x, 500)));
        driver.settle(scrollView());
        EXPECT_EQ(waterfall->scrollDirection(), -1);
        ASSERT_LE(waterfall->itemList().size(), KZWaterfallViewController::kMaximumLiveItems);
        expectVisibleItemsShown();
    }
    EXPECT_GT(source->made.size(), madeOnTheWayDown);

    // A tap on the status bar goes back to the first items.
    ASSERT_EQ(driver.tapStatusBar(), scrollView());
    driver.settle(scrollView());
    driver.pump(1);
    EXPECT_EQ(scrollView()->contentOffset().y, 0);
    ASSERT_TRUE(live(0));
    expectVisibleItemsShown();
    // Once for the first load and once for the return to the top.
    EXPECT_EQ(std::count(source->made.begin(), source->made.end(), 0), 2);
    // Nothing was placed anew.
    EXPECT_EQ(waterfall->positionList(), placed);
}

TEST_F(WaterfallViewControllerTest, ClearAndReloadDataKeepsTheHeaderAndTheAttachedRefreshAndShowMoreViews) {
    auto header = make<KZView>(&KZView::initWithFrame, CGRectMake(0, 0, 320, 40));
    waterfall->setHeaderView(header);
    // Before the first load the content is just as tall as the header, without the minimum of 569.
    EXPECT_EQ(scrollView()->contentSize(), CGSizeMake(0, 40));
    KZLibraries::setPullDownRefreshEnabled(*scrollView(), true);
    KZLibraries::setPullUpShowMoreEnabled(*scrollView(), true);
    // The left column takes three items, at 50, 260 and 470, and ends at 670. That is taller than
    // the view, so the drag below has room to move the offset that the reload must reset.
    load({200, 200, 200, 200, 200});
    // Holding the old view keeps it from being freed, so a new view cannot take its address and be
    // mistaken for it.
    const auto oldFirst = live(0);
    driver.drag(scrollView(), CGPointMake(0, -300));

    load({80, 80});
    const auto subviews = scrollView()->subviews();
    // A null view counts as not held, so the checks on the refresh and show-more views also
    // require that they exist.
    auto holds = [&](const std::shared_ptr<UIView>& view) {
        return view && std::find(subviews.begin(), subviews.end(), view) != subviews.end();
    };
    EXPECT_TRUE(holds(KZLibraries::refreshView(*scrollView())));
    EXPECT_TRUE(holds(KZLibraries::showMoreView(*scrollView())));
    EXPECT_TRUE(holds(header));
    EXPECT_FALSE(holds(oldFirst));
    // The last subview is drawn on top, so the header stays above the newly added items.
    EXPECT_EQ(subviews.back(), header);
    EXPECT_EQ(shownItems(), 2u);
    EXPECT_EQ(waterfall->positionList(), (std::vector<CGRect>{CGRectMake(10, 50, 145, 80), CGRectMake(165, 50, 145, 80)}));
    EXPECT_EQ(scrollView()->contentOffset(), CGPointZero);

    // A new header replaces the old one in the scroll view.
    auto taller = make<KZView>(&KZView::initWithFrame, CGRectMake(0, 0, 320, 60));
    waterfall->setHeaderView(taller);
    EXPECT_EQ(header->superview(), nullptr);
    EXPECT_EQ(taller->superview(), scrollView());
}

TEST_F(WaterfallViewControllerTest, RefreshReachesTheDelegateOnlyWhenItAnswersThatItIsNotLoading) {
    KZLibraries::setPullDownRefreshEnabled(*scrollView(), true);
    load({300, 300, 300, 300});

    // With loading unset the pull must not be reported, and the inset must be back at 0. The same
    // 80 point pull is repeated below, so the answer of false is what makes the difference.
    driver.drag(scrollView(), CGPointMake(0, 80));
    driver.pump(1);
    EXPECT_EQ(source->refreshes, 0);
    EXPECT_EQ(scrollView()->contentInset().top, 0);

    source->loading = false;
    driver.drag(scrollView(), CGPointMake(0, 80));
    driver.pump(1);
    EXPECT_EQ(source->refreshes, 1);
}

}  // namespace
