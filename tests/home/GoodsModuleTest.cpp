/*
 * Tests goods modules from the server's record to the screen. Helpers build goods and module
 * records; goodsCardRecord turns a goods record into the fields the cards read, and its renaming
 * and price texts are tested without views. The fixture then shows single goods in rows (goods:2),
 * two columns (goods:7), two columns under tabs (goods:3) and a scrolling strip (goods:1). Tests
 * compare row counts and heights with the views made, press buttons, and read the goods id that
 * reached a recording screen or sheet.
 */
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "goods/GoodsBlockInfoView_iPhone.h"
#include "home/DoubleGoodsModuleView_iPhone.h"
#include "home/GoodsInfoView_iPhone.h"
#include "home/GoodsMiniInfoView_iPhone.h"
#include "home/GoodsModuleView_iPhone.h"
#include "home/ScrollGoodsModuleView_iPhone.h"
#include "home/SingleGoodsModuleView_iPhone.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScrollView.h"
#include "tests/core/LinkTargets.h"
#include "tests/core/SavedScreen.h"
#include "tests/home/ModuleFixture.h"

namespace {

// Makes a goods record under the server's names: goods(4) is called "Goods 4" and costs 14. The
// pairs in more are set last, so they replace a default of the same key.
Value goods(NSInteger id, std::vector<std::pair<std::string, Value>> more = {}) {
    Value record = Value::mutableDictionary(
        {{"goods_id", id}, {"goods_name", "Goods " + std::to_string(id)}, {"goods_sale_price", 10 + id}});
    for (auto& [key, value] : more) record.setObject(value, key);
    return record;
}
// Ids run on from firstId: goodsList(3, 40) holds the goods 40, 41 and 42.
std::vector<Value> goodsList(int n, NSInteger firstId = 1) {
    std::vector<Value> list;
    for (int i = 0; i < n; ++i) list.push_back(goods(firstId + i));
    return list;
}
Value goodsModule(const char* type, std::vector<Value> list) {
    return moduleRecord(type, Value::mutableDictionary({{"goods", Value::mutableArray(std::move(list))}}));
}
// A grouped module: groups of these ids, and the goods lists under their ids written in decimal.
Value groupedModule(std::vector<NSInteger> groupIds, std::vector<std::pair<std::string, Value>> lists) {
    Value groups = Value::mutableArray();
    for (const NSInteger id : groupIds)
        groups.addObject(Value::dictionary({{"group_id", id}, {"name", "Group " + std::to_string(id)}}));
    // The data is a mutable dictionary, so that a test can swap its fields for broken ones. The
    // list keys are texts ("22"), the group ids numbers (22).
    return moduleRecord("goods:3", Value::mutableDictionary({{"groups", groups}, {"goods", Value::mutableDictionary(std::move(lists))}}));
}

Value card(const Value& record) { return GoodsModuleView_iPhone::goodsCardRecord(record); }

// What the app showed when it read prices through a float: the float times 100, rounded half away
// from zero, over 100, as "%.2f" without trailing zero decimals.
std::string floatPriceText(double price) {
    // 59.9 becomes 5990 here, then "59.90", and "59.9" after trimming. The cast to float has to
    // come first, as its loss of precision is what this function reproduces.
    const float cents = std::round(static_cast<float>(price) * 100.0f);
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(cents / 100.0f));
    return KZLibraries::stringByTrimZeroDecimal(text);
}

