/*
 * Drives a filter panel with taps, touches and pumped animation time, and checks its layout, its
 * marks and what its delegate hears. The fixture puts the panel on the window and opens it by
 * setting both lists and the touch point before show(). Taps change a pending choice, and Done
 * commits it and reports a category and filter pair, or a dismissal if nothing changed. Without
 * filter words there is no Done bar and a row tap closes at once. Closing goes through
 * finishClosing, which checks that the report waits for the end of the animation. The last test
 * reads pixels from a saved screen.
 */
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/StyleGuide_iPhone.h"
#include "goods/FilterViewDelegate_iPhone.h"
#include "goods/FilterView_iPhone.h"
#include "goods/SearchItemTableViewCell_iPhone.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIWindow.h"
#include "tests/core/SavedScreen.h"
#include "tests/support/ui/WhiteScreenTest.h"

namespace {

// Keeps both kinds of report apart, so a test can check that one close gave a result or a
// dismissal and not both.
class RecordingFilterOwner : public FilterViewDelegate_iPhone {
public:
    void didSelectWithCategoryIndex(FilterView_iPhone&, NSInteger category, NSInteger filter) override {
        results.emplace_back(category, filter);
    }
    void filterViewDidDismiss(FilterView_iPhone&) override { ++dismissals; }

    // Pairs of category index and filter index in order of arrival; comparing the whole vector
    // also catches a report sent twice.
    std::vector<std::pair<NSInteger, NSInteger>> results;
    int dismissals = 0;
};

// Positions are the indexes that tests expect in results: All is 0, Shoes 1, Bags 2. Keep these
// texts different from kWords, because views are looked up by their text.
const std::vector<std::string> kFilterCategories{"All", "Shoes", "Bags"};
// Four words at three to a line take two lines, which the expected sheet heights count on.
const std::vector<std::string> kWords{"Any", "New", "Sale", "Stock"};
using Result = std::pair<NSInteger, NSInteger>;

// A list screen whose filter button ends at y 100; the panel covers the window, as both owners make it.
class FilterViewTest : public WhiteScreenTest<> {
protected:
    // The base SetUp runs first, since root and driver, used below, come from the base class.
    void SetUp() override {
        WhiteScreenTest::SetUp();
        // Spans y 64 to 100, so its lower edge meets the touch point that open() uses by default.
        // Its colour lets the pixel test tell whether it was dimmed.
        auto filterBar = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 64, 320, 36));
        filterBar->setBackgroundColor(UIColor::colorWithRed(0.3, 0.5, 0.8, 1));
        root->addSubview(filterBar);
        panel->setDelegate(owner);
        // Expected heights are built on this value: three categories give 3 * 44 = 132.
        panel->setCellHeight(44);
        driver.window()->addSubview(panel);
    }

    // The lists and the touch point are set before show(), and one full animation is pumped so
    // that frames are read in their final place. Committed indexes must be set before this call if
    // the panel is to open on them.
    void open(std::vector<std::string> words, std::vector<std::string> categories = kFilterCategories, CGFloat y = 100) {
        panel->setCategoryList(std::move(categories));
        panel->setFilterList(std::move(words));
        panel->setTouchPointY(y);
        panel->show();
        driver.pump(FilterView_iPhone::kAnimationDuration);
    }
    // The whole closing animation, checking that nobody hears of it before it ends.
    void finishClosing() {
        // Counts reports of both kinds so far, so the check also holds for a second close in the
        // same test.
        const auto heard = owner->results.size() + static_cast<size_t>(owner->dismissals);
        // Stops 0.01 s short of the end, where the panel must still be visible and silent; the
        // second pump completes the duration.
        driver.pump(FilterView_iPhone::kAnimationDuration - 0.01);
        EXPECT_EQ(owner->results.size() + static_cast<size_t>(owner->dismissals), heard) << "only once closed";
        EXPECT_FALSE(panel->isHidden());
        driver.pump(0.01);
        EXPECT_TRUE(panel->isHidden());
    }
    void tapDone() {
        ASSERT_TRUE(driver.tap(panel->doneButton()));
        finishClosing();
    }
    // A category counts as marked when its label is drawn in the style guide's red. The answer is
    // also false when no label with that text is found.
    bool isMarked(const std::string& category) const {
        const auto label = driver.find<UILabel>(ViewQuery::text(category));
        return label && label->textColor()->isEqual(*StyleGuide_iPhone::redTextColor());
    }
    // Searching for a UIButton keeps category labels out of the match.
    std::shared_ptr<UIButton> word(const std::string& text) const {
        return driver.find<UIButton>(ViewQuery::text(text));
    }

    // Created with the fixture object, so it exists before SetUp attaches it and a test body can
    // set indexes on it before open().
    std::shared_ptr<FilterView_iPhone> panel =
        make<FilterView_iPhone>(&FilterView_iPhone::initWithFrame, CGRectMake(0, 0, 320, 568));
    // The fixture holds its own pointer so that tests can read the recorded reports after the
    // panel has closed.
    std::shared_ptr<RecordingFilterOwner> owner = std::make_shared<RecordingFilterOwner>();
};

