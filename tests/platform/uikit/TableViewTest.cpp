/*
 * Exercises the table view through simulated touches and direct calls, checking layout, cell
 * reuse, sticky headers, updates, selection and swipe to delete. One object serves as both data
 * source and delegate: its public fields script its answers, and its log records the order of the
 * main callbacks, so a test can compare what the table asked with what it then shows. The fixture
 * builds a 320 by 568 table in a window but forces no layout, which leaves each test free to set
 * its answers first. Two static counters on the cell class separate newly made cells from reused
 * ones and are reset before each test. The parameterised fixtures run one body over tables of
 * heights and scroll positions, and the last tests check single cells without a table.
 */
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TouchSimulation.h"
#include "UIKitTestFixture.h"
#include "platform/foundation/NSString.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCellContentView.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWindow.h"

namespace {

// Prints the section first, while NSIndexPath is built with the row first: {3, 0} is row 3 of
// section 0 and comes out as "0:3". Log entries and row labels use this form.
std::string rowPath(const NSIndexPath& p) { return std::to_string(p.section()) + ":" + std::to_string(p.row()); }

// Counts cells by hooking two points of their life: initialisation for a new cell, and
// prepareForReuse for one handed out again. Both overrides call the base first, so the cell
// behaves as a plain one otherwise.
class CountedCell : public UITableViewCell {
public:
    void initWithStyle(UITableViewCellStyle style, std::string identifier) override {
        UITableViewCell::initWithStyle(style, std::move(identifier));
        ++made;
    }
    void prepareForReuse() override {
        UITableViewCell::prepareForReuse();
        ++reused;
    }
    // Static, so the counts outlive a test; the fixture's SetUp sets them back to zero.
    static inline int made = 0;
    static inline int reused = 0;
};

// A list of sections of rows that writes down every question and every call, in order.
class Rows : public UITableViewDataSource, public UITableViewDelegate {
public:
    // The log gets an entry for section counts, row counts, row heights, cells, header views,
    // selection calls and commits. Titles, header and footer heights, edit questions and the
    // delete title are answered without one, so tests that compare the whole log need not list
    // them.
    NSInteger numberOfSectionsInTableView(UITableView&) override {
        log.push_back("sections");
        return static_cast<NSInteger>(counts.size());
    }
    NSInteger numberOfRowsInSection(UITableView&, NSInteger section) override {
        log.push_back("rows " + std::to_string(section));
        return counts[static_cast<size_t>(section)];
    }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table, const NSIndexPath& p) override {
        log.push_back("cell " + rowPath(p));
        auto cell = table.dequeueReusableCellWithIdentifier("row");
        // The queue comes first, and a cell is made only when it gives nothing. The pointer names
        // the base method, but it is virtual, so the call reaches CountedCell's override and the
        // new cell is counted.
        if (!cell) cell = make<CountedCell>(&UITableViewCell::initWithStyle, UITableViewCellStyle::Default, "row");
        // The label is set on new and reused cells alike; otherwise a reused cell would still show
        // the text of its former row.
        cell->textLabel()->setText(label(p));
        return cell;
    }
    std::optional<std::string> titleForHeaderInSection(UITableView&, NSInteger section) override {
        if (!titled) return std::nullopt;
        return "Section " + std::to_string(section);
    }
    std::optional<bool> canEditRowAtIndexPath(UITableView&, const NSIndexPath& p) override {
        // With no function set the answer is "no answer" and not false, which lets a test tell a
        // silent data source from one that refuses.
        if (!editable) return std::nullopt;
        return editable(p);
    }
    void commitEditingStyle(UITableView& table, UITableViewCellEditingStyle style, const NSIndexPath& p) override {
        log.push_back("commit " + std::to_string(static_cast<int>(style)) + " " + rowPath(p));
        // The count drops before the table is told of the deletion, so a count asked for during
        // the delete already matches the shorter list.
        counts[static_cast<size_t>(p.section())] -= 1;
        table.deleteRowsAtIndexPaths({p}, UITableViewRowAnimation::None);
    }

