/*
 * Checks table rows that show two goods side by side, by putting them in a table on a
 * 320-point-wide screen and tapping, measuring and photographing them. The behaviour tests run for
 * two row classes, each paired with its delegate class, while the picture test covers one of them.
 * A list object acts as data source, table delegate and row delegate at once: the table asks it
 * for rows, it fills the tiles from its goods, and taps come back into vectors that the tests
 * compare. Its weak reference to itself has to be set before the table asks for rows, since new
 * rows take their delegate from it.
 */
#include "goods/GoodsInfoTableViewCell_iPhone.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZImageView.h"
#include "KZLibraries/KZLinyLabel.h"
#include "goods/GoodsBlockInfoView_iPhone.h"
#include "goods/GoodsSaleTypeView_iPhone.h"
#include "goods/ThemesInfoTableViewCell_iPhone.h"
#include "platform/foundation/Make.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCellContentView.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "tests/core/SavedScreen.h"
#include "tests/support/ui/WhiteScreenTest.h"

namespace {

// Name, id and prices follow from n, so goods with different numbers compare unequal and a
// recorded value tells which tile it came from.
Value goodsNumbered(int n) {
    return Value::dictionary({{"goods_id", n},
                              {"goods_name", "Goods " + std::to_string(n)},
                              {"sale_price", 10 + n},
                              {"market_price", 20 + n}});
}

// A goods list as the lists drive their rows: two goods a row, the right tile of an odd list's last
// row hidden, the cart buttons tagged with their goods' indexes, and a delegate that remembers what
// a tap reported.
template <class Row, class RowDelegate>
class TwoTileList : public UITableViewDataSource, public UITableViewDelegate, public RowDelegate {
public:
    // Rounds up so that an odd last goods gets a row: 3 goods give (3 + 1) / 2 = 2 rows, 4 give 5
    // / 2 = 2, and an empty list gives 0.
    NSInteger numberOfRowsInSection(UITableView&, NSInteger) override {
        return static_cast<NSInteger>((goods.size() + 1) / 2);
    }
    // At 320 points wide a tile is (320 - 24) / 2 = 148 wide, 24 being three gaps of 8. It is 148
    // + 85 = 233 high, and 8 more points leave 4 above and 4 below it, so the row is 241.
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView& table, const NSIndexPath&) override {
        return (table.bounds().size.width - 24) / 2 + 85 + 8;
    }
    // The delegate and the cart targets are attached once, when a row is made, because a reused
    // row still has them and a second target would record one tap twice. Whatever depends on the
    // index path is set on each call, the hidden flag included, so a reused row does not keep a
    // tile hidden from its former place.
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table, const NSIndexPath& indexPath) override {
        auto row = std::dynamic_pointer_cast<Row>(table.dequeueReusableCellWithIdentifier("goods"));
        if (!row) {
            row = make<Row>(&Row::initWithStyle, UITableViewCellStyle::Default, std::string("goods"));
            row->setDelegate(std::dynamic_pointer_cast<RowDelegate>(self.lock()));
            for (const auto& tile : {row->leftGoodsView(), row->rightGoodsView()}) {
                // Looks the goods up at tap time through the button's tag, so the handler stays
                // right when the row is reused for other goods. The index is not checked, so the
                // tag of a tappable cart must be below goods.size().
                tile->operationButton()->addTarget(self, [this](UIControl& cart) { carted.push_back(goods[static_cast<size_t>(cart.tag())]); },
                                                   UIControlEventTouchUpInside);
            }
        }
        const size_t first = static_cast<size_t>(indexPath.row()) * 2;
        const std::shared_ptr<GoodsBlockInfoView_iPhone> tiles[] = {row->leftGoodsView(), row->rightGoodsView()};
        for (size_t i = 0; i < 2; ++i) {
            const bool has = first + i < goods.size();
            tiles[i]->setHidden(!has);
            if (has) tiles[i]->setGoodsData(goods[first + i]);
            // Hidden tiles are tagged too: with 3 goods the second row's right cart gets 3, one
            // past the last index. This relies on a hidden tile taking no taps.
            tiles[i]->operationButton()->setTag(static_cast<NSInteger>(first + i));
        }
        return row;
    }
    void didSelectGoodsWithData(Row&, const Value& goodsData) override { selected.push_back(goodsData); }

    // Weak, because a shared pointer from the list to itself would keep it alive for good.
    std::weak_ptr<TwoTileList> self;
    std::vector<Value> goods;
    std::vector<Value> selected;
    std::vector<Value> carted;
};

// A delegate that does not answer the row's callback.
template <class RowDelegate>
class Silent : public RowDelegate {};

// Types is a pair of row class and delegate class, because a typed suite passes a single type to
// its fixture.
template <class Types>
class TwoTileRowTest : public WhiteScreenTest<> {
protected:
    using Row = typename Types::first_type;
    using List = TwoTileList<Row, typename Types::second_type>;

