/*
 * Checks where a flow layout puts items and headers, and how a collection view asks for its
 * content, reuses cells, selects and scrolls. One Items object is both data source and delegate;
 * it answers from plain fields that a test fills in and logs the questions it is asked, so a test
 * can check their order and number as well as the result. The fixture ties Items, a flow layout
 * and a shown window together, and makeView builds the view from them. Tests therefore set up the
 * layout and the items first, and then read frames, the log or the count of cells made.
 */
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TouchSimulation.h"
#include "UIKitTestFixture.h"
#include "platform/uikit/UICollectionView.h"
#include "platform/uikit/UICollectionViewDataSource.h"
#include "platform/uikit/UICollectionViewDelegateFlowLayout.h"
#include "platform/uikit/UICollectionViewFlowLayout.h"
#include "platform/uikit/UIWindow.h"

namespace {

// Writes the section first, "0:4", although an NSIndexPath is built here with the item first, {4,
// 0}.
std::string path(const NSIndexPath& p) { return std::to_string(p.section()) + ":" + std::to_string(p.item()); }

class Tile : public UICollectionViewCell {
public:
    void initWithFrame(CGRect frame) override {
        UICollectionViewCell::initWithFrame(frame);
        ++made;
    }
    // Counts cells built, not cells shown: a reused one doesn't pass through initWithFrame again.
    // Being static, it outlives a test, which is why SetUp clears it.
    static inline int made = 0;
};

class SectionTitle : public UICollectionReusableView {
public:
};

// Items of sections, written down as they are asked for, with flow answers where a test sets them.
class Items : public UICollectionViewDataSource, public UICollectionViewDelegateFlowLayout {
public:
    NSInteger numberOfSectionsInCollectionView(UICollectionView&) override {
        log.push_back("sections");
        return static_cast<NSInteger>(counts.size());
    }
    NSInteger numberOfItemsInSection(UICollectionView&, NSInteger section) override {
        log.push_back("items " + std::to_string(section));
        return counts[static_cast<size_t>(section)];
    }
    std::shared_ptr<UICollectionViewCell> cellForItemAtIndexPath(UICollectionView& view, const NSIndexPath& p) override {
        log.push_back("cell " + path(p));
        auto cell = view.dequeueReusableCellWithReuseIdentifier("tile", p);
        // The tag tells a test which item the cell was last set up for, since the cell object
        // itself may have served another one before.
        cell->setTag(p.item());
        return cell;
    }
    std::shared_ptr<UICollectionReusableView> viewForSupplementaryElementOfKind(UICollectionView& view, const std::string& kind,
                                                                               const NSIndexPath& p) override {
        log.push_back(kind == UICollectionElementKindSectionHeader ? "header " + std::to_string(p.section()) : "footer");
        return view.dequeueReusableSupplementaryViewOfKind(kind, "title", p);
    }
    std::optional<CGSize> sizeForItemAtIndexPath(UICollectionView&, UICollectionViewLayout&, const NSIndexPath& p) override {
        log.push_back("size " + path(p));
        if (auto it = sizes.find(p); it != sizes.end()) return it->second;
        return std::nullopt;
    }
    std::optional<UIEdgeInsets> insetForSectionAtIndex(UICollectionView&, UICollectionViewLayout&, NSInteger section) override {
        if (auto it = insets.find(section); it != insets.end()) return it->second;
        return std::nullopt;
    }
    void didSelectItemAtIndexPath(UICollectionView&, const NSIndexPath& p) override { log.push_back("didSelect " + path(p)); }
    void didDeselectItemAtIndexPath(UICollectionView&, const NSIndexPath& p) override { log.push_back("didDeselect " + path(p)); }
    bool shouldSelectItemAtIndexPath(UICollectionView&, const NSIndexPath& p) override { return p.item() != refused; }

    std::vector<std::string> entriesStartingWith(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& e : log) {
            if (e.rfind(prefix, 0) == 0) out.push_back(e);
        }
        return out;
    }

    std::vector<NSInteger> counts{10};
    std::map<NSIndexPath, CGSize> sizes;
    std::map<NSInteger, UIEdgeInsets> insets;
    // The item number that can't be selected, whatever its section; -1 matches none.
    NSInteger refused = -1;
    std::vector<std::string> log;
};