    std::optional<CGFloat> heightForRowAtIndexPath(UITableView&, const NSIndexPath& p) override {
        log.push_back("height " + rowPath(p));
        return rowHeight;
    }
    std::optional<CGFloat> heightForHeaderInSection(UITableView&, NSInteger) override { return headerHeight; }
    std::optional<CGFloat> heightForFooterInSection(UITableView&, NSInteger) override { return footerHeight; }
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView&, NSInteger section) override {
        // Returns before logging, so "header" entries appear only in tests that supply header
        // views.
        if (!makeHeaders) return nullptr;
        log.push_back("header " + std::to_string(section));
        auto view = make<UIView>();
        // The tag lets a test find a header through viewWithTag: section 0 is 1000, section 1 is
        // 1001.
        view->setTag(1000 + section);
        return view;
    }
    void willDisplayCell(UITableView&, const std::shared_ptr<UITableViewCell>&, const NSIndexPath& p) override {
        log.push_back("willDisplay " + rowPath(p));
    }
    std::optional<NSIndexPath> willSelectRowAtIndexPath(UITableView&, const NSIndexPath& p) override {
        log.push_back("willSelect " + rowPath(p));
        // Without a redirect the row is accepted as it is. A redirect may return another path to
        // move the selection or nullopt to refuse it.
        if (redirect) return redirect(p);
        return p;
    }
    void didSelectRowAtIndexPath(UITableView&, const NSIndexPath& p) override { log.push_back("didSelect " + rowPath(p)); }
    void didDeselectRowAtIndexPath(UITableView&, const NSIndexPath& p) override { log.push_back("didDeselect " + rowPath(p)); }
    std::optional<std::string> titleForDeleteConfirmationButtonForRowAtIndexPath(UITableView&, const NSIndexPath&) override {
        return deleteTitle;
    }

    static std::string label(const NSIndexPath& p) { return "Row " + rowPath(p); }

    // rfind with position 0 can match only at the start of an entry, so this is a prefix test. A
    // longer path matches a shorter one as well: "cell 0:1" would also pick up "cell 0:10".
    std::vector<std::string> entriesStartingWith(const std::string& prefix) const {
        std::vector<std::string> out;
        std::copy_if(log.begin(), log.end(), std::back_inserter(out), [&](const auto& e) { return e.rfind(prefix, 0) == 0; });
        return out;
    }
    // Returns the size of the log when nothing matches, an index past the last entry.
    size_t firstIndexOf(const std::string& prefix) const {
        for (size_t i = 0; i < log.size(); ++i) {
            if (log[i].rfind(prefix, 0) == 0) return i;
        }
        return log.size();
    }
    // The index is tested and then lowered, so the loop reaches entry 0 and ends without wrapping
    // the unsigned counter. No match gives the log's size, which makes a "last A before first B"
    // check fail when A was not logged.
    size_t lastIndexOf(const std::string& prefix) const {
        for (size_t i = log.size(); i-- > 0;) {
            if (log[i].rfind(prefix, 0) == 0) return i;
        }
        return log.size();
    }

    // One element, so one section of 100 rows. The length of the vector is the number of sections.
    std::vector<NSInteger> counts{100};
    CGFloat rowHeight = 44;
    // An empty header or footer height leaves the choice to the table's style, which is different
    // from answering 0.
    std::optional<CGFloat> headerHeight;
    std::optional<CGFloat> footerHeight;
    bool titled = false;
    bool makeHeaders = false;
    std::function<bool(const NSIndexPath&)> editable;
    std::function<std::optional<NSIndexPath>(const NSIndexPath&)> redirect;
    std::optional<std::string> deleteTitle;
    std::vector<std::string> log;
};

class TableViewTest : public UIKitTest {
protected:
    // Derived fixtures call this before adding a table, because makeTable needs the window made
    // here.
    void SetUp() override {
        UIKitTest::SetUp();
        CountedCell::made = CountedCell::reused = 0;
        window = make<UIWindow>();
        window->makeKeyAndVisible();
    }

    // The table sits at the window's origin, so window and table coordinates agree while the
    // offset is zero. No layout is forced here; a test that wants cells asks for it or makes a
    // call that needs them.
    std::shared_ptr<UITableView> makeTable(UITableViewStyle style = UITableViewStyle::Plain) {
        auto table = make<UITableView>(&UITableView::initWithFrameStyle, CGRectMake(0, 0, 320, 568), style);
        table->setDataSource(rows);
        table->setDelegate(rows);
        window->addSubview(table);
        return table;
    }

