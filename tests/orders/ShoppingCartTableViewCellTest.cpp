/*
 * Drives cart rows inside a real table and checks what they show, how they step the quantity and
 * whom they tell. RowList feeds the table from a list of records and gives each row a delegate
 * that notes the reports, while taps on the row as a whole are noted by the list itself. A record
 * is shared between test, list and row, so a step made in the row can be read from the test's own
 * record. Tests that run several cases renew the list, with its delegate, before a case and take
 * the table off the screen after it.
 */
#include "orders/ShoppingCartTableViewCell_iPhone.h"

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZButton.h"
#include "KZLibraries/KZLabel.h"
#include "KZLibraries/KZLinyLabel.h"
#include "common/StyleGuide_iPhone.h"
#include "orders/MoneyText.h"
#include "orders/ShoppingCartTableViewCell_iPhoneDelegate.h"
#include "platform/foundation/NSBundle.h"
#include "platform/graphics/NSParagraphStyle.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "tests/core/SavedScreen.h"
#include "tests/orders/CartRecords.h"
#include "tests/support/ui/WhiteScreenTest.h"

namespace {

using namespace CartRecords;

// Expected texts come from the same bundle as the row's texts, so the checks do not depend on the
// language of the run.
std::string cartLocalized(const std::string& key) { return NSBundle::mainBundle()->localizedStringForKey(key, ""); }

// What the row reported, with the record's quantity as the delegate found it at each report.
class RecordingRowDelegate : public ShoppingCartTableViewCell_iPhoneDelegate {
public:
    // The quantity is read during the call, not after the test, so a row that reported before it
    // wrote its record would leave the old number here.
    void didChangeQuantityAtIndexPath(ShoppingCartTableViewCell_iPhone& cell, const NSIndexPath& path) override {
        quantitiesSeen.push_back(cell.shoppingCartInfo()["quantity"].integerValue());
        reports.push_back("quantity " + std::to_string(path.row()));
    }
    // The row number goes into the report, so a row that passes on the wrong index path is caught
    // as well.
    void didSelectRowAtIndexPath(ShoppingCartTableViewCell_iPhone&, const NSIndexPath& path) override {
        reports.push_back("select " + std::to_string(path.row()));
    }
    void didPressImageAtIndexPath(ShoppingCartTableViewCell_iPhone&, const NSIndexPath&) override {
        reports.push_back("image");
    }
    void didPressSpecificationAtIndexPath(ShoppingCartTableViewCell_iPhone&, const NSIndexPath&) override {
        reports.push_back("specification");
    }
    void didPressEditAtIndexPath(ShoppingCartTableViewCell_iPhone&, const NSIndexPath&) override {
        reports.push_back("edit");
    }
    void didPressCouponExpandAtIndexPath(ShoppingCartTableViewCell_iPhone&, const NSIndexPath&) override {
        reports.push_back("expand");
    }
    // Reports of every kind in the order they came; quantitiesSeen below gets an entry for
    // quantity reports alone.
    std::vector<std::string> reports;
    std::vector<NSInteger> quantitiesSeen;
};

// A plain list of cart rows, as a cart screen keeps them; it records the rows tapped as rows.
class RowList : public UITableViewDataSource, public UITableViewDelegate {
public:
    NSInteger numberOfRowsInSection(UITableView&, NSInteger) override { return static_cast<NSInteger>(records.size()); }
    // Heights are asked for as collapsed, which agrees with the cells made below: nothing here
    // expands them.
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView&, const NSIndexPath& path) override {
        return ShoppingCartTableViewCell_iPhone::cellHeightForData(records[static_cast<size_t>(path.row())], false);
    }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table, const NSIndexPath& path) override {
        // The cast gives null both when no cell waits for reuse and when one of another class
        // does; either way a new one is made.
        auto cell = std::dynamic_pointer_cast<ShoppingCartTableViewCell_iPhone>(table.dequeueReusableCellWithIdentifier("row"));
        if (!cell) {
            cell = make<ShoppingCartTableViewCell_iPhone>(&ShoppingCartTableViewCell_iPhone::initWithStyle,
                                                          UITableViewCellStyle::Default, "row");
        }
        // The record goes in last, so the row already has its delegate, index path and selection
        // when it takes the record. A reused cell gets all four again, or it would report with the
        // path of the row it served before.
        cell->setDelegate(delegate);
        cell->setIndexPath(path);
        // Even rows are selected and odd ones are not. The drawing test needs the red radio of row
        // 0, the tap test the unselected row 1.
        cell->setCellSelected(path.row() % 2 == 0);
        cell->setShoppingCartInfo(records[static_cast<size_t>(path.row())]);
        return cell;
    }
    // Kept apart from the cell delegate's "select" reports: this one notes a tap that reached the
    // table, that one a tap on the radio.
    void didSelectRowAtIndexPath(UITableView&, const NSIndexPath& path) override { rowsTapped.push_back(path.row()); }

    std::vector<Value> records;
    // Held by the list, so the test can still read the reports after the taps, and a new list
    // starts with an empty record of them.
    std::shared_ptr<RecordingRowDelegate> delegate = std::make_shared<RecordingRowDelegate>();
    std::vector<NSInteger> rowsTapped;
};

