/*
 * Checks the table cell that shows one row of a home module. The class functions answer from the
 * record, the row and the chosen tab how many rows there are, how high they are, and which reuse
 * identifier they take; cellFor then builds real cells whose frames must agree with those heights.
 * Row 0 stacks a title bar or heading, tabs if there are groups, and a gap for two-column goods
 * above the module view, while later rows hold the module view alone. Widths come from the main
 * screen, so the sizing tests set its bounds before they ask for a height.
 */
#include "home/ModuleTableViewCell_iPhone.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "home/DoubleGoodsModuleView_iPhone.h"
#include "home/ModuleView_iPhone.h"
#include "home/SectionModuleView_iPhone.h"
#include "home/SingleGoodsModuleView_iPhone.h"
#include "home/TabModuleView_iPhone.h"
#include "home/TitleModuleView_iPhone.h"
#include "platform/foundation/Make.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableViewCellContentView.h"

namespace {

Value cellGoods(int id) {
    return Value::dictionary({{"goods_id", Value(id)}, {"goods_name", Value("Goods " + std::to_string(id))},
                              {"sale_price", Value("12.50")}, {"goods_img", Value("")}});
}

// The first id can be chosen so that the goods of different groups do not share ids.
Value cellGoodsList(int count, int first = 1) {
    Value list = Value::mutableArray();
    for (int i = 0; i < count; ++i) list.addObject(cellGoods(first + i));
    return list;
}

Value cellPictures(int count) {
    Value list = Value::mutableArray();
    // A size of 640 by 320 makes each picture half as high as it is wide, the 2:1 that the
    // expected heights below are worked from.
    for (int i = 0; i < count; ++i)
        list.addObject(Value::dictionary({{"pic_url", Value("")}, {"width", Value(640)}, {"height", Value(320)},
                                          {"pic_name", Value("P" + std::to_string(i))}}));
    return list;
}

Value cellModule(const std::string& type, std::vector<std::pair<std::string, Value>> data) {
    return Value::dictionary({{"type", Value(type)}, {"data", Value::dictionary(std::move(data))}});
}

// A grouped two-column cellGoods cellModule: n groups, group i holding i + 1 cellGoods.
Value grouped(int groupCount, const char* title = nullptr) {
    Value groups = Value::mutableArray();
    Value byGroup = Value::mutableDictionary();
    for (int i = 0; i < groupCount; ++i) {
        groups.addObject(Value::dictionary({{"group_id", Value(10 + i)}, {"name", Value("G" + std::to_string(i))}}));
        // The goods are stored under the group's id written as text: group 3 has id 13, so its
        // four goods, numbered 300 to 303, are found under "13".
        byGroup.setObject(cellGoodsList(i + 1, 100 * i), std::to_string(10 + i));
    }
    std::vector<std::pair<std::string, Value>> data = {{"groups", groups}, {"goods", byGroup}};
    if (title) data.emplace_back("module_title", Value(title));
    return cellModule("goods:3", data);
}

// Row and tab are set before the record, so both are in place when setModuleData arrives. The
// reuse identifier is made from the same record and row, as a table would ask for it.
std::shared_ptr<ModuleTableViewCell_iPhone> cellFor(const Value& record, NSUInteger row, NSInteger tab = 0) {
    auto cell = make<ModuleTableViewCell_iPhone>(&ModuleTableViewCell_iPhone::initWithStyle, UITableViewCellStyle::Default,
                                                 ModuleTableViewCell_iPhone::reuseIdentifierForModuleData(record, row));
    cell->setRowIndex(row);
    cell->setSelectedTabIndex(tab);
    cell->setModuleData(record);
    return cell;
}

// Sizing

TEST(ModuleTableViewCellTest, RowsAndHeightsFollowTheModuleKindWithTheTitleBarOnRowZero) {
    // The row counts follow from how many items share a row: a banner puts its three pictures in
    // one row, the three-column grid splits six into two, single goods take a row each, and the
    // strip keeps all five goods in one.
    const Value banner = cellModule("pic:2", {{"pictures", cellPictures(3)}});
    const Value titledGrid = cellModule("pic:6", {{"module_title", Value("Three")}, {"pictures", cellPictures(6)}});
    const Value single = cellModule("goods:2", {{"module_title", Value("Single")}, {"goods", cellGoodsList(3)}});
    const Value strip = cellModule("goods:1", {{"goods", cellGoodsList(5)}});
    // A row's cellModule height on each screen: the banner W / 2 (cellPictures of 2:1); three titled columns
    // of those cellPictures ceil((W - 32) / 6) + 20 + 8; one cellGoods ceil((W - 16) * 0.4) + 16; the cellGoods
    // strip ceil((W - 32) / 3.2) + 50.
    const struct {
        CGFloat screenWidth;
        double banner, grid, single, strip;
    } cases[] = {
        {320, 160, 76, 138, 140},
        {375, 187.5, 86, 160, 158},
        {414, 207, 92, 176, 170},
    };
    // At 320 points the grid gives 288 / 6 = 48, plus 28 is 76; the single goods 304 * 0.4 =
    // 121.6, rounded up to 122, plus 16 is 138; the strip 288 / 3.2 = 90, plus 50 is 140.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screenWidth);
        // The height functions take no width, so the screen has to be resized before they are
        // called.
        UIScreen::mainScreen()->setBounds(CGRectMake(0, 0, c.screenWidth, 568));
        const struct {
            const Value& record;
            NSUInteger rows;
            double header, height;
        } modules[] = {
            {banner, 1, 0, c.banner},
            {titledGrid, 2, 35, c.grid},
            {single, 3, 35, c.single},
            {strip, 1, 0, c.strip},
        };
        for (const auto& m : modules) {
            SCOPED_TRACE(m.record["type"].stringValue());
            ASSERT_EQ(ModuleTableViewCell_iPhone::cellCountForModuleData(m.record, 0), m.rows);
            EXPECT_DOUBLE_EQ(ModuleTableViewCell_iPhone::cellHeightForModuleData(m.record, 0, 0), m.header + m.height);
            // Later rows have no header, so their height is that of the module view alone.
            for (NSUInteger row = 1; row < m.rows; ++row)
                EXPECT_DOUBLE_EQ(ModuleTableViewCell_iPhone::cellHeightForModuleData(m.record, row, 0), m.height);
        }
    }
}