    // Drops the section, so the result is clear only for lists with a single section.
    static std::vector<NSInteger> visibleRows(UITableView& table) {
        std::vector<NSInteger> out;
        for (const auto& p : table.indexPathsForVisibleRows()) out.push_back(p.row());
        return out;
    }
    // Both ends are included: range(0, 12) holds 13 numbers.
    static std::vector<NSInteger> range(NSInteger from, NSInteger to) {
        std::vector<NSInteger> out;
        for (NSInteger i = from; i <= to; ++i) out.push_back(i);
        return out;
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<Rows> rows = std::make_shared<Rows>();
};

TEST_F(TableViewTest, AsksCountsAndHeightsBeforeCellsAndMakesCellsOnlyForTheRowsInView) {
    auto table = makeTable();
    EXPECT_TRUE(rows->log.empty()) << "nothing is asked before the first layout";
    table->layoutIfNeeded();

    ASSERT_GE(rows->log.size(), 2u);
    EXPECT_EQ(rows->log[0], "sections");
    EXPECT_EQ(rows->log[1], "rows 0");
    // Every height is asked for up front because the content size needs the sum, 100 * 44 = 4400,
    // while cells wait until a row is in view.
    EXPECT_EQ(rows->entriesStartingWith("height").size(), 100u);
    EXPECT_LT(rows->lastIndexOf("height"), rows->firstIndexOf("cell"));
    // 568 / 44 is a little over 12.9, so rows 0 to 12 touch the view. Row 12 starts at 528 and
    // runs past the bottom edge to 572, yet still counts as in view.
    EXPECT_EQ(rows->entriesStartingWith("cell").size(), 13u);
    EXPECT_EQ(rows->entriesStartingWith("willDisplay").size(), 13u);
    EXPECT_EQ(rows->log[rows->firstIndexOf("cell") + 1], "willDisplay 0:0") << "each cell is announced as it is placed";
    EXPECT_EQ(CountedCell::made, 13);
    EXPECT_EQ(table->contentSize(), CGSizeMake(320, 4400));
    EXPECT_EQ(visibleRows(*table), range(0, 12));
    EXPECT_EQ(table->cellForRowAtIndexPath({12, 0})->frame(), CGRectMake(0, 528, 320, 44));
    EXPECT_EQ(table->cellForRowAtIndexPath({13, 0}), nullptr) << "only rows in view have cells";
    EXPECT_EQ(table->cellForRowAtIndexPath({3, 0})->textLabel()->text(), "Row 0:3");
    EXPECT_EQ(table->numberOfRowsInSection(0), 100);

    // Asking again asks nothing more.
    const size_t asked = rows->log.size();
    table->layoutIfNeeded();
    EXPECT_EQ(table->numberOfSections(), 1);
    EXPECT_EQ(rows->log.size(), asked);
}

TEST_F(TableViewTest, ACellsOwnSeparatorInsetWinsOverTheTables) {
    auto table = makeTable();
    table->layoutIfNeeded();
    const auto own = table->cellForRowAtIndexPath({0, 0});
    const auto other = table->cellForRowAtIndexPath({1, 0});
    EXPECT_EQ(other->separatorInset().left, 15) << "until set, a cell takes the table's";
    // A zero inset set on the cell is still a setting of its own, and must not be taken for "not
    // set" when the table's value changes.
    own->setSeparatorInset(UIEdgeInsets{});

    table->setSeparatorInset(UIEdgeInsets{0, 30, 0, 0});
    table->reloadData();
    table->layoutIfNeeded();
    // The reload may hand a reused cell to another row, so the loop looks for the cell itself and
    // not for row 0.
    for (const auto& cell : table->visibleCells()) EXPECT_EQ(cell->separatorInset().left, cell == own ? 0 : 30);
}

TEST_F(TableViewTest, ScrollingReusesTheCellsThatLeftTheView) {
    auto table = makeTable();
    table->layoutIfNeeded();

    // The view now covers 440 to 1008, which is row 10 to row 22. Rows 10 to 12 were already shown
    // and keep their cells; the ten rows below them take the ten cells that left.
    table->setContentOffset(CGPointMake(0, 440));
    EXPECT_EQ(visibleRows(*table), range(10, 22));
    EXPECT_EQ(CountedCell::made, 13) << "rows 13 to 22 took the cells of rows 0 to 9";
    EXPECT_EQ(CountedCell::reused, 10);
    EXPECT_EQ(table->cellForRowAtIndexPath({22, 0})->textLabel()->text(), "Row 0:22");

    // A drag in small steps, as a finger makes it, never needs more than one cell beyond the view.
    table->beginDrag();
    for (int i = 0; i < 60; ++i) {
        table->dragBy(0, -7);
        table->layoutIfNeeded();
        // A view of 568 holds 12 whole rows and 40 points more, so at most offsets it cuts a row
        // at each end. At offset 447, for example, it touches rows 10 to 23, which is 14 rows.
        EXPECT_LE(table->visibleCells().size(), 14u);
    }
    table->endDrag();
    EXPECT_LE(CountedCell::made, 14);
    for (const auto& cell : table->visibleCells()) {
        EXPECT_EQ(cell->superview(), table);
        // Checks the label against the path the table gives for that cell, which would catch a
        // reused cell that was moved to a new row without being filled again.
        EXPECT_EQ(cell->textLabel()->text(), Rows::label(*table->indexPathForCell(cell)));
    }

    // What scrolled out is what comes back from the queue.
    table->setContentOffset(CGPointMake(0, 0));
    table->layoutIfNeeded();
    // No class is registered for "row", so a cell can come only from the queue. Thirteen rows are
    // in view at offset 0, and the fourteenth cell made during the drag is the spare one.
    EXPECT_NE(table->dequeueReusableCellWithIdentifier("row"), nullptr);
    EXPECT_EQ(table->dequeueReusableCellWithIdentifier("nothing"), nullptr);
}

TEST_F(TableViewTest, TheCellBeingTypedIntoStaysOutOfReuseUntilTheTypingEnds) {
    auto table = makeTable();
    table->layoutIfNeeded();
    const auto cell = table->cellForRowAtIndexPath({12, 0});
    ASSERT_TRUE(cell);
    auto field = make<UITextField>(&UITextField::initWithFrame, CGRectMake(10, 5, 200, 30));
    cell->contentView()->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());

    // The keyboard coming up shrinks the table over the row.
    table->setFrame(CGRectMake(0, 0, 320, 300));
    table->layoutIfNeeded();
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_EQ(field->window(), window);
    // Rows 7 to 11 leave the view as well, but no new row comes in, so no cell has been handed out
    // a second time.
    EXPECT_EQ(CountedCell::reused, 0);
    // The shortest scroll that shows row 12 puts its lower edge at the bottom of the view: 572 -
    // 300 = 272.
    table->scrollToRowAtIndexPath({12, 0}, UITableViewScrollPosition::None, false);
    EXPECT_EQ(table->cellForRowAtIndexPath({12, 0}), cell) << "the same cell comes back into view";
    EXPECT_EQ(cell->frame(), CGRectMake(0, 528, 320, 44));

