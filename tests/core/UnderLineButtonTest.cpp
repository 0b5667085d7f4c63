/*
 * Checks where UnderLineButton puts its bar, which colour the bar takes and when the button asks
 * to be drawn again. Most checks read the computed rectangle, colour or redraw flag straight from
 * a button built by one helper; the last one draws three tabs and counts pixels in the saved
 * picture. The redraw test needs its button in the root view, and it lets the driver go idle
 * before each look at the flag, because drawing is what clears it.
 */
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "common/UnderLineButton.h"
#include "platform/graphics/UIColor.h"
#include "tests/core/SavedScreen.h"
#include "tests/support/ui/WhiteScreenTest.h"

namespace {

using UnderLineButtonTest = WhiteScreenTest<>;

std::shared_ptr<UnderLineButton> tab(const std::string& title, CGRect frame) {
    auto button = UnderLineButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(frame);
    button->setTitle(title, UIControlStateNormal);
    return button;
}

// The button is 40 points high and the bar 1, so the bar starts at 40 - 1 = 39 and spans the full
// width of 100.
TEST_F(UnderLineButtonTest, WithoutColoursTheBarIsOnePointOfTitleColourAcrossTheBottom) {
    auto button = tab("All", CGRectMake(0, 0, 100, 40));
    EXPECT_EQ(button->buttonType(), UIButtonType::Custom);
    EXPECT_TRUE(button->isExclusiveTouch());
    EXPECT_EQ(button->underlineHeight(), 1.0);
    EXPECT_EQ(button->underLineInsets(), UIEdgeInsetsZero);
    EXPECT_EQ(button->underLineRect(), CGRectMake(0, 39, 100, 1));
    EXPECT_TRUE(button->currentUnderLineColor()->isEqual(*button->titleColorForState(UIControlStateNormal)));

    auto made = make<UnderLineButton>();
    EXPECT_FALSE(made->isExclusiveTouch()) << "only the class operation makes it exclusive";
    EXPECT_EQ(made->underlineHeight(), 1.0);
    auto system = UnderLineButton::buttonWithType(UIButtonType::System);
    EXPECT_EQ(system->buttonType(), UIButtonType::System);
}

struct InsetsCase {
    std::string name;
    UIEdgeInsets insets;
    double height;
    CGRect bar;
};
// GoogleTest finds this by its name and prints the case's name in a failure instead of the bytes
// of the struct.
void PrintTo(const InsetsCase& c, std::ostream* os) { *os << c.name; }

class UnderLineInsetsTest : public UnderLineButtonTest, public ::testing::WithParamInterface<InsetsCase> {};

TEST_P(UnderLineInsetsTest, InsetsPlaceTheBar) {
    auto button = tab("All", CGRectMake(0, 0, 100, 40));
    button->setUnderLineInsets(GetParam().insets);
    button->setUnderlineHeight(GetParam().height);
    EXPECT_EQ(button->underLineRect(), GetParam().bar);
}

// The expected top edge is 40 - height + top, with bottom subtracted only while top is zero.
// BottomMovesUp gives 40 - 2 - 4 = 34, and TopWinsOverBottom gives 40 - 1 + 3 = 42, ignoring the
// 4. The width loses both sides: 100 - 10 - 20 = 70. A top inset may push the bar below the
// button's own 40 points.
INSTANTIATE_TEST_SUITE_P(
    Insets, UnderLineInsetsTest,
    ::testing::Values(InsetsCase{"SidesOf12", UIEdgeInsetsMake(0, 12, 0, 12), 1, CGRectMake(12, 39, 76, 1)},
                      InsetsCase{"Thicker", UIEdgeInsetsZero, 2, CGRectMake(0, 38, 100, 2)},
                      InsetsCase{"TopMovesDown", UIEdgeInsetsMake(3, 0, 0, 0), 2, CGRectMake(0, 41, 100, 2)},
                      InsetsCase{"BottomMovesUp", UIEdgeInsetsMake(0, 0, 4, 0), 2, CGRectMake(0, 34, 100, 2)},
                      InsetsCase{"TopWinsOverBottom", UIEdgeInsetsMake(3, 10, 4, 20), 1, CGRectMake(10, 42, 70, 1)}),
    [](const ::testing::TestParamInfo<InsetsCase>& info) { return info.param.name; });

TEST_F(UnderLineButtonTest, TheBarColourFollowsTheState) {
    const auto normalTitle = UIColor::colorWithWhite(0.2, 1);
    const auto selectedTitle = UIColor::colorWithRed(0, 0, 1, 1);
    const auto line = UIColor::colorWithRed(0, 1, 0, 1);
    const auto highlightLine = UIColor::colorWithRed(1, 0, 0, 1);
    auto button = tab("Unused", CGRectMake(0, 0, 100, 40));
    button->setTitleColor(normalTitle, UIControlStateNormal);
    button->setTitleColor(selectedTitle, UIControlStateSelected);

    // Only the title colours: the bar takes the state's.
    EXPECT_TRUE(button->currentUnderLineColor()->isEqual(*normalTitle));
    button->setSelected(true);
    EXPECT_TRUE(button->currentUnderLineColor()->isEqual(*selectedTitle));

    // Selected without a highlight colour: the selected title colour, not the normal bar colour.
    button->setUnderLineColor(line);
    // The button is still selected here, so the new bar colour shows only after the selection is
    // taken off.
    EXPECT_TRUE(button->currentUnderLineColor()->isEqual(*selectedTitle));
    button->setSelected(false);
    EXPECT_TRUE(button->currentUnderLineColor()->isEqual(*line));

    button->setHighlightUnderLineColor(highlightLine);
    button->setHighlighted(true);
    EXPECT_TRUE(button->currentUnderLineColor()->isEqual(*highlightLine));
    button->setHighlighted(false);
    button->setSelected(true);
    // The highlight colour serves both states: highlighted alone above, selected alone here.
    EXPECT_TRUE(button->currentUnderLineColor()->isEqual(*highlightLine));
    // Highlighted and selected together: the title colour of that state (the normal one here).
    button->setHighlighted(true);
    EXPECT_TRUE(button->currentUnderLineColor()->isEqual(*normalTitle));
    button->setHighlighted(false);
    button->setSelected(false);
    button->setEnabled(false);
    // A disabled button ignores the bar colour set earlier and takes its title colour, which falls
    // back to the normal one.
    EXPECT_TRUE(button->currentUnderLineColor()->isEqual(*normalTitle));
}

TEST_F(UnderLineButtonTest, OnlyChangesAskForARedraw) {
    auto button = tab("All", CGRectMake(0, 0, 100, 40));
    // Only a button in the shown view tree gets drawn, and without a drawing the flag would not go
    // down.
    root->addSubview(button);
    button->setUnderLineColor(UIColor::colorWithWhite(0.5, 1));
    button->setUnderLineInsets(UIEdgeInsetsMake(0, 12, 0, 12));
    driver.runUntilIdle();
    ASSERT_FALSE(button->needsDisplay());

    button->setUnderLineColor(UIColor::colorWithWhite(0.5, 1));   // an equal colour, another object
    button->setUnderLineInsets(UIEdgeInsetsMake(0, 12, 0, 12));
    // A height of 1 and no highlight colour are what the button already has, so neither call is a
    // change.
    button->setUnderlineHeight(1);
    button->setHighlightUnderLineColor(nullptr);
    EXPECT_FALSE(button->needsDisplay());

    // The steps build on each other in this order, and each must differ from what the earlier ones
    // left. The insets, for example, go back to zero from the 12 points set above.
    const std::function<void()> changes[] = {
        [&] { button->setUnderLineColor(UIColor::redColor()); },
        [&] { button->setHighlightUnderLineColor(UIColor::redColor()); },
        [&] { button->setUnderLineInsets(UIEdgeInsetsZero); },
        [&] { button->setUnderlineHeight(2); },
        [&] { button->setSelected(true); },
        [&] { button->setHighlighted(true); },
        [&] { button->setTitleColor(UIColor::blackColor(), UIControlStateSelected); },
        [&] { button->setFrame(CGRectMake(0, 0, 120, 40)); },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        SCOPED_TRACE(i);
        changes[i]();
        EXPECT_TRUE(button->needsDisplay());
        // Drawing takes the flag down again, so the next step can't pass on the redraw this one
        // asked for.
        driver.runUntilIdle();
        ASSERT_FALSE(button->needsDisplay());
    }
}

TEST_F(UnderLineButtonTest, ASwitchOfThreeTabsUnderlinesOnlyTheSelectedOne) {
    const auto red = UIColor::colorWithRed(0.996, 0.173, 0.133, 1);
    std::vector<std::shared_ptr<UnderLineButton>> tabs;
    const char* titles[] = {"Unused", "Used", "Expired"};
    for (int i = 0; i < 3; ++i) {
        auto button = tab(titles[i], CGRectMake(10 + 100 * i, 100, 100, 40));
        button->setTitleColor(UIColor::colorWithWhite(0.2, 1), UIControlStateNormal);
        button->setTitleColor(red, UIControlStateSelected);
        // An unselected tab has a clear bar; the selected one takes the highlight colour, so
        // selection alone switches the line on.
        button->setUnderLineColor(UIColor::clearColor());
        button->setHighlightUnderLineColor(red);
        button->setUnderLineInsets(UIEdgeInsetsMake(0, 12, 0, 12));
        button->setUnderlineHeight(2);
        button->setSelected(i == 1);
        root->addSubview(button);
        tabs.push_back(button);
    }
    const SavedScreen screen(driver.savePNG("core-underline-tabs"));
    ASSERT_TRUE(screen.loaded());
    // The tab red comes to about 254, 44 and 34 in bytes, so these limits leave a little room for
    // rounding.
    const auto isRed = [](const Pixel& p) { return p.red > 240 && p.green < 60 && p.blue < 50; };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(titles[i]);
        const double x = 10 + 100 * i;
        // The tab ends at 140 and the bar is 2 high, so it starts at 138; 100 - 12 - 12 leaves 76
        // across.
        const CGRect bar = CGRectMake(x + 12, 138, 76, 2);
        const int red_pixels = screen.count(bar, isRed);
        if (i == 1) {
            // The picture has two pixels to a point each way, four to a square point: 76 * 2 * 4 =
            // 608.
            EXPECT_EQ(red_pixels, 76 * 2 * 4) << "the whole bar";
            // This area stops at 136, two points above the bar, so red pixels in it can't come
            // from the line.
            EXPECT_GT(screen.count(CGRectMake(x, 100, 100, 36), isRed), 20) << "the red title";
        } else {
            EXPECT_EQ(red_pixels, 0);
            EXPECT_EQ(screen.count(bar, isWhitePixel), 76 * 2 * 4) << "a clear bar";
        }
        EXPECT_TRUE(isWhitePixel(screen.at(x + 6, 139))) << "the side inset";
        EXPECT_TRUE(isWhitePixel(screen.at(x + 94, 139)));
        EXPECT_TRUE(isWhitePixel(screen.at(x + 50, 136.5))) << "just above the bar";
    }
}

}  // namespace
