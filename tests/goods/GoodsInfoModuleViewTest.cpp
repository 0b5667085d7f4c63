/*
 * Checks the base section of a goods page without putting it on screen: the texts of the price
 * line, the frames of its labels and the static row height. Each test builds a small row, hands it
 * to a section and has the section fill its labels, then reads them back. The frames form a chain
 * from the name down through the selling point to the prices, so a change in one moves those after
 * it.
 */
#include "goods/GoodsInfoModuleView_iPhone.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "KZLibraries/KZLabel.h"
#include "KZLibraries/KZLinyLabel.h"
#include "common/StyleGuide_iPhone.h"
#include "platform/uikit/UIScreen.h"

namespace {

// An empty argument leaves its key out, so a row without an SKU or a selling point differs from
// one that holds a wrong value there.
Value row(const Value& sku, const Value& salepoint = Value()) {
    Value goods = Value::mutableDictionary({{"type", "goodsName"}, {"goods_name", "Green tea"}});
    if (sku) goods.setObject(sku, "sku_info");
    if (salepoint) goods.setObject(salepoint, "salepoint");
    return goods;
}

Value prices(const Value& sale, const Value& market) {
    Value sku = Value::mutableDictionary();
    if (sale) sku.setObject(sale, "sale_price");
    if (market) sku.setObject(market, "market_price");
    return sku;
}

// The row has to be set first: setupGoodsInfoContent fills and places the labels from the row the
// section holds.
std::shared_ptr<GoodsInfoModuleView_iPhone> sectionFor(const Value& goods) {
    auto section = make<GoodsInfoModuleView_iPhone>(&UIView::initWithFrame, CGRectMake(0, 0, 320, 120));
    section->setGoodsInfo(goods);
    section->setupGoodsInfoContent();
    return section;
}

TEST(GoodsInfoModuleView, PriceLineOfEachPair) {
    struct Case {
        Value sale, market;
        std::string price, marketText, discount;   // discount empty: market price and badge hidden
    };
    // The badge shows sale / market * 10 with at most one decimal: 45 of 100 gives 4.5, and 9.95
    // comes out as 10. It appears only when the sale price is below the market price; a missing
    // sale price counts as 0, hence "0/10". Compared as texts, "￥9" would come after "￥10" and
    // look dearer. A price that already has its sign gets no second one.
    const Case cases[] = {
        {50, 100, "￥50", "￥100", "5/10"},      {45, 100, "￥45", "￥100", "4.5/10"},
        {99.5, 100, "￥99.5", "￥100", "10/10"}, {"50", "100.00", "￥50", "￥100.00", "5/10"},
        {"￥9", "￥10", "￥9", "￥10", "9/10"},   // amounts, not texts, are compared
        {12, Value(), "￥12", "", ""},           {100, 100, "￥100", "￥100", ""},
        {120, "100", "￥120", "￥100", ""},      {59.9, Value::null(), "￥59.9", "", ""},
        {"￥8", Value(), "￥8", "", ""},         {Value(), Value(), "", "", ""},
        {Value(), 30, "", "￥30", "0/10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sale.description() + " / " + c.market.description());
        auto section = sectionFor(row(prices(c.sale, c.market)));
        EXPECT_EQ(section->goodsPriceLabel()->text(), c.price);
        // The market text is set even when its label is hidden, as for 100 / 100.
        EXPECT_EQ(section->goodsOriginPriceLabel()->text(), c.marketText);
        EXPECT_EQ(section->goodsDiscountLabel()->isHidden(), c.discount.empty());
        EXPECT_EQ(section->goodsOriginPriceLabel()->isHidden(), c.discount.empty());
        if (!c.discount.empty()) {
            EXPECT_EQ(section->goodsDiscountLabel()->text(), c.discount);
        }
    }
}

TEST(GoodsInfoModuleView, TheLineLaysOutUnderTheSellingPoint) {
    auto bare = sectionFor(row(prices(50, 100)));
    // No selling point: it sits at the name's bottom, 0.01 high, and the price 14 below.
    EXPECT_EQ(bare->recommendLabel()->frame(), CGRectMake(10, 58, 300, 0.01));
    // The name ends at 14 + 44 = 58. The empty selling point adds 0.01 and the gap 14, which makes
    // 72.01, rounded up to 73.
    const CGRect price = bare->goodsPriceLabel()->frame();
    EXPECT_EQ(price.origin, CGPointMake(15, 73));
    EXPECT_EQ(price.size.height, 23);
    const double priceWidth =
        KZLabel::textSizeWithText("￥50", StyleGuide_iPhone::titleFontStyle(), {}, 0, 1, 0, 0, 0, 0, 1000).width;
    EXPECT_EQ(price.size.width, priceWidth);
    const CGRect market = bare->goodsOriginPriceLabel()->frame();
    EXPECT_EQ(market.origin, CGPointMake(CGRectGetMaxX(price) + 5, 73));
    EXPECT_EQ(market.size.width, bare->goodsOriginPriceLabel()->sizeThatFits(CGSizeZero).width);
    EXPECT_EQ(bare->goodsOriginPriceLabel()->linyMode(), 1);
    // At 75 and 19 high, the badge shares its middle with the price line, which is 23 high from
    // 73: both centres lie at 84.5.
    EXPECT_EQ(bare->goodsDiscountLabel()->frame(), CGRectMake(CGRectGetMaxX(market) + 10, 75, 60, 19));

    const std::string salepoint = "Picked in spring on the hills and dried by hand the same day, every leaf whole";
    auto selling = sectionFor(row(prices(50, 100), salepoint));
    EXPECT_EQ(selling->recommendLabel()->text(), salepoint);
    const CGRect recommend = selling->recommendLabel()->frame();
    // With a text there is a gap of 14 under the name, 58 + 14 = 72; the empty label above sits
    // right at 58.
    EXPECT_EQ(recommend.origin.y, 72);
    EXPECT_EQ(recommend.size.height, std::ceil(selling->recommendLabel()->sizeThatFits(CGSizeMake(290, 1e9)).height));
    EXPECT_GT(recommend.size.height, 30) << "two lines at least";
    EXPECT_EQ(selling->goodsPriceLabel()->frame().origin.y, std::ceil(CGRectGetMaxY(recommend) + 14));
}

TEST(GoodsInfoModuleView, HeightsOfTheNameRow) {
    const double salepointLines =
        KZLabel::textSizeWithText("Hand picked", StyleGuide_iPhone::summaryFontStyle(), {}, 0, 1, 0, 0, 0, 0, 290)
            .height;
    struct Case {
        Value goods;
        std::string type;
        double height;
    };
    // Only "goodsName" has a height here. It starts at 14, and an SKU adds 51 for the price line;
    // a mere text in its place counts as one, while null does not. A selling point adds its own
    // height, rounded up, and another 14. The name itself is not included, as
    // GoodsInfoDetailView_iPhone adds it.
    const Case cases[] = {
        {row(prices(1, 2)), "address", 0},
        {row(prices(1, 2)), "", 0},
        {row(prices(1, 2)), "goodsName", 14 + 51},
        {row(Value()), "goodsName", 14},
        {row(Value::null()), "goodsName", 14},
        {row("not a sku"), "goodsName", 14 + 51},
        {row(Value(), "Hand picked"), "goodsName", std::ceil(std::ceil(salepointLines) + 14) + 14},
        {Value(), "goodsName", 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.goods.description() + " " + c.type);
        EXPECT_EQ(GoodsInfoModuleView_iPhone::cellHeightWithGoodsInfo(c.goods, c.type), c.height);
    }
}

TEST(GoodsInfoModuleView, WidthsFollowTheMainScreen) {
    UIScreen::mainScreen()->setBounds(CGRectMake(0, 0, 375, 667));
    auto section = sectionFor(row(prices(1, 2)));
    // The section was made 320 wide, yet the labels measure from the screen: 375 - 30 = 345 for
    // the name and 375 - 20 = 355 for the selling point.
    EXPECT_EQ(section->goodsNameLabel()->frame(), CGRectMake(10, 14, 345, 44));
    EXPECT_EQ(section->recommendLabel()->frame().size.width, 355);
}

TEST(GoodsInfoModuleView, TheRowIsACopyAndAnythingButARowIsEmpty) {
    Value goods = row(prices(5, 9));
    auto section = sectionFor(goods);
    // Changes the caller's row after it was handed over; the section must still hold the name it
    // was given.
    goods.setObject("Changed", "goods_name");
    EXPECT_EQ(section->goodsInfo()["goods_name"].stringValue(), "Green tea");
    EXPECT_TRUE(section->goodsInfo().isMutable());
    // A list is no row, so the section treats it as an empty one. Filling the labels again has to
    // clear the earlier price and hide the badge, or a reused section would show the goods before.
    section->setGoodsInfo(Value::array({1, 2}));
    section->setupGoodsInfoContent();
    EXPECT_EQ(section->goodsPriceLabel()->text(), "");
    EXPECT_TRUE(section->goodsDiscountLabel()->isHidden());
}

}  // namespace