    // Typing over, a cell out of sight goes back to the queue as any other.
    table->setContentOffset(CGPointMake(0, 0));
    table->layoutIfNeeded();
    EXPECT_EQ(table->cellForRowAtIndexPath({12, 0}), cell) << "kept while the field edits";
    field->resignFirstResponder();
    // The cell is let go during a layout pass, so the test marks the table for one after the
    // editing ends and before it looks again.
    table->setNeedsLayout();
    table->layoutIfNeeded();
    EXPECT_EQ(table->cellForRowAtIndexPath({12, 0}), nullptr);
    EXPECT_EQ(cell->superview(), nullptr);
}

TEST_F(TableViewTest, ARegisteredClassMakesCellsWhenTheQueueIsEmpty) {
    auto table = makeTable();
    table->registerClass<CountedCell>("made");
    // With a registered class the dequeue makes the cell itself, so the caller needs no fallback
    // like the one in Rows. The identifier passed in becomes the cell's own.
    auto cell = table->dequeueReusableCellWithIdentifier("made");
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->reuseIdentifier(), "made");
    EXPECT_EQ(CountedCell::made, 1);
}

TEST_F(TableViewTest, PlainHeadersStickToTheTopWhileTheirSectionPasses) {
    rows->counts = {20, 20};
    rows->headerHeight = 30;
    rows->makeHeaders = true;
    auto table = makeTable();
    table->layoutIfNeeded();
    auto first = table->viewWithTag(1000);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->frame(), CGRectMake(0, 0, 320, 30));
    EXPECT_EQ(rows->entriesStartingWith("header"), std::vector<std::string>{"header 0"}) << "asked as it comes into view";

    // The header is drawn at the larger of its natural place, 0, and the top of the view, 300.
    // Only the view moves; the section's geometry stays put, as rectForHeaderInSection shows.
    table->setContentOffset(CGPointMake(0, 300));
    table->layoutIfNeeded();
    EXPECT_EQ(first->frame().origin.y, 300) << "held at the top of the view";
    EXPECT_EQ(table->rectForHeaderInSection(0).origin.y, 0) << "its natural place is unchanged";
    EXPECT_EQ(table->subviews().back()->tag(), 1000) << "over the rows";

    // Section 0 ends at 30 + 880: the next header pushes this one up.
    table->setContentOffset(CGPointMake(0, 900));
    table->layoutIfNeeded();
    EXPECT_EQ(first->frame().origin.y, 880);
    auto second = table->viewWithTag(1001);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->frame().origin.y, 910);

    // Section 1 runs from 910 to 1820, so its header is now the one held at the top.
    table->setContentOffset(CGPointMake(0, 1200));
    table->layoutIfNeeded();
    EXPECT_EQ(table->viewWithTag(1000), nullptr) << "gone once its section has left";
    EXPECT_EQ(second->frame().origin.y, 1200);
}

TEST_F(TableViewTest, GroupedHeadersScrollWithTheirSection) {
    rows->counts = {20, 20};
    rows->headerHeight = 30;
    rows->makeHeaders = true;
    auto table = makeTable(UITableViewStyle::Grouped);
    // The offset is enough to move a sticky header to 10. A grouped one stays at its natural 0 and
    // scrolls away with the content.
    table->setContentOffset(CGPointMake(0, 10));
    table->layoutIfNeeded();
    EXPECT_EQ(table->viewWithTag(1000)->frame().origin.y, 0);
}

// The header and footer fields are what the delegate answers; the expected fields are the heights
// the table should settle on once the style's defaults are applied.
struct HeightCase {
    const char* name;
    UITableViewStyle style;
    std::optional<CGFloat> header;
    std::optional<CGFloat> footer;
    bool titled;
    CGFloat expectedHeader;
    CGFloat expectedFooter;
};

// GoogleTest finds this overload through the type's namespace and prints the case's name in place
// of its raw bytes.
void PrintTo(const HeightCase& c, std::ostream* os) { *os << c.name; }

class TableHeightTest : public TableViewTest, public ::testing::WithParamInterface<HeightCase> {};

TEST_P(TableHeightTest, SectionHeadersAndFootersTakeTheStylesDefaults) {
    // Section 0 has rows worth 88 points and section 1 rows worth 132. With header 30 and footer
    // 8, section 1 starts at 30 + 88 + 8 = 126, its first row is at 156, and the content is 60 +
    // 220 + 16 = 296 high.
    rows->counts = {2, 3};
    rows->headerHeight = GetParam().header;
    rows->footerHeight = GetParam().footer;
    rows->titled = GetParam().titled;
    auto table = makeTable(GetParam().style);
    const CGFloat h = GetParam().expectedHeader, f = GetParam().expectedFooter;
    // No layout has been asked for, so the geometry calls must fetch counts and heights
    // themselves.
    EXPECT_DOUBLE_EQ(table->rectForHeaderInSection(1).size.height, h);
    EXPECT_DOUBLE_EQ(table->rectForFooterInSection(1).size.height, f);
    EXPECT_DOUBLE_EQ(table->rectForRowAtIndexPath({0, 1}).origin.y, h + 88 + f + h);
    EXPECT_DOUBLE_EQ(table->rectForSection(1).origin.y, h + 88 + f);
    EXPECT_DOUBLE_EQ(table->rectForSection(1).size.height, h + 132 + f);
    EXPECT_DOUBLE_EQ(table->contentSize().height, 2 * h + 220 + 2 * f);
}