// Two fields change their names, goods_stock to total_stock and goods_img_url to goods_img.
// Comparing whole records also proves that the unknown key is dropped.
TEST(GoodsCardRecord, CopiesTheGoodsFieldsUnderTheCardsNames) {
    const Value record = card(Value::dictionary({{"goods_id", 7},
                                                 {"source", "HT"},
                                                 {"goods_stock", 0},
                                                 {"goods_name", "Tea"},
                                                 {"goods_img_url", "http://x/t.png"},
                                                 {"intro", "New"},
                                                 {"country_image", "http://x/nz.png"},
                                                 {"sale_type_name", "Sale"},
                                                 {"transport_type_name", "Air"},
                                                 {"unknown", "dropped"}}));
    EXPECT_EQ(record, Value::dictionary({{"goods_id", 7},
                                         {"source", "HT"},
                                         {"total_stock", 0},
                                         {"goods_name", "Tea"},
                                         {"goods_img", "http://x/t.png"},
                                         {"intro", "New"},
                                         {"country_image", "http://x/nz.png"},
                                         {"sale_type_name", "Sale"},
                                         {"transport_type_name", "Air"}}));
    EXPECT_EQ(card(Value::dictionary({{"goods_name", "Tea"}})), Value::dictionary({{"goods_name", "Tea"}}))
        << "keys the goods lacks stay out";
    // An array is not unwrapped, even if it holds a proper goods record.
    for (const Value& notGoods : {Value(), Value::null(), Value("goods"), Value(5), Value::array({goods(1)})})
        EXPECT_EQ(card(notGoods).count(), 0u) << notGoods.description();
}

// Numbers are rounded by the decimal they were written as: the double 2.675 lies a little below
// the half and still has to give "2.68". Texts pass through as they are. The market prices left
// out as equal are numbers; the text "59.90" stays beside 59.9, and "￥8" stays beside "￥8".
TEST(GoodsCardRecord, PricesAreExactCentsAndAMarketPriceEqualToTheSalePriceIsLeftOut) {
    const struct {
        Value sale;
        Value market;
        std::optional<std::string> salePrice;
        std::optional<std::string> marketPrice;
    } cases[] = {
        {Value(59.9), Value(59.90), "59.9", std::nullopt},
        {Value(59.9), Value("59.90"), "59.9", "59.90"},
        {Value("59.9"), Value(59.9), "59.9", std::nullopt},
        {Value(100), Value(120.5), "100", "120.5"},
        {Value(2.675), Value(), "2.68", std::nullopt},
        {Value(1.005), Value(0.125), "1.01", "0.13"},
        {Value(-3.456), Value(), "-3.46", std::nullopt},
        {Value(65538.84), Value(9.065), "65538.84", "9.07"},
        {Value(16777217.25), Value(16777217.5), "16777217.25", "16777217.5"},
        {Value(123456789.99), Value(9999999999.99), "123456789.99", "9999999999.99"},
        {Value("￥8"), Value("￥8"), "￥8", "￥8"},
        {Value(true), Value(), "1", std::nullopt},
        {Value(), Value(12), std::nullopt, "12"},
        {Value::dictionary({{"a", 1}}), Value::array({1}), std::nullopt, std::nullopt},
        {Value::null(), Value::null(), std::nullopt, std::nullopt},
        {Value(1e300), Value(), "99999999999999999999.99", std::nullopt},
    };
    // The rows from 16777217.25 on test sums beyond 2^24 = 16777216, where a float no longer holds
    // each whole number. 1e300 is capped at a run of nines.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sale.description() + " / " + c.market.description());
        Value record = Value::mutableDictionary();
        if (c.sale) record.setObject(c.sale, "goods_sale_price");
        if (c.market) record.setObject(c.market, "goods_market_price");
        const Value made = card(record);
        // The optional tells an absent key from one with an empty text; an unusable price must be
        // absent.
        EXPECT_EQ(made["sale_price"] ? std::optional<std::string>(made["sale_price"].stringValue()) : std::nullopt, c.salePrice);
        EXPECT_EQ(made["market_price"] ? std::optional<std::string>(made["market_price"].stringValue()) : std::nullopt,
                  c.marketPrice);
    }
}

