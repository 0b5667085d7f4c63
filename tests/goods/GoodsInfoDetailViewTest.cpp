/*
 * Shows hand-made goods rows in a GoodsInfoDetailView_iPhone on the test root and checks the name
 * with its sale tag and country flag, the buying-limit badge and the row height. The tag and the
 * flag are placed while the name draws, so they can be read only after the driver has run until
 * idle. The name's text ends in invisible characters that hold the place the tag covers, which
 * ties the text, its colour range and the tag's frame together. The height test needs no view on
 * screen, and the last test reads the pixels of a saved picture.
 */
#include "goods/GoodsInfoDetailView_iPhone.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "KZLibraries/KZImageView.h"
#include "KZLibraries/KZLabel.h"
#include "KZLibraries/KZLinyLabel.h"
#include "common/StyleGuide_iPhone.h"
#include "goods/GoodsSaleTypeView_iPhone.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "tests/core/SavedScreen.h"
#include "tests/support/ui/WhiteScreenTest.h"

namespace {

// An empty Value leaves its key out of the row altogether, while a blank text such as "  " is
// stored as it is, so a test can try both kinds of missing tag text.
Value nameRow(const std::string& name, const Value& saleType = "Sale", const Value& transportType = "Air") {
    Value row =
        Value::mutableDictionary({{"type", "goodsName"},
                                  {"goods_name", name},
                                  {"source", "mall"},
                                  {"salepoint", "Picked in spring"},
                                  {"limit_buy_min_number", 0},
                                  {"sku_info", Value::dictionary({{"sale_price", 45}, {"market_price", 100}})}});
    if (saleType) row.setObject(saleType, "sale_type_name");
    if (transportType) row.setObject(transportType, "transport_type_name");
    return row;
}

class GoodsInfoDetailViewTest : public WhiteScreenTest<> {
protected:
    // Source type 4 is the default because it brings no flag and leaves the name unindented; tests
    // of the flag pass 1 or 2.
    std::shared_ptr<GoodsInfoDetailView_iPhone> show(const Value& row, NSInteger sourceType = 4) {
        auto section = make<GoodsInfoDetailView_iPhone>(&UIView::initWithFrame, CGRectMake(0, 20, 320, 160));
        section->setGoodsSourceType(sourceType);
        section->setGoodsInfo(row);
        root->addSubview(section);
        driver.runUntilIdle();   // the name draws, and the flag and the tag are placed
        return section;
    }

    // Looks at direct subviews only, which is enough because the tag and the flag both hang
    // straight on the name label.
    static size_t countOf(const std::shared_ptr<UIView>& view, const std::function<bool(const UIView&)>& test) {
        size_t n = 0;
        for (const auto& subview : view->subviews()) n += test(*subview) ? 1 : 0;
        return n;
    }
    static bool isTag(const UIView& view) { return dynamic_cast<const GoodsSaleTypeView_iPhone*>(&view); }
    static bool isFlag(const UIView& view) { return dynamic_cast<const KZImageView*>(&view); }
};

TEST_F(GoodsInfoDetailViewTest, TheNameKeepsInvisibleRoomForTheTagThatEndsIt) {
    auto section = show(nameRow("Green tea"));
    const auto& name = section->goodsNameLabel();
    const std::string room = GoodsSaleTypeView_iPhone::textWithInfoData(section->goodsInfo());
    ASSERT_FALSE(room.empty());
    EXPECT_EQ(name->text(), "Green tea " + room);
    ASSERT_EQ(name->otherTextColorInRanges().size(), 1u);
    // "Green tea " is 10 characters long, so the clear-coloured range starts at index 10 and runs
    // to the end of the text.
    EXPECT_EQ(name->otherTextColorInRanges()[0].range, NSMakeRange(10, NSString::length(room)));
    EXPECT_TRUE(name->otherTextColorInRanges()[0].color->isEqual(*UIColor::clearColor()));
    EXPECT_EQ(name->frame().size.height, name->sizeThatFits(CGSizeMake(290, 1e9)).height);

    auto tag = section->saleTypeView();
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->superview(), name);
    // The sale type is cut to its first two characters, "Sale" to "Sa", while the transport type
    // "Air" stays whole.
    EXPECT_EQ(tag->saleTypeLabel()->text(), "Sa");
    EXPECT_EQ(tag->transportTypeLabel()->text(), "Air");
    // The room closes the text, so its last character is at length - 1. The tag takes its right
    // edge and its vertical middle from that character's rectangle, wherever the name wraps.
    const CGRect last = name->rectForCharAtIndex(static_cast<NSInteger>(NSString::length(name->text())) - 1);
    EXPECT_DOUBLE_EQ(CGRectGetMaxX(tag->frame()), CGRectGetMaxX(last));
    EXPECT_DOUBLE_EQ(CGRectGetMidY(tag->frame()), CGRectGetMidY(last));
    EXPECT_FALSE(section->countryImageView()) << "no flag for goods of source 4";
}

