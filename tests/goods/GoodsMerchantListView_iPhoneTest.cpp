/*
 * Checks the horizontal strip of goods, from its size rule to its pixels on the screen. A list of
 * numbered records goes into a strip below a recording screen; the strip feeds a collection view,
 * and the tests read the cells that the collection view has made after the driver has gone idle.
 * Item size follows the width of the main screen, so the expected numbers hold for 320 points
 * unless a test sets other bounds. A tap travels back the other way, from the cell through the
 * strip to the screen. The final test stacks the strip under the shop and title sections and
 * measures a saved picture.
 */
#include "goods/GoodsMerchantListView_iPhone.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZImageView.h"
#include "KZLibraries/KZLinyLabel.h"
#include "goods/GoodsMerchantCell_iPhone.h"
#include "goods/GoodsMerchantInfoView_iPhone.h"
#include "platform/foundation/Clock.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UICollectionView.h"
#include "platform/uikit/UICollectionViewFlowLayout.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "tests/core/SavedScreen.h"
#include "tests/goods/SectionReportRecorder.h"
#include "tests/support/ui/UIDriver.h"

namespace {

// Each record can be told apart by its index: number 2 is "Goods 2" at 12 with a market price of
// 22. Odd numbers get no market price, so neighbouring cells use the two different price layouts.
Value goodsList(int count) {
    Value list = Value::mutableArray();
    for (int i = 0; i < count; ++i) {
        list.addObject(Value::mutableDictionary({{"goods_img", ""},
                                                 {"goods_name", "Goods " + std::to_string(i)},
                                                 {"sale_price", 10 + i},
                                                 {"market_price", i % 2 == 0 ? Value(20 + i) : Value()}}));
    }
    return list;
}

Value stripRow(const Value& list) { return Value::mutableDictionary({{"type", "shop_goods"}, {"goods_data", list}}); }

class MerchantStripTest : public ::testing::Test {
protected:
    void SetUp() override {
        driver.showController(screen);
        screen->view()->setBackgroundColor(UIColor::whiteColor());
        holder->setBackgroundColor(UIColor::whiteColor());
        screen->view()->addSubview(holder);
    }
    // The strip spans the main screen and takes its height from the class. The cells exist only
    // after the strip is in the tree and laid out, which is why the driver runs before the strip
    // is returned.
    std::shared_ptr<GoodsMerchantListView_iPhone> showStrip(const Value& goodsInfo, double top = 0) {
        const double height = GoodsMerchantListView_iPhone::cellHeightWithGoodsInfo(goodsInfo, "shop_goods");
        auto strip = make<GoodsMerchantListView_iPhone>(&UIView::initWithFrame,
                                                        CGRectMake(0, top, UIScreen::mainScreen()->bounds().size.width, height));
        strip->setGoodsInfo(goodsInfo);
        holder->addSubview(strip);
        driver.runUntilIdle();
        return strip;
    }
    // The collection view returns null for an item that is not on screen, and the cast passes that
    // null on. Callers therefore assert the result or scroll to the item first.
    static std::shared_ptr<GoodsMerchantCell_iPhone> cellAt(const std::shared_ptr<GoodsMerchantListView_iPhone>& strip,
                                                           NSInteger item) {
        return std::dynamic_pointer_cast<GoodsMerchantCell_iPhone>(
            strip->collectionView()->cellForItemAtIndexPath(NSIndexPath(item, 0)));
    }

    // The manual clock comes first because members are built in the order written, so the driver
    // and the views are created with it already in place.
    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
    UIDriver driver;
    std::shared_ptr<SectionReportRecorder> screen = make<SectionReportRecorder>();
    std::shared_ptr<UIView> holder = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 64, 375, 400));
};

TEST_F(MerchantStripTest, OneLineOfGoodsAsHighAsAPictureAnd64) {
    // On a 320-point screen 32 points are taken off before the division: 288 / 3.2 = 90 exactly.
    // The other 64 are 48 for the texts below the picture and 8 above and below the cell.
    EXPECT_EQ(GoodsMerchantListView_iPhone::cellHeightWithGoodsInfo(Value(), ""), 90 + 48 + 16);   // ceil(288 / 3.2)
    UIScreen::mainScreen()->setBounds(CGRectMake(0, 0, 375, 667));
    // 343 / 3.2 is about 107.19, so the side is rounded up to a whole point, not to the nearest
    // one.
    EXPECT_EQ(GoodsMerchantListView_iPhone::itemSide(), 108);   // ceil(343 / 3.2)
    EXPECT_EQ(GoodsMerchantListView_iPhone::cellHeightWithGoodsInfo(stripRow(goodsList(3)), "shop_goods"), 108 + 64);
}