// Prices in cents below 10000 are what a float still held to the cent: their texts stay what they
// were. Above, a float drifts (65538.84 read as 65538.85), and beyond the cents it may fall short of a
// half (9.065 as 9.06): the exact reading rounds the decimal the server sent.
TEST(GoodsCardRecord, EveryPriceAFloatKeptReadsAsItDid) {
    // Runs from 0.00 to 9999.99 in steps of 7 cents. As 7 and 100 share no factor, the steps reach
    // each of the hundred cent endings. ASSERT stops at the first mismatch.
    for (long long cents = 0; cents < 1000000; cents += 7) {
        const double price = static_cast<double>(cents) / 100.0;
        ASSERT_EQ(GoodsModuleView_iPhone::priceText(Value(price)), floatPriceText(price)) << price;
    }
}

// Adds what goods modules need: sizes asked of the module classes, rows for a chosen tab, and the
// sheet the cart button opens.
class GoodsModuleTest : public ModuleFixture {
protected:
    void SetUp() override {
        ModuleFixture::SetUp();
        // The recording sheet is registered under this class name, so code that creates the sheet
        // by name gets one that notes what it was told.
        Class::registerClass<RecordingSKUSheet>("GoodsSKUView_iPhone");
    }
    // Goes from the record to its type, from there to the view class, and asks the class, so no
    // view is needed. The type must be one that classForType knows.
    double rowHeight(const Value& record, NSUInteger row) {
        return ModuleViewClass::classForType(ModuleView_iPhone::moduleTypeForData(record))->moduleHeightForData(record, row);
    }
    NSUInteger rowCount(const Value& record) {
        return ModuleViewClass::classForType(ModuleView_iPhone::moduleTypeForData(record))->moduleRowCountForData(record);
    }
    // The rows of a two-column module for a tab, shown one below the other.
    std::vector<std::shared_ptr<DoubleGoodsModuleView_iPhone>> showDouble(const Value& record, NSInteger tab, CGFloat& top) {
        std::vector<std::shared_ptr<DoubleGoodsModuleView_iPhone>> rows;
        for (NSUInteger row = 0; row < DoubleGoodsModuleView_iPhone::moduleRowCountForData(record, tab); ++row) {
            // Height and count are asked for the same tab the view is given, since both depend on
            // the chosen group. The caller's top grows along, so another module can follow below.
            const double height = DoubleGoodsModuleView_iPhone::moduleHeightForData(record, row, tab);
            auto view = make<DoubleGoodsModuleView_iPhone>(&DoubleGoodsModuleView_iPhone::initWithFrame,
                                                          CGRectMake(0, top, kWidth, height));
            // Tab and row go in before the module info, so the view knows its place when the
            // record arrives.
            view->setSelectedTabIndex(tab);
            view->setRowIndex(row);
            view->setModuleInfo(record);
            page->addSubview(view);
            // Lays the row out at once, so tests can read the tiles' frames.
            view->layoutIfNeeded();
            rows.push_back(view);
            top += height;
        }
        return rows;
    }
    std::shared_ptr<RecordingSKUSheet> sheet() {
        // Gives the driver a turn before looking among the direct subviews of the shell's view.
        // The result is null when no sheet is up.
        driver.pump(1);
        for (const auto& view : shell->view()->subviews())
            if (auto found = std::dynamic_pointer_cast<RecordingSKUSheet>(view)) return found;
        return nullptr;
    }
};