    // Sets self before the table learns of its data source, then runs until idle so that the rows
    // are built and laid out before a test reads their frames. The result is null if the table
    // returns no cell for the row, or one of another class.
    std::shared_ptr<Row> showList(std::vector<Value> goods, NSInteger rowIndex) {
        list->self = list;
        list->goods = std::move(goods);
        table->setDataSource(list);
        table->setDelegate(list);
        root->addSubview(table);
        driver.runUntilIdle();
        return std::dynamic_pointer_cast<Row>(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(rowIndex, 0)));
    }

    std::shared_ptr<List> list = std::make_shared<List>();
    std::shared_ptr<UITableView> table =
        make<UITableView>(&UITableView::initWithFrameStyle, CGRectMake(0, 0, 320, 568), UITableViewStyle::Plain);
};

using RowTypes = ::testing::Types<std::pair<GoodsInfoTableViewCell_iPhone, GoodsInfoTableViewCell_iPhoneDelegate>,
                                  std::pair<ThemesInfoTableViewCell_iPhone, ThemesInfoTableViewCell_iPhoneDelegate>>;
TYPED_TEST_SUITE(TwoTileRowTest, RowTypes);

// The left tile ends at 8 + 148 = 156. The right one starts 8 further on, at 164, and ends at 312,
// which leaves 8 at the edge of the row.
TYPED_TEST(TwoTileRowTest, TheTwoTilesStandSideBySide) {
    const auto row = this->showList({goodsNumbered(0), goodsNumbered(1)}, 0);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->leftGoodsView()->frame(), CGRectMake(8, 4, 148, 233));
    EXPECT_EQ(row->rightGoodsView()->frame(), CGRectMake(164, 4, 148, 233));
    EXPECT_EQ(row->leftGoodsView()->superview(), row->contentView());
}

// Row 1 starts at goods 1 * 2 = 2, so its left tile holds goods 2 and its right tile goods 3.
// Tapping right before left makes the expected order 3, 2; a row with its tiles mixed up would
// give 2, 3.
TYPED_TEST(TwoTileRowTest, ATapReportsTheGoodsOfItsOwnTile) {
    const auto row = this->showList({goodsNumbered(0), goodsNumbered(1), goodsNumbered(2), goodsNumbered(3)}, 1);
    ASSERT_TRUE(this->driver.tap(row->rightGoodsView()->goodsButton()));
    ASSERT_TRUE(this->driver.tap(row->leftGoodsView()->goodsButton()));
    EXPECT_EQ(this->list->selected, (std::vector<Value>{goodsNumbered(3), goodsNumbered(2)}));

    // The cart button above the goods button takes its own taps, and the list finds the goods by tag.
    ASSERT_TRUE(this->driver.tap(row->rightGoodsView()->operationButton()));
    EXPECT_EQ(this->list->carted, std::vector<Value>{goodsNumbered(3)});
    // Still the two taps from before: a tap on the cart must not also reach the goods button
    // beneath it.
    EXPECT_EQ(this->list->selected.size(), 2u);
}

// With 3 goods, row 1 begins at index 2: the left tile passes 2 < 3, the right one fails 3 < 3 and
// is hidden. Both of its buttons are tried, since hiding a tile has to take its subviews out of
// reach as well.
TYPED_TEST(TwoTileRowTest, TheRightTileOfAnOddListsLastRowIsHiddenAndOutOfReach) {
    const auto row = this->showList({goodsNumbered(0), goodsNumbered(1), goodsNumbered(2)}, 1);
    ASSERT_TRUE(row);
    EXPECT_EQ(this->table->numberOfRowsInSection(0), 2);
    EXPECT_FALSE(row->leftGoodsView()->isHidden());
    EXPECT_TRUE(row->rightGoodsView()->isHidden());
    EXPECT_FALSE(this->driver.isOnScreen(row->rightGoodsView()->operationButton()));
    EXPECT_FALSE(this->driver.tap(row->rightGoodsView()->operationButton()));
    EXPECT_FALSE(this->driver.tap(row->rightGoodsView()->goodsButton()));
    EXPECT_TRUE(this->list->carted.empty());
    EXPECT_TRUE(this->list->selected.empty());
}

// The row stands alone here, without a list, at the height the list would give it. Both taps must
// land on the button; the point is that the row copes with a null delegate and with one that
// merely inherits the callback.
TYPED_TEST(TwoTileRowTest, ADelegateWithoutTheCallbackOrNoneGetsNothing) {
    using Row = typename TestFixture::Row;
    auto row = make<Row>(&Row::initWithStyle, UITableViewCellStyle::Default, std::string("goods"));
    row->setFrame(CGRectMake(0, 0, 320, 241));
    row->leftGoodsView()->setGoodsData(goodsNumbered(5));
    this->root->addSubview(row);
    this->driver.runUntilIdle();
    EXPECT_TRUE(this->driver.tap(row->leftGoodsView()->goodsButton())) << "no delegate at all";
    auto silent = std::make_shared<Silent<typename TypeParam::second_type>>();
    row->setDelegate(silent);
    EXPECT_TRUE(this->driver.tap(row->leftGoodsView()->goodsButton()));
}

