/*
 * Checks the row that shows one way of delivery: its icon, its texts, its height and the line
 * beneath it. A cell is given an index path and the whole list, and picks its own entry by the row
 * number; the list's length also decides whether it draws a line. The height is a static
 * calculation from a single entry and the main screen's width, so it must agree with what the cell
 * lays out later. Entries of a wrong kind must leave an empty row and not a failure.
 */
#include "goods/GoodsDeliveryTipViewCell_iPhone.h"

#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "KZLibraries/KZLabel.h"
#include "common/StyleGuide_iPhone.h"
#include "platform/foundation/Clock.h"
#include "platform/graphics/NSParagraphStyle.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIScreen.h"
#include "tests/support/ui/PixelReading.h"

namespace {

// Long enough to wrap into several lines at 266 points and into fewer at 360, which the height
// test needs.
const char* const kLongDescription =
    "Delivered by the store's own couriers within two hours of payment, every day from nine to nine, "
    "free above 99 and 8 below it";

// Takes Values and not plain types, so a test can pass a number, a text or nothing for a field.
// The description is read from the key "disPlayName", spelled with that capital P.
Value way(Value code, Value title, Value description) {
    Value entry = Value::mutableDictionary();
    entry.setObject(code, "deliverTypeCode");
    entry.setObject(title, "deliverTypeTitle");
    entry.setObject(description, "disPlayName");
    return entry;
}

class DeliveryTipCellTest : public ::testing::Test {
protected:
    // The index path is set before the list, so the cell knows its row when the list arrives and
    // fills it in.
    std::shared_ptr<GoodsDeliveryTipViewCell_iPhone> cellFor(const Value& list, NSInteger row) {
        auto cell = make<GoodsDeliveryTipViewCell_iPhone>(&GoodsDeliveryTipViewCell_iPhone::initWithStyle,
                                                          UITableViewCellStyle::Default, "deliveryTipCellIdentifier");
        cell->setIndexPath(NSIndexPath(row, 0));
        cell->setDeliveryData(list);
        return cell;
    }

    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
};

TEST_F(DeliveryTipCellTest, IconsByTheWaysCode) {
    const auto delivery = UIImage::imageNamed("icon_details_distribution");
    const auto pickup = UIImage::imageNamed("icon_details_pickup");
    ASSERT_TRUE(delivery);
    ASSERT_TRUE(pickup);
    // Covers 50 to 54, the neighbours 49 and 55 on either side, and -53 to show that the sign is
    // not dropped.
    const struct {
        NSInteger code;
        std::shared_ptr<UIImage> icon;
    } cases[] = {{50, delivery}, {51, delivery}, {52, delivery}, {53, pickup}, {54, delivery},
                 {55, nullptr},  {49, nullptr},  {0, nullptr},   {-53, nullptr}};
    // Images are compared as pointers, so this also relies on imageNamed handing out the same
    // object for the same name.
    for (const auto& c : cases) EXPECT_EQ(GoodsDeliveryTipViewCell_iPhone::iconImageWithCode(c.code), c.icon) << c.code;
}

TEST_F(DeliveryTipCellTest, A72PointRowWithoutDescriptionElseTheDescriptionAnd54) {
    // Wraps by character, unlike the section's label, and has to follow the cell's own measuring
    // for the heights below to match.
    const auto measured = [](const std::string& text, double width) {
        return std::ceil(KZLabel::textSizeWithText(text, StyleGuide_iPhone::summaryFontStyle(), {}, 0,
                                                   static_cast<NSInteger>(NSLineBreakMode::ByCharWrapping), 0, 0, 0, 0, width)
                             .height);
    };
    // A missing description, an empty one, a null entry and a plain text in place of an entry all
    // give the same fixed row.
    EXPECT_EQ(GoodsDeliveryTipViewCell_iPhone::cellHeightWithInfo(way(53, "Pick up", Value())), 72);
    EXPECT_EQ(GoodsDeliveryTipViewCell_iPhone::cellHeightWithInfo(way(53, "Pick up", "")), 72);
    EXPECT_EQ(GoodsDeliveryTipViewCell_iPhone::cellHeightWithInfo(Value::null()), 72);
    EXPECT_EQ(GoodsDeliveryTipViewCell_iPhone::cellHeightWithInfo(Value("text")), 72);

    const double tall = GoodsDeliveryTipViewCell_iPhone::cellHeightWithInfo(way(54, "Express", kLongDescription));
    // The two 54s are separate sums. Across, it is 38 to the left of the text and 16 to the right,
    // which leaves 266 of 320; down, it is the 38 above the description and 16 below it.
    EXPECT_EQ(tall, measured(kLongDescription, 320 - 54) + 54);
    EXPECT_GT(tall, 90) << "several lines";
    // Measured in the main screen's width: a wider screen wraps into fewer lines.
    UIScreen::mainScreen()->setBounds(CGRectMake(0, 0, 414, 736));
    // The same entry now has 414 - 54 = 360 points to wrap in. The first height had to be taken
    // before the bounds changed, as the measuring reads the main screen at each call.
    const double wide = GoodsDeliveryTipViewCell_iPhone::cellHeightWithInfo(way(54, "Express", kLongDescription));
    EXPECT_EQ(wide, measured(kLongDescription, 414 - 54) + 54);
    EXPECT_LT(wide, tall);
}

TEST_F(DeliveryTipCellTest, TheRowShowsTheWayAtItsPlaceInTheList) {
    // Row 1 is asked for, so a cell that simply took the first entry would show "Pick up" and
    // fail.
    const Value list = Value::array({way(53, "Pick up", "At the store's desk"), way("54", "Express", kLongDescription)});
    auto cell = cellFor(list, 1);
    EXPECT_EQ(cell->iconImageView()->image(), UIImage::imageNamed("icon_details_distribution")) << "a text code counts";
    EXPECT_EQ(cell->iconImageView()->frame(), CGRectMake(16, 16, 14, 14));
    EXPECT_EQ(cell->titleLabel()->text(), "Express");
    // 266 wide from x 38, so the title ends at 304 and leaves 16 on the right, as much as the icon
    // has on the left.
    EXPECT_EQ(cell->titleLabel()->frame(), CGRectMake(38, 16, 320 - 30 - 24, 18));
    EXPECT_EQ(cell->titleLabel()->font()->pointSize(), 12);
    EXPECT_TRUE(cell->titleLabel()->textColor()->isEqual(*StyleGuide_iPhone::darkTextColor()));
    EXPECT_EQ(cell->descriptionLabel()->text(), kLongDescription);
    const CGRect description = cell->descriptionLabel()->frame();
    EXPECT_EQ(description.origin, CGPointMake(38, 38));
    EXPECT_EQ(description.size.width, 266);
    // The height must be what the label itself needs at 266, so the text is neither cut nor
    // followed by a gap.
    EXPECT_EQ(description.size.height, std::ceil(cell->descriptionLabel()->sizeThatFits(CGSizeMake(266, 0)).height));
    EXPECT_GT(description.size.height, 30);
    EXPECT_TRUE(cell->descriptionLabel()->textColor()->isEqual(*StyleGuide_iPhone::highlightedDarkTextColor()));
    EXPECT_FALSE(cell->titleLabel()->isUserInteractionEnabled());

    // The labels follow the row's width.
    cell->setFrame(CGRectMake(0, 0, 375, 120));
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->titleLabel()->frame().size.width, 375 - 54);