TEST_F(GoodsInfoDetailViewTest, ANameWithARunOfLOfItsOwnStillGetsItsTag) {
    // The room is itself a run of "l", so a search for such a run could stop inside this name
    // instead of at its end.
    auto section = show(nameRow("Bellllllllllllllllla shell"));
    EXPECT_TRUE(section->saleTypeView());
}

TEST_F(GoodsInfoDetailViewTest, WithoutTagTextsTheNameEndsWithoutRoomAndNoTagIsAdded) {
    // One text is missing and the other is only spaces. Neither makes room, yet the blank that
    // separates name and room stays, hence "Green tea " below.
    auto section = show(nameRow("Green tea", Value(), "  "));
    EXPECT_EQ(section->goodsNameLabel()->text(), "Green tea ");
    EXPECT_FALSE(section->saleTypeView());
    EXPECT_EQ(countOf(section->goodsNameLabel(), isTag), 0u);
}

TEST_F(GoodsInfoDetailViewTest, OverseasGoodsShowTheirFlagBeforeAnIndentedName) {
    Value row = nameRow("Dutch cheese");
    // The space in the file name is there on purpose: the flag's URL below must carry it as %20.
    row.setObject("http://127.0.0.1:9/flags/nl flag.png", "country_image");
    for (NSInteger source : {1, 2}) {
        SCOPED_TRACE(source);
        auto section = show(row, source);
        const auto& name = section->goodsNameLabel();
        EXPECT_EQ(name->frame().size.width, 280);
        // The flag covers x 2 to 20 (2 + 18), so an indent of 22 leaves 2 points between it and
        // the first letter. Only the first line is indented.
        EXPECT_EQ(name->firstLineHeadIndent(), 22);
        auto flag = section->countryImageView();
        ASSERT_TRUE(flag);
        EXPECT_EQ(flag->superview(), name);
        EXPECT_EQ(flag->frame(), CGRectMake(2, 4, 18, 12));
        EXPECT_EQ(flag->endContentMode(), UIViewContentMode::ScaleAspectFit);
        EXPECT_EQ(flag->imageUrl(), std::optional<std::string>("http://127.0.0.1:9/flags/nl%20flag.png"));
        // Each pass puts its section at the same place under the root, so the finished one leaves
        // before the next is added.
        section->removeFromSuperview();
    }
    // Other sources and overseas goods without a picture have no flag.
    EXPECT_FALSE(show(row, 3)->countryImageView());
    row.setObject("", "country_image");
    EXPECT_FALSE(show(row, 1)->countryImageView());
}

TEST_F(GoodsInfoDetailViewTest, DrawingAgainPlacesOneFlagAndOneTag) {
    Value row = nameRow("Dutch cheese");
    row.setObject("http://127.0.0.1:9/nl.png", "country_image");
    auto section = show(row, 1);
    const auto& name = section->goodsNameLabel();
    name->setFrame(CGRectMake(10, 14, 200, 60));   // a new size draws the text anew
    driver.runUntilIdle();
    // Both views were already placed by the first drawing. A second drawing that added without
    // looking for them would make these counts 2.
    EXPECT_EQ(countOf(name, isTag), 1u);
    EXPECT_EQ(countOf(name, isFlag), 1u);
    // A new row's text drops both; its own drawing brings them back once.
    section->setGoodsInfo(nameRow("Gouda"));
    // The section still has source type 1, but the new row has no country_image, so only the tag
    // comes back.
    driver.runUntilIdle();
    EXPECT_EQ(countOf(name, isTag), 1u);
    EXPECT_EQ(countOf(name, isFlag), 0u);
}

TEST_F(GoodsInfoDetailViewTest, ABuyingLimitOfTwoOrMoreShowsItsBadgeBesideTheDiscount) {
    struct Case {
        Value limit;
        bool shown;
    };
    // The badge starts at a limit of 2. A number that arrives as text counts too, and null counts
    // as no limit.
    for (const Case& c :
         {Case{0, false}, Case{1, false}, Case{2, true}, Case{"12", true}, Case{Value::null(), false}}) {
        SCOPED_TRACE(c.limit.description());
        Value row = nameRow("Green tea");
        row.setObject(c.limit, "limit_buy_min_number");
        auto section = show(row);
        const auto& badge = section->promotionLabel();
        EXPECT_EQ(badge->isHidden(), !c.shown);
        const CGRect discount = section->goodsDiscountLabel()->frame();
        // The place is checked for hidden badges as well: position and height follow the discount
        // label whether or not there is a limit to show.
        EXPECT_EQ(badge->frame().origin, CGPointMake(CGRectGetMaxX(discount) + 10, discount.origin.y));
        EXPECT_EQ(badge->frame().size.height, discount.size.height);
        if (c.shown) {
            EXPECT_EQ(badge->text(), "Limit " + c.limit.stringValue());
            // The width is that of the text itself, measured with 1000 points to spread in, so
            // "Limit 12" gets a wider badge than "Limit 2".
            EXPECT_EQ(badge->frame().size.width,
                      KZLabel::textSizeWithText(badge->text(), badge->font(), {}, 0, 1, 0, 0, 0, 0, 1000).width);
        }
        section->removeFromSuperview();
    }
}