// Holds one list and one table at a time. showRows builds the table from the records, and row and
// showOne hand out its live cells.
class CartRowTest : public WhiteScreenTest<> {
protected:
    // The records as rows of a table filling the screen.
    void showRows(std::vector<Value> records) {
        // The records must be in place before the table gets its data source, since the table asks
        // for counts and heights from then on.
        list->records = std::move(records);
        table = make<UITableView>(&UITableView::initWithFrameStyle, CGRectMake(0, 20, 320, 548), UITableViewStyle::Plain);
        table->setDataSource(list);
        table->setDelegate(list);
        root->addSubview(table);
        // Lets the table lay itself out; before that it has no cells for row() to find.
        driver.runUntilIdle();
    }
    // Null when the row is not on screen or its cell is of another class, so callers assert the
    // result before using it.
    std::shared_ptr<ShoppingCartTableViewCell_iPhone> row(NSInteger index) {
        return std::dynamic_pointer_cast<ShoppingCartTableViewCell_iPhone>(
            table->cellForRowAtIndexPath(NSIndexPath(index, 0)));
    }
    std::shared_ptr<ShoppingCartTableViewCell_iPhone> showOne(const Value& record) {
        showRows({record});
        return row(0);
    }
    // A button without a title reads as an empty text, which then fails the comparison instead of
    // ending the run.
    std::string quantityTitle(const ShoppingCartTableViewCell_iPhone& cell) {
        return cell.quantityButton()->titleForState(UIControlStateNormal).value_or("");
    }

    std::shared_ptr<RowList> list = std::make_shared<RowList>();
    std::shared_ptr<UITableView> table;
};

// The stepper

struct StepCase {
    // One run of taps. The reports list is shorter than the taps wherever a tap must do nothing,
    // and empty when none may change the quantity.
    const char* name;
    long long minimum, maximum, stock, quantity;
    const char* taps;             // "+" and "-", in order
    long long finalQuantity;
    std::vector<NSInteger> reported;   // the record's quantity at each report
};