    // Its own copy: a later change of the caller's list does not reach it.
    Value mutableList = Value::mutableArray({way(53, "Pick up", "")});
    auto first = cellFor(mutableList, 0);
    // Emptying the caller's list after the cell has taken it would leave a count of 0 if the two
    // shared their storage.
    mutableList.removeAllObjects();
    EXPECT_EQ(first->deliveryData().count(), 1u);
}

TEST_F(DeliveryTipCellTest, EntriesOfAnotherKindOrPastTheListShowNothing) {
    // Shows that a proper entry does fill the row, so the empty texts below mean something.
    auto cell = cellFor(Value::array({way(53, "Pick up", "At the desk")}), 0);
    ASSERT_EQ(cell->titleLabel()->text(), "Pick up");
    const struct {
        Value list;
        NSInteger row;
    } cases[] = {
        {Value::array({Value::null()}), 0},
        {Value::array({"Express"}), 0},
        {Value::array({way(53, "Pick up", "")}), 3},
        {Value::dictionary({{"deliverTypeTitle", "Express"}}), 0},
        {Value(), 0},
    };
    for (const auto& c : cases) {
        // Each case starts from a filled cell and then gets the bad list, as happens when a table
        // reuses a cell: the old title, description and icon must be cleared and not merely left
        // unset.
        cell = cellFor(Value::array({way(53, "Pick up", "At the desk")}), 0);
        cell->setIndexPath(NSIndexPath(c.row, 0));
        cell->setDeliveryData(c.list);
        EXPECT_EQ(cell->titleLabel()->text(), "") << c.list.description();
        EXPECT_EQ(cell->descriptionLabel()->text(), "");
        EXPECT_FALSE(cell->iconImageView()->image());
    }
    // Entries without their keys: no icon for a missing code, empty texts.
    cell = cellFor(Value::array({Value::dictionary()}), 0);
    EXPECT_FALSE(cell->iconImageView()->image());
    EXPECT_EQ(cell->titleLabel()->text(), "");
}