class CollectionViewTest : public UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        Tile::made = 0;
        window = make<UIWindow>();
        window->makeKeyAndVisible();
        layout = std::make_shared<UICollectionViewFlowLayout>();
        // A width of 320 less 5 at each side leaves 310, exactly 3 * 100 + 2 * 5, so the grid has
        // three columns with no room to spare.
        layout->setItemSize(CGSizeMake(100, 100));
        layout->setMinimumLineSpacing(5);
        layout->setMinimumInteritemSpacing(5);
        layout->setSectionInset(UIEdgeInsetsMake(5, 5, 5, 5));
    }

    std::shared_ptr<UICollectionView> makeView(CGRect frame = CGRectMake(0, 0, 320, 568)) {
        // The view gets the fixture's own layout object, so tests set it up beforehand through
        // layout. Both reuse identifiers are registered before the data source is set, since Items
        // dequeues by them.
        auto view = make<UICollectionView>(&UICollectionView::initWithFrameCollectionViewLayout, frame, layout);
        view->registerClass<Tile>("tile");
        view->registerClass<SectionTitle>(UICollectionElementKindSectionHeader, "title");
        view->setDataSource(items);
        view->setDelegate(items);
        window->addSubview(view);
        return view;
    }

    CGRect frameOf(UICollectionView& view, NSInteger item, NSInteger section = 0) {
        return view.layoutAttributesForItemAtIndexPath({item, section})->frame();
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UICollectionViewFlowLayout> layout;
    std::shared_ptr<Items> items = std::make_shared<Items>();
};

TEST_F(CollectionViewTest, AFlowLayoutMakesAGridOfThreeColumns) {
    // Only the height counts in a vertical flow: the header comes out 320 wide although 0 is
    // given.
    layout->setHeaderReferenceSize(CGSizeMake(0, 30));
    auto view = makeView();
    view->layoutIfNeeded();

    // 310 points of room hold three items 5 apart; the last line keeps to the left.
    EXPECT_EQ(frameOf(*view, 0), CGRectMake(5, 35, 100, 100));
    EXPECT_EQ(frameOf(*view, 1), CGRectMake(110, 35, 100, 100));
    EXPECT_EQ(frameOf(*view, 2), CGRectMake(215, 35, 100, 100));
    EXPECT_EQ(frameOf(*view, 3), CGRectMake(5, 140, 100, 100));
    EXPECT_EQ(frameOf(*view, 9), CGRectMake(5, 350, 100, 100));
    EXPECT_EQ(view->collectionViewLayout()->layoutAttributesForSupplementaryViewOfKind(UICollectionElementKindSectionHeader, {0, 0})->frame(),
              CGRectMake(0, 0, 320, 30));
    EXPECT_EQ(view->contentSize(), CGSizeMake(320, 30 + 5 + 4 * 100 + 3 * 5 + 5));
}

TEST_F(CollectionViewTest, LinesSpreadTheirItemsAndCentreThemAcross) {
    layout->setMinimumInteritemSpacing(10);
    items->counts = {5};
    // The keys are item, then section. Items 0 and 1 fit on a line (90 + 10 + 90 = 190), but item
    // 2 would bring it to 450, over the 310 there is. Item 3 doesn't fit beside item 2 either (250
    // + 10 + 90 = 350).
    items->sizes = {{{0, 0}, {90, 100}}, {{1, 0}, {90, 60}}, {{2, 0}, {250, 50}}, {{3, 0}, {90, 40}}, {{4, 0}, {90, 40}}};
    auto view = makeView();

    // Two items of 90 leave 130 between them; the shorter is centred in the line's depth.
    EXPECT_EQ(frameOf(*view, 0), CGRectMake(5, 5, 90, 100));
    EXPECT_EQ(frameOf(*view, 1), CGRectMake(225, 25, 90, 60));
    // A lone item on a line that is not the last is centred across.
    EXPECT_EQ(frameOf(*view, 2), CGRectMake(35, 110, 250, 50));
    // The last line keeps the minimum spacing.
    EXPECT_EQ(frameOf(*view, 3), CGRectMake(5, 165, 90, 40));
    EXPECT_EQ(frameOf(*view, 4), CGRectMake(105, 165, 90, 40));
}

TEST_F(CollectionViewTest, TheDelegatesInsetAndAnEmptySectionShapeTheFlow) {
    items->counts = {1, 0, 1};
    items->insets = {{2, UIEdgeInsetsMake(20, 30, 0, 0)}};
    layout->setHeaderReferenceSize(CGSizeMake(0, 10));
    auto view = makeView();
    view->layoutIfNeeded();
    EXPECT_EQ(frameOf(*view, 0, 0), CGRectMake(5, 15, 100, 100));
    // Section 1 has only its header (120 to 130); section 2's header is next, then its own inset.
    EXPECT_EQ(view->collectionViewLayout()->layoutAttributesForSupplementaryViewOfKind(UICollectionElementKindSectionHeader, {0, 2})->frame(),
              CGRectMake(0, 130, 320, 10));
    // The delegate's inset replaces the layout's: 130 + 10 + 20 = 160 down and 30 across. An empty
    // section takes no inset of its own; with one, section 2 would start 10 lower.
    EXPECT_EQ(frameOf(*view, 0, 2), CGRectMake(30, 160, 100, 100));
}