// The styles treat 0 differently: plain takes it literally, even with a title, while grouped falls
// back to 10. A grouped table therefore needs a tiny height such as 0.01 to have almost no footer.
// The lambda turns each name into part of the test's name, so names must be unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, TableHeightTest,
    ::testing::Values(HeightCase{"PlainWithoutTitles", UITableViewStyle::Plain, std::nullopt, std::nullopt, false, 0, 0},
                      HeightCase{"PlainWithTitles", UITableViewStyle::Plain, std::nullopt, std::nullopt, true, 22, 0},
                      HeightCase{"PlainAnswered", UITableViewStyle::Plain, 30, 8, false, 30, 8},
                      HeightCase{"PlainZeroIsZero", UITableViewStyle::Plain, 0, 0, true, 0, 0},
                      HeightCase{"GroupedDefaults", UITableViewStyle::Grouped, std::nullopt, std::nullopt, false, 10, 10},
                      HeightCase{"GroupedZeroMeansDefault", UITableViewStyle::Grouped, 0, 0, false, 10, 10},
                      HeightCase{"GroupedAlmostZero", UITableViewStyle::Grouped, 8, 0.01, false, 8, 0.01}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TableViewTest, TheTableHeaderAndFooterViewsAreReadWhenSet) {
    rows->counts = {3};
    auto table = makeTable();
    auto header = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 100, 60));
    table->setTableHeaderView(header);
    auto footer = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 100, 40));
    table->setTableFooterView(footer);
    table->layoutIfNeeded();
    EXPECT_EQ(header->frame(), CGRectMake(0, 0, 320, 60)) << "as wide as the table";
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).origin.y, 60);
    // The footer follows the rows: 60 + 3 * 44 = 192. Its own 40 brings the content to 232.
    EXPECT_EQ(footer->frame(), CGRectMake(0, 192, 320, 40));
    EXPECT_EQ(table->contentSize().height, 232);

    // The table takes the header's height when the view is set and does not follow later frame
    // changes. Setting the same view again moves the rows to 100 and the content to 272, using the
    // row counts it already has.
    header->setFrame(CGRectMake(0, 0, 320, 100));
    table->layoutIfNeeded();
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).origin.y, 60) << "not until it is set again";
    rows->log.clear();
    table->setTableHeaderView(header);
    table->layoutIfNeeded();
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).origin.y, 100);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->frame().origin.y, 100);
    EXPECT_EQ(table->contentSize().height, 272);
    EXPECT_TRUE(rows->entriesStartingWith("rows").empty()) << "the rows are not asked for again";
}

TEST_F(TableViewTest, ReloadDataAsksTheDataSourceAgain) {
    auto table = makeTable();
    table->layoutIfNeeded();
    // Offset 2000 touches rows 45 to 58, which is 14 rows and one cell more than the first layout
    // made. That is why the count at the end is 14.
    table->setContentOffset(CGPointMake(0, 2000));
    table->layoutIfNeeded();
    table->selectRowAtIndexPath(NSIndexPath(50, 0), false, UITableViewScrollPosition::None);
    rows->log.clear();

    rows->counts = {5};
    table->reloadData();
    EXPECT_EQ(rows->log.front(), "sections");
    EXPECT_EQ(rows->entriesStartingWith("height").size(), 5u);
    EXPECT_TRUE(rows->entriesStartingWith("cell").empty()) << "cells come with the layout";
    EXPECT_EQ(table->contentSize().height, 220);
    // Five rows are 220 points high, shorter than the view, so 0 is the only offset left in range.
    EXPECT_EQ(table->contentOffset(), CGPointMake(0, 0)) << "brought back over the shorter list";
    EXPECT_FALSE(table->indexPathForSelectedRow());

    EXPECT_EQ(visibleRows(*table), range(0, 4));
    EXPECT_EQ(rows->entriesStartingWith("cell").size(), 5u);
    EXPECT_EQ(CountedCell::made, 14) << "the old cells were reused";
}

TEST_F(TableViewTest, UpdatesMoveTheCellsThatStay) {
    rows->counts = {5, 3};
    auto table = makeTable();
    table->layoutIfNeeded();
    auto third = table->cellForRowAtIndexPath({3, 0});
    auto other = table->cellForRowAtIndexPath({0, 1});
    rows->log.clear();

    // Row 1 goes and two rows come at the top: the old row 3 is row 4 now.
    rows->counts = {6, 3};
    table->beginUpdates();
    // Deleted paths are in the old numbering and inserted paths in the new one. Old row 3 becomes
    // 2 when row 1 goes, then 4 when two rows come in above it, and the section's count goes 5 - 1
    // + 2 = 6.
    table->deleteRowsAtIndexPaths({{1, 0}}, UITableViewRowAnimation::Fade);
    table->insertRowsAtIndexPaths({{0, 0}, {1, 0}}, UITableViewRowAnimation::Fade);
    EXPECT_TRUE(rows->log.empty()) << "nothing happens before endUpdates";
    table->endUpdates();
    EXPECT_EQ(table->cellForRowAtIndexPath({4, 0}), third);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 1}), other);
    EXPECT_EQ(third->frame().origin.y, 4 * 44);
    // Only the two inserted rows ask for cells; the others keep theirs and are just moved.
    EXPECT_EQ(rows->entriesStartingWith("cell"), (std::vector<std::string>{"cell 0:0", "cell 0:1"}));

    // A reloaded row gets a cell again; its neighbours keep theirs.
    rows->log.clear();
    table->reloadRowsAtIndexPaths({{4, 0}}, UITableViewRowAnimation::None);
    EXPECT_EQ(rows->entriesStartingWith("cell"), std::vector<std::string>{"cell 0:4"});
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 1}), other);

    // Deleting the first section moves the second up.
    rows->counts = {3};
    table->deleteSections({0}, UITableViewRowAnimation::None);
    EXPECT_EQ(table->numberOfSections(), 1);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0}), other);
    EXPECT_EQ(other->frame().origin.y, 0);

    rows->log.clear();
    table->reloadSections({0}, UITableViewRowAnimation::Automatic);
    EXPECT_EQ(rows->entriesStartingWith("cell"), (std::vector<std::string>{"cell 0:0", "cell 0:1", "cell 0:2"}));
}

