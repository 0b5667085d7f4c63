/*
 * Checks a goods tile against records fed to it: the place of its parts, the prices it shows, the
 * cart button, the country flag, the sale tag and the balance of price and cart. Each test drives
 * one tile that already sits in a white screen, calls fill to hand over a record and let pending
 * work finish, then reads the tile's parts back. Because the same tile is filled again and again
 * within a test, the cases also prove that nothing of the previous record lingers. A record equal
 * to the last one is skipped by the tile, so consecutive records must differ for a fill to have an
 * effect.
 */
#include "goods/GoodsBlockInfoView_iPhone.h"

#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "KZLibraries/KZImageView.h"
#include "KZLibraries/KZLabel.h"
#include "KZLibraries/KZLinyLabel.h"
#include "goods/GoodsSaleTypeView_iPhone.h"
#include "platform/foundation/Make.h"
#include "platform/foundation/NSBundle.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/graphics/CGContext.h"
#include "platform/uikit/CALayer.h"
#include "tests/support/ui/PixelReading.h"
#include "tests/support/ui/WhiteScreenTest.h"

namespace {

// The caption of goods without stock, in the words of the texts table.
std::string soldOut() { return NSBundle::mainBundle()->localizedStringForKey("HasBeenRobbed", std::string()); }

constexpr CGFloat kTileWidth = 148;   // (320 − 24) / 2

Value goods(std::vector<std::pair<std::string, Value>> entries) { return Value::dictionary(std::move(entries)); }

class GoodsBlockInfoViewTest : public WhiteScreenTest<> {
protected:
    // The base goes first, so the tile joins a root that is already set up.
    void SetUp() override {
        WhiteScreenTest::SetUp();
        root->addSubview(tile);
    }

    // The tile as the screen shows it, laid out and its name drawn.
    void fill(const Value& record) {
        // Handing over the record is not enough for every check: the flag, for one, only exists
        // once the name has been drawn, so the driver runs until nothing is pending.
        tile->setGoodsData(record);
        driver.runUntilIdle();
    }