TEST_F(GoodsModuleTest, SingleGoodsTakeARowEachWithASeparatorUnderAllButTheLast) {
    const Value record = goodsModule("goods:2", goodsList(3));
    ASSERT_EQ(rowCount(record), 3u);
    // The height is the card's 130, as checked below, and 8 more.
    for (NSUInteger row = 0; row < 3; ++row) EXPECT_DOUBLE_EQ(rowHeight(record, row), 138);
    const auto views = showModule(record);
    ASSERT_EQ(views.size(), 3u);
    for (NSUInteger row = 0; row < 3; ++row) {
        auto view = std::dynamic_pointer_cast<SingleGoodsModuleView_iPhone>(views[row]);
        // The separator is asked for from outside; here the test leaves it off for the last row.
        view->setIsShowHorizontalSeparator(row < 2);
        ASSERT_EQ(view->itemList().size(), 1u);
        const auto cardView = std::dynamic_pointer_cast<GoodsInfoView_iPhone>(view->itemList()[0]);
        EXPECT_EQ(cardView->frame(), CGRectMake(0, 0, 320, 130));
        EXPECT_EQ(cardView->tag(), static_cast<NSInteger>(row));
        EXPECT_EQ(cardView->goodsInfo()["goods_name"].stringValue(), "Goods " + std::to_string(row + 1));
        EXPECT_EQ(cardView->goodsInfo()["sale_price"].stringValue(), std::to_string(11 + row));
    }
    const auto separated = std::dynamic_pointer_cast<SingleGoodsModuleView_iPhone>(views[0]);
    // Counts image views directly on the row. The card is a direct subview of another class, and
    // pictures inside it lie a level deeper, so they are not counted.
    const auto lines = [](const std::shared_ptr<UIView>& view) {
        int n = 0;
        for (const auto& subview : view->subviews()) n += std::dynamic_pointer_cast<UIImageView>(subview) ? 1 : 0;
        return n;
    };
    EXPECT_EQ(lines(views[0]), 1);
    EXPECT_EQ(lines(views[2]), 0);
    separated->setIsShowHorizontalSeparator(true);
    EXPECT_EQ(lines(views[0]), 1) << "asked again, still one";
    separated->setModuleInfo(goodsModule("goods:2", goodsList(3, 40)));
    EXPECT_EQ(lines(views[0]), 1) << "a rebuilt row keeps what the cell asked for";
    separated->setIsShowHorizontalSeparator(false);
    EXPECT_EQ(lines(views[0]), 0);

    // Row 1 holds the goods with id 2, so the check below tells the goods id from the row number.
    ASSERT_TRUE(driver.tap(std::dynamic_pointer_cast<GoodsInfoView_iPhone>(
                               std::dynamic_pointer_cast<SingleGoodsModuleView_iPhone>(views[1])->itemList()[0])
                               ->goodsButton()));
    const auto detail = std::dynamic_pointer_cast<RecordingGoodsScreen>(topScreen());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->goodsId, 2);
}

// Five goods need three rows. On 320 points two tiles share what three gaps of 8 leave: (320 - 24)
// / 2 = 148, so the second starts at 8 + 148 + 8 = 164. A row is the tile's 233 and 8 more, 241.
TEST_F(GoodsModuleTest, TwoColumnGoodsFillRowsOfTwoAndTheCartButtonAddsToTheCart) {
    const Value record = goodsModule("goods:7", goodsList(5));
    ASSERT_EQ(rowCount(record), 3u);
    EXPECT_DOUBLE_EQ(rowHeight(record, 2), 241);
    CGFloat top = 0;
    const auto rows = showDouble(record, 0, top);
    ASSERT_EQ(rows.size(), 3u);
    const auto tile = [&](size_t row, size_t k) { return std::dynamic_pointer_cast<GoodsBlockInfoView_iPhone>(rows[row]->itemList().at(k)); };
    EXPECT_EQ(tile(0, 0)->frame(), CGRectMake(8, 0, 148, 233));
    EXPECT_EQ(tile(0, 1)->frame(), CGRectMake(164, 0, 148, 233));
    EXPECT_EQ(tile(2, 0)->goodsData()["goods_id"].integerValue(), 5);
    EXPECT_FALSE(tile(2, 0)->isHidden());
    EXPECT_TRUE(tile(2, 1)->isHidden()) << "a row of one goods leaves the right half empty";
    // Tags count through the module, not the row: tile 1 of row 1 is 1 * 2 + 1 = 3, the goods with
    // id 4.
    EXPECT_EQ(tile(1, 1)->tag(), 3);

    tile(1, 1)->goodsButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    const auto detail = std::dynamic_pointer_cast<RecordingGoodsScreen>(topScreen());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->goodsId, 4);
    // Returns to the first screen, so the cart button is pressed with no goods screen above it.
    stackOf(shell, 0)->popToRootViewControllerAnimated(false);

    tile(0, 1)->operationButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    const auto chooser = sheet();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->goodsId_, 2);
    EXPECT_TRUE(chooser->isAddToShoppingCart_);
    EXPECT_EQ(chooser->shows, 1);
}