TEST_F(TableViewTest, FindsRowsByPointAndCell) {
    rows->counts = {2, 2};
    rows->headerHeight = 30;
    auto table = makeTable();
    table->setTableHeaderView(make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 320, 100)));

    // Header 100, section 0 header 30, rows at 130 and 174, section 1 header at 218, rows at 248 and 292.
    EXPECT_EQ(table->indexPathForRowAtPoint({10, 50}), std::nullopt) << "the table header";
    EXPECT_EQ(table->indexPathForRowAtPoint({10, 120}), std::nullopt) << "a section header";
    // A row owns its top edge but not its bottom one: 130 is already row 0, while 336, which is
    // 292 + 44, is past the last row. The same holds sideways, where 320 is outside a table 320
    // wide.
    EXPECT_EQ(table->indexPathForRowAtPoint({10, 130}), NSIndexPath(0, 0));
    EXPECT_EQ(table->indexPathForRowAtPoint({319, 217.5}), NSIndexPath(1, 0));
    EXPECT_EQ(table->indexPathForRowAtPoint({10, 250}), NSIndexPath(0, 1));
    EXPECT_EQ(table->indexPathForRowAtPoint({10, 335}), NSIndexPath(1, 1));
    EXPECT_EQ(table->indexPathForRowAtPoint({10, 336}), std::nullopt) << "below the last row";
    EXPECT_EQ(table->indexPathForRowAtPoint({320, 130}), std::nullopt) << "beside the table";

    auto cell = table->cellForRowAtIndexPath({1, 1});
    EXPECT_EQ(table->indexPathForCell(cell), NSIndexPath(1, 1));
    // This cell belongs to no table, so the lookup must give no path and not a default one such as
    // row 0.
    auto loose = make<UITableViewCell>(&UITableViewCell::initWithStyle, UITableViewCellStyle::Default, "");
    EXPECT_EQ(table->indexPathForCell(loose), std::nullopt);
}

// The offset before the scroll is part of the case, because the None position depends on which
// side the row lies.
struct ScrollToCase {
    const char* name;
    NSInteger row;
    UITableViewScrollPosition position;
    CGFloat from;
    CGFloat expected;
};

void PrintTo(const ScrollToCase& c, std::ostream* os) { *os << c.name; }

class TableScrollToTest : public TableViewTest, public ::testing::WithParamInterface<ScrollToCase> {};

TEST_P(TableScrollToTest, BringsTheRowWhereAsked) {
    auto table = makeTable();
    table->setContentOffset(CGPointMake(0, GetParam().from));
    table->scrollToRowAtIndexPath({GetParam().row, 0}, GetParam().position, false);
    EXPECT_EQ(table->contentOffset().y, GetParam().expected);
}

// Row 20 spans 880 to 924. Top puts 880 at the view's top, Middle puts its centre 902 at half the
// view, 902 - 284 = 618, and Bottom gives 924 - 568 = 356. None moves only as far as needed: not
// at all for a row in view, to 356 from above and to 880 from below. Row 99 would want 4356 but is
// held to the largest offset, 3832.
INSTANTIATE_TEST_SUITE_P(Cases, TableScrollToTest,
                         ::testing::Values(ScrollToCase{"Top", 20, UITableViewScrollPosition::Top, 0, 880},
                                           ScrollToCase{"Middle", 20, UITableViewScrollPosition::Middle, 0, 880 + 22 - 284},
                                           ScrollToCase{"Bottom", 20, UITableViewScrollPosition::Bottom, 0, 924 - 568},
                                           ScrollToCase{"NoneWhenShown", 5, UITableViewScrollPosition::None, 0, 0},
                                           ScrollToCase{"NoneFromAbove", 20, UITableViewScrollPosition::None, 0, 924 - 568},
                                           ScrollToCase{"NoneFromBelow", 20, UITableViewScrollPosition::None, 2000, 880},
                                           ScrollToCase{"TopKeptInRange", 99, UITableViewScrollPosition::Top, 0, 4400 - 568}),
                         [](const auto& info) { return std::string(info.param.name); });