TEST_F(GoodsInfoDetailViewTest, HeightIsTheBasesAndTheNameMeasuredAsItIsDrawn) {
    // Measures the text as the name label lays it out: the indent applies to the first line, and
    // the height is rounded up to whole points.
    auto measured = [](const std::string& text, double indent, double width) {
        return std::ceil(
            KZLabel::textSizeWithText(text, StyleGuide_iPhone::normalFontStyle(), {}, 0, 0, 0, 3, 0, indent, width)
                .height);
    };
    Value row = nameRow("A long goods name that needs two lines in the row of the goods detail");
    const std::string room = GoodsSaleTypeView_iPhone::textWithInfoData(row);
    const std::string text = row["goods_name"].stringValue() + " " + room;
    // The base class's height leaves the name out; the detail view adds the measured name, room
    // included, on top of it.
    const double base = GoodsInfoModuleView_iPhone::cellHeightWithGoodsInfo(row, "goodsName");
    EXPECT_EQ(GoodsInfoDetailView_iPhone::cellHeightWithGoodsInfo(row, "goodsName"), base + measured(text, 0, 290));
    // These source texts mean overseas goods, whose name is measured with the same indent of 22
    // and width of 280 that the drawn name has for source types 1 and 2. If the two differed, the
    // row could be too short for its name.
    for (const char* source : {"HT", "hwht", "ht_hw"}) {
        row.setObject(source, "source");
        EXPECT_EQ(GoodsInfoDetailView_iPhone::cellHeightWithGoodsInfo(row, "goodsName"), base + measured(text, 22, 280))
            << source;
    }
    // A row without a name measures the blank alone.
    EXPECT_EQ(GoodsInfoDetailView_iPhone::cellHeightWithGoodsInfo(Value(), "goodsName"), 14 + measured(" ", 0, 290));
}

TEST_F(GoodsInfoDetailViewTest, OnScreen) {
    Value row = nameRow("Spring green tea from the hills, hand picked");
    // A limit of 3 brings up the badge, whose colour is counted below.
    row.setObject(3, "limit_buy_min_number");
    auto section = show(row);
    const SavedScreen saved(driver.savePNG("goods-info-detail"));
    ASSERT_TRUE(saved.loaded());
    // A null target view asks for window coordinates, which are the ones the saved picture is read
    // in.
    auto onScreen = [&](const std::shared_ptr<UIView>& view) {
        return view->convertRectToView(view->bounds(), nullptr);
    };

    // The discount badge and the limit badge in their colours.
    EXPECT_GT(
        saved.count(onScreen(section->goodsDiscountLabel()), [](const Pixel& p) { return isColour(p, 0xFF6666); }),
        400);
    EXPECT_GT(saved.count(onScreen(section->promotionLabel()), [](const Pixel& p) { return isColour(p, 0x40DFFF); }),
              400);
    // The market price struck through its middle in the light grey.
    const CGRect market = onScreen(section->goodsOriginPriceLabel());
    // Only a band of 2 points around the middle is counted, from one point above to one below, so
    // that the line and not the digits makes up the number.
    EXPECT_GT(saved.count(CGRectMake(market.origin.x, CGRectGetMidY(market) - 1, market.size.width, 2),
                          [](const Pixel& p) { return isColour(p, 0xDADADA, 30); }),
              int(market.size.width));
    // The tag: red half and red border where the room was.
    const CGRect tag = onScreen(section->saleTypeView());
    EXPECT_GT(saved.count(tag, [](const Pixel& p) { return isColour(p, 0xFE2C22, 20); }), 150);
    // No "l" of the room shows right of the tag.
    EXPECT_EQ(saved.count(CGRectMake(CGRectGetMaxX(tag) + 1, tag.origin.y, 320 - CGRectGetMaxX(tag) - 1, 14),
                          [](const Pixel& p) { return !isNearWhitePixel(p); }),
              0);
}

}  // namespace