// Fixes the pair to one row class, so that TEST_F applies and the picture is taken once instead of
// once per type.
class TwoTileRowPictureTest : public TwoTileRowTest<std::pair<GoodsInfoTableViewCell_iPhone, GoodsInfoTableViewCell_iPhoneDelegate>> {};

// The left goods has numeric prices and names for both tags. The right one has prices as text that
// already carry the currency sign, and a stock of 0, which makes it the sold-out tile.
TEST_F(TwoTileRowPictureTest, ATwoTileRowShowsStruckPricesRedTagsAndTheCartAtThePictureEdge) {
    const auto row = showList({Value::dictionary({{"goods_name", "Green tea, 250 g tin"},
                                                  {"sale_price", 99},
                                                  {"market_price", 128},
                                                  {"sale_type_name", "Hot"},
                                                  {"transport_type_name", "Air"}}),
                               Value::dictionary({{"goods_name", "Milk powder for toddlers, stage 3"},
                                                  {"source", "HT"},
                                                  {"sale_price", "￥59.9"},
                                                  {"market_price", "￥100"},
                                                  {"total_stock", 0}})},
                              0);
    ASSERT_TRUE(row);
    const SavedScreen screen(driver.savePNG("goods-two-tile-row"));
    ASSERT_TRUE(screen.loaded());
    const auto isRed = [](const Pixel& p) { return p.red > 200 && p.green < 90 && p.blue < 90; };
    // Strike pixels are mid-grey: red and blue less than 12 apart keeps the red price out, and a
    // red value from 151 to 234 leaves out white paper and dark text.
    const auto isStrike = [](const Pixel& p) { return p.red < 235 && p.red > 150 && std::abs(p.red - p.blue) < 12; };

    for (const auto& tile : {row->leftGoodsView(), row->rightGoodsView()}) {
        SCOPED_TRACE(tile == row->leftGoodsView() ? "left" : "right");
        const CGRect picture = SavedScreen::frameOf(tile->goodsImageView());
        const CGRect price = SavedScreen::frameOf(tile->priceLabel());
        EXPECT_GT(screen.count(price, isRed), 20) << "the red sale price";

        // The strike: the grey row with the most ink lies in the middle of the market price's text.
        const CGRect market = SavedScreen::frameOf(tile->marketPriceLabel());
        // Scans the label in strips half a point high, so y / 2.0 turns a strip number into
        // points: strip 15 begins 7.5 points below the top. Digits leave gaps in a strip while a
        // line fills it, hence the strip with the most ink is taken as the line. Without any grey
        // bestInk stays 0 and the check after the loop fails.
        int bestRow = -1;
        int bestInk = 0;
        for (int y = 0; y < static_cast<int>(market.size.height * 2); ++y) {
            const int ink = screen.count(CGRectMake(market.origin.x, market.origin.y + y / 2.0, market.size.width, 0.5), isStrike);
            if (ink > bestInk) {
                bestInk = ink;
                bestRow = y;
            }
        }
        EXPECT_GT(bestInk, 30) << "a line across the market price";
        EXPECT_NEAR(market.origin.y + bestRow / 2.0, CGRectGetMidY(market), 1.5);

        // The cart: a red disc centred in the button at picture right − 41.
        const CGRect cart = SavedScreen::frameOf(tile->operationButton());
        EXPECT_DOUBLE_EQ(cart.origin.x, CGRectGetMaxX(picture) - 41);
        // Left tile only, because the sold-out right tile has a caption in place of the icon.
        if (tile == row->leftGoodsView()) {
            EXPECT_TRUE(isRed(screen.at(CGRectGetMidX(cart) - 8, CGRectGetMidY(cart)))) << "the cart icon";
            EXPECT_EQ(screen.count(CGRectMake(cart.origin.x - 6, cart.origin.y, 6, cart.size.height), isRed), 0)
                << "nothing red left of the button";
        }
    }

    // The tag: red, 10 points right of the price, at its top.
    const auto tag = row->leftGoodsView()->saleTypeView();
    ASSERT_TRUE(tag);
    const CGRect tagFrame = SavedScreen::frameOf(tag);
    const CGRect price = SavedScreen::frameOf(row->leftGoodsView()->priceLabel());
    EXPECT_DOUBLE_EQ(tagFrame.origin.x, CGRectGetMaxX(price) + 10);
    EXPECT_GT(screen.count(tagFrame, isRed), 40);
    // The strip covers 1 to 9 points past the price, which leaves one point free on either side
    // before the tag at 10.
    EXPECT_EQ(screen.count(CGRectMake(CGRectGetMaxX(price) + 1, tagFrame.origin.y, 8, tagFrame.size.height), isRed), 0)
        << "a gap between price and tag";

    // The sold-out tile's cart is a red caption instead of the icon.
    const auto soldOut = row->rightGoodsView()->operationButton();
    EXPECT_FALSE(soldOut->isEnabled());
    EXPECT_GT(screen.count(SavedScreen::frameOf(soldOut), isRed), 5);
}

}  // namespace