TEST(ModuleTableViewCellTest, TwoColumnGoodsGetEightPointsAboveTheirFirstRowAfterHeadingAndTabs) {
    const Value plain = cellModule("goods:7", {{"goods", cellGoodsList(4)}});
    const Value titled = cellModule("goods:7", {{"module_title", Value("Pairs")}, {"goods", cellGoodsList(4)}});
    // A row: a card (W - 24) / 2 wide with its square picture, 85 of text and 8 below.
    const struct {
        // Unlike the picture heights, these are not rounded up: at 375 points a card is 351 / 2 =
        // 175.5 wide, and 175.5 + 85 + 8 gives 268.5.
        CGFloat screenWidth;
        double row;
    } widths[] = {{320, 241}, {375, 268.5}, {414, 288}};
    for (const auto& w : widths) {
        SCOPED_TRACE(w.screenWidth);
        UIScreen::mainScreen()->setBounds(CGRectMake(0, 0, w.screenWidth, 568));
        EXPECT_DOUBLE_EQ(ModuleTableViewCell_iPhone::cellHeightForModuleData(plain, 0, 0), 8 + w.row);
        EXPECT_DOUBLE_EQ(ModuleTableViewCell_iPhone::cellHeightForModuleData(titled, 0, 0), 35 + 8 + w.row);
        EXPECT_DOUBLE_EQ(ModuleTableViewCell_iPhone::cellHeightForModuleData(titled, 1, 0), w.row);
    }
    // From here on the screen is 320 points wide again, the width that the frames in the layout
    // tests are worked out for.
    UIScreen::mainScreen()->setBounds(CGRectMake(0, 0, 320, 568));

    // Five groups: two rows of tabs, 2 × 34 + 8.
    const Value five = grouped(5, "Groups");
    EXPECT_DOUBLE_EQ(ModuleTableViewCell_iPhone::headerHeightForModuleData(five, 0), 35 + 76 + 8);
    // The rows follow the chosen group: group 3 holds four cellGoods, two rows.
    EXPECT_EQ(ModuleTableViewCell_iPhone::cellCountForModuleData(five, 3), 2u);
    // Group 0 holds one item and so one row. The count changes with the tab, which means a table
    // has to ask again when another tab is chosen.
    EXPECT_EQ(ModuleTableViewCell_iPhone::cellCountForModuleData(five, 0), 1u);

    // Groups that are no list, or an empty one, take no tab height.
    for (const Value& groups : {Value("x"), Value::array(), Value::null()}) {
        // Without usable groups the goods are read as one plain list. The header then shrinks to
        // the 8-point gap, and the module view starts right below it.
        const Value odd = cellModule("goods:3", {{"groups", groups}, {"goods", cellGoodsList(2)}});
        EXPECT_DOUBLE_EQ(ModuleTableViewCell_iPhone::headerHeightForModuleData(odd, 0), 8) << groups.description();
        const auto cell = cellFor(odd, 0);
        EXPECT_FALSE(cell->tabView());
        EXPECT_EQ(cell->moduleView()->frame().origin.y, 8);
    }
}