// The height is the sum 60 + 108 + 3 * 44 = 300, and the table gets what the bar leaves, 300 - 60
// = 240, which is also the bar's y inside the sheet.
TEST_F(FilterViewTest, TheSheetGrowsUnderTheFilterButtonToItsRowsWithTheBarAtItsBottom) {
    EXPECT_TRUE(panel->isHidden());
    open(kWords);
    EXPECT_FALSE(panel->isHidden());
    // Bar 60, two lines of words 108, three rows of 44.
    EXPECT_EQ(panel->containerView()->frame(), CGRectMake(0, 100, 320, 300));
    EXPECT_EQ(panel->buttonBar()->superview(), panel->containerView());
    EXPECT_EQ(panel->buttonBar()->frame(), CGRectMake(0, 240, 320, 60));
    EXPECT_EQ(panel->tableView()->frame(), CGRectMake(0, 0, 320, 240));
    // Three equal gaps of (320 - 240) / 3.
    EXPECT_NEAR(panel->resetButton()->frame().origin.x, 80.0 / 3, 1e-9);
    // Two gaps and the width of the reset button come before it: 53.33 + 120 = 173.33.
    EXPECT_NEAR(panel->doneButton()->frame().origin.x, 160.0 / 3 + 120, 1e-9);
    EXPECT_EQ(panel->doneButton()->frame().size, CGSizeMake(120, 40));
    // A 40 point button centred in the 60 point bar leaves (60 - 40) / 2 = 10 above it.
    EXPECT_EQ(panel->resetButton()->frame().origin.y, 10);
    // Dimming starts at the touch point, so the filter button above it keeps its colours.
    EXPECT_EQ(panel->dimView()->frame().origin.y, 100);
    EXPECT_EQ(panel->dimView()->alpha(), 1);
    EXPECT_TRUE(panel->dimView()->backgroundColor()->isEqual(*UIColor::colorWithWhite(0, 0.3)));
    EXPECT_TRUE(isMarked("All"));
    EXPECT_FALSE(isMarked("Shoes"));
    EXPECT_TRUE(word("Any")->isSelected());

    const auto row = driver.find<SearchItemTableViewCell_iPhone>();
    ASSERT_TRUE(row);
    // The three columns share 320 - 64 = 256 points, about 85.33 each.
    EXPECT_DOUBLE_EQ(row->itemWith(), (320.0 - 64) / 3);
    EXPECT_EQ(row->textFont()->pointSize(), StyleGuide_iPhone::summaryFontStyle()->pointSize());
    // The cast turns the panel's pointer into one to its delegate base, so that both sides compare
    // the same base address.
    EXPECT_EQ(row->delegate().get(), static_cast<SearchItemTableViewCell_iPhoneDelegate*>(panel.get()));
}

TEST_F(FilterViewTest, DoneWithoutAChangeClosesAndSaysSo) {
    open(kWords);
    tapDone();
    EXPECT_EQ(owner->dismissals, 1);
    EXPECT_TRUE(owner->results.empty());
    EXPECT_EQ(panel->containerView()->frame().size.height, 300) << "its open height back for the next time";
}