TEST_F(CollectionViewTest, AHorizontalFlowFillsColumnsThenGoesRight) {
    layout->setScrollDirection(UICollectionViewScrollDirection::Horizontal);
    layout->setItemSize(CGSizeMake(90, 95));
    // In a horizontal flow the line spacing lies between columns and the interitem spacing within
    // one. The height of 205 less the insets is 195 = 2 * 95 + 5, so a column holds two items and
    // five items make three columns.
    layout->setMinimumLineSpacing(10);
    layout->setHeaderReferenceSize(CGSizeMake(40, 0));
    items->counts = {5};
    auto view = makeView(CGRectMake(0, 0, 320, 205));
    view->layoutIfNeeded();

    EXPECT_EQ(view->collectionViewLayout()->layoutAttributesForSupplementaryViewOfKind(UICollectionElementKindSectionHeader, {0, 0})->frame(),
              CGRectMake(0, 0, 40, 205));
    EXPECT_EQ(frameOf(*view, 0), CGRectMake(45, 5, 90, 95));
    EXPECT_EQ(frameOf(*view, 1), CGRectMake(45, 105, 90, 95));
    EXPECT_EQ(frameOf(*view, 2), CGRectMake(145, 5, 90, 95));
    EXPECT_EQ(frameOf(*view, 4), CGRectMake(245, 5, 90, 95));
    EXPECT_EQ(view->contentSize(), CGSizeMake(40 + 5 + 3 * 90 + 2 * 10 + 5, 205));
}

TEST_F(CollectionViewTest, AsksCountsThenSizesThenCellsAndReusesCellsThatLeft) {
    items->counts = {60};
    layout->setHeaderReferenceSize(CGSizeMake(0, 30));
    auto view = makeView();
    view->layoutIfNeeded();

    ASSERT_FALSE(items->log.empty());
    EXPECT_EQ(items->log[0], "sections");
    EXPECT_EQ(items->log[1], "items 0");
    EXPECT_EQ(items->entriesStartingWith("size").size(), 60u);
    const auto firstCell = std::find(items->log.begin(), items->log.end(), "cell 0:0");
    const auto lastSize = std::find(items->log.begin(), items->log.end(), "size 0:59");
    EXPECT_LT(lastSize, firstCell);
    // Rows of 105 from y 35: rows 0 to 5 reach into 568 points.
    EXPECT_EQ(view->indexPathsForVisibleItems().size(), 18u);
    EXPECT_EQ(Tile::made, 18);
    EXPECT_EQ(items->entriesStartingWith("header"), std::vector<std::string>{"header 0"});
    const auto shown = view->subviews();
    auto header = std::find_if(shown.begin(), shown.end(),
                               [](const auto& v) { return std::dynamic_pointer_cast<SectionTitle>(v) != nullptr; });
    ASSERT_NE(header, shown.end());
    EXPECT_EQ((*header)->frame(), CGRectMake(0, 0, 320, 30));

    // Row 10 starts at 35 + 10 * 105 = 1085. The 18 items now in view are all new, so made stays
    // at 18 only if the cells that left are handed back before new ones are dequeued.
    view->setContentOffset(CGPointMake(0, 1085));   // row 10 at the top
    view->layoutIfNeeded();
    EXPECT_EQ(view->indexPathsForVisibleItems().front(), NSIndexPath(30, 0));
    EXPECT_EQ(Tile::made, 18) << "the cells of the rows that left came back";
    EXPECT_EQ(view->cellForItemAtIndexPath({30, 0})->tag(), 30);
    EXPECT_EQ(view->cellForItemAtIndexPath({0, 0}), nullptr);

    view->beginDrag();
    for (int i = 0; i < 40; ++i) {
        view->dragBy(0, 13);
        view->layoutIfNeeded();
    }
    view->endDrag();
    // Part-way through a row, seven rows can reach into 568 points, for instance with the top edge
    // 80 points into a row: 7 * 3 = 21 cells.
    EXPECT_LE(Tile::made, 21) << "never more than one row beyond the view";
}