TEST(ModuleTableViewCellTest, ModulesOfNoKnownKindOrWithoutContentTakeNoRows) {
    const Value records[] = {
        cellModule("limitbuy:0", {{"goods", cellGoodsList(2)}}),
        Value::dictionary({{"data", Value::dictionary({{"module_title", Value("No type")}})}}),
        cellModule("pic:5", {}),
        cellModule("pic:5", {{"pictures", Value("none")}}),
        cellModule("goods:2", {{"goods", Value::dictionary({{"a", Value(1)}})}}),
        cellModule("goods:1", {}),
        Value::dictionary({{"type", Value("pic:1")}, {"data", Value("text")}}),
        Value("not a record"),
        Value(),
    };
    // The records fail in different ways: an unknown type, no type, no content, content of the
    // wrong kind, "data" that is text, and records that are no dictionary. They all have to give
    // zero rows, whatever the chosen tab.
    for (const Value& record : records) {
        SCOPED_TRACE(record.description());
        EXPECT_EQ(ModuleTableViewCell_iPhone::cellCountForModuleData(record, 0), 0u);
        // A cell laid out anyway (a page never asks for one) draws a plain cellModule view and no crash.
        const auto cell = cellFor(record, 0, 7);
        ASSERT_TRUE(cell->moduleView());
    }
}

// The gap depends on the order of the two modules: a banner above a navigation bar is nearly
// closed at 0.01, but the same two the other way round stand 8 apart. Two-column goods close the
// gap to the single goods below them. A missing next module gets the ordinary 8. The types alone
// decide, as these records have no content.
TEST(ModuleTableViewCellTest, TheGapBelowAModuleFollowsTheKindsOfItAndTheNext) {
    const Value banner = cellModule("pic:2", {});
    const Value nav = cellModule("navbar:1", {});
    const Value pairs = cellModule("goods:7", {});
    const Value single = cellModule("goods:2", {});
    EXPECT_DOUBLE_EQ(ModuleTableViewCell_iPhone::sectionSpaceBetweenModule(banner, nav), 0.01);
    EXPECT_DOUBLE_EQ(ModuleTableViewCell_iPhone::sectionSpaceBetweenModule(nav, banner), 8);
    EXPECT_DOUBLE_EQ(ModuleTableViewCell_iPhone::sectionSpaceBetweenModule(pairs, single), 0.01);
    EXPECT_DOUBLE_EQ(ModuleTableViewCell_iPhone::sectionSpaceBetweenModule(single, pairs), 8);
    EXPECT_DOUBLE_EQ(ModuleTableViewCell_iPhone::sectionSpaceBetweenModule(banner, Value()), 8);
}

// Row 0 can carry a title, heading and tabs that other rows lack, so its cells are kept apart for
// reuse. The suffix goes after the type text; a record without a type leaves just the suffix.
TEST(ModuleTableViewCellTest, RowZeroHasAReuseIdentifierOfItsOwn) {
    const Value grid = cellModule("pic:4", {});
    EXPECT_EQ(ModuleTableViewCell_iPhone::reuseIdentifierForModuleData(grid, 0), "pic:4_0001");
    EXPECT_EQ(ModuleTableViewCell_iPhone::reuseIdentifierForModuleData(grid, 1), "pic:4");
    EXPECT_EQ(ModuleTableViewCell_iPhone::reuseIdentifierForModuleData(Value::dictionary(), 0), "_0001");
}

// Layout

TEST(ModuleTableViewCellTest, APictureModuleWithATitleHasTheTitleBarOnRowZeroOnly) {
    const Value grid = cellModule("pic:5", {{"module_title", Value("Pairs")}, {"more_link", Value("type=home")},
                                        {"pictures", cellPictures(4)}});
    const auto first = cellFor(grid, 0);
    ASSERT_TRUE(first->titleView());
    EXPECT_EQ(first->titleView()->frame(), CGRectMake(0, 0, 320, 35));
    // A picture module's title goes into titleView. The heading view that two-column goods use
    // stays unset, so the two never lie on top of each other here.
    EXPECT_FALSE(first->sectionView());
    EXPECT_TRUE(first->moduleView()->isKindOfClass("DoubleImageTextModuleView_iPhone"));
    // Two titled columns of 2:1 cellPictures: ceil(148 / 2) + 20 + 8.
    EXPECT_EQ(first->moduleView()->frame(), CGRectMake(0, 35, 320, 102));
    EXPECT_EQ(first->moduleView()->rowIndex(), 0u);

    const auto second = cellFor(grid, 1);
    // Row 1 has no bar above it, so its module view moves up to y 0 and keeps the same height of
    // 102.
    EXPECT_FALSE(second->titleView());
    EXPECT_EQ(second->moduleView()->frame(), CGRectMake(0, 0, 320, 102));
    EXPECT_EQ(second->moduleView()->rowIndex(), 1u);

    // Without a title, row 0 is as high as its cellModule view.
    const Value untitled = cellModule("pic:5", {{"pictures", cellPictures(2)}});
    EXPECT_FALSE(cellFor(untitled, 0)->titleView());
    EXPECT_DOUBLE_EQ(ModuleTableViewCell_iPhone::cellHeightForModuleData(untitled, 0, 0), 102);
}

