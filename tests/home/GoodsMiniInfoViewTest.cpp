/*
 * Checks the small goods card: a square picture with name and prices below, a corner tag for
 * sold-out or ended goods, and a button over the whole card. The tests hand the card records
 * through fill and read its parts back, often after several records in a row, because the card
 * must shed what the former record showed. Where the time-over flag matters, it is set before the
 * record. The last test renders two cards and counts pixels.
 */
#include "home/GoodsMiniInfoView_iPhone.h"

#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "KZLibraries/KZImageView.h"
#include "KZLibraries/KZLinyLabel.h"
#include "platform/foundation/Make.h"
#include "platform/foundation/NSBundle.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "tests/core/SavedScreen.h"
#include "tests/support/ui/WhiteScreenTest.h"

namespace {

// The caption of goods without stock, in the words of the texts table.
std::string soldOut() { return NSBundle::mainBundle()->localizedStringForKey("HasBeenRobbed", std::string()); }

// The card is a member and GoogleTest makes a new fixture for each test, so a test starts with a
// card that has not had a record.
class GoodsMiniInfoViewTest : public WhiteScreenTest<> {
protected:
    void SetUp() override {
        WhiteScreenTest::SetUp();
        root->addSubview(card);
    }
    void fill(const Value& record) {
        card->setGoodsData(record);
        driver.runUntilIdle();
    }