TEST_F(MerchantStripTest, GoodsLieSideBySideEightApartFromTheInset) {
    auto strip = showStrip(stripRow(goodsList(6)));
    const auto grid = strip->collectionView();
    EXPECT_EQ(grid->frame(), CGRectMake(0, 0, 320, 154));
    EXPECT_FALSE(grid->showsHorizontalScrollIndicator());
    EXPECT_FALSE(grid->scrollsToTop());
    const auto layout = std::dynamic_pointer_cast<UICollectionViewFlowLayout>(grid->collectionViewLayout());
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->scrollDirection(), UICollectionViewScrollDirection::Horizontal);
    // The cell height is the picture side and the text part, 90 + 48 = 138. With 8 points above
    // and below it fills the strip's 154.
    EXPECT_EQ(layout->itemSize(), CGSizeMake(90, 138));
    ASSERT_EQ(grid->numberOfItemsInSection(0), 6);
    // The first three cells lie fully inside 320 points: the third runs from 206 to 296. Each step
    // is the side and the gap, 90 + 8 = 98.
    for (NSInteger item = 0; item < 3; ++item) {
        SCOPED_TRACE(item);
        const auto cell = cellAt(strip, item);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->frame(), CGRectMake(10 + item * 98, 8, 90, 138));
        EXPECT_TRUE(cell->backgroundColor()->isEqual(*UIColor::whiteColor()));
        EXPECT_EQ(cell->reuseIdentifier(), "collectionCellIdentifier");
        EXPECT_EQ(cell->goodsNameLabel()->text(), "Goods " + std::to_string(item));
    }
    // Scrolled to its end, the last goods shows its own record.
    grid->setContentOffset(CGPointMake(grid->contentSize().width - 320, 0));
    grid->layoutIfNeeded();
    EXPECT_EQ(grid->contentSize().width, 10 + 6 * 90 + 5 * 8 + 10);
    const auto last = cellAt(strip, 5);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->goodsNameLabel()->text(), "Goods 5");
    // Goods 5 costs 10 + 5 = 15. Had a reused cell kept its earlier record, the name and price
    // would show it.
    EXPECT_EQ(last->goodsPriceLabel()->text(), "￥15");
}

TEST_F(MerchantStripTest, RowsWithoutAListShowNoGoods) {
    // An empty list, a missing key, a string in place of the list and a null row must all end as
    // zero items, without a failed lookup.
    for (const Value& goodsInfo : {stripRow(Value::array()), Value::dictionary({{"type", "shop_goods"}}),
                                   stripRow("not a list"), Value::null()}) {
        auto strip = showStrip(goodsInfo);
        EXPECT_EQ(strip->collectionView()->numberOfItemsInSection(0), 0) << goodsInfo.description();
        EXPECT_TRUE(strip->collectionView()->visibleCells().empty());
    }
}

TEST_F(MerchantStripTest, ATapOnAGoodsAsksTheScreenToOpenItsIndex) {
    auto strip = showStrip(stripRow(goodsList(6)));
    ASSERT_TRUE(driver.tap(cellAt(strip, 2)));
    // The recorder appends the index to the selector, so the text shows both that the right
    // message was sent and that item 2 arrived in it.
    EXPECT_EQ(screen->reports, std::vector<std::string>{"goodsMerchantListView:didSelectedItemAtIndex: 2"});
    EXPECT_EQ(screen->senders, std::vector<const void*>{strip.get()});
    // Neither call may add a report: the first names the strip's own selector but brings no index,
    // and the second names a selector of another section. The count stays at the one left by the
    // tap.
    strip->delegateWithSelector("goodsMerchantListView:didSelectedItemAtIndex:", strip);
    strip->delegateWithSelector("enterShopList:", Value(1));
    EXPECT_EQ(screen->reports.size(), 1u);
}