// Shoes is category 1 and Sale is word 2, so the pair expected after Done is {1, 2}. Until then
// the selected indexes keep the old choice while the marks already show the new one.
TEST_F(FilterViewTest, WithFilterWordsACategoryOnlyMarksAndDoneReportsTheChoice) {
    open(kWords);
    ASSERT_TRUE(driver.tapText("Shoes"));
    // A full second gives a wrongly started close time to show itself before the panel is checked.
    driver.pump(1);
    EXPECT_FALSE(panel->isHidden()) << "still open";
    EXPECT_TRUE(isMarked("Shoes"));
    EXPECT_FALSE(isMarked("All"));
    ASSERT_TRUE(driver.tap(word("Sale")));
    EXPECT_TRUE(word("Sale")->isSelected()) << "the row marks the tapped word";
    EXPECT_FALSE(word("Any")->isSelected());
    EXPECT_EQ(panel->selectedCategoryIndex(), 0) << "pending until Done";

    tapDone();
    EXPECT_EQ(owner->results, (std::vector<Result>{{1, 2}}));
    EXPECT_EQ(owner->dismissals, 0);
    EXPECT_EQ(panel->selectedCategoryIndex(), 1);
    EXPECT_EQ(panel->selectedFilterIndex(), 2);
}

// One starting choice and what Done must report after Reset. Either results holds one pair or
// dismissals is 1, since a close gives one report.
struct ResetCase {
    const char* name;
    // The two committed indexes are set before the panel opens, and Reset's outcome is compared
    // with them.
    NSInteger committedCategory;
    NSInteger committedFilter;
    std::vector<Result> results;
    int dismissals;
};
// GoogleTest calls this to print the parameter by name in its messages.
void PrintTo(const ResetCase& c, std::ostream* os) { *os << c.name; }

class FilterResetTest : public FilterViewTest, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(FilterResetTest, ResetMarksTheFirstOfEachAndDoneReportsOnlyAChange) {
    const auto& c = GetParam();
    panel->setSelectedCategoryIndex(c.committedCategory);
    panel->setSelectedFilterIndex(c.committedFilter);
    open(kWords);
    // Both taps move the pending choice off the first entries, so Reset has something to undo even
    // when the committed choice is already 0, 0.
    ASSERT_TRUE(driver.tapText("Bags"));
    ASSERT_TRUE(driver.tap(word("Stock")));
    ASSERT_TRUE(driver.tap(panel->resetButton()));
    driver.pump(1);
    EXPECT_FALSE(panel->isHidden());
    EXPECT_TRUE(isMarked("All"));
    EXPECT_TRUE(word("Any")->isSelected());
    EXPECT_FALSE(word("Stock")->isSelected());

    tapDone();
    EXPECT_EQ(owner->results, c.results);
    EXPECT_EQ(owner->dismissals, c.dismissals);
}

// Reset always leads to the pending pair {0, 0}. Against a committed 0, 0 that is no change, so a
// dismissal is expected; against 2, 1 it is a result. With 0, 3 only the filter differs, and that
// is enough to report the pair.
INSTANTIATE_TEST_SUITE_P(Committed, FilterResetTest,
                         ::testing::Values(ResetCase{"AtTheFirstOfEach", 0, 0, {}, 1},
                                           ResetCase{"Elsewhere", 2, 1, {{0, 0}}, 0},
                                           ResetCase{"OnlyTheFilterElsewhere", 0, 3, {{0, 0}}, 0}),
                         [](const ::testing::TestParamInfo<ResetCase>& info) { return info.param.name; });

// A category to tap while Shoes is committed, with the report expected from that tap.
struct RowTapCase {
    const char* name;
    std::string row;
    std::vector<Result> results;
    int dismissals;
};
void PrintTo(const RowTapCase& c, std::ostream* os) { *os << c.name; }

class FilterRowTapTest : public FilterViewTest, public ::testing::WithParamInterface<RowTapCase> {};

TEST_P(FilterRowTapTest, WithoutFilterWordsARowClosesAtOnceReportingOnlyANewOne) {
    const auto& c = GetParam();
    panel->setSelectedCategoryIndex(1);
    // An empty word list removes both the bar and the lines of words, leaving 3 * 44 = 132 points,
    // all of them for the table.
    open({});
    EXPECT_FALSE(panel->buttonBar()->superview()) << "no bar";
    EXPECT_EQ(panel->containerView()->frame(), CGRectMake(0, 100, 320, 132));
    EXPECT_EQ(panel->tableView()->frame().size.height, 132);

    ASSERT_TRUE(driver.tapText(c.row));
    finishClosing();
    EXPECT_EQ(owner->results, c.results);
    EXPECT_EQ(owner->dismissals, c.dismissals);
}

