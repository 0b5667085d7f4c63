/*
 * Checks how the account table's cell shares its width between icon, title, subtitle and arrow,
 * and that setting a property changes the views at once. Each test builds its own cell and reads
 * frames straight after a setter, with no layout pass in between. The right edge of the subtitle
 * depends on the arrow alone, its left edge on the width of the title.
 */
#include "account/AccountTableViewCell_iPhone.h"

#include <memory>

#include <gtest/gtest.h>

#include "common/StyleGuide_iPhone.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCellContentView.h"

namespace {

// Built without a table around it, so the frames come from the cell's own initial size.
std::shared_ptr<AccountTableViewCell_iPhone> makeCell() {
    return make<AccountTableViewCell_iPhone>(&AccountTableViewCell_iPhone::initWithStyle,
                                             UITableViewCellStyle::Default, "accountCellIdentifier");
}

// The free space to the right of the subtitle, measured inside the content view. It is the one
// number that shows whether the arrow's room is reserved.
double subtitleGap(const AccountTableViewCell_iPhone& cell) {
    return cell.contentView()->bounds().size.width - CGRectGetMaxX(cell.itemSubTitleLabel()->frame());
}

// The arrow is on from the start, then switched off and on again, to show that the layout follows
// in both directions.
TEST(AccountTableViewCellTest, ArrowSwitchDecidesWhereTheSubtitleEnds) {
    const auto cell = makeCell();
    ASSERT_NE(cell->accessoryView(), nullptr);
    EXPECT_DOUBLE_EQ(subtitleGap(*cell), AccountTableViewCell_iPhone::kArrowGap);

    cell->setShowAccessoryDisclosureIndicator(false);
    EXPECT_EQ(cell->accessoryView(), nullptr);
    EXPECT_DOUBLE_EQ(subtitleGap(*cell), AccountTableViewCell_iPhone::kMargin);
    // The subtitle keeps the title's top and height and starts at its right edge.
    EXPECT_DOUBLE_EQ(cell->itemSubTitleLabel()->frame().origin.y, cell->itemTitleLabel()->frame().origin.y);
    EXPECT_DOUBLE_EQ(cell->itemSubTitleLabel()->frame().size.height, cell->itemTitleLabel()->frame().size.height);
    EXPECT_DOUBLE_EQ(cell->itemSubTitleLabel()->frame().origin.x, CGRectGetMaxX(cell->itemTitleLabel()->frame()));

    cell->setShowAccessoryDisclosureIndicator(true);
    ASSERT_NE(cell->accessoryView(), nullptr);
    EXPECT_DOUBLE_EQ(subtitleGap(*cell), AccountTableViewCell_iPhone::kArrowGap);
}

TEST(AccountTableViewCellTest, PropertiesReachTheLabelsAtOnce) {
    const auto cell = makeCell();
    EXPECT_DOUBLE_EQ(cell->itemSubTitleLabel()->font()->pointSize(), StyleGuide_iPhone::summaryFontStyle()->pointSize());
    EXPECT_DOUBLE_EQ(cell->itemTitleLabel()->font()->pointSize(), StyleGuide_iPhone::normalFontStyle()->pointSize());
    EXPECT_EQ(cell->itemSubTitleLabel()->textAlignment(), NSTextAlignment::Right);
    // Zero lines means no limit, so a long subtitle wraps instead of ending after the first line.
    EXPECT_EQ(cell->itemSubTitleLabel()->numberOfLines(), 0);

    const auto bigger = StyleGuide_iPhone::titleFontStyle();
    cell->setItemSubTitleFont(bigger);
    // The font must be the very object that was set, while the colour below is compared by value,
    // so it does not matter whether each call creates a new colour.
    EXPECT_EQ(cell->itemSubTitleLabel()->font(), bigger);
    cell->setItemTitleColor(StyleGuide_iPhone::redTextColor());
    EXPECT_TRUE(cell->itemTitleLabel()->textColor()->isEqual(*StyleGuide_iPhone::redTextColor()));

    cell->setItemTitle("MyOrders");
    cell->setItemSubTitle("ViewAllOrders");
    EXPECT_EQ(cell->itemTitleLabel()->text(), "MyOrders");
    EXPECT_EQ(cell->itemSubTitleLabel()->text(), "ViewAllOrders");

    const auto icon = UIImage::imageNamed("icon_extension");
    cell->setItemImage(icon);
    EXPECT_EQ(cell->itemImageView()->image(), icon);
    // The icon stays 20 points square, 15 from the left, centred.
    const CGRect iconFrame = cell->itemImageView()->frame();
    EXPECT_DOUBLE_EQ(iconFrame.origin.x, 15);
    EXPECT_DOUBLE_EQ(iconFrame.size.width, 20);
    // Half of the 20-point icon is 10, so its top plus 10 is its centre.
    EXPECT_DOUBLE_EQ(iconFrame.origin.y + 10, cell->contentView()->bounds().size.height / 2);
}

TEST(AccountTableViewCellTest, LongTitlesPushTheSubtitleOverInsteadOfBeingCut) {
    struct Case {
        const char* title;
        bool arrow;
    };
    // Short titles keep the usual hundred points; the longer ones of the account tab and the profile
    // (and a bolder font) take what they need, with or without the arrow, and give it back on reuse.
    for (const Case& c : {Case{"Orders", true}, Case{"Customer service", true}, Case{"Real-name check", false},
                          Case{"Mailing addresses", true}}) {
        SCOPED_TRACE(c.title);
        const auto cell = makeCell();
        cell->setShowAccessoryDisclosureIndicator(c.arrow);
        // Taken before any title is set. A wider title must take its room from the subtitle, so
        // this gap has to stay the same through every later change.
        const double gap = subtitleGap(*cell);
        cell->setItemTitle(c.title);
        const auto& title = *cell->itemTitleLabel();
        // The width the text would take with practically unlimited room, measured in the font the
        // label has now.
        const double needed = title.sizeThatFits(CGSizeMake(1e4, title.frame().size.height)).width;
        EXPECT_GE(title.frame().size.width, needed);
        EXPECT_GE(title.frame().size.width, AccountTableViewCell_iPhone::kTitleWidth);
        EXPECT_DOUBLE_EQ(cell->itemSubTitleLabel()->frame().origin.x, CGRectGetMaxX(title.frame()));
        EXPECT_DOUBLE_EQ(subtitleGap(*cell), gap);

        cell->setItemTitleFont(StyleGuide_iPhone::titleFontStyle());
        // Measured again rather than reusing the earlier value, because the new font changes the
        // width needed.
        EXPECT_GE(title.frame().size.width, title.sizeThatFits(CGSizeMake(1e4, title.frame().size.height)).width);
        EXPECT_DOUBLE_EQ(subtitleGap(*cell), gap);

        cell->setItemTitleFont(StyleGuide_iPhone::normalFontStyle());
        // A short title after a long one, as when a cell is reused: the width must fall back to
        // exactly the usual value, not stay grown.
        cell->setItemTitle("VIP");
        EXPECT_DOUBLE_EQ(title.frame().size.width, AccountTableViewCell_iPhone::kTitleWidth);
        EXPECT_DOUBLE_EQ(cell->itemSubTitleLabel()->frame().origin.x, CGRectGetMaxX(title.frame()));
        EXPECT_DOUBLE_EQ(subtitleGap(*cell), gap);
    }
}

}  // namespace