// The picture: the merchant, the title of its best sellers and the strip of them, as the goods
// detail table shows them one under the other.
TEST_F(MerchantStripTest, TheMerchantSectionsShowTheShopItsBestSellersAndTheirPrices) {
    auto shop = make<GoodsMerchantInfoView_iPhone>(&GoodsMerchantInfoView_iPhone::initWithFrameType,
                                                   CGRectMake(0, 0, 320, 62), std::string("shop_info"));
    shop->setGoodsInfo(Value::dictionary({{"type", "shop_info"},
                                          {"merchant_name", "Lumen Home Goods"},
                                          {"merchant_address", "1 Century Avenue, Pudong"}}));
    holder->addSubview(shop);
    // The title gets no row, because its text comes with the type.
    auto title = make<GoodsMerchantInfoView_iPhone>(&GoodsMerchantInfoView_iPhone::initWithFrameType,
                                                    CGRectMake(0, 62, 320, 46), std::string("guess_like"));
    holder->addSubview(title);
    // The strip starts where the two sections above it end, at 62 + 46 = 108.
    auto strip = showStrip(stripRow(goodsList(4)), 108);
    const SavedScreen shot(driver.savePNG("goods-merchant-sections"));
    ASSERT_TRUE(shot.loaded());
    // A null target view means window coordinates, which are the ones used to look up pixels in
    // the saved picture.
    const auto onScreen = [](const std::shared_ptr<UIView>& view) { return view->convertRectToView(view->bounds(), nullptr); };
    const auto dark = [](const Pixel& p) { return p.red < 130 && p.green < 130 && p.blue < 130; };
    const auto red = [](const Pixel& p) { return p.red > 200 && p.green < 120 && p.blue < 120; };

    // The light bands over the shop and over the title.
    EXPECT_TRUE(isColour(shot.at(160, 64 + 4), 0xF6F6F6, 2)) << shot.at(160, 68);
    EXPECT_TRUE(isColour(shot.at(160, 64 + 62 + 4), 0xF6F6F6, 2));
    // 12 lies below the 9-point band and above the name, which starts at 15, so the section's own
    // white background shows there.
    EXPECT_TRUE(isNearWhitePixel(shot.at(160, 64 + 12)));
    // The logo's place-holder, the dark name, the grey address and the arrow at the right.
    EXPECT_GT(shot.count(onScreen(shop->merchantIconView()), [](const Pixel& p) { return isColour(p, 0xD9D9D9, 6); }), 1500);
    EXPECT_GT(shot.count(onScreen(shop->merchantNameLabel()), dark), 80);
    EXPECT_GT(shot.count(onScreen(shop->merchantAddressLabel()), [](const Pixel& p) { return isColour(p, 0x747474, 40) && p.red < 200; }), 40);
    EXPECT_GT(shot.count(onScreen(shop->arrowImageView()), [](const Pixel& p) { return isColour(p, 0x999999, 30); }), 10);
    EXPECT_GT(shot.count(onScreen(title->titleLabel()), dark), 80);

    // Each goods: a white tile, the place-holder picture in its middle, the red price and, for the
    // first, the market price struck through its middle.
    const auto first = cellAt(strip, 0);
    ASSERT_TRUE(first);
    const CGRect tile = onScreen(first);
    EXPECT_EQ(tile, CGRectMake(10, 64 + 108 + 8, 90, 138));
    EXPECT_TRUE(isNearWhitePixel(shot.at(tile.origin.x + 3, tile.origin.y + 3)));
    // This box is centred in the 90-point picture: 15 + 30 and 21 + 24 both give 45. The corner
    // checked just before must stay white, so together they show that the placeholder is not
    // stretched over the square.
    EXPECT_GT(shot.count(CGRectMake(tile.origin.x + 15, tile.origin.y + 21, 60, 48), [](const Pixel& p) { return !isNearWhitePixel(p); }), 200);
    EXPECT_GT(shot.count(onScreen(first->goodsNameLabel()), dark), 40);
    EXPECT_GT(shot.count(onScreen(first->goodsPriceLabel()), red), 20);
    const CGRect market = onScreen(first->goodsOriginPriceLabel());
    const auto strike = [](const Pixel& p) { return isColour(p, 0xDADADA, 8); };
    // Two rows around the label's middle, 20 points long from its left edge, where the line
    // crosses the text.
    EXPECT_GT(shot.count(CGRectMake(market.origin.x, CGRectGetMidY(market) - 1, 20, 2), strike), 20);
    // The second has no market price: its price stands centred under the name.
    const auto second = cellAt(strip, 1);
    const CGRect secondPrice = onScreen(second->goodsPriceLabel());
    // 80 is the full text width; with a market price it would be 40.
    EXPECT_EQ(secondPrice.size.width, 80);
    EXPECT_TRUE(second->goodsOriginPriceLabel()->isHidden());
    EXPECT_GT(shot.count(secondPrice, red), 20);
}

}  // namespace