class TableTouchTest : public TableViewTest {
protected:
    void SetUp() override {
        TableViewTest::SetUp();
        rows->counts = {10};
        table = makeTable();
        window->layoutIfNeeded();
        // The first layout has logged its own questions; clearing them leaves only what the
        // touches cause.
        rows->log.clear();
    }
    // Holds only while the table is unscrolled and has no headers, as SetUp leaves it. Row 3 gives
    // y = 3 * 44 + 22 = 154.
    CGPoint rowCentre(NSInteger row) const { return CGPointMake(160, row * 44 + 22); }
    std::shared_ptr<UITableView> table;
};

TEST_F(TableTouchTest, ATapSelectsTheRowAndTellsTheDelegate) {
    SimulatedFinger finger(window, rowCentre(3));
    EXPECT_TRUE(std::dynamic_pointer_cast<UITableViewCellContentView>(finger.touch()->view()))
        << "the touch lands on the row's content";
    // The finger is still down here. Touching highlights the row, and selection waits for the
    // lift.
    EXPECT_TRUE(table->cellForRowAtIndexPath({3, 0})->isHighlighted());
    finger.lift();
    EXPECT_FALSE(table->cellForRowAtIndexPath({3, 0})->isHighlighted());
    EXPECT_TRUE(table->cellForRowAtIndexPath({3, 0})->isSelected());
    EXPECT_EQ(table->indexPathForSelectedRow(), NSIndexPath(3, 0));
    EXPECT_EQ(rows->log, (std::vector<std::string>{"willSelect 0:3", "didSelect 0:3"}));

    rows->log.clear();
    tapAt(window, rowCentre(5));
    // The delegate is asked about the new row before the old one is let go, so a refusal can still
    // leave the old selection alone.
    EXPECT_EQ(rows->log, (std::vector<std::string>{"willSelect 0:5", "didDeselect 0:3", "didSelect 0:5"}));
    EXPECT_FALSE(table->cellForRowAtIndexPath({3, 0})->isSelected());

    rows->log.clear();
    table->deselectRowAtIndexPath({5, 0}, true);
    EXPECT_FALSE(table->indexPathForSelectedRow());
    EXPECT_FALSE(table->cellForRowAtIndexPath({5, 0})->isSelected());
    table->selectRowAtIndexPath(NSIndexPath(7, 0), false, UITableViewScrollPosition::None);
    EXPECT_TRUE(table->cellForRowAtIndexPath({7, 0})->isSelected());
    EXPECT_TRUE(rows->log.empty()) << "selection made in code tells the delegate nothing";
}

TEST_F(TableTouchTest, TheDelegateMayRedirectOrRefuseASelection) {
    rows->redirect = [](const NSIndexPath& p) -> std::optional<NSIndexPath> {
        // Row 2 is refused and any other row passes the selection to the one below, so a tap on
        // row 4 selects row 5, and didSelect names row 5.
        if (p.row() == 2) return std::nullopt;
        return NSIndexPath(p.row() + 1, p.section());
    };
    tapAt(window, rowCentre(2));
    EXPECT_FALSE(table->indexPathForSelectedRow());
    tapAt(window, rowCentre(4));
    EXPECT_EQ(table->indexPathForSelectedRow(), NSIndexPath(5, 0));
    EXPECT_EQ(rows->log.back(), "didSelect 0:5");

    rows->log.clear();
    table->setAllowsSelection(false);
    tapAt(window, rowCentre(6));
    // With selection off, even willSelect is not asked.
    EXPECT_TRUE(rows->log.empty());
}

TEST_F(TableTouchTest, ADragIsNotATap) {
    SimulatedFinger finger(window, rowCentre(3));
    // The move turns the touch into a scroll, which takes the highlight back and keeps the later
    // lift from selecting.
    finger.moveBy(0, -40);
    EXPECT_TRUE(table->isDragging());
    EXPECT_FALSE(table->cellForRowAtIndexPath({3, 0})->isHighlighted());
    finger.lift();
    EXPECT_TRUE(rows->entriesStartingWith("didSelect").empty());
}

