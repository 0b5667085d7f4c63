/*
 * Checks the drop-down sheet of sub-categories on a bare window: which row is marked, what the
 * delegate hears, and how high and where the sheet is drawn. A sheet gets its list, delegate and
 * top edge and is added to the window before open() shows it. Rows are chosen through the right
 * table's delegate, and the answers are collected in a recorder that all sheets of one test share.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "goods/CategoriesFilterView_iPhone.h"
#include "goods/FilterSubClassificationTableViewCell_iPhone.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Make.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIWindow.h"
#include "tests/core/SavedScreen.h"
#include "tests/support/ui/UIDriver.h"
#include "tests/support/ui/WhiteScreenTest.h"

namespace {

// Both callbacks write to one list, so a test can see their order and also that one came without
// the other.
class Recorder : public CategoriesFilterViewDelegate_iPhone {
public:
    void didSelectWithSubCategoriesId(CategoriesFilterView_iPhone&, int64_t id) override { events.push_back(std::to_string(id)); }
    void categoriesFilterViewDidDismiss(CategoriesFilterView_iPhone&) override { events.push_back("dismissed"); }
    std::vector<std::string> events;
};

// The ids lie above 32 bits and rise with the row: row 1 is 7000000001.
Value subCategories(int count) {
    Value list = Value::mutableArray();
    for (int i = 0; i < count; ++i)
        list.addObject(Value::dictionary({{"category_id", Value(7000000000LL + i)}, {"catename", Value("Sub " + std::to_string(i))}}));
    return list;
}

class CategoriesFilterViewTest : public WhiteScreenTest<> {
protected:
    // Leaves the sheet in the window but not yet shown. The default top edge of 98 is the one the
    // picture checks count from.
    std::shared_ptr<CategoriesFilterView_iPhone> sheet(int count, CGFloat y = 98) {
        auto view = make<CategoriesFilterView_iPhone>(&CategoriesFilterView_iPhone::initWithFrame, driver.window()->bounds());
        view->setSubCateList(subCategories(count));
        view->setDelegate(recorder);
        view->setTouchPointY(y);
        driver.window()->addSubview(view);
        return view;
    }
    // The half second lets the opening finish before anything is measured.
    void open(const std::shared_ptr<CategoriesFilterView_iPhone>& view) {
        view->show();
        driver.pump(0.5);
    }
    // Calls the table's delegate directly, so the row need not be in sight, and waits for the
    // sheet to close.
    void choose(const std::shared_ptr<CategoriesFilterView_iPhone>& view, NSInteger row) {
        view->rightTableView()->delegate()->didSelectRowAtIndexPath(*view->rightTableView(), NSIndexPath::indexPathForRow(row, 0));
        driver.pump(0.5);
    }
    // An accessory view is what marks a row. A row without a cell also counts as unmarked.
    bool marked(const std::shared_ptr<CategoriesFilterView_iPhone>& view, NSInteger row) {
        const auto cell = view->rightTableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
        return cell && cell->accessoryView();
    }

    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(CategoriesFilterViewTest, TheMarkedRowClosesQuietlyAndAnotherIsReportedAndKept) {
    const auto view = sheet(3);
    open(view);
    EXPECT_FALSE(view->isHidden());
    EXPECT_TRUE(marked(view, 0));
    EXPECT_FALSE(marked(view, 1));
    // Row 0 is marked from the start, so choosing it changes nothing and only the dismissal is
    // heard.
    choose(view, 0);
    EXPECT_TRUE(view->isHidden());
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"dismissed"}));

    open(view);
    choose(view, 1);
    // Another row reports its id alone, with no dismissal added.
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"dismissed", "7000000001"}));
    open(view);
    EXPECT_TRUE(marked(view, 1));
    EXPECT_FALSE(marked(view, 0));
    // The dimmed rest closes without a result.
    view->closeButtonAction();
    driver.pump(0.5);
    EXPECT_EQ(recorder->events.back(), "dismissed");
    // Closing without a choice keeps the row chosen earlier.
    EXPECT_EQ(view->currentSelectedIndex(), 1);
}

TEST_F(CategoriesFilterViewTest, TheSheetIsAtMost280HighAndItsRightColumnScrolls) {
    const CGFloat windowHeight = driver.window()->bounds().size.height;
    const struct {
        CGFloat y;
        CGFloat height;
    } cases[] = {{98, 280}, {windowHeight - 100, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        const auto view = sheet(20, c.y);
        open(view);
        EXPECT_DOUBLE_EQ(view->containerView()->frame().origin.y, c.y);
        EXPECT_DOUBLE_EQ(view->containerView()->frame().size.height, c.height);
        view->rightTableView()->layoutIfNeeded();
        // Twenty rows of 34 make 680, more than either height.
        EXPECT_GT(view->rightTableView()->contentSize().height, c.height) << "twenty rows of 34 scroll inside";
        EXPECT_FALSE(view->leftTableView()->isScrollEnabled());
        // The next sheet must not share the window with this one.
        view->removeFromSuperview();
    }
    const auto view = sheet(20);
    open(view);
    const std::string path = driver.savePNG("category-drop-down");
    SavedScreen shot(path);
    ASSERT_TRUE(shot.loaded());
    // Dimmed below the sheet, the sheet's rows white, the window above it untouched.
    const Pixel below = shot.at(160, 98 + 280 + 40);
    EXPECT_LT(below.red, 200);
    // Half of a 34-point row below the top edge: the middle of the first row.
    EXPECT_TRUE(isWhitePixel(shot.at(200, 98 + 17)));
    EXPECT_GT(shot.count(CGRectMake(65, 98 + 8, 4, 4), [](const Pixel& p) { return p.red > 200 && p.green < 110; }), 4)
        << "the heading's red dot";
}

}  // namespace
