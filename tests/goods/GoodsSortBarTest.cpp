/*
 * Puts a GoodsSortBar on a test screen, touches its buttons and checks the sort key, the
 * selection, the price triangle and the frames. The action given to the bar only notes the touched
 * button's tag. The test then calls sortButtonTouched itself, since that call changes the sort and
 * its result says whether to load.
 */
#include "goods/GoodsSortBar.h"

#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "common/StyleGuide_iPhone.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "tests/support/ui/WhiteScreenTest.h"

// The sort bar the goods lists share: which sort a run of touches leaves, whether the list must load
// again, the price triangle, and the Filter button's room.
namespace {

class GoodsSortBarTest : public WhiteScreenTest<> {
protected:
    std::shared_ptr<GoodsSortBar> barOfWidth(CGFloat width) {
        // The action captures the fixture, so a bar made here must not be touched after the
        // fixture is gone.
        auto bar = std::make_shared<GoodsSortBar>(
            width, GoodsSortBar::Style{StyleGuide_iPhone::themeBackgroundColor(), StyleGuide_iPhone::normalFontStyle()},
            std::weak_ptr<void>(root), [this](UIControl& sender) { touched = sender.tag(); });
        root->addSubview(bar->view());
        return bar;
    }
    // Stays -1 until a touch gets through to the action.
    NSInteger touched = -1;
};

TEST_F(GoodsSortBarTest, TouchesTurnThePriceOrderAndARepeatedSortLoadsNothing) {
    const auto bar = barOfWidth(320);
    EXPECT_EQ(bar->sortKey(), "sort_totalsales_desc");
    EXPECT_TRUE(bar->salesButton()->isSelected());

    // The steps build on each other and cannot be reordered. Price turns from ascending to
    // descending and back, and is ascending when Newest is chosen. Coming back to it gives
    // ascending again, where a mere turn of the last order would give descending.
    const struct {
        std::shared_ptr<UIButton> button;
        bool loads;
        const char* key;
        const char* triangle;
    } steps[] = {
        {bar->salesButton(), false, "sort_totalsales_desc", "icon_triangle_default"},
        {bar->priceButton(), true, "sort_price_asc", "icon_triangle_selected_up"},
        {bar->priceButton(), true, "sort_price_desc", "icon_triangle_selected_down"},
        {bar->priceButton(), true, "sort_price_asc", "icon_triangle_selected_up"},
        {bar->newestButton(), true, "sort_time_desc", "icon_triangle_default"},
        {bar->newestButton(), false, "sort_time_desc", "icon_triangle_default"},
        {bar->priceButton(), true, "sort_price_asc", "icon_triangle_selected_up"},
        {bar->salesButton(), true, "sort_totalsales_desc", "icon_triangle_default"},
    };
    int index = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(index++);
        // Through the screen: the touch reaches the action given, which asks the bar.
        ASSERT_TRUE(driver.tap(step.button));
        // Shows that the tap arrived at this button before the bar is asked about it.
        EXPECT_EQ(touched, step.button->tag());
        EXPECT_EQ(bar->sortButtonTouched(*step.button), step.loads);
        EXPECT_EQ(bar->sortKey(), step.key);
        EXPECT_EQ(bar->priceButton()->imageForState(UIControlStateNormal), UIImage::imageNamed(step.triangle));
        for (const auto& button : {bar->salesButton(), bar->newestButton(), bar->priceButton()})
            EXPECT_EQ(button->isSelected(), button == step.button);
    }
}

TEST_F(GoodsSortBarTest, TheFilterButtonReachesTheBarsEndAndHiddenLeavesTheThreeSpread) {
    for (const CGFloat width : {320.0, 375.0, 414.0}) {
        SCOPED_TRACE(width);
        const auto bar = barOfWidth(width);
        const auto& filter = bar->addFilterButton(std::weak_ptr<void>(root), [](UIControl&) {});
        EXPECT_DOUBLE_EQ(CGRectGetMaxX(filter->frame()), width);
        EXPECT_LT(CGRectGetMaxX(bar->priceButton()->frame()), filter->frame().origin.x);
        // The even spread is expected only from here on; with the Filter button shown, the three
        // make room for it.
        bar->hideFilterButton();
        EXPECT_TRUE(filter->isHidden());
        // Three buttons 60 wide and four equal gaps across the bar.
        const CGFloat gap = std::ceil((width - 180) / 4);
        // At 375 the gap is ceil(195 / 4) = 49, so the buttons start at 49, 158 and 267.
        EXPECT_DOUBLE_EQ(bar->salesButton()->frame().origin.x, gap);
        EXPECT_DOUBLE_EQ(bar->newestButton()->frame().origin.x, 2 * gap + 60);
        EXPECT_DOUBLE_EQ(bar->priceButton()->frame().origin.x, 3 * gap + 120);
        // Each width gets a bar of its own, so the old one leaves the root before the next is
        // added.
        bar->view()->removeFromSuperview();
    }
}

}  // namespace