TEST_F(DeliveryTipCellTest, ALineUnderEveryRowButTheLastOfALongerList) {
    const Value one = Value::array({way(53, "Pick up", "")});
    const Value three = Value::array({way(53, "A", ""), way(54, "B", ""), way(50, "C", "")});
    // A single row keeps its line although it is the last one; only in a list of several does the
    // last row go without.
    EXPECT_TRUE(cellFor(one, 0)->drawsSeparator());
    EXPECT_TRUE(cellFor(three, 0)->drawsSeparator());
    EXPECT_TRUE(cellFor(three, 1)->drawsSeparator());
    EXPECT_FALSE(cellFor(three, 2)->drawsSeparator());

    // Drawn along the bottom edge from x 38, in the light grey of the style guide.
    auto lined = cellFor(three, 1);
    lined->setFrame(CGRectMake(0, 0, 320, 72));
    const auto image = lined->renderedImage();
    ASSERT_TRUE(image);
    const NSData pixels = image->bgraPixels();
    // The picture has two pixels to a point: 72 points give the pixel rows 0 to 143, so 143 is the
    // very bottom. Across, pixel 78 is x 39, just inside the line, and 72 is x 36, just before it.
    const size_t width = image->pixelWidth();
    const Pixel grey{0xDA, 0xDA, 0xDA, 255};
    EXPECT_TRUE(near(pixelAt(pixels, width, 200, 143), grey, 4)) << pixelAt(pixels, width, 200, 143);
    EXPECT_TRUE(near(pixelAt(pixels, width, 78, 143), grey, 4));
    // The cell paints no background of its own here, so a place without the line shows as nearly
    // transparent.
    EXPECT_LT(pixelAt(pixels, width, 72, 143).alpha, 40) << "left of x 38";
    EXPECT_LT(pixelAt(pixels, width, 200, 140).alpha, 40) << "only the bottom point";

    // The same spot in the last row, so the drawing is shown to follow drawsSeparator and not just
    // the flag to be right.
    auto last = cellFor(three, 2);
    last->setFrame(CGRectMake(0, 0, 320, 72));
    const auto unlined = last->renderedImage();
    EXPECT_LT(pixelAt(unlined->bgraPixels(), unlined->pixelWidth(), 200, 143).alpha, 40);
}

}  // namespace