TEST_F(GoodsModuleTest, AGroupedModuleShowsItsChosenGroupAndAlwaysKeepsARowForItsTabs) {
    const Value record = groupedModule({11, 22, 33}, {{"11", Value::array()}, {"22", Value::array({goods(1), goods(2), goods(3)})},
                                                      {"33", Value("not a list")}});
    // Tab 1 is the one with a proper list: three goods in two rows. An empty list, a value that is
    // no list, and tabs beyond either end fall back to one row of 0.01, which exists but is too
    // low to be seen.
    const struct {
        NSInteger tab;
        NSUInteger rows;
        double height;
    } cases[] = {{0, 1, 0.01}, {1, 2, 241}, {2, 1, 0.01}, {3, 1, 0.01}, {99, 1, 0.01}, {-1, 1, 0.01}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tab);
        EXPECT_EQ(DoubleGoodsModuleView_iPhone::moduleRowCountForData(record, c.tab), c.rows);
        EXPECT_DOUBLE_EQ(DoubleGoodsModuleView_iPhone::moduleHeightForData(record, 0, c.tab), c.height);
        CGFloat top = 0;
        const auto rows = showDouble(record, c.tab, top);
        ASSERT_EQ(rows.size(), c.rows);
        EXPECT_EQ(rows[0]->itemList().size(), c.rows > 1 ? 2u : 0u);
        // The next case starts from the top again, so these rows leave the page.
        for (const auto& row : rows) row->removeFromSuperview();
    }
    EXPECT_EQ(DoubleGoodsModuleView_iPhone::moduleRowCountForData(record), 1u) << "the tab form with tab 0";

    // A group whose goods are missing, a "goods" that is no dictionary, groups that are no array.
    EXPECT_EQ(DoubleGoodsModuleView_iPhone::moduleRowCountForData(groupedModule({5}, {}), 0), 1u);
    // The damage adds up: first the goods become a plain array, then the groups a text as well,
    // and the one row must survive both.
    Value odd = groupedModule({5}, {});
    Value(odd["data"]).setObject(Value::array({goods(1)}), "goods");
    EXPECT_EQ(DoubleGoodsModuleView_iPhone::moduleRowCountForData(odd, 0), 1u);
    EXPECT_DOUBLE_EQ(DoubleGoodsModuleView_iPhone::moduleHeightForData(odd, 0, 0), 0.01);
    Value(odd["data"]).setObject(Value("groups"), "groups");
    EXPECT_EQ(DoubleGoodsModuleView_iPhone::moduleRowCountForData(odd, 0), 1u);

    // The ungrouped kind has no rows without goods, and ignores the tab.
    EXPECT_EQ(DoubleGoodsModuleView_iPhone::moduleRowCountForData(goodsModule("goods:7", {}), 0), 0u);
    // Tab 5 would be out of range in a grouped module; here three goods still make two rows.
    EXPECT_EQ(DoubleGoodsModuleView_iPhone::moduleRowCountForData(goodsModule("goods:7", goodsList(3)), 5), 2u);
}

