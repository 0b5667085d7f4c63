/*
 * Checks the wide goods card: where its parts stand, how it copes with odd or missing values, and
 * what a saved picture of it shows. A test makes a card for a screen width, hands it a record
 * through fill, and reads labels, frames and tags back. Several tests put a series of records
 * through one card, so what a former record left behind is checked along with the new one. The
 * last test renders the card and counts pixels inside the frames the view reports.
 */
#include "home/GoodsInfoView_iPhone.h"

#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "KZLibraries/KZImageView.h"
#include "KZLibraries/KZLabel.h"
#include "KZLibraries/KZLinyLabel.h"
#include "goods/GoodsSaleTypeView_iPhone.h"
#include "platform/foundation/Make.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "tests/core/SavedScreen.h"
#include "tests/support/ui/WhiteScreenTest.h"

namespace {

const std::string kLongIntro =
    "Picked by hand in the spring and dried in the shade, a mild tea for every day of the year, in a tin that keeps "
    "it fresh";

// Makes cards on the shared root view; fill waits until the driver is idle, so checks read a card
// that has settled.
class GoodsInfoViewTest : public WhiteScreenTest<> {
protected:
    // A card as the single-goods module makes it on a screen of the given width.
    std::shared_ptr<GoodsInfoView_iPhone> card(CGFloat screenWidth = 320) {
        // The screen gets its size before the view is made, so an initialiser that reads the
        // screen sees the new width. At 320 the picture's edge is ceil(304 * 0.4) = ceil(121.6) =
        // 122, and the card is 130 high.
        UIScreen::mainScreen()->setBounds(CGRectMake(0, 0, screenWidth, 568));
        const CGFloat edge = std::ceil((screenWidth - 16) * 0.4);
        auto view = make<GoodsInfoView_iPhone>(&GoodsInfoView_iPhone::initWithFrame,
                                               CGRectMake(0, 20, screenWidth, edge + 8));
        root->addSubview(view);
        return view;
    }
    void fill(GoodsInfoView_iPhone& view, const Value& record) {
        view.setGoodsInfo(record);
        driver.runUntilIdle();
    }
};

// The numbers follow from the width of 320: the picture ends at 8 + 122 = 130, the text column
// starts at 138, and 320 - 138 - 8 leaves it 174.
TEST_F(GoodsInfoViewTest, ThePartsStandRightOfThePicture) {
    auto view = card();
    EXPECT_EQ(view->goodsImageView()->frame(), CGRectMake(8, 8, 122, 122));
    EXPECT_EQ(view->goodsNameLabel()->frame(), CGRectMake(138, 8, 174, 40));
    EXPECT_EQ(view->tipsView()->frame(), CGRectMake(138, 56, 174, 24));
    EXPECT_EQ(view->priceLabel()->frame(), CGRectMake(138, 90, 100, 20));
    EXPECT_EQ(view->marketPriceLabel()->frame(), CGRectMake(138, 110, 100, 16));
    EXPECT_EQ(view->goodsButton()->frame(), view->bounds());
    EXPECT_EQ(view->subviews().back(), view->goodsButton()) << "the button takes every tap";
    EXPECT_EQ(view->marketPriceLabel()->linyMode(), 1);
}

// One card goes through the cases in turn, so a row without a price also proves that the former
// text is cleared. A number gets the sign, "￥8" keeps the one it has, and an empty, null or
// missing market price hides its label.
TEST_F(GoodsInfoViewTest, PricesCarryTheYenSignOnce) {
    auto view = card();
    const struct {
        Value sale;
        Value market;
        const char* price;
        const char* shownMarket;   // nullptr: hidden
    } cases[] = {
        {Value(59.9), Value(99), "￥59.9", "￥99"},
        {Value("￥8"), Value("12"), "￥8", "￥12"},
        {Value(), Value(), "", nullptr},
        {Value(15), Value(""), "￥15", nullptr},
        {Value::array(), Value::null(), "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sale.description() + " / " + c.market.description());
        fill(*view, Value::dictionary({{"goods_name", "Tea"}, {"sale_price", c.sale}, {"market_price", c.market}}));
        EXPECT_EQ(view->priceLabel()->text(), c.price);
        EXPECT_EQ(view->marketPriceLabel()->isHidden(), c.shownMarket == nullptr);
        if (c.shownMarket) {
            EXPECT_EQ(view->marketPriceLabel()->text(), c.shownMarket);
        }
        // The label is fitted to its text in whole points, up to 174 - 50 = 124.
        const CGFloat priceWidth = view->priceLabel()->frame().size.width;
        EXPECT_EQ(priceWidth, std::ceil(priceWidth));
        EXPECT_LE(priceWidth, 174 - 50);
    }
}

TEST_F(GoodsInfoViewTest, TheSameRecordOrNoneChangesNothing) {
    auto view = card();
    fill(*view, Value::dictionary({{"goods_name", "Tea"}, {"sale_type_name", "Hot"}}));
    const auto tag = view->saleTypeView();
    ASSERT_TRUE(tag);
    // This record equals the first but is built anew, so the card has to compare contents. The tag
    // is compared by pointer: a rebuilt one would look alike and still fail.
    fill(*view, Value::dictionary({{"goods_name", "Tea"}, {"sale_type_name", "Hot"}}));
    EXPECT_EQ(view->saleTypeView(), tag);
    // Neither an empty value nor a string clears this card; it goes on showing the last proper
    // record.
    fill(*view, Value());
    fill(*view, Value("not a record"));
    EXPECT_EQ(view->saleTypeView(), tag);
    EXPECT_EQ(view->goodsNameLabel()->text(), "Tea");
}

TEST_F(GoodsInfoViewTest, OverseasGoodsGetTheFlagOfTheirCountryBeforeTheIndentedName) {
    auto view = card();
    fill(*view, Value::dictionary({{"goods_name", "Milk powder"}, {"source", "HT"},
                                   {"country_image", "http://127.0.0.1:9/flags/new zealand.png"}}));
    EXPECT_TRUE(view->isHaiTaoGoods());
    // The indent of 22 makes room for the flag, 18 wide, and a gap of 4.
    EXPECT_DOUBLE_EQ(view->goodsNameLabel()->firstLineHeadIndent(), 22);
    const auto subviews = view->goodsNameLabel()->subviews();
    ASSERT_EQ(subviews.size(), 1u);
    const auto flag = std::dynamic_pointer_cast<KZImageView>(subviews.front());
    ASSERT_TRUE(flag);
    EXPECT_EQ(flag->frame(), CGRectMake(0, 2, 18, 12));
    EXPECT_EQ(flag->endContentMode(), UIViewContentMode::ScaleAspectFit);
    EXPECT_EQ(flag->imageUrl(), "http://127.0.0.1:9/flags/new%20zealand.png") << "the address escaped";

    // This record names a country image too, but its source is not "HT": the source decides. The
    // reused card has to drop both flag and indent.
    fill(*view, Value::dictionary({{"goods_name", "Rice"}, {"source", "store"}, {"country_image", "x.png"}}));
    EXPECT_FALSE(view->isHaiTaoGoods());
    EXPECT_DOUBLE_EQ(view->goodsNameLabel()->firstLineHeadIndent(), 0);
    EXPECT_TRUE(view->goodsNameLabel()->subviews().empty());
}

// The line count is the limit the screen width sets, while the height follows the text: at 375 the
// short "Fresh" may take two lines and still stays 24 high, where the long text grows to 40.
TEST_F(GoodsInfoViewTest, TheIntroductionTakesTwoLinesOnlyOnAWideScreen) {
    const struct {
        CGFloat screenWidth;
        std::string intro;
        NSInteger lines;
        CGFloat height;
    } cases[] = {
        {320, kLongIntro, 1, 24},
        {375, kLongIntro, 2, 40},
        {375, "Fresh", 2, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.screenWidth) + " " + c.intro);
        auto view = card(c.screenWidth);
        fill(*view, Value::dictionary({{"goods_name", "Tea"}, {"intro", c.intro}}));
        const auto& tag = view->tipsView();
        EXPECT_FALSE(tag->isHidden());
        EXPECT_EQ(tag->currentTitle(), c.intro);
        EXPECT_EQ(tag->titleLabel()->numberOfLines(), c.lines);
        EXPECT_DOUBLE_EQ(tag->frame().size.height, c.height);
        EXPECT_LE(tag->frame().size.width, view->goodsNameLabel()->frame().size.width);
        EXPECT_DOUBLE_EQ(tag->layer()->borderWidth(), 0.5);

        fill(*view, Value::dictionary({{"goods_name", "Tea"}}));
        EXPECT_TRUE(tag->isHidden());
        // The root view holds on to the card, so it is taken off before the next case puts another
        // in its place.
        view->removeFromSuperview();
    }
}

TEST_F(GoodsInfoViewTest, TheTagStandsBesideThePricesAndGoesWithTheRecord) {
    auto view = card();
    fill(*view, Value::dictionary({{"sale_price", 99}, {"market_price", 128}, {"sale_type_name", "Hot"}}));
    // This pointer keeps the old tag alive after the card replaces it, so its superview can still
    // be asked for below.
    auto tag = view->saleTypeView();
    ASSERT_TRUE(tag);
    // With two prices the tag is placed against the rectangle around both labels; without a market
    // price, against the sale price alone.
    const CGRect prices = CGRectUnion(view->priceLabel()->frame(), view->marketPriceLabel()->frame());
    EXPECT_DOUBLE_EQ(tag->frame().origin.x, CGRectGetMaxX(prices) + 10);
    EXPECT_DOUBLE_EQ(CGRectGetMidY(tag->frame()), CGRectGetMidY(prices));

    fill(*view, Value::dictionary({{"sale_price", 99}, {"transport_type_name", "Air"}}));
    ASSERT_TRUE(view->saleTypeView());
    EXPECT_FALSE(tag->superview()) << "the last record's tag is gone";
    const CGRect price = view->priceLabel()->frame();
    EXPECT_DOUBLE_EQ(view->saleTypeView()->frame().origin.x, CGRectGetMaxX(price) + 10);
    EXPECT_DOUBLE_EQ(CGRectGetMidY(view->saleTypeView()->frame()), CGRectGetMidY(price));

    fill(*view, Value::dictionary({{"sale_price", 99}}));
    EXPECT_FALSE(view->saleTypeView());
}

// Counting pixels by colour needs no stored picture to compare with. The record has no picture
// address, which is why the placeholder is expected in the image's frame.
TEST_F(GoodsInfoViewTest, TheWideCardShowsItsPartsWhereTheyBelong) {
    auto view = card();
    fill(*view, Value::dictionary({{"goods_name", "Green tea from the hills, 250 g tin"},
                                   {"intro", "Fresh this spring"},
                                   {"sale_price", 59.9},
                                   {"market_price", 99},
                                   {"sale_type_name", "Hot"},
                                   {"transport_type_name", "Air"}}));
    const SavedScreen screen(driver.savePNG("home-goods-card-wide"));
    ASSERT_TRUE(screen.loaded());
    const auto isRed = [](const Pixel& p) { return p.red > 200 && p.green < 90 && p.blue < 90; };
    const auto isPlaceholder = [](const Pixel& p) { return p.red > 190 && p.red < 220 && std::abs(p.red - p.blue) < 6; };

    EXPECT_GT(screen.count(SavedScreen::frameOf(view->goodsImageView()), isPlaceholder), 200) << "the placeholder";
    EXPECT_GT(screen.count(SavedScreen::frameOf(view->goodsNameLabel()), isDarkTextPixel), 100) << "the name";
    const CGRect tipsTag = SavedScreen::frameOf(view->tipsView());
    // A strip one point wide at the tag's left edge, so the caption cannot supply the red.
    EXPECT_GT(screen.count(CGRectMake(tipsTag.origin.x, tipsTag.origin.y, 1, tipsTag.size.height), isRed), 10)
        << "the red outline";
    EXPECT_GT(screen.count(SavedScreen::frameOf(view->priceLabel()), isDarkTextPixel), 20) << "the sale price";
    EXPECT_GT(screen.count(SavedScreen::frameOf(view->saleTypeView()), isRed), 40) << "the sale-type tag";
    const CGRect market = SavedScreen::frameOf(view->marketPriceLabel());
    // A band two points high at mid-height: digits cross it in places, a line fills it.
    EXPECT_GT(screen.count(CGRectMake(market.origin.x, CGRectGetMidY(market) - 1, market.size.width, 2),
                           [](const Pixel& p) { return p.red < 235; }),
              30)
        << "the strike through the market price";
}

}  // namespace