// Shoes, index 1, is committed beforehand. Bags gives {2, 0}, with the filter index at its
// untouched 0, while tapping Shoes again changes nothing and counts as a dismissal.
INSTANTIATE_TEST_SUITE_P(Rows, FilterRowTapTest,
                         ::testing::Values(RowTapCase{"ANewRow", "Bags", {{2, 0}}, 0},
                                           RowTapCase{"TheMarkedRow", "Shoes", {}, 1}),
                         [](const ::testing::TestParamInfo<RowTapCase>& info) { return info.param.name; });

TEST_F(FilterViewTest, ATouchOnTheDimmedWindowClosesWithoutAResultAndReopeningShowsTheCommittedChoice) {
    panel->setSelectedCategoryIndex(2);
    panel->setSelectedFilterIndex(1);
    open(kWords);
    ASSERT_TRUE(driver.tapText("Shoes"));
    ASSERT_TRUE(driver.tap(word("Stock")));

    // The sheet spans y 100 to 400, so 500 lies on the dimmed part below it.
    ASSERT_TRUE(driver.tapAt(CGPointMake(160, 500)));
    finishClosing();
    EXPECT_EQ(owner->dismissals, 1);
    EXPECT_TRUE(owner->results.empty());

    // Calls show() directly instead of open(), so no setter runs in between and the marks must
    // come from the committed pair 2, 1, not from the abandoned taps.
    panel->show();
    driver.pump(0.3);
    EXPECT_TRUE(isMarked("Bags"));
    EXPECT_FALSE(isMarked("Shoes"));
    EXPECT_TRUE(word("New")->isSelected());
    EXPECT_FALSE(word("Stock")->isSelected());

    ASSERT_TRUE(driver.tapAt(CGPointMake(160, 40))) << "above the sheet closes it too";
    finishClosing();
    EXPECT_EQ(owner->dismissals, 2);
}

// Twenty rows of 44 need 880 points, but the sheet stops at 340 and the table scrolls the rest.
TEST_F(FilterViewTest, TwentyCategoriesMakeA340PointSheetWhoseListScrolls) {
    std::vector<std::string> many;
    for (int i = 0; i < 20; ++i) many.push_back("Category " + std::to_string(i));
    open({}, many);
    EXPECT_EQ(panel->containerView()->frame(), CGRectMake(0, 100, 320, 340));
    const auto& table = panel->tableView();
    EXPECT_EQ(table->frame().size.height, 340);
    EXPECT_GT(table->contentSize().height, 20 * 44);
    driver.drag(table, CGPointMake(0, -300));
    driver.settle(table);
    EXPECT_GT(table->contentOffset().y, 200);
    // Twelve rows of 44 lie above this one, so it starts at least 528 points down, outside the
    // first 340 points, and the tap depends on the scroll before it.
    ASSERT_TRUE(driver.tapText("Category 12"));
    finishClosing();
    EXPECT_EQ(owner->results, (std::vector<Result>{{12, 0}}));
}

TEST_F(FilterViewTest, NearTheBottomTheSheetStopsAtTheWindowsEdgeWithItsBarInView) {
    // From y 400 the full 300 points would end at 700, past the window's 568, so the sheet is cut
    // to 168.
    open(kWords, kFilterCategories, 400);
    EXPECT_EQ(panel->containerView()->frame(), CGRectMake(0, 400, 320, 168));
    // A null target view gives window coordinates. The bar's top is then 568 - 60 = 508, which
    // shows that the table gave up the height and not the bar.
    const CGRect bar = panel->buttonBar()->convertRectToView(panel->buttonBar()->bounds(), nullptr);
    EXPECT_EQ(bar, CGRectMake(0, 508, 320, 60));
    ASSERT_TRUE(driver.tap(panel->doneButton()));
    finishClosing();
    EXPECT_EQ(owner->dismissals, 1);
}