    std::shared_ptr<GoodsMiniInfoView_iPhone> card =
        make<GoodsMiniInfoView_iPhone>(&GoodsMiniInfoView_iPhone::initWithFrame, CGRectMake(10, 20, 100, 150));
};

// On a card 100 wide the margins are 3: the name spans 3 to 97, and the prices share that span as
// two labels of 44 with a gap of 6. Downwards, 100 + 5 = 105 is the name's top and 105 + 20 = 125
// the prices'.
TEST_F(GoodsMiniInfoViewTest, TheNameAndPricesStandUnderTheSquarePicture) {
    EXPECT_EQ(card->goodsImageView()->frame(), CGRectMake(0, 0, 100, 100));
    EXPECT_EQ(card->goodsNameLabel()->frame(), CGRectMake(3, 105, 94, 20));
    EXPECT_EQ(card->goodsPriceLabel()->frame(), CGRectMake(3, 125, 44, 20));
    EXPECT_EQ(card->goodsOriginPriceLabel()->frame(), CGRectMake(53, 125, 44, 20));
    EXPECT_TRUE(card->tagsButton()->isHidden());
    // The button object exists from the start, so handlers can be added, but it is not in the view
    // tree yet.
    EXPECT_FALSE(card->goodsButton()->superview()) << "the button waits for the first record";
}

TEST_F(GoodsMiniInfoViewTest, WithAMarketPriceBothPricesMeetInTheMiddleElseTheSalePriceIsCentred) {
    fill(Value::dictionary({{"goods_name", "Tea"}, {"sale_price", 59.9}, {"market_price", 99}}));
    EXPECT_EQ(card->goodsPriceLabel()->text(), "￥59.9");
    EXPECT_EQ(card->goodsPriceLabel()->textAlignment(), NSTextAlignment::Right);
    EXPECT_DOUBLE_EQ(card->goodsPriceLabel()->frame().size.width, 44);
    EXPECT_FALSE(card->goodsOriginPriceLabel()->isHidden());
    EXPECT_EQ(card->goodsOriginPriceLabel()->text(), "￥99");

    // Alignment and width change together: the sale price alone takes the full 94 points and is
    // centred there, between 3 and 97.
    fill(Value::dictionary({{"goods_name", "Tea"}, {"sale_price", "￥8"}}));
    EXPECT_EQ(card->goodsPriceLabel()->text(), "￥8");
    EXPECT_EQ(card->goodsPriceLabel()->textAlignment(), NSTextAlignment::Center);
    EXPECT_DOUBLE_EQ(card->goodsPriceLabel()->frame().size.width, 94);
    EXPECT_TRUE(card->goodsOriginPriceLabel()->isHidden());
    EXPECT_EQ(card->goodsOriginPriceLabel()->text(), "");

    fill(Value::dictionary({{"goods_name", "Tea"}}));
    EXPECT_EQ(card->goodsPriceLabel()->text(), "") << "no price, no sign";
}

TEST_F(GoodsMiniInfoViewTest, SoldOutOrEndedGoodsShowATagInThePicturesCorner) {
    // Ended goods win over stock: with the time over, a stock of 0 still reads "Ended". Zero
    // counts as sold out as a number or as text, while a missing stock gives no tag.
    const struct {
        bool timesOver;
        Value stock;
        std::string tag;   // empty: none
    } cases[] = {
        {false, Value(0), soldOut()}, {false, Value("0"), soldOut()}, {true, Value(5), "Ended"},
        {true, Value(0), "Ended"},    {false, Value(1), ""},          {false, Value(), ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stock.description() + (c.timesOver ? " over" : ""));
        card->setIsTimesOver(c.timesOver);
        // The running number makes each record differ from the one before, so the card is given
        // new goods in each case.
        Value record = Value::mutableDictionary({{"goods_name", "Tea " + std::to_string(++n)}});
        // This asks for presence, not for a number other than zero: Value(0) is written, and the
        // empty Value() leaves the key out.
        if (c.stock) record.setObject(c.stock, "total_stock");
        fill(record);
        const auto& tag = card->tagsButton();
        EXPECT_EQ(tag->isHidden(), c.tag.empty());
        EXPECT_EQ(tag->currentTitle().value_or(""), c.tag);
        EXPECT_EQ(static_cast<bool>(tag->backgroundImageForState(UIControlStateNormal)), !c.tag.empty());
        if (c.tag.empty()) continue;
        // Measured with the button's own font and line-break mode, so the check does not depend on
        // the wording of the caption.
        const CGFloat textWidth = sizeWithFont(c.tag, tag->titleLabel()->font(), CGSizeMake(100, 20),
                                               tag->titleLabel()->lineBreakMode()).width;
        EXPECT_DOUBLE_EQ(tag->frame().size.width, std::ceil(textWidth) + 20);
        // Right and bottom edges are tied to the picture's, so a longer caption makes the tag grow
        // to the left.
        EXPECT_DOUBLE_EQ(CGRectGetMaxX(tag->frame()), CGRectGetMaxX(card->goodsImageView()->frame()));
        EXPECT_DOUBLE_EQ(CGRectGetMaxY(tag->frame()), CGRectGetMaxY(card->goodsImageView()->frame()));
    }
}

TEST_F(GoodsMiniInfoViewTest, NilEmptiesTheCardAndTheButtonStaysFromTheFirstRecord) {
    int taps = 0;
    // Added before the first record; the tap below shows that the button put on the card is this
    // same object.
    card->goodsButton()->addTarget({}, [&taps](UIControl&) { ++taps; }, UIControlEventTouchUpInside);
    fill(Value::dictionary({{"goods_name", "Tea"}, {"goods_img", "http://127.0.0.1:9/tea 1.png"}, {"sale_price", 5},
                            {"market_price", 9}, {"total_stock", 0}}));
    const auto button = card->goodsButton();
    EXPECT_EQ(button->superview(), card);
    EXPECT_EQ(card->subviews().back(), button);
    EXPECT_EQ(button->frame(), card->bounds());
    EXPECT_TRUE(button->backgroundImageForState(UIControlStateHighlighted));
    EXPECT_EQ(card->goodsImageView()->imageUrl(), "http://127.0.0.1:9/tea%201.png");
    EXPECT_TRUE(driver.tap(button));
    EXPECT_EQ(taps, 1);

    // Unlike the wide card, this one is emptied by an empty value. The picture becomes none at
    // all; the placeholder is for a record that lacks a picture, as the end of this test shows.
    fill(Value());
    EXPECT_FALSE(card->goodsImageView()->imageUrl());
    EXPECT_FALSE(card->goodsImageView()->image());
    EXPECT_EQ(card->goodsNameLabel()->text(), "");
    EXPECT_EQ(card->goodsPriceLabel()->text(), "");
    EXPECT_TRUE(card->goodsOriginPriceLabel()->isHidden());
    EXPECT_TRUE(card->tagsButton()->isHidden());
    EXPECT_FALSE(card->tagsButton()->backgroundImageForState(UIControlStateNormal));
    EXPECT_EQ(button->superview(), card) << "the button stays";

    fill(Value::dictionary({{"goods_name", "Rice"}}));
    EXPECT_EQ(card->goodsButton(), button);
    int buttons = 0;
    for (const auto& view : card->subviews()) buttons += view == button ? 1 : 0;
    EXPECT_EQ(buttons, 1);
    EXPECT_EQ(card->goodsImageView()->image(), UIImage::imageNamed("no_picture"));
}

// Each field holds a wrong kind of value. The 3 inside the market price's array must not be dug
// out; the part stays hidden.
TEST_F(GoodsMiniInfoViewTest, RecordsWithWrongValuesShowEmptyParts) {
    fill(Value::dictionary({{"goods_img", Value::array()}, {"goods_name", Value::null()}, {"sale_price", Value::dictionary()},
                            {"market_price", Value::array({Value(3)})}, {"total_stock", Value::null()}}));
    EXPECT_EQ(card->goodsNameLabel()->text(), "");
    EXPECT_EQ(card->goodsPriceLabel()->text(), "");
    EXPECT_TRUE(card->goodsOriginPriceLabel()->isHidden());
    EXPECT_TRUE(card->tagsButton()->isHidden());
    fill(Value("not a record"));
    EXPECT_EQ(card->goodsNameLabel()->text(), "");
}

TEST_F(GoodsMiniInfoViewTest, SmallCardsShowTheirPricesAndTheSoldOutCorner) {
    auto second = make<GoodsMiniInfoView_iPhone>(&GoodsMiniInfoView_iPhone::initWithFrame, CGRectMake(120, 20, 100, 150));
    root->addSubview(second);
    fill(Value::dictionary({{"goods_name", "Green tea"}, {"sale_price", 59.9}, {"market_price", 99}}));
    second->setGoodsData(Value::dictionary({{"goods_name", "Jasmine tea"}, {"sale_price", 12}, {"total_stock", 0}}));
    driver.runUntilIdle();
    const SavedScreen screen(driver.savePNG("home-goods-cards-small"));
    ASSERT_TRUE(screen.loaded());
    const auto isRed = [](const Pixel& p) { return p.red > 200 && p.green < 90 && p.blue < 90; };

    // Side by side: red sale price on the left half, struck grey market price on the right half.
    const CGRect price = SavedScreen::frameOf(card->goodsPriceLabel());
    const CGRect market = SavedScreen::frameOf(card->goodsOriginPriceLabel());
    EXPECT_GT(screen.count(price, isRed), 10);
    // The sale price's red must not run over into the market price's half.
    EXPECT_EQ(screen.count(market, isRed), 0);
    EXPECT_GT(screen.count(CGRectMake(market.origin.x, CGRectGetMidY(market) - 1, market.size.width, 2),
                           [](const Pixel& p) { return p.red < 235; }),
              15);

    // Centred alone, and the tag in the picture's bottom-right corner.
    const CGRect alone = SavedScreen::frameOf(second->goodsPriceLabel());
    // Both halves of the label must hold red; a price aligned to one side would leave the other
    // half empty.
    const CGRect leftHalf = CGRectMake(alone.origin.x, alone.origin.y, alone.size.width / 2, alone.size.height);
    const CGRect rightHalf = CGRectOffset(leftHalf, alone.size.width / 2, 0);
    EXPECT_GT(screen.count(leftHalf, isRed), 3);
    EXPECT_GT(screen.count(rightHalf, isRed), 3);
    const CGRect tag = SavedScreen::frameOf(second->tagsButton());
    EXPECT_GT(screen.count(tag, isDarkTextPixel), 10) << "the caption";
    // White, at 255, and the dark caption fall outside these limits, so what is counted is the
    // ground between them.
    EXPECT_GT(screen.count(tag, [](const Pixel& p) { return p.red > 220 && p.red < 245; }), 40) << "the tag's light ground";
}

}  // namespace
