/*
 * Feeds goods records to the sale tag view and checks what it shows for them: the cut texts, the
 * widths, the colours and the run of letters that keeps room for it. saleGoods makes a record,
 * tagFor hands it to a new view, and the tests read the labels, frames and layer back. Expected
 * widths come from labelWidth, measured in the same font as the labels, so no pixel number of a
 * font is written down here.
 */
#include "goods/GoodsSaleTypeView_iPhone.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "KZLibraries/KZLabel.h"
#include "common/StyleGuide_iPhone.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/NSTextAttributes.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/CALayer.h"

namespace {

// The width a tag label takes for a text: ceil(w + 2) of its width in the small font.
double labelWidth(const std::string& text) {
    NSTextAttributes attributes;
    attributes.font = StyleGuide_iPhone::smallFontStyle();
    return std::ceil(sizeWithAttributes(text, attributes).width + 2);
}

Value saleGoods(const Value& saleType, const Value& transportType) {
    Value record = Value::mutableDictionary({{"goods_name", "Tea"}});
    // An argument that tests false leaves its key out of the record, which is a different input
    // from a key with an empty text.
    if (saleType) record.setObject(saleType, "sale_type_name");
    if (transportType) record.setObject(transportType, "transport_type_name");
    return record;
}

std::shared_ptr<GoodsSaleTypeView_iPhone> tagFor(const Value& record) {
    // The view starts with no size, so any width or height read later was set by setSaleInfo. The
    // origin (30, 40) is not zero so that a test can see it kept.
    auto tag = make<GoodsSaleTypeView_iPhone>(&UIView::initWithFrame, CGRectMake(30, 40, 0, 0));
    tag->setSaleInfo(record);
    return tag;
}

TEST(GoodsSaleTypeView, TextsAreTrimmedAndCutToTwoAndSixCharacters) {
    struct Case {
        Value sale, transport;
        std::string saleShown, transportShown;
    };
    // Spaces go before the cut: cut first, "  新品  " would keep only its two leading blanks. The
    // cut counts characters, not bytes, so the eight of the second transport text become six.
    const Case cases[] = {
        {"Sale", "Bonded warehouse", "Sa", "Bonded"},
        {"  新品  ", " 保税直邮跨境速递 ", "新品", "保税直邮跨境"},
        {"AB", "123456", "AB", "123456"},
        {"X", "Air", "X", "Air"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saleShown + " " + c.transportShown);
        auto tag = tagFor(saleGoods(c.sale, c.transport));
        EXPECT_EQ(tag->saleTypeLabel()->text(), c.saleShown);
        EXPECT_EQ(tag->transportTypeLabel()->text(), c.transportShown);
        const double sale = labelWidth(c.saleShown);
        const double transport = labelWidth(c.transportShown);
        EXPECT_EQ(tag->saleTypeLabel()->frame(), CGRectMake(0, 0, sale, 14));
        // The second half starts where the first ends, and the tag is exactly as wide as the two
        // together.
        EXPECT_EQ(tag->transportTypeLabel()->frame(), CGRectMake(sale, 0, transport, 14));
        EXPECT_EQ(tag->frame(), CGRectMake(30, 40, sale + transport, 14));
        EXPECT_EQ(tag->layer()->cornerRadius(), 2);
    }
}

TEST(GoodsSaleTypeView, LooksOfTheTwoHalvesAndTheBorder) {
    auto tag = tagFor(saleGoods("Sale", "Air"));
    EXPECT_EQ(tag->layer()->borderWidth(), 0.5);
    EXPECT_TRUE(tag->layer()->borderColor()->isEqual(*StyleGuide_iPhone::redTextColor()));
    EXPECT_TRUE(tag->clipsToBounds());
    EXPECT_TRUE(tag->saleTypeLabel()->backgroundColor()->isEqual(*StyleGuide_iPhone::redTextColor()));
    EXPECT_TRUE(tag->saleTypeLabel()->textColor()->isEqual(*StyleGuide_iPhone::lightTextColor()));
    EXPECT_TRUE(tag->transportTypeLabel()->backgroundColor()->isEqual(*UIColor::whiteColor()));
    EXPECT_TRUE(tag->transportTypeLabel()->textColor()->isEqual(*StyleGuide_iPhone::redTextColor()));
    EXPECT_FALSE(tag->saleTypeLabel()->isUserInteractionEnabled());
}

TEST(GoodsSaleTypeView, OneTextFillsTheRedHalfAndNoneLeavesTheTagEmpty) {
    // A lone transport text moves into the first label but keeps its own limit of six characters,
    // hence "Bonded" and not "Bo".
    auto onlyTransport = tagFor(saleGoods(Value(), "Bonded warehouse"));
    EXPECT_EQ(onlyTransport->saleTypeLabel()->text(), "Bonded");
    EXPECT_EQ(onlyTransport->frame().size.width, labelWidth("Bonded"));

    // Three blanks trim to nothing, so this counts as a record with a sale text only.
    auto onlySale = tagFor(saleGoods("New", "   "));
    EXPECT_EQ(onlySale->saleTypeLabel()->text(), "Ne");
    EXPECT_EQ(onlySale->frame().size.width, labelWidth("Ne"));

    // Missing keys, blank texts, values that are not texts and records that are not dictionaries
    // must all end the same way: no width, no rounded corners and no room kept.
    for (const Value& record : {saleGoods(Value(), Value()), saleGoods("", " "), saleGoods(Value::null(), Value::array({})),
                                Value("no record"), Value()}) {
        SCOPED_TRACE(record.description());
        auto tag = tagFor(record);
        EXPECT_EQ(tag->frame().size.width, 0);
        EXPECT_EQ(tag->frame().size.height, 14);
        EXPECT_EQ(tag->layer()->cornerRadius(), 0);
        EXPECT_EQ(GoodsSaleTypeView_iPhone::textWithInfoData(record), "");
    }
}

TEST(GoodsSaleTypeView, ATagShownForOtherGoodsKeepsNothingOfTheGoodsBefore) {
    auto tag = tagFor(saleGoods("Sale", "Air"));
    // The same view is filled again, going from two texts to one and then to none, so each step
    // would show a text or width left from the step before.
    tag->setSaleInfo(saleGoods("New", Value()));
    EXPECT_EQ(tag->transportTypeLabel()->text(), "");
    EXPECT_EQ(tag->frame().size.width, labelWidth("Ne"));
    tag->setSaleInfo(saleGoods(Value(), Value()));
    EXPECT_EQ(tag->saleTypeLabel()->text(), "");
    EXPECT_EQ(tag->frame().size.width, 0);
}

TEST(GoodsSaleTypeView, TheRoomIsTheShortestRunOfLAsWideAsTheTag) {
    for (const Value& record : {saleGoods("Sale", "Air"), saleGoods("新品", "保税直邮跨境速递"), saleGoods(Value(), "Air")}) {
        SCOPED_TRACE(record.description());
        const std::string room = GoodsSaleTypeView_iPhone::textWithInfoData(record);
        const double tagWidth = tagFor(record)->frame().size.width;
        // This has to stop the test, because substr(1) below throws on an empty string.
        ASSERT_FALSE(room.empty());
        EXPECT_EQ(room.find_first_not_of('l'), std::string::npos);
        const auto font = StyleGuide_iPhone::normalFontStyle();
        // The two checks together fix the count: the run covers the tag, and one letter fewer does
        // not. Were an l 3 wide and the tag 40, 14 letters (42) would pass and 13 (39) fall short.
        EXPECT_GE(sizeWithFont(room, font).width, tagWidth);
        EXPECT_LT(sizeWithFont(room.substr(1), font).width, tagWidth);
    }
}

}  // namespace