TEST_F(TableTouchTest, SwipingARowRevealsADeleteButtonThatCommitsTheDelete) {
    // Row 1 is the one refusal, so the same swipe can be tried on a row that may be edited and one
    // that may not.
    rows->editable = [](const NSIndexPath& p) { return p.row() != 1; };
    rows->deleteTitle = "Remove";
    auto swipe = [&](NSInteger row) {
        SimulatedFinger finger(window, rowCentre(row));
        // Four steps of 20 points to the left, 80 in all, with no vertical movement that could
        // start a scroll.
        for (int i = 0; i < 4; ++i) finger.moveBy(-20, 0);
        finger.lift();
    };

    swipe(1);
    EXPECT_FALSE(table->cellForRowAtIndexPath({1, 0})->showingDeleteConfirmation()) << "row 1 may not be deleted";
    EXPECT_FALSE(table->isDragging());

    swipe(2);
    auto cell = table->cellForRowAtIndexPath({2, 0});
    ASSERT_TRUE(cell->showingDeleteConfirmation());
    auto button = cell->deleteConfirmationButton();
    EXPECT_EQ(button->currentTitle(), "Remove");
    EXPECT_EQ(cell->contentView()->frame().origin.x, -button->frame().size.width) << "the content makes room";
    EXPECT_TRUE(rows->entriesStartingWith("didSelect").empty());

    // A tap anywhere else only closes it.
    tapAt(window, rowCentre(6));
    EXPECT_FALSE(cell->showingDeleteConfirmation());
    EXPECT_TRUE(rows->entriesStartingWith("didSelect").empty());

    swipe(2);
    // Row 3's cell is taken before the delete, so the test can tell whether that same cell moves
    // up to row 2 or a new one was asked for.
    auto next = table->cellForRowAtIndexPath({3, 0});
    button = cell->deleteConfirmationButton();
    ASSERT_NE(button, nullptr);
    // The button lives in the cell's coordinates and the tap needs the window's, so its bounds are
    // converted first.
    const CGRect shown = button->convertRectToView(button->bounds(), window);
    tapAt(window, CGPointMake(CGRectGetMidX(shown), CGRectGetMidY(shown)));
    // The 1 is the delete style as a number. The commit handler then shortens the list, which
    // leaves 9 rows and puts old row 3 at 2 * 44 = 88.
    EXPECT_EQ(rows->entriesStartingWith("commit"), std::vector<std::string>{"commit 1 0:2"});
    EXPECT_EQ(table->numberOfRowsInSection(0), 9);
    EXPECT_EQ(table->cellForRowAtIndexPath({2, 0}), next) << "the rows below moved up";
    EXPECT_EQ(next->frame().origin.y, 88);
    EXPECT_FALSE(cell->showingDeleteConfirmation());
}

// Rows gives no answer about editing here, and that must count as no permission to swipe.
TEST_F(TableTouchTest, NoSwipeToDeleteWithoutAnEditableAnswer) {
    SimulatedFinger finger(window, rowCentre(2));
    for (int i = 0; i < 4; ++i) finger.moveBy(-20, 0);
    finger.lift();
    EXPECT_FALSE(table->cellForRowAtIndexPath({2, 0})->showingDeleteConfirmation());
}

class CellStyleTest : public UIKitTest {};

TEST_F(CellStyleTest, AccessoryAndStyleShapeTheContent) {
    auto cell = make<UITableViewCell>(&UITableViewCell::initWithStyle, UITableViewCellStyle::Value1, "id");
    cell->setFrame(CGRectMake(0, 0, 320, 44));
    cell->textLabel()->setText("Name");
    cell->detailTextLabel()->setText("Detail");
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->contentView()->frame(), CGRectMake(0, 0, 320, 44));
    const CGRect detail = cell->detailTextLabel()->frame();
    EXPECT_EQ(CGRectGetMaxX(detail), 305) << "right-aligned, 15 points in";
    EXPECT_LT(CGRectGetMaxX(cell->textLabel()->frame()), detail.origin.x);

    cell->setAccessoryType(UITableViewCellAccessoryType::DisclosureIndicator);
    cell->layoutIfNeeded();
    // The indicator takes 33 points from the content, 320 - 33 = 287. The detail label keeps its
    // 15 point margin inside the narrower content, so it ends at 272.
    EXPECT_EQ(cell->contentView()->frame().size.width, 287);
    EXPECT_EQ(CGRectGetMaxX(cell->detailTextLabel()->frame()), 272);

    auto custom = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 50, 20));
    cell->setAccessoryView(custom);
    cell->layoutIfNeeded();
    EXPECT_EQ(custom->superview(), cell);
    // The custom view wins over the accessory type still set on the cell. It ends 15 points from
    // the edge, 320 - 15 - 50 = 255, and is centred at (44 - 20) / 2 = 12. The content stops 10
    // points before it, at 245.
    EXPECT_EQ(custom->frame(), CGRectMake(255, 12, 50, 20));
    EXPECT_EQ(cell->contentView()->frame().size.width, 245);

    auto plain = make<UITableViewCell>(&UITableViewCell::initWithStyle, UITableViewCellStyle::Default, "");
    EXPECT_EQ(plain->detailTextLabel(), nullptr) << "the default style has none";
}

TEST_F(CellStyleTest, SelectionShowsTheSelectedBackgroundUnlessTheStyleIsNone) {
    auto cell = make<UITableViewCell>(&UITableViewCell::initWithStyle, UITableViewCellStyle::Subtitle, "id");
    cell->textLabel()->setText("Title");
    cell->setSelected(true);
    ASSERT_NE(cell->selectedBackgroundView(), nullptr);
    EXPECT_EQ(cell->selectedBackgroundView()->alpha(), 1);
    EXPECT_TRUE(cell->textLabel()->isHighlighted());
    cell->setSelected(false, true);
    // The change is animated, yet the alpha already reads as its final value, so the test need not
    // wait.
    EXPECT_EQ(cell->selectedBackgroundView()->alpha(), 0);
    EXPECT_FALSE(cell->textLabel()->isHighlighted());

    cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    cell->setHighlighted(true);
    // The None style holds back only the look; the highlighted flag is still set.
    EXPECT_EQ(cell->selectedBackgroundView()->alpha(), 0);
    EXPECT_TRUE(cell->isHighlighted());

    cell->setSelected(true);
    // The cell is both highlighted and selected by now, so one call shows that both states are
    // cleared before the cell serves another row.
    cell->prepareForReuse();
    EXPECT_FALSE(cell->isSelected());
    EXPECT_FALSE(cell->isHighlighted());
}

}  // namespace