// Heading, tabs and gap stack from the top: 35, then 76 of tabs, then 8, which puts the goods view
// at y 119. This is the same sum that headerHeightForModuleData gives for a record with five
// groups.
TEST(ModuleTableViewCellTest, AGroupedGoodsModuleShowsItsHeadingTabsAndTheChosenGroup) {
    const Value five = grouped(5, "Groups");
    const auto cell = cellFor(five, 0, 3);
    ASSERT_TRUE(cell->sectionView());
    EXPECT_EQ(cell->sectionView()->frame(), CGRectMake(0, 0, 320, 35));
    EXPECT_TRUE(cell->sectionView()->backgroundColor()->isEqual(*UIColor::clearColor()));
    ASSERT_TRUE(cell->tabView());
    EXPECT_EQ(cell->tabView()->frame(), CGRectMake(0, 35, 320, 76));
    ASSERT_EQ(cell->tabView()->tabButtons().size(), 5u);
    EXPECT_TRUE(cell->tabView()->tabButtons()[3]->isSelected());
    // Four tabs fit in a line, so the fifth starts the second one: back at x 10, and at y 8 + 34 =
    // 42 within the tab view.
    EXPECT_EQ(cell->tabView()->tabButtons()[4]->frame().origin, CGPointMake(10, 42));
    const auto goodsView = std::dynamic_pointer_cast<DoubleGoodsModuleView_iPhone>(cell->moduleView());
    ASSERT_TRUE(goodsView);
    // The chosen tab must reach the tab view and the goods view alike; otherwise the marked tab
    // and the goods shown would disagree.
    EXPECT_EQ(goodsView->selectedTabIndex(), 3);
    EXPECT_EQ(goodsView->frame().origin.y, 35 + 76 + 8);
    EXPECT_EQ(goodsView->dataSource().count(), 4u) << "the goods of group 3";

    // A plain two-column cellModule's heading is white.
    const auto pairs = cellFor(cellModule("goods:7", {{"module_title", Value("Pairs")}, {"goods", cellGoodsList(2)}}), 0);
    // The heading of a grouped module is clear, this one white, so the colour depends on the type
    // and not just on there being a title.
    ASSERT_TRUE(pairs->sectionView());
    EXPECT_TRUE(pairs->sectionView()->backgroundColor()->isEqual(*UIColor::whiteColor()));
    EXPECT_FALSE(pairs->tabView());
}

TEST(ModuleTableViewCellTest, SingleGoodsRowsAreSeparatedSaveTheLast) {
    const Value single = cellModule("goods:2", {{"goods", cellGoodsList(3)}});
    for (NSUInteger row = 0; row < 3; ++row) {
        const auto view = std::dynamic_pointer_cast<SingleGoodsModuleView_iPhone>(cellFor(single, row)->moduleView());
        ASSERT_TRUE(view);
        // The last row is known by comparing its index with the number of goods: with three goods,
        // rows 0 and 1 have a line and row 2 has none.
        EXPECT_EQ(view->isShowHorizontalSeparator(), row < 2) << row;
    }
}

// The cell goes from a module with a title to one without. What the first record put into the
// content view has to be taken out, or the old title bar would stay above the new goods.
TEST(ModuleTableViewCellTest, AReusedCellDrawsOnlyItsNewModule) {
    auto cell = cellFor(cellModule("pic:5", {{"module_title", Value("Old")}, {"pictures", cellPictures(2)}}), 0);
    // The old view is held here so that its superview can still be asked for after the cell has
    // let go of it.
    const auto old = cell->moduleView();
    const Value fresh = cellModule("goods:2", {{"goods", cellGoodsList(1)}});
    cell->setRowIndex(0);
    cell->setModuleData(fresh);
    EXPECT_FALSE(cell->titleView());
    EXPECT_EQ(old->superview(), nullptr);
    // One subview left in the content view means that neither the title bar nor the first module
    // view stayed behind.
    EXPECT_EQ(cell->contentView()->subviews().size(), 1u);
    EXPECT_TRUE(cell->moduleView()->isKindOfClass("SingleGoodsModuleView_iPhone"));
    EXPECT_EQ(cell->moduleData(), fresh);
}

}  // namespace