// A step is refused, without a report, when it would leave the limits or exceed the stock. In the
// first case "-" at 2 is refused, three pluses give 3, 4 and 5, and the other three are refused at
// 5. Stock 2 with quantity 4 refuses the plus, and the minus goes to 3, one step, not straight
// down to the stock.
TEST_F(CartRowTest, StepperKeepsWithinTheLimitPairAndTheStockAndWritesTheRecordBeforeItReports) {
    const StepCase cases[] = {
        {"limits 2/5, stock 9: minus at 2 does nothing, plus stops at 5", 2, 5, 9, 2, "-++++++", 5, {3, 4, 5}},
        {"limits 2/5, stock 3: plus stops at the stock", 2, 5, 3, 2, "+++", 3, {3}},
        {"no limits: minus at 1 does nothing, plus up to the stock", 0, 0, 4, 1, "-++++", 4, {2, 3, 4}},
        {"no limits: minus down to 1", 0, 0, 4, 3, "---", 1, {2, 1}},
        {"limits 3/0: the maximum 0 admits no increase", 3, 0, 9, 3, "+-", 3, {}},
        {"limits 3/0 above the minimum: minus down to it", 3, 0, 9, 5, "---", 3, {4, 3}},
        {"a quantity above the stock only goes down", 0, 0, 2, 4, "+-", 3, {3}},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new list brings a new delegate; otherwise the reports of the case before would be
        // compared too.
        list = std::make_shared<RowList>();
        const Value record = goods(12, sku("A1", c.stock, "10"), c.quantity, c.minimum, c.maximum);
        const auto cell = showOne(record);
        ASSERT_TRUE(cell);
        for (const char* tap = c.taps; *tap; ++tap) {
            // The tap itself has to succeed even where nothing may change; a tap that missed the
            // button would look just like one that was refused.
            ASSERT_TRUE(driver.tap(*tap == '+' ? cell->plusButton() : cell->minusButton()));
        }
        // The list's own record holds the stepped quantity.
        EXPECT_EQ(record["quantity"].integerValue(), c.finalQuantity);
        EXPECT_EQ(quantityTitle(*cell), std::to_string(c.finalQuantity));
        EXPECT_EQ(list->delegate->quantitiesSeen, c.reported);
        // Takes this case's table away, so the next one is not laid over it and taps cannot meet
        // the old rows.
        table->removeFromSuperview();
    }
}

// The "selected" picture marks a button that can step, the "default" one a button at its end. With
// stock 3 the quantity goes from 1 to 3, where plus is at its end, and back to 2, where it can
// step again.
TEST_F(CartRowTest, StepperPicturesFollowTheQuantityAndTheStock) {
    const Value record = goods(12, sku("A1", 3, "10"), 1);
    const auto cell = showOne(record);
    const auto picture = [&](const std::shared_ptr<UIButton>& button) { return button->imageForState(UIControlStateNormal); };
    EXPECT_EQ(picture(cell->minusButton()), UIImage::imageNamed("icon_shopping_eidtleft_default"));
    EXPECT_EQ(picture(cell->plusButton()), UIImage::imageNamed("icon_shopping_eidtright_selected"));
    driver.tap(cell->plusButton());
    driver.tap(cell->plusButton());
    EXPECT_EQ(picture(cell->minusButton()), UIImage::imageNamed("icon_shopping_eidtleft_selected"));
    EXPECT_EQ(picture(cell->plusButton()), UIImage::imageNamed("icon_shopping_eidtright_default")) << "at the stock";
    driver.tap(cell->minusButton());
    EXPECT_EQ(picture(cell->plusButton()), UIImage::imageNamed("icon_shopping_eidtright_selected"));
}

// Validity