// Lists that were never set and lists set to empty differ: the first keep show() from opening the
// panel, the second open it with a sheet of height 0.
TEST_F(FilterViewTest, APanelWithoutListsStaysShutAndOneWithEmptyListsIsOnlyTheDimmedWindow) {
    panel->setTouchPointY(100);
    panel->show();
    driver.pump(1);
    EXPECT_TRUE(panel->isHidden());

    open({}, {});
    EXPECT_FALSE(panel->isHidden());
    EXPECT_EQ(panel->containerView()->frame().size.height, 0);
    // With no sheet, a point just 10 below the touch point already falls on the dimmed area and
    // closes the panel.
    ASSERT_TRUE(driver.tapAt(CGPointMake(160, 110)));
    finishClosing();
    EXPECT_EQ(owner->dismissals, 1);
    EXPECT_TRUE(owner->results.empty());
}

TEST_F(FilterViewTest, EqualListsChangeNothingAndTheSettersMoveBothChoices) {
    open(kWords);
    const auto row = driver.find<SearchItemTableViewCell_iPhone>();
    const auto buttons = row->buttons();
    // Passes copies with equal contents. Pending work runs before the buttons are compared, so a
    // delayed rebuild would be noticed too.
    panel->setFilterList(std::vector<std::string>(kWords));
    panel->setCategoryList(std::vector<std::string>(kFilterCategories));
    driver.runUntilIdle();
    EXPECT_EQ(row->buttons(), buttons);

    // Set while the panel is open, these must move the pending choice along with the committed
    // one. Done then finds no difference and reports a dismissal.
    panel->setSelectedCategoryIndex(2);
    panel->setSelectedFilterIndex(3);
    driver.runUntilIdle();
    EXPECT_EQ(panel->currentCategoryIndex(), 2);
    EXPECT_TRUE(isMarked("Bags"));
    EXPECT_TRUE(word("Stock")->isSelected());
    tapDone();
    EXPECT_EQ(owner->dismissals, 1) << "a choice set from outside is no change";
}

TEST_F(FilterViewTest, TheOpenPanelDimsOnlyBelowItsSheet) {
    panel->setSelectedCategoryIndex(1);
    panel->setSelectedFilterIndex(2);
    open(kWords);
    const SavedScreen screen(driver.savePNG("goods-filter-panel"));
    ASSERT_TRUE(screen.loaded());

    // The bar's colour is about red 77 and blue 204. Under black at 0.3 blue would fall to about
    // 143 and fail the test, so a match means undimmed.
    const auto isFilterBar = [](const Pixel& p) { return p.blue > 190 && p.red < 90; };
    const auto isDimmedWhite = [](const Pixel& p) {
        // White under black at 0.3 gives 255 * 0.7 = 178.5; the tolerance of 2 allows for
        // rounding.
        return std::abs(p.red - 178) <= 2 && p.red == p.green && p.green == p.blue;
    };
    // The saved screen has two pixels to a point in each direction, hence the factor 4 on each
    // area.
    EXPECT_EQ(screen.count(CGRectMake(0, 0, 320, 64), isWhitePixel), 320 * 64 * 4) << "nothing dimmed above";
    EXPECT_EQ(screen.count(CGRectMake(0, 64, 320, 36), isFilterBar), 320 * 36 * 4) << "the filter button undimmed";
    EXPECT_EQ(screen.count(CGRectMake(0, 400, 320, 168), isDimmedWhite), 320 * 168 * 4) << "black 0.3 below";
    EXPECT_EQ(screen.count(CGRectMake(0, 100, 320, 12), isWhitePixel), 320 * 12 * 4) << "the sheet from its top";
    EXPECT_GT(screen.count(SavedScreen::frameOf(driver.findText("Shoes")), [](const Pixel& p) {
                  return p.red > 200 && p.green < 120;
              }), 10) << "the committed category in red";
    const CGRect done = SavedScreen::frameOf(panel->doneButton());
    // At least half of the button's pixels must be red, 120 * 40 * 4 / 2 = 9600, which leaves room
    // for its title and corners.
    EXPECT_GT(screen.count(done, [](const Pixel& p) { return p.red > 200 && p.green < 80 && p.blue < 80; }),
              static_cast<int>(done.size.width * done.size.height * 4 / 2))
        << "Done on red";
    EXPECT_GT(screen.count(SavedScreen::frameOf(word("Sale")), [](const Pixel& p) {
                  return p.red > 200 && p.green < 80;
              }), 10) << "the committed word's red edge and title";
}

}  // namespace