// Cards are 90 wide with gaps of 8, so card i starts at 8 + 98 * i, and ten need 8 + 10 * 98 =
// 988. On 320 points card 3 (302 to 392) is partly visible and card 4 (from 400) is not.
TEST_F(GoodsModuleTest, ScrollingGoodsHoldGoodsOnlyWhileInView) {
    const Value record = goodsModule("goods:1", goodsList(10));
    ASSERT_EQ(rowCount(record), 1u);
    EXPECT_DOUBLE_EQ(rowHeight(record, 0), 140);
    const auto strip = std::dynamic_pointer_cast<ScrollGoodsModuleView_iPhone>(showModule(record).at(0));
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->scrollView()->contentSize(), CGSizeMake(988, 0));
    const auto cardAt = [&](size_t i) { return std::dynamic_pointer_cast<GoodsMiniInfoView_iPhone>(strip->itemList().at(i)); };
    ASSERT_EQ(strip->itemList().size(), 10u);
    EXPECT_EQ(cardAt(1)->frame(), CGRectMake(106, 0, 90, 140));
    EXPECT_EQ(cardAt(3)->goodsData()["goods_id"].integerValue(), 4) << "partly in view";
    EXPECT_FALSE(cardAt(4)->goodsData());
    EXPECT_FALSE(cardAt(9)->goodsData());

    // Wherever the strip rests between 400 and its end at 988 - 320 = 668, card 6 (596 to 686) is
    // in view and card 0 (8 to 98) is not.
    driver.drag(strip->scrollView(), CGPointMake(-400, 0));
    driver.settle(strip->scrollView());
    EXPECT_FALSE(cardAt(0)->goodsData()) << "scrolled out: emptied";
    EXPECT_EQ(cardAt(6)->goodsData()["goods_id"].integerValue(), 7);

    // The small card puts its button in place with its first record, so this tap needs the card to
    // have been filled.
    ASSERT_TRUE(driver.tap(cardAt(6)->goodsButton()));
    const auto detail = std::dynamic_pointer_cast<RecordingGoodsScreen>(topScreen());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->goodsId, 7);
}

TEST_F(GoodsModuleTest, GoodsRecordsOfAnyShapeNeverBreakAModule) {
    // The first four are no dictionaries; the ids 0, -4 and "abc" open nothing when pressed.
    const std::vector<Value> odd = {Value("goods"), Value(3), Value::null(), Value::array({goods(1)}),
                                    goods(0), goods(-4), Value::dictionary({{"goods_id", "abc"}}),
                                    Value::dictionary({{"goods_id", 1e300}, {"goods_sale_price", Value::dictionary()},
                                                       {"goods_name", Value::array()}, {"goods_img_url", 5}})};
    for (const char* type : {"goods:2", "goods:7", "goods:1"}) {
        SCOPED_TRACE(type);
        const Value record = goodsModule(type, odd);
        const auto views = showModule(record);
        EXPECT_EQ(views.size(), rowCount(record));
        for (const auto& view : views) {
            for (const auto& item : std::dynamic_pointer_cast<GoodsModuleView_iPhone>(view)->itemList()) {
                // Presses the buttons lying directly on each item. The actions are sent without a
                // touch, so a hidden item's button is pressed too.
                for (const auto& subview : item->subviews()) {
                    if (auto button = std::dynamic_pointer_cast<UIButton>(subview))
                        button->sendActionsForControlEvents(UIControlEventTouchUpInside);
                }
            }
        }
        driver.pump(1);
        for (const auto& view : views) view->removeFromSuperview();
    }
    // Only the goods whose id is 1e300 (read as the largest integer) is one to open: from the single
    // and the two-column module; in the strip it lies out of view and has no button yet.
    EXPECT_EQ(depth(), 3u);
    // The 1e300 goods is the eighth record; in the strip it starts at 8 + 7 * 98 = 694, far beyond
    // 320. The two-column module was shown second, so its goods screen is on top.
    const auto detail = std::dynamic_pointer_cast<RecordingGoodsScreen>(stackOf(shell, 0)->topViewController());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->goodsId, INT64_MAX);
    for (const char* type : {"goods:2", "goods:7", "goods:1", "goods:3"}) {
        for (const Value& data : {Value(), Value::dictionary({{"goods", "x"}}), Value::dictionary({{"goods", Value::dictionary()}}),
                                  Value("data")}) {
            SCOPED_TRACE(std::string(type) + " " + data.description());
            const Value record = moduleRecord(type, data);
            // The grouped type keeps its row for the tabs even when the data is missing or of the
            // wrong kind.
            const NSUInteger expected = std::string(type) == "goods:3" ? 1 : 0;
            EXPECT_EQ(rowCount(record), expected);
            EXPECT_EQ(showModule(record).size(), expected);
        }
    }
}

