#include "goods/GoodsMerchantCell_iPhone.h"

#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/UIImage+KZLibraries.h"
#include "KZLibraries/KZImageView.h"
#include "KZLibraries/KZLinyLabel.h"
#include "common/StyleGuide_iPhone.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/NSParagraphStyle.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UILabel.h"
#include "tests/support/ServiceStandInFixture.h"

namespace {

// Both prices are Values so that a test can pass a number, a string, null or a container. The
// dictionary has to be mutable, because the prices are put in after it is made and the picture
// test replaces goods_img later.
Value merchantGoods(Value sale, Value market) {
    Value entry = Value::mutableDictionary({{"goods_img", ""}, {"goods_name", "Linen shirt"}});
    entry.setObject(sale, "sale_price");
    entry.setObject(market, "market_price");
    return entry;
}

class MerchantCellTest : public ServiceStandInFixture {
protected:
    // A cell of the strip's size on a 320-point screen, showing the entry at the row.
    std::shared_ptr<GoodsMerchantCell_iPhone> cellFor(const Value& list, NSInteger row) {
        auto cell = make<GoodsMerchantCell_iPhone>(&UIView::initWithFrame, CGRectZero);
        cell->setFrame(CGRectMake(0, 0, 90, 138));
        // The row has to be set before the list, because setGoodsData fills the texts at once from
        // the record at the current row. Frames are different: they are read after layoutIfNeeded.
        cell->setIndexPath(NSIndexPath(row, 0));
        cell->setGoodsData(list);
        cell->layoutIfNeeded();
        return cell;
    }

    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
};

TEST_F(MerchantCellTest, PricesReadWithTheYenSignOnceAndTheMarketPriceWheneverThereIsOne) {
    struct Case {
        Value sale, market;
        std::string price, marketText;
    };
    // 59.9 gains the sign, while "￥8" already carries it and must not become "￥￥8". What cannot be
    // read as a price, be it null, an empty string or a container, gives an empty text and not a
    // lone sign.
    const Case cases[] = {
        {59.9, 128, "￥59.9", "￥128"},
        {"￥8", "￥10", "￥8", "￥10"},
        {99, 99, "￥99", "￥99"},          // shown also when it is not above the price
        {"120", "99", "￥120", "￥99"},
        {59.9, Value(), "￥59.9", ""},
        {59.9, "", "￥59.9", ""},
        {Value(), Value::null(), "", ""},
        {Value::array({1}), Value::dictionary({{"a", 1}}), "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sale.description() + " / " + c.market.description());
        auto cell = cellFor(Value::array({merchantGoods(c.sale, c.market)}), 0);
        EXPECT_EQ(cell->goodsPriceLabel()->text(), c.price);
        EXPECT_EQ(cell->goodsOriginPriceLabel()->text(), c.marketText);
        // The market label is hidden exactly when its text is empty, so one expected string covers
        // both.
        EXPECT_EQ(cell->goodsOriginPriceLabel()->isHidden(), c.marketText.empty());
    }
}

TEST_F(MerchantCellTest, WithAMarketPriceThePriceTakesTheLeftHalfElseItIsCentred) {
    auto cell = cellFor(Value::array({merchantGoods(59.9, 128)}), 0);
    // The picture is a square as wide as the cell, 90. The texts are inset by 5 on both sides,
    // which leaves 80, and the lines start at 90 + 5 = 95 and 95 + 20 = 115.
    EXPECT_EQ(cell->goodsImageView()->frame(), CGRectMake(0, 0, 90, 90));
    EXPECT_EQ(cell->goodsNameLabel()->frame(), CGRectMake(5, 95, 80, 20));
    EXPECT_EQ(cell->goodsNameLabel()->text(), "Linen shirt");
    // Half of the 80 points is 40. The market price starts 3 points further, at 5 + 40 + 3 = 48,
    // and its 37 points end at 85, the same right edge as the name.
    EXPECT_EQ(cell->goodsPriceLabel()->frame(), CGRectMake(5, 115, 40, 20));
    EXPECT_EQ(cell->goodsPriceLabel()->textAlignment(), NSTextAlignment::Right);
    EXPECT_EQ(cell->goodsOriginPriceLabel()->frame(), CGRectMake(48, 115, 37, 20));
    EXPECT_EQ(cell->goodsOriginPriceLabel()->linyMode(), 1);
    EXPECT_TRUE(cell->goodsPriceLabel()->textColor()->isEqual(*StyleGuide_iPhone::redTextColor()));

    auto alone = cellFor(Value::array({merchantGoods(59.9, Value())}), 0);
    EXPECT_EQ(alone->goodsPriceLabel()->frame(), CGRectMake(5, 115, 80, 20));
    EXPECT_EQ(alone->goodsPriceLabel()->textAlignment(), NSTextAlignment::Center);

    // A reused cell given a merchantGoods with a market price takes the half again.
    alone->setGoodsData(Value::array({merchantGoods(59.9, 70)}));
    alone->layoutIfNeeded();
    EXPECT_EQ(alone->goodsPriceLabel()->frame(), CGRectMake(5, 115, 40, 20));
    EXPECT_FALSE(alone->goodsOriginPriceLabel()->isHidden());
}

TEST_F(MerchantCellTest, ThePictureWaitsOverThePlaceholderAndOddRecordsShowNothing) {
    // Row 1 picks the second record, so a cell that ignored its index path would show ￥1.
    auto cell = cellFor(Value::array({merchantGoods(1, 2), merchantGoods(3, 4)}), 1);
    EXPECT_EQ(cell->goodsPriceLabel()->text(), "￥3");
    EXPECT_EQ(cell->goodsImageView()->image(), UIImage::imageNamed("no_picture"));
    ASSERT_TRUE(cell->goodsImageView()->image());

    // A null list changes nothing; an entry that is no record or lies past the list shows nothing.
    cell->setGoodsData(Value::null());
    EXPECT_EQ(cell->goodsPriceLabel()->text(), "￥3");
    // The cell still stands at row 1. The first list ends before that row, and the second holds
    // the number 7 there. The texts of the earlier record must go, or a reused cell would show
    // goods that are not in its list.
    for (const Value& list : {Value::array({merchantGoods(1, 2)}), Value::array({"x", 7})}) {
        cell->setGoodsData(list);
        EXPECT_EQ(cell->goodsNameLabel()->text(), "") << list.description();
        EXPECT_EQ(cell->goodsPriceLabel()->text(), "");
        EXPECT_TRUE(cell->goodsOriginPriceLabel()->isHidden());
    }
}

// The strip gives a cell its merchantGoods before the cell's first layout, while its picture view has no size.
TEST_F(MerchantCellTest, ThePictureFillsTheSquareOnceTheCellIsLaidOut) {
    // The source is deliberately not square, so that filling the square and fitting into it give
    // different sizes.
    const NSData png = UIImagePNGRepresentation(KZLibraries::imageWithSolidColor(UIColor::redColor(), CGSizeMake(100, 80), 1));
    // The handler owns a copy of the bytes, so it does not depend on the local png when a request
    // comes in.
    standIn.on("/goods/tote.png", [bytes = std::string(png.begin(), png.end())](const StandInRequest&) {
        return StandInReply::bytes(bytes, "image/png");
    });
    Value entry = merchantGoods(59.9, 128);
    entry.setObject(Value(standIn.url("/goods/tote.png")), "goods_img");
    auto cell = cellFor(Value::array({entry}), 0);
    // Downloaded, then made into the thumbnail of the laid-out view on the thumbnail queue.
    ASSERT_TRUE(NSRunLoop::mainRunLoop().runUntil([&] {
        const auto picture = cell->goodsImageView()->image();
        // Filling a 90 by 90 square from 100 by 80 takes the larger scale, 90 / 80 = 1.125, which
        // gives 112.5 by 90. The exact size also tells the finished thumbnail from the raw
        // download; the null check comes first because the image is polled while it may be unset.
        return picture && picture->size() == CGSizeMake(112.5, 90);
    }));
    EXPECT_EQ(cell->goodsImageView()->contentMode(), UIViewContentMode::ScaleAspectFill);
}

}  // namespace
