/*
 * Checks the base cells for tables and grids: their clear backgrounds, the separator lines they
 * draw, the room they leave for an accessory, and the records they keep. The table tests show a
 * real table fed by a small data source, because the lines depend on a row's place in its section
 * and on the table's separator style. The system version decides which behaviour applies, so the
 * tests for older systems set it before they build any view. Since separators and content frames
 * are worked out in layout, the tests force a layout pass before they look.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/BaseCollectionViewCell_iPhone.h"
#include "common/BaseTableViewCell_iPhone.h"
#include "common/StyleGuide_iPhone.h"
#include "platform/foundation/Clock.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCellContentView.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "tests/support/ui/UIDriver.h"

namespace {

// Three rows of base cells with a left separator inset of 15.
class ThreeRows : public UITableViewDataSource {
public:
    NSInteger numberOfRowsInSection(UITableView&, NSInteger) override { return 3; }
    // Makes a new cell on each call and sets the inset on it before the table lays it out.
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView&, const NSIndexPath&) override {
        auto cell = make<BaseTableViewCell_iPhone>(&BaseTableViewCell_iPhone::initWithStyle,
                                                   UITableViewCellStyle::Default, std::string("row"));
        cell->setLeftSeparatorInsert(15);
        return cell;
    }
};

// Holds what the table tests share. The data source is a member, so it lives as long as the test
// and not just as long as the call that shows the table.
class BaseCellsTest : public ::testing::Test {
protected:
    std::shared_ptr<UITableView> showTable() {
        auto table = make<UITableView>(&UITableView::initWithFrameStyle, CGRectMake(0, 0, 320, 400),
                                       UITableViewStyle::Plain);
        table->setDataSource(rows);
        driver.showView(table);
        // Makes the table load its rows now, so that they can be fetched right after this returns.
        table->layoutIfNeeded();
        return table;
    }
    // Returns the cell the table shows at that row of section 0, already laid out so that its
    // lines are up to date. The result is null if there is no such cell or it is of another type,
    // so callers check it first.
    static std::shared_ptr<BaseTableViewCell_iPhone> row(const std::shared_ptr<UITableView>& table, NSInteger index) {
        const auto cell = std::dynamic_pointer_cast<BaseTableViewCell_iPhone>(
            table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(index, 0)));
        if (cell) cell->layoutIfNeeded();
        return cell;
    }

    // Members are built in the order they are declared, so the manual clock is in place before the
    // driver starts.
    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
    UIDriver driver;
    std::shared_ptr<ThreeRows> rows = std::make_shared<ThreeRows>();
};

// Selection normally shows through the selected background view, so making that view clear is what
// removes the highlight.
TEST_F(BaseCellsTest, ARowIsTransparentAndShowsNoHighlightWhenSelected) {
    const auto cell = make<BaseTableViewCell_iPhone>(&BaseTableViewCell_iPhone::initWithStyle,
                                                     UITableViewCellStyle::Subtitle, std::string("cell"));
    EXPECT_TRUE(cell->backgroundColor()->isEqual(*UIColor::clearColor()));
    EXPECT_TRUE(cell->contentView()->backgroundColor()->isEqual(*UIColor::clearColor()));
    for (const auto& background : {cell->backgroundView(), cell->selectedBackgroundView()}) {
        ASSERT_NE(background, nullptr);
        EXPECT_TRUE(background->backgroundColor()->isEqual(*UIColor::clearColor()));
        // Both backgrounds start at the size of the cell, and the flexible width and height keep
        // them covering it when it is resized.
        EXPECT_EQ(background->frame(), cell->bounds());
        EXPECT_EQ(background->autoresizingMask(), UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    }
    // They must be two views, because a view can have only one place in the view tree.
    EXPECT_NE(cell->backgroundView(), cell->selectedBackgroundView());
    EXPECT_EQ(cell->leftSeparatorInsert(), 0);
    EXPECT_EQ(cell->rightSeparatorInsert(), 0);
}

TEST_F(BaseCellsTest, FromSystemSevenTheCellDrawsNoSeparatorsOfItsOwn) {
    const auto table = showTable();
    for (NSInteger i = 0; i < 3; ++i) {
        const auto cell = row(table, i);
        ASSERT_NE(cell, nullptr);
        cell->setShowSeparator(true);
        // The row was laid out when it was fetched, so it has to be marked again for the switch to
        // be taken into account. Even when asked for separators, the cell makes none.
        cell->setNeedsLayout();
        cell->layoutIfNeeded();
        EXPECT_EQ(cell->topSeparator(), nullptr);
        EXPECT_EQ(cell->bottomSeparator(), nullptr);
    }
}

TEST_F(BaseCellsTest, BeforeSystemSevenTheSectionGetsItsOwnLines) {
    // Set before the table exists, so that the very first layout of the rows already follows the
    // old rules.
    UIDevice::currentDevice()->setSystemVersion("6.1");
    const auto table = showTable();
    const auto first = row(table, 0);
    const auto middle = row(table, 1);
    const auto last = row(table, 2);
    ASSERT_TRUE(first && middle && last);
    const CGFloat height = first->bounds().size.height;

    // Nothing here turned the switch on: the cell takes it from the table's separator style during
    // layout.
    EXPECT_TRUE(first->showSeparator());
    ASSERT_NE(first->topSeparator(), nullptr);
    // Only the first row has a top line, and it spans the full width without the inset.
    EXPECT_EQ(first->topSeparator()->frame(), CGRectMake(0, 0, 320, 1));
    EXPECT_EQ(first->topSeparator()->contentMode(), UIViewContentMode::Top);
    EXPECT_EQ(first->topSeparator()->superview(), first);
    ASSERT_NE(first->bottomSeparator(), nullptr);
    // The left inset of 15 moves the line in and shortens it to 320 - 15 = 305. It sits in the
    // last point of the cell's height.
    EXPECT_EQ(first->bottomSeparator()->frame(), CGRectMake(15, height - 1, 305, 1));
    EXPECT_EQ(first->bottomSeparator()->contentMode(), UIViewContentMode::Bottom);
    const auto line = first->bottomSeparator()->image();
    ASSERT_NE(line, nullptr);
    // The line is half a point high inside a view of one point. The content mode places it
    // unscaled against the outer edge, top or bottom, instead of stretching it to fill the view.
    EXPECT_EQ(line->size(), CGSizeMake(320, 0.5));

    // A middle row needs no top line, as the bottom line of the row above already separates them.
    EXPECT_EQ(middle->topSeparator(), nullptr);
    EXPECT_EQ(middle->bottomSeparator()->frame(), CGRectMake(15, height - 1, 305, 1));
    EXPECT_EQ(last->topSeparator(), nullptr);
    // The last row closes the section, so its line ignores the inset and runs the full 320.
    EXPECT_EQ(last->bottomSeparator()->frame(), CGRectMake(0, height - 1, 320, 1));

    // A table without separators takes the lines made before away.
    const auto oldTop = first->topSeparator();
    const auto oldBottom = first->bottomSeparator();
    table->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    // The new style reaches the row in its next layout pass, which these two calls force.
    first->setNeedsLayout();
    first->layoutIfNeeded();
    EXPECT_FALSE(first->showSeparator());
    EXPECT_EQ(first->topSeparator(), nullptr);
    EXPECT_EQ(first->bottomSeparator(), nullptr);
    // The cell has let go of its lines by now. The pointers taken earlier keep the views alive, so
    // the test can see that they were also removed from the view tree and not merely forgotten.
    EXPECT_EQ(oldTop->superview(), nullptr);
    EXPECT_EQ(oldBottom->superview(), nullptr);
}

TEST_F(BaseCellsTest, BeforeSystemSevenTheContentMakesRoomForTheAccessory) {
    UIDevice::currentDevice()->setSystemVersion("6.1");
    const auto cell = make<BaseTableViewCell_iPhone>(&BaseTableViewCell_iPhone::initWithStyle,
                                                     UITableViewCellStyle::Default, std::string("cell"));
    cell->setFrame(CGRectMake(0, 0, 320, 50));
    cell->setAccessoryType(UITableViewCellAccessoryType::DisclosureIndicator);
    cell->layoutIfNeeded();
    // The disclosure indicator takes 30 points off the content: 320 - 30 = 290. The selected
    // background is not narrowed and still covers the whole cell.
    EXPECT_EQ(cell->contentView()->frame(), CGRectMake(0, 0, 290, 50));
    EXPECT_EQ(cell->selectedBackgroundView()->frame(), cell->bounds());

    auto accessory = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 60, 20));
    cell->setAccessoryView(accessory);
    // The pass above has already been done, so the cell is marked again to place the new
    // accessory.
    cell->setNeedsLayout();
    cell->layoutIfNeeded();
    // With a custom view the content ends exactly where the accessory begins, so the two do not
    // overlap.
    EXPECT_EQ(cell->contentView()->frame().size.width, accessory->frame().origin.x);
    EXPECT_EQ(cell->bottomSeparator(), nullptr) << "outside a table no line is drawn";
}

TEST_F(BaseCellsTest, AGridCellKeepsItsOwnCopyOfTheRecords) {
    const auto cell = make<BaseCollectionViewCell_iPhone>(&BaseCollectionViewCell_iPhone::initWithFrame,
                                                          CGRectMake(0, 0, 150, 200));
    Value records = Value::mutableArray({Value::dictionary({{"goods_id", Value(1)}})});
    cell->setGoodsData(records);
    // Changes the caller's array after it was handed over. If the cell held the same array, its
    // count would now be 2 instead of 1.
    records.addObject(Value::dictionary({{"goods_id", Value(2)}}));
    EXPECT_EQ(cell->goodsData().count(), 1u);
    EXPECT_TRUE(cell->goodsData().isMutable());
    EXPECT_FALSE(cell->goodsData().isIdenticalTo(records));

    // A dictionary is not ignored: it clears the records set before, so the cell does not go on
    // holding the old ones.
    cell->setGoodsData(Value::dictionary({}));
    EXPECT_TRUE(cell->goodsData().isNil()) << "only an array is kept";

    // The index path is empty until someone sets it, so code that reads it must allow for having
    // none.
    EXPECT_FALSE(cell->indexPath().has_value());
    cell->setIndexPath(NSIndexPath::indexPathForItem(3, 1));
    EXPECT_EQ(cell->indexPath(), NSIndexPath::indexPathForItem(3, 1));
}

}  // namespace