TEST_F(CartRowTest, InvalidGoodsAreGreyedWithTheReasonOnThePicture) {
    // The reason is chosen in a fixed order: off sale wins over out of stock, as the goods with
    // both faults shows. An absent marketable counts as off sale, and a selected code without a
    // SKU counts as out of stock.
    struct Case {
        const char* name;
        Value record;
        const char* stateKey;   // nullptr: valid
    };
    const Case cases[] = {
        {"in stock and on sale", goods(1, sku("A", 5, "1"), 1), nullptr},
        {"stock 0, on sale", goods(1, sku("A", 0, "1"), 1), "OutOfStock"},
        {"off sale, in stock", with(goods(1, sku("A", 5, "1"), 1), "marketable", 0), "HadSoldOut"},
        {"off sale and out of stock", with(goods(1, sku("A", 0, "1"), 1), "marketable", 0), "HadSoldOut"},
        {"no marketable at all", with(goods(1, sku("A", 5, "1"), 1), "marketable", Value()), "HadSoldOut"},
        {"the SKU was deleted", goods(1, with(sku("A", 5, "1"), "deleted", 1), 1), "HasInvalid"},
        {"no SKU matches", with(goods(1, sku("A", 5, "1"), 1), "selected_sku_code", "B"), "OutOfStock"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list = std::make_shared<RowList>();
        const auto cell = showOne(c.record);
        const bool valid = c.stateKey == nullptr;
        EXPECT_EQ(cell->stateLabel()->isHidden(), valid);
        if (!valid) {
            EXPECT_EQ(cell->stateLabel()->text(), cartLocalized(c.stateKey));
        }
        // The five controls follow validity together, so goods that cannot be bought can be
        // neither chosen, stepped nor edited from the row.
        for (const auto& button : {cell->chooseButton(), cell->minusButton(), cell->plusButton(),
                                   cell->quantityButton(), cell->editButton()}) {
            EXPECT_EQ(button->isEnabled(), valid);
        }
        const auto colour = valid ? StyleGuide_iPhone::darkTextColor() : StyleGuide_iPhone::highlightedDarkTextColor();
        // Colours are compared by value, since the label may hold another object of the same
        // colour.
        EXPECT_TRUE(cell->goodsNameLabel()->textColor()->isEqual(*colour));
        EXPECT_TRUE(cell->priceLabel()->textColor()->isEqual(*colour));
        table->removeFromSuperview();
    }
}

TEST_F(CartRowTest, ARecordWithoutItsSkuShowsEmptyTextsAndZeroPrices) {
    // The records fail in three ways: the SKU list is a text, the record is empty, or the list
    // holds entries that are no dictionaries.
    for (const Value& record : {with(goods(1, sku("A", 5, "1"), 1), "sku", "not a list"), Value::mutableDictionary(),
                                with(goods(1, sku("A", 5, "1"), 1), "sku", Value::mutableArray({Value::null(), 7}))}) {
        SCOPED_TRACE(record.description());
        list = std::make_shared<RowList>();
        const auto cell = showOne(record);
        EXPECT_FALSE(cell->selectedSKUInfo());
        EXPECT_EQ(cell->goodsNameLabel()->text(), "");
        // The bytes are the UTF-8 form of the full-width yen sign. The literal is split because a
        // hex escape runs on through following hex digits and would swallow the 0.
        EXPECT_EQ(cell->priceLabel()->text(), "\xEF\xBF\xA5" "0");
        EXPECT_TRUE(cell->originPriceLabel()->isHidden());
        EXPECT_TRUE(cell->specificationButton()->isHidden());
        EXPECT_FALSE(cell->stateLabel()->isHidden());
        // Nothing is checked after the tap; the point is that a row without a SKU takes it without
        // failing.
        driver.tap(cell->plusButton());
        table->removeFromSuperview();
    }
}

// Prices

TEST_F(CartRowTest, PricesAreExactAndTheStruckPriceShowsOnlyAboveTheSalePrice) {
    struct Case {
        Value sale, market;
        const char* price;
        const char* struck;   // nullptr: hidden
    };
    // The prices are compared as amounts, so "0.1" and "0.10" are equal. They are also compared as
    // they would be printed: 19.995 is below 20.00 but rounds to 20, and the struck price stays
    // hidden instead of repeating the same figure.
    const Case cases[] = {
        {99.5, 120, "￥99.5", "￥120"},
        {"1234.5", Value(), "￥1,234.5", nullptr},
        {99, 99, "￥99", nullptr},
        {"0.1", "0.10", "￥0.1", nullptr},
        {"19.995", "20.00", "￥20", nullptr},
        {"1999999.99", "2000000", "￥1,999,999.99", "￥2,000,000"},
        {Value::null(), "abc", "￥0", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.price);
        list = std::make_shared<RowList>();
        const auto cell = showOne(goods(1, sku("A", 5, c.sale, c.market), 1));
        EXPECT_EQ(cell->priceLabel()->text(), c.price);
        EXPECT_EQ(cell->originPriceLabel()->isHidden(), c.struck == nullptr);
        // A hidden label's text is left open, so it is compared only where the struck price must
        // show.
        if (c.struck) {
            EXPECT_EQ(cell->originPriceLabel()->text(), c.struck);
        }
        table->removeFromSuperview();
    }
}

TEST(MoneyTextTest, RoundsToCentsGroupsAndTrims) {
    // Halves round away from zero on both sides: 0.005 gives 0.01 and -1234567.125 gives
    // -1,234,567.13. Rounding comes before grouping, so 999.995 carries over to 1,000, and
    // trailing zeros of the cents are dropped.
    const std::pair<const char*, const char*> cases[] = {
        {"1234.5", "1,234.5"}, {"30.00", "30"}, {"29.90", "29.9"}, {"0", "0"}, {"0.004", "0"},
        {"0.005", "0.01"}, {"999.995", "1,000"}, {"-1234567.125", "-1,234,567.13"},
        {"12345678901.5", "12,345,678,901.5"}, {"100", "100"}, {"", "0"},
    };
    for (const auto& [amount, text] : cases) {
        EXPECT_EQ(MoneyText::groupedText(MoneyAmount::fromText(amount)), text) << amount;
    }
    EXPECT_EQ(MoneyText::yenText(MoneyAmount::fromText("0.1") * 3), "￥0.3");
    // The plain form rounds and trims in the same way but leaves out the thousands commas.
    EXPECT_EQ(MoneyText::plainText(MoneyAmount::fromText("12345.60")), "12345.6");
}

// Promotions and height

TEST_F(CartRowTest, PromotionLinesAndTheRowHeight) {
    const double S = 320;
    // Measures the text with the font and the wrapping by character that the row's height is
    // expected to use, so the figures below do not depend on the installed fonts.
    const auto height = [](const std::string& text, double width) {
        return KZLabel::textSizeWithText(text, StyleGuide_iPhone::summaryFontStyle(), {}, 0,
                                         static_cast<NSInteger>(NSLineBreakMode::ByCharWrapping), 0, 0, 0, 0, width)
                   .height;
    };
    const Value plain = goods(1, sku("A", 5, "1"), 1);
    // Without promotions a row is 80 high, expanded or not. With them it is the measured text plus
    // 85.
    EXPECT_EQ(ShoppingCartTableViewCell_iPhone::cellHeightForData(plain, true), 80);
    EXPECT_EQ(ShoppingCartTableViewCell_iPhone::cellHeightForData(with(plain, "promotion", Value::mutableArray()), false), 80);
    EXPECT_EQ(ShoppingCartTableViewCell_iPhone::cellHeightForData(Value(), false), 80);

    const Value one = with(goods(1, sku("A", 5, "1"), 1), "promotion", promotions({"Two for one"}));
    // A single promotion is measured at 320 - 120 = 200 points. With several, the measure is 30
    // points narrower, and so is the label, to leave room for the arrow.
    EXPECT_EQ(ShoppingCartTableViewCell_iPhone::cellHeightForData(one, false), height("Two for one", S - 120) + 85);
    auto cell = showOne(one);
    EXPECT_FALSE(cell->couponLabel()->isHidden());
    EXPECT_TRUE(cell->couponExpandButton()->isHidden());
    EXPECT_EQ(cell->couponLabel()->frame().size.width, S - 130);
    EXPECT_EQ(cell->couponLabel()->text(), "Two for one");
    table->removeFromSuperview();

    const Value three = with(goods(2, sku("B", 5, "1"), 1), "promotion",
                             promotions({"Two for one", "10 off over 100 on every order of the whole mall", "Gift"}));
    const std::string all = "Two for one\n10 off over 100 on every order of the whole mall\nGift";
    // Collapsed, the height counts the first promotion alone; expanded, it counts them all, joined
    // by line breaks.
    EXPECT_EQ(ShoppingCartTableViewCell_iPhone::cellHeightForData(three, false), height("Two for one", S - 150) + 85);
    EXPECT_EQ(ShoppingCartTableViewCell_iPhone::cellHeightForData(three, true), height(all, S - 150) + 85);
    // Checks the test's own premise: if the whole text were not over twice as high as the first
    // line, the comparison of label heights further down would prove nothing.
    EXPECT_GT(height(all, S - 150), 2 * height("Two for one", S - 150));

    list = std::make_shared<RowList>();
    cell = showOne(three);
    EXPECT_FALSE(cell->couponExpandButton()->isHidden());
    EXPECT_EQ(cell->couponExpandButton()->imageForState(UIControlStateNormal), UIImage::imageNamed("icon_arrow_down_selected"));
    EXPECT_EQ(cell->couponLabel()->frame().size.width, S - 160);
    EXPECT_EQ(cell->couponLabel()->text(), "Two for one");
    const double collapsed = cell->couponLabel()->frame().size.height;
    // The tap leaves the text as it was. The row opens when the list sets the expand flag and
    // gives it the record again, as the next steps do.
    driver.tap(cell->couponExpandButton());
    EXPECT_EQ(list->delegate->reports, std::vector<std::string>{"expand"}) << "expanding is the list's choice";
    EXPECT_EQ(cell->couponLabel()->text(), "Two for one");
    cell->setIsExpandCoupon(true);
    cell->setShoppingCartInfo(three);
    EXPECT_EQ(cell->couponLabel()->text(), all);
    EXPECT_EQ(cell->couponExpandButton()->imageForState(UIControlStateNormal), UIImage::imageNamed("icon_arrow_up_selected"));
    EXPECT_GT(cell->couponLabel()->frame().size.height, 2 * collapsed);

    // A promotion without a name is an empty line, not a failure.
    cell->setShoppingCartInfo(with(goods(3, sku("C", 5, "1"), 1), "promotion", Value::mutableArray({Value::null(), 4})));
    // Two promotions without names make two empty lines, joined by one line break.
    EXPECT_EQ(cell->couponLabel()->text(), "\n");
}

// Taps

TEST_F(CartRowTest, EveryTapReportsWithTheRowAndAPictureTapReachesTheListAsARowTap) {
    // The second row is the one tapped, because a wrong index path that fell back to 0 would go
    // unnoticed on the first.
    showRows({goods(1, sku("A", 5, "1"), 1), goods(2, sku("B", 5, "2", Value(), "color:red;"), 1)});
    const auto second = row(1);
    ASSERT_TRUE(second);
    ASSERT_TRUE(driver.tap(second->chooseButton()));
    ASSERT_TRUE(driver.tap(second->editButton()));
    EXPECT_EQ(list->delegate->reports, (std::vector<std::string>{"select 1", "edit"}));
    EXPECT_TRUE(list->rowsTapped.empty());
    // Tapped by position, so whatever lies at the picture's middle takes the touch. The table has
    // to get it as a tap on row 1, and the delegate must get no "image" report.
    const CGRect picture = driver.visibleRect(second->goodsImageButton());
    ASSERT_TRUE(driver.tapAt(CGPointMake(CGRectGetMidX(picture), CGRectGetMidY(picture))));
    EXPECT_EQ(list->delegate->reports.size(), 2u) << "no picture report";
    EXPECT_EQ(list->rowsTapped, std::vector<NSInteger>{1});
    EXPECT_FALSE(second->specificationButton()->isEnabled()) << "outside edit mode";
    // The row stays unselected after its radio was tapped; changing the selection is left to the
    // owner of the list.
    EXPECT_FALSE(second->cellSelected()) << "a radio tap only reports";
}

TEST_F(CartRowTest, EditModeTurnsTheSpecificationIntoAButtonAndBack) {
    const auto cell = showOne(goods(2, sku("B", 5, "2", Value(), "color:red;size:M;"), 2));
    // Frames taken before the edit mode, to check at the end that leaving it restores the layout
    // exactly.
    const CGRect plainSpecification = cell->specificationButton()->frame();
    const CGRect plainMinus = cell->minusButton()->frame();
    cell->setEditMode(true);
    EXPECT_EQ(cell->editButton()->titleForState(UIControlStateNormal), cartLocalized("Done"));
    EXPECT_FALSE(cell->editButton()->imageForState(UIControlStateNormal));
    EXPECT_TRUE(cell->goodsNameLabel()->isHidden());
    // The name is hidden in edit mode and the stepper moves up to the top edge, which frees the
    // space below for the specification button.
    EXPECT_EQ(cell->minusButton()->frame().origin.y, 0);
    EXPECT_EQ(cell->plusButton()->frame().origin.y, 0);
    const CGRect specification = cell->specificationButton()->frame();
    EXPECT_EQ(specification.size.height, 36);
    // As wide as minus, quantity and plus would be at the quantity button's width, and ending
    // level with the picture's lower edge.
    EXPECT_EQ(specification.size.width, 3 * cell->quantityButton()->frame().size.width);
    EXPECT_EQ(CGRectGetMaxY(specification), CGRectGetMaxY(cell->goodsImageButton()->frame()));
    EXPECT_TRUE(cell->specificationButton()->isEnabled());
    driver.tap(cell->specificationButton());
    EXPECT_EQ(list->delegate->reports, std::vector<std::string>{"specification"});

    cell->setEditMode(false);
    EXPECT_FALSE(cell->editButton()->titleForState(UIControlStateNormal));
    EXPECT_EQ(cell->editButton()->imageForState(UIControlStateNormal), UIImage::imageNamed("icon_shopcar_edit"));
    EXPECT_FALSE(cell->goodsNameLabel()->isHidden());
    EXPECT_TRUE(CGRectEqualToRect(cell->specificationButton()->frame(), plainSpecification));
    EXPECT_TRUE(CGRectEqualToRect(cell->minusButton()->frame(), plainMinus));
    EXPECT_FALSE(cell->specificationButton()->isEnabled());
}

TEST_F(CartRowTest, HidingTheRadioMovesThePictureAndTheTextLeft) {
    const auto cell = showOne(goods(2, sku("B", 5, "2"), 2));
    cell->setDisableSelectButton(true);
    EXPECT_TRUE(cell->chooseButton()->isHidden());
    // Without the radio the picture starts at the margin of 15 instead of 42. Name and stepper
    // follow at 15 + 64 + 8 = 87, past the picture and a gap.
    EXPECT_EQ(cell->goodsImageButton()->frame().origin.x, 15);
    EXPECT_EQ(cell->goodsNameLabel()->frame().origin.x, 15 + 64 + 8);
    EXPECT_EQ(cell->minusButton()->frame().origin.x, 15 + 64 + 8);
    cell->setDisableSelectButton(false);
    EXPECT_EQ(cell->goodsImageButton()->frame().origin.x, 42);
    cell->setHideEditMode(true);
    EXPECT_TRUE(cell->editButton()->isHidden());
    // The flag already has this value, so the call must return early; if it applied the value
    // again, it would bring back the edit button hidden just before.
    cell->setDisableEditButton(false);   // unchanged: does nothing
    EXPECT_TRUE(cell->editButton()->isHidden());
}

// The picture

TEST_F(CartRowTest, ValidAndInvalidRowsPicture) {
    Value overseas = with(goods(1, sku("A", 5, "99.5", 120, "color:red;size:S;", "Silk scarf in red, long"), 2),
                          "source", "HT");
    overseas = with(overseas, "promotion", promotions({"Second one at half price", "Free gift wrap"}));
    const Value soldOut = with(goods(2, sku("B", 3, "1234.5", Value(), "size:M;", "Tea set of six cups"), 1),
                               "marketable", 0);
    const Value noStock = goods(3, sku("C", 0, "15", 15, "", "Notebook"), 1);
    // The valid row comes first because even rows are selected, and the red radio is looked for
    // there.
    showRows({overseas, soldOut, noStock});
    row(0)->setEditMode(false);
    driver.runUntilIdle();
    const std::string path = driver.savePNG("orders-cart-rows");
    SavedScreen screen(path);
    ASSERT_TRUE(screen.loaded());

    const auto first = row(0);
    // Converting to no view gives window coordinates, the ones used to find these parts in the
    // saved picture.
    const CGRect radio = first->chooseButton()->convertRectToView(first->chooseButton()->bounds(), nullptr);
    const CGRect price = first->priceLabel()->convertRectToView(first->priceLabel()->bounds(), nullptr);
    const CGRect state = row(1)->stateLabel()->convertRectToView(row(1)->stateLabel()->bounds(), nullptr);
    // The selected radio is red, the sale price dark, the sold-out caption on a yellow strip.
    EXPECT_GT(screen.count(radio, [](const Pixel& p) { return p.red > 200 && p.green < 120; }), 20);
    EXPECT_GT(screen.count(price, [](const Pixel& p) { return p.red < 100 && p.green < 100 && p.blue < 100; }), 20);
    // The style guide's yellow behind the caption, at least where the text leaves it free.
    EXPECT_GT(screen.count(state, [](const Pixel& p) { return isColour(p, 0xFAA636, 3); }),
              static_cast<int>(state.size.width * state.size.height * 4 / 2));
}

}  // namespace