    // Built with the fixture, before SetUp attaches it. The height is the square picture plus 85
    // points for the texts and the cart, 148 + 85 = 233.
    std::shared_ptr<GoodsBlockInfoView_iPhone> tile = make<GoodsBlockInfoView_iPhone>(
        &GoodsBlockInfoView_iPhone::initWithFrame, CGRectMake(8, 4, kTileWidth, kTileWidth + 85));
};

TEST_F(GoodsBlockInfoViewTest, ThePartsSitUnderTheSquarePictureAndTheCartAtItsRightEdge) {
    // Read before any record is set, so these are the base frames without the shifts that a record
    // can cause. The name, for example, runs from x 8 to 8 + 132 = 140, which leaves 8 points on
    // both sides.
    EXPECT_EQ(tile->goodsImageView()->frame(), CGRectMake(0, 0, kTileWidth, kTileWidth));
    EXPECT_EQ(tile->goodsNameLabel()->frame(), CGRectMake(8, kTileWidth + 8, kTileWidth - 16, 34));
    EXPECT_EQ(tile->priceLabel()->frame(), CGRectMake(8, kTileWidth + 47, kTileWidth - 46, 14));
    EXPECT_EQ(tile->marketPriceLabel()->frame(), CGRectMake(8, kTileWidth + 64, kTileWidth - 46, 14));
    EXPECT_EQ(tile->operationButton()->frame(), CGRectMake(kTileWidth - 41, kTileWidth + 53, 36, 36));
    EXPECT_EQ(tile->goodsButton()->frame(), tile->bounds());
    EXPECT_TRUE(tile->showNoStockTip());
    EXPECT_EQ(tile->subviews().back(), tile->operationButton()) << "the cart button on top of the goods button";
    // Pressed, the whole tile darkens evenly, to its edges and corners.
    const auto& button = tile->goodsButton();
    button->setHighlighted(true);
    // The button is rendered alone into its own context, so the pixels show only what the pressed
    // state adds and nothing of the picture or texts beneath it.
    CGContext pressed(button->bounds().size, false, 2);
    button->layer()->renderInContext(pressed);
    // Pixel positions count from 0, so the last column and row are one less than the size.
    const size_t right = pressed.pixelWidth() - 1, bottom = pressed.pixelHeight() - 1;
    for (const auto& [x, y] : {std::pair<size_t, size_t>{0, 0}, {right, 0}, {0, bottom}, {right, bottom}, {right / 2, bottom / 2}}) {
        // 77 of 255 is about 30 per cent black. The tolerance of 1 absorbs rounding.
        EXPECT_TRUE(near(pixelAt(pressed, x, y), Pixel{0, 0, 0, 77}, 1)) << x << "," << y << ": " << pixelAt(pressed, x, y);
    }
    button->setHighlighted(false);

    // Grown, the picture takes the room and the cart keeps its distance to the corner.
    tile->setFrame(CGRectMake(8, 4, 200, 285));
    // 285 is again the width plus 85, so the picture stays square at 200 and the cart moves to x
    // 159, y 253, still 41 from the right edge and 53 below the picture.
    EXPECT_EQ(tile->goodsImageView()->frame(), CGRectMake(0, 0, 200, 200));
    EXPECT_EQ(tile->operationButton()->frame(), CGRectMake(200 - 41, 200 + 53, 36, 36));
}

TEST_F(GoodsBlockInfoViewTest, TheMarketPriceIsStruckOnlyWhenItIsTheHigherAmount) {
    // The market price appears only if its amount is strictly above the sale price: 128 against 99
    // shows, 99 against 99 does not. A missing sale price counts as lower than 8, so the market
    // price then stands alone. Null or an array yields an empty text rather than a bare currency
    // sign.
    const struct {
        Value sale;
        Value market;
        const char* price;
        const char* shownMarket;   // nullptr: hidden
    } cases[] = {
        {Value(99), Value(128), "￥99", "￥128"},
        {Value(99), Value(99), "￥99", nullptr},
        {Value(128), Value(99), "￥128", nullptr},
        {Value("￥10"), Value("￥9"), "￥10", nullptr},    // as texts "￥9" would be the greater
        {Value("￥9"), Value("￥10"), "￥9", "￥10"},
        {Value(59.9), Value(), "￥59.9", nullptr},
        {Value(), Value(8), "", "￥8"},
        {Value::null(), Value::array(), "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sale.description() + " / " + c.market.description());
        // The rows share one tile, so the second row also checks that the market price shown by
        // the first is hidden again.
        fill(goods({{"goods_name", "Tea"}, {"sale_price", c.sale}, {"market_price", c.market}}));
        EXPECT_EQ(tile->priceLabel()->text(), c.price);
        EXPECT_EQ(tile->marketPriceLabel()->isHidden(), c.shownMarket == nullptr);
        // A hidden label must be empty too, so no old amount can reappear with it.
        EXPECT_EQ(tile->marketPriceLabel()->text(), c.shownMarket ? c.shownMarket : "");
        // The line mode holds in every row, also while the label is hidden.
        EXPECT_EQ(tile->marketPriceLabel()->linyMode(), 1);
    }
}

TEST_F(GoodsBlockInfoViewTest, ThePriceLabelIsAsWideAsItsText) {
    fill(goods({{"sale_price", "12345.5"}}));
    const CGFloat wide = tile->priceLabel()->frame().size.width;
    fill(goods({{"sale_price", "8"}}));
    const CGFloat narrow = tile->priceLabel()->frame().size.width;
    EXPECT_GT(wide, narrow);
    // The width is rounded up to whole points, so the text is not cut by a fraction.
    EXPECT_EQ(narrow, std::ceil(narrow));
    // Two hundred digits need far more than the 148 − 46 = 102 points available, which forces the
    // upper limit to apply.
    fill(goods({{"sale_price", std::string(200, '9')}}));
    EXPECT_LE(tile->priceLabel()->frame().size.width, kTileWidth - 46) << "never past the room it has";
}

TEST_F(GoodsBlockInfoViewTest, GoodsWithoutStockTurnTheCartIntoADisabledCaption) {
    // Only a known stock of zero or less, as number or as text, disables the cart, and only while
    // the tip is switched on. A missing or null stock says nothing about availability and leaves
    // the cart usable. No two neighbouring rows share a stock value, since the tile would ignore a
    // repeated record and keep the result of the row before.
    const struct {
        Value stock;
        bool showNoStockTip;
        bool disabled;
    } cases[] = {
        {Value(0), true, true},   {Value("0"), true, true}, {Value(-3), true, true},
        {Value(0), false, false}, {Value(1), true, false},  {Value(), true, false},
        {Value::null(), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stock.description() + (c.showNoStockTip ? " tip" : " no tip"));
        // Set ahead of the record, because filling decides the state of the cart.
        tile->setShowNoStockTip(c.showNoStockTip);
        Value record = Value::mutableDictionary({{"goods_name", "Tea"}, {"sale_price", 5}});
        // Value() leaves the key out altogether, which is the missing case. A 0 has to pass this
        // test as a present value, otherwise the first row would have no stock entry and the cart
        // would stay enabled.
        if (c.stock) record.setObject(c.stock, "total_stock");
        fill(record);
        const auto& cart = tile->operationButton();
        EXPECT_EQ(cart->isEnabled(), !c.disabled);
        if (c.disabled) {
            EXPECT_FALSE(cart->imageForState(UIControlStateNormal));
            EXPECT_EQ(cart->titleForState(UIControlStateDisabled), soldOut());
            EXPECT_EQ(cart->currentTitle(), soldOut());
        } else {
            EXPECT_EQ(cart->imageForState(UIControlStateNormal), UIImage::imageNamed("icon_commodity_shopcar"));
            EXPECT_FALSE(cart->currentTitle());
        }
    }
}

TEST_F(GoodsBlockInfoViewTest, TheSameRecordAgainChangesNothing) {
    fill(goods({{"goods_name", "Tea"}, {"total_stock", 0}, {"sale_type_name", "Hot"}}));
    const auto tag = tile->saleTypeView();
    ASSERT_TRUE(tag);
    // Enabled by hand as a probe: stock 0 had disabled the button, so if the second fill were
    // applied it would be disabled again. The second record is built anew, which shows that
    // records are compared by content and not by identity.
    tile->operationButton()->setEnabled(true);
    fill(goods({{"goods_name", "Tea"}, {"total_stock", 0}, {"sale_type_name", "Hot"}}));
    EXPECT_TRUE(tile->operationButton()->isEnabled()) << "not even the cart button is restated";
    EXPECT_EQ(tile->saleTypeView(), tag);
}

TEST_F(GoodsBlockInfoViewTest, OverseasGoodsIndentTheNameForTheFlagOfTheirCountry) {
    // The source is recognised in either letter case and in several forms. Putting it into the
    // name as well makes each record and each text different, so the name is drawn afresh every
    // time.
    for (const char* source : {"HT", "hwht", "Ht_Hw"}) {
        SCOPED_TRACE(source);
        fill(goods({{"goods_name", std::string("Milk powder ") + source}, {"source", source},
                    {"country_image", "http://127.0.0.1:9/flags/nz.png"}}));
        // 22 is the flag's width of 18 plus a gap of 4 before the first letter.
        EXPECT_DOUBLE_EQ(tile->goodsNameLabel()->firstLineHeadIndent(), 22);
        const auto flags = tile->goodsNameLabel()->subviews();
        // Stops here if there is no flag, because front() on an empty list is undefined.
        ASSERT_EQ(flags.size(), 1u);
        const auto flag = std::dynamic_pointer_cast<KZImageView>(flags.front());
        ASSERT_TRUE(flag);
        EXPECT_EQ(flag->frame(), CGRectMake(0, 2, 18, 12));
        EXPECT_EQ(flag->endContentMode(), UIViewContentMode::ScaleAspectFit);
        // Only the requested picture is checked; the test does not depend on it arriving.
        EXPECT_EQ(flag->imageUrl(), "http://127.0.0.1:9/flags/nz.png");
    }

    // Drawn again for a new size: still one flag.
    tile->goodsNameLabel()->setFrame(CGRectMake(8, kTileWidth + 8, kTileWidth - 20, 34));
    driver.runUntilIdle();
    EXPECT_EQ(tile->goodsNameLabel()->subviews().size(), 1u);

    // All of these carry a country image, so it is the source that decides about the flag. "htx"
    // shows that merely beginning with a known source is not enough.
    for (const char* source : {"hk", "", "htx"}) {
        SCOPED_TRACE(source);
        fill(goods({{"goods_name", std::string("Rice ") + source}, {"source", source}, {"country_image", "x.png"}}));
        EXPECT_DOUBLE_EQ(tile->goodsNameLabel()->firstLineHeadIndent(), 0);
        EXPECT_TRUE(tile->goodsNameLabel()->subviews().empty()) << "the new text dropped the flag";
    }
}

TEST_F(GoodsBlockInfoViewTest, TheTagFollowsThePriceAndStopsShortOfThePictureEdge) {
    fill(goods({{"sale_price", 8}, {"sale_type_name", "Hot"}, {"transport_type_name", "Air"}}));
    const auto tag = tile->saleTypeView();
    ASSERT_TRUE(tag);
    // The first subview is the lowest in the stack, so a tag that touches another part is covered
    // by it.
    EXPECT_EQ(tile->subviews().front(), tag) << "below every other part";
    EXPECT_DOUBLE_EQ(tag->frame().origin.x, CGRectGetMaxX(tile->priceLabel()->frame()) + 10);
    EXPECT_DOUBLE_EQ(tag->frame().origin.y, tile->priceLabel()->frame().origin.y);
    EXPECT_GT(tag->frame().size.width, 0);

    fill(goods({{"sale_price", "123456789012.5"}, {"sale_type_name", "Overseas"}, {"transport_type_name", "Bonded warehouse"}}));
    ASSERT_TRUE(tile->saleTypeView());
    // The test still holds the first tag, so the new one cannot reuse its memory and the
    // comparison of pointers is reliable.
    EXPECT_NE(tile->saleTypeView(), tag) << "made anew for every goods";
    EXPECT_FALSE(tag->superview());
    // A long price followed by two long names would run past the edge, so the tag is cut to end at
    // 148 − 8 = 140.
    EXPECT_DOUBLE_EQ(CGRectGetMaxX(tile->saleTypeView()->frame()), kTileWidth - 8);

    fill(goods({{"sale_price", 8}, {"transport_type_name", "Air"}}));
    EXPECT_TRUE(tile->saleTypeView()) << "a transport type alone is a tag too";
    // An empty type name without a transport type counts as no tag, and the one from the previous
    // fill has to go.
    fill(goods({{"sale_price", 8}, {"sale_type_name", ""}}));
    EXPECT_FALSE(tile->saleTypeView());
}

TEST_F(GoodsBlockInfoViewTest, ALonePriceSitsLowerAndEveryRefillRestatesTheBalance) {
    // Copied before the first fill, while neither part has been shifted.
    const CGRect basePrice = tile->priceLabel()->frame();
    const CGRect baseCart = tile->operationButton()->frame();
    const CGAffineTransform lowered = CGAffineTransformMakeTranslation(0, 10);
    const CGAffineTransform raised = CGAffineTransformMakeTranslation(0, -7);

    // With neither tag nor market price beside it, the price moves down 10 and the cart up 7.
    fill(goods({{"sale_price", 99}}));
    EXPECT_EQ(tile->priceLabel()->transform(), lowered);
    EXPECT_EQ(tile->operationButton()->transform(), raised);

    fill(goods({{"sale_price", 99}, {"sale_type_name", "Hot"}}));
    EXPECT_EQ(tile->priceLabel()->transform(), CGAffineTransformIdentity) << "with a tag the price is at its base";
    EXPECT_EQ(tile->operationButton()->transform(), CGAffineTransformIdentity);
    // Only the origin is compared, since the width follows the text.
    EXPECT_EQ(tile->priceLabel()->frame().origin, basePrice.origin);
    EXPECT_EQ(tile->operationButton()->frame(), baseCart);

    fill(goods({{"sale_price", 99}, {"market_price", 128}}));
    EXPECT_EQ(tile->priceLabel()->transform(), CGAffineTransformIdentity);

    fill(goods({{"sale_price", 5}}));
    EXPECT_EQ(tile->priceLabel()->transform(), lowered);
    // The frame includes the transform. A shift added on top of the earlier one would give 20 here
    // instead of 10.
    EXPECT_EQ(tile->priceLabel()->frame().origin.y, basePrice.origin.y + 10) << "lowered once, not twice";
}

TEST_F(GoodsBlockInfoViewTest, RecordsWithMissingOrWrongValuesShowEmptyParts) {
    // First come records that are no dictionary or an empty one, then a dictionary whose values
    // all have the wrong type. Both kinds must end in the same empty tile with the placeholder
    // picture.
    for (const Value& record : {goods({}), Value(), Value::null(), Value("goods"), Value::array({Value(1)}),
                                goods({{"goods_img", Value::array()}, {"goods_name", Value::dictionary()},
                                       {"sale_price", Value::null()}, {"total_stock", Value::array()},
                                       {"source", 7}, {"sale_type_name", Value::null()}})}) {
        SCOPED_TRACE(record.description());
        fill(record);
        EXPECT_EQ(tile->goodsNameLabel()->text(), "");
        EXPECT_EQ(tile->priceLabel()->text(), "");
        EXPECT_TRUE(tile->marketPriceLabel()->isHidden());
        EXPECT_FALSE(tile->saleTypeView());
        EXPECT_EQ(tile->goodsImageView()->image(), UIImage::imageNamed("no_picture"));
    }
}

}  // namespace