TEST_F(CollectionViewTest, ReloadingAsksAgain) {
    auto view = makeView();
    view->layoutIfNeeded();
    // The ten items all fit in the view (their four lines end at 420), so ten cells exist from
    // here on.
    auto kept = view->cellForItemAtIndexPath({1, 0});
    items->log.clear();

    view->reloadItemsAtIndexPaths({{4, 0}});
    EXPECT_EQ(items->entriesStartingWith("cell"), std::vector<std::string>{"cell 0:4"});
    EXPECT_EQ(view->cellForItemAtIndexPath({1, 0}), kept);

    items->log.clear();
    items->counts = {2};
    view->reloadData();
    EXPECT_EQ(items->log.front(), "sections");
    EXPECT_EQ(view->numberOfItemsInSection(0), 2);
    EXPECT_EQ(view->visibleCells().size(), 2u);
    EXPECT_EQ(view->contentSize().height, 110);
    // The ten cells made at the start have served the reloads so far, so a cell has to go back for
    // reuse before its replacement is dequeued.
    EXPECT_EQ(Tile::made, 10) << "reused";

    items->log.clear();
    view->reloadSections({0});
    EXPECT_EQ(items->entriesStartingWith("cell"), (std::vector<std::string>{"cell 0:0", "cell 0:1"}));
}

TEST_F(CollectionViewTest, ATapSelectsTheItemUnderTheFinger) {
    auto view = makeView();
    view->setContentOffset(CGPointMake(0, 100));
    window->layoutIfNeeded();
    // Laying out fills the log with counts, sizes and cells. Once cleared, it holds only what the
    // taps cause, which the exact comparisons below need.
    items->log.clear();

    // The second column and the second line both run from 110 to 210, so the point lies in item 3
    // + 1 = 4.
    EXPECT_EQ(view->indexPathForItemAtPoint({150, 150}), NSIndexPath(4, 0));
    EXPECT_EQ(view->indexPathForItemAtPoint({107, 150}), std::nullopt) << "between items";

    tapAt(window, CGPointMake(150, 50));   // content point (150, 150)
    EXPECT_EQ(items->log, std::vector<std::string>{"didSelect 0:4"});
    EXPECT_TRUE(view->cellForItemAtIndexPath({4, 0})->isSelected());
    tapAt(window, CGPointMake(50, 50));
    EXPECT_EQ(items->log, (std::vector<std::string>{"didSelect 0:4", "didDeselect 0:4", "didSelect 0:3"}));
    EXPECT_EQ(view->indexPathsForSelectedItems(), std::vector<NSIndexPath>{NSIndexPath(3, 0)});

    // A refused tap changes nothing: item 3 isn't even deselected, so the log stays at three
    // entries.
    items->refused = 5;
    tapAt(window, CGPointMake(260, 50));
    EXPECT_EQ(items->log.size(), 3u);

    SimulatedFinger finger(window, CGPointMake(150, 50));
    EXPECT_TRUE(view->cellForItemAtIndexPath({4, 0})->isHighlighted());
    finger.moveBy(0, -30);
    EXPECT_FALSE(view->cellForItemAtIndexPath({4, 0})->isHighlighted()) << "a drag is not a tap";
    finger.lift();
    EXPECT_EQ(items->log.size(), 3u);
}

TEST_F(CollectionViewTest, ScrollsAnItemIntoPlace) {
    items->counts = {60};
    auto view = makeView();
    view->scrollToItemAtIndexPath({30, 0}, UICollectionViewScrollPositionTop, false);
    EXPECT_EQ(view->contentOffset(), CGPointMake(0, 1055));
    // With None the view moves only as far as it takes to show the item. That item starts at y 5,
    // below the inset, so the offset stops at 5 rather than 0.
    view->scrollToItemAtIndexPath({0, 0}, UICollectionViewScrollPositionNone, false);
    EXPECT_EQ(view->contentOffset(), CGPointMake(0, 5));
    view->scrollToItemAtIndexPath({1, 0}, UICollectionViewScrollPositionNone, false);
    EXPECT_EQ(view->contentOffset(), CGPointMake(0, 5)) << "already in view";
    // Item 59 lies on the line from 2000 to 2100, so centring asks for 2050 - 284 = 1766, but the
    // content ends at 2105, which caps the offset at 1537. The move is animated, so the clock has
    // to advance before the offset is final.
    view->scrollToItemAtIndexPath({59, 0}, UICollectionViewScrollPositionCenteredVertically, true);
    clock->advance(0.5);
    EXPECT_EQ(view->contentOffset(), CGPointMake(0, view->contentSize().height - 568)) << "kept in range";
}

}  // namespace