// The goods pictures are plain colours, so a single point tells which picture was drawn where.
TEST_F(GoodsModuleTest, GoodsModulesRender) {
    const std::string red = picture("red", UIColor::redColor());
    const std::string blue = picture("blue", UIColor::blueColor());
    const std::string green = picture("green", UIColor::greenColor());
    auto dressed = [&](NSInteger id, const std::string& url, double sale, double market) {
        return goods(id, {{"goods_img_url", url}, {"goods_sale_price", sale}, {"goods_market_price", market}, {"goods_stock", 5}});
    };
    CGFloat top = 0;
    const auto single = showModule(goodsModule("goods:2", {goods(1, {{"goods_img_url", red},
                                                                     {"goods_name", "Green tea from the hills, a year's harvest"},
                                                                     {"intro", "Picked in spring"},
                                                                     {"goods_sale_price", 1234567.25},
                                                                     {"goods_market_price", 1500000},
                                                                     {"sale_type_name", "Sale"}})}),
                                   top);
    const CGFloat doubleTop = top;
    const auto rows = showDouble(goodsModule("goods:7", {dressed(2, blue, 59.9, 99), dressed(3, green, 8, 8)}), 0, top);
    const CGFloat stripTop = top;
    std::vector<Value> strip;
    // Even places are green, so the strip's first card differs from the blue tile above it.
    for (NSInteger i = 0; i < 5; ++i) strip.push_back(dressed(10 + i, i % 2 ? blue : green, 9.5 + i, 20));
    showModule(goodsModule("goods:1", strip), top);
    // The row heights checked above add up to 138 + 241 + 140 = 519. Points below the screen's end
    // could not be read from the saved picture.
    ASSERT_LE(top, 568);
    // Saved sooner, the screen could still lack the goods pictures the points below look for.
    waitForPictures();
    const SavedScreen screen(driver.savePNG("home-goods-modules"));
    ASSERT_TRUE(screen.loaded());
    EXPECT_TRUE(near(screen.at(40, 40), Pixel{255, 0, 0, 255}, 8)) << "the wide card's picture";
    // The tiles span 8 to 156 and 164 to 312, so x = 80 and x = 240 lie well inside them, and x =
    // 160 is the middle of the gap.
    EXPECT_TRUE(near(screen.at(80, doubleTop + 70), Pixel{0, 0, 255, 255}, 8)) << "the left tile's picture";
    EXPECT_TRUE(near(screen.at(240, doubleTop + 70), Pixel{0, 255, 0, 255}, 8));
    EXPECT_TRUE(isWhitePixel(screen.at(160, doubleTop + 70)) || screen.at(160, doubleTop + 70).red > 200) << "the gap";
    EXPECT_TRUE(near(screen.at(50, stripTop + 45), Pixel{0, 255, 0, 255}, 8)) << "the strip's first card";
    const auto wide = std::dynamic_pointer_cast<GoodsInfoView_iPhone>(std::dynamic_pointer_cast<GoodsModuleView_iPhone>(single.at(0))->itemList()[0]);
    // The price has to come through from goods record to label with its seven digits and both
    // decimals.
    EXPECT_EQ(wide->priceLabel()->text(), "￥1234567.25");
    EXPECT_EQ(rows.size(), 1u);
}

}  // namespace
