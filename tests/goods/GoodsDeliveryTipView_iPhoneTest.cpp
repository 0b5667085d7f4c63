/*
 * Puts the panel of delivery ways over a tab bar shell and checks its layout, its opening and
 * closing, its rows and its painted picture. The list is set first, the panel is then added to the
 * shell's view, and show() starts the opening; closing ends with the panel taking itself out of
 * its superview. Opening fades in and then slides the sheet up, closing slides down and then fades
 * out, so most checks depend on how far the manual clock has been pumped. Without a usable list
 * the sheet stays down and only the dimmed screen appears.
 */
#include "goods/GoodsDeliveryTipView_iPhone.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "KZLibraries/KZLabel.h"
#include "goods/GoodsDeliveryTipViewCell_iPhone.h"
#include "platform/foundation/Clock.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITableView.h"
#include "tests/core/SavedScreen.h"
#include "tests/support/ui/UIDriver.h"

namespace {

Value way(NSInteger code, const std::string& title, const std::string& description) {
    return Value::dictionary({{"deliverTypeCode", code}, {"deliverTypeTitle", title}, {"disPlayName", description}});
}

// The middle way has no description and so gets the fixed 72 point row between two measured ones.
// The codes also make the icons alternate: van, shop, van.
Value threeWays() {
    return Value::array({way(54, "Express", "Delivered by courier in two to three days"),
                         way(53, "Pick up in store", ""),
                         way(50, "Same-day delivery", "Within two hours of payment, from nine to nine")});
}

// The panel over a plain tab bar shell, as the delivery section puts it there.
class DeliveryTipPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto page = make<UIViewController>();
        shell->setViewControllers({page});
        driver.showController(shell);
        // The dimmed colour in the picture test is worked out from this white.
        page->view()->setBackgroundColor(UIColor::whiteColor());
    }
    // The frame passed in is small and off the corner on purpose, so a panel that used it would be
    // noticed. The panel is not shown yet: each test calls show() itself when it wants to follow
    // the opening.
    std::shared_ptr<GoodsDeliveryTipView_iPhone> addPanel(const Value& ways) {
        auto panel = make<GoodsDeliveryTipView_iPhone>(&GoodsDeliveryTipView_iPhone::initWithFrame, CGRectMake(5, 5, 10, 10));
        panel->setDataSource(ways);
        shell->view()->addSubview(panel);
        driver.runUntilIdle();
        return panel;
    }
    // On this 568 point screen 568 means the sheet is down and 227.2 means it is up.
    static double sheetTop(const std::shared_ptr<GoodsDeliveryTipView_iPhone>& panel) {
        return panel->containerView()->frame().origin.y;
    }
    // Gives null for a row the table has no cell for at the moment, as well as for a cell of
    // another class, so callers assert on it before use.
    std::shared_ptr<GoodsDeliveryTipViewCell_iPhone> cellAt(const std::shared_ptr<GoodsDeliveryTipView_iPhone>& panel,
                                                           NSInteger row) {
        return std::dynamic_pointer_cast<GoodsDeliveryTipViewCell_iPhone>(
            panel->tableView()->cellForRowAtIndexPath(NSIndexPath(row, 0)));
    }

    // Built before the driver and the shell, so whatever they time runs on this clock.
    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
    UIDriver driver;
    std::shared_ptr<UITabBarController> shell = make<UITabBarController>();
};

TEST_F(DeliveryTipPanelTest, TheSheetTakesSixTenthsOfTheScreenBelowADimmedScreen) {
    auto panel = addPanel(threeWays());
    EXPECT_EQ(panel->frame(), CGRectMake(0, 0, 320, 568)) << "the frame given is not used";
    EXPECT_TRUE(panel->backgroundColor()->isEqual(*UIColor::colorWithWhite(0, 0.3)));
    // 340.8 points: 36 for the title, 256.8 for the table, then 6, the button's 36 and 6 more
    // beneath it. The 84 taken off for the table is the sum of everything but the table.
    const double sheet = 0.6 * 568;
    EXPECT_EQ(panel->containerView()->frame(), CGRectMake(0, 568, 320, sheet)) << "below the screen until shown";
    EXPECT_EQ(panel->titleLabel()->frame(), CGRectMake(0, 0, 320, 36));
    EXPECT_EQ(panel->titleLabel()->text(), "Delivery services");
    EXPECT_EQ(panel->titleLabel()->font()->pointSize(), 14);
    EXPECT_EQ(panel->tableView()->frame(), CGRectMake(0, 36, 320, sheet - 84));
    EXPECT_EQ(panel->tableView()->separatorStyle(), UITableViewCellSeparatorStyle::None);
    EXPECT_EQ(panel->closeButton()->frame(), CGRectMake(16, 36 + sheet - 84 + 6, 288, 36));
    EXPECT_EQ(panel->closeButton()->currentTitle(), "Close");
    EXPECT_TRUE(panel->closeButton()->backgroundImageForState(UIControlStateNormal));
}

// Block animations set their values at once and end on the clock: the sheet's move waits for the fade.
TEST_F(DeliveryTipPanelTest, ShowFadesInThenSlidesTheSheetUp) {
    auto panel = addPanel(threeWays());
    panel->show();
    EXPECT_DOUBLE_EQ(panel->alpha(), 1);
    // The two pumps stop at 0.09 and 0.11, just before and just after the end of the 0.1 second
    // fade.
    driver.pump(0.09);
    EXPECT_EQ(sheetTop(panel), 568) << "the sheet waits for the fade";
    driver.pump(0.02);
    EXPECT_DOUBLE_EQ(sheetTop(panel), 568 - 0.6 * 568);
    // Brings the clock to 0.41, past the slide's 0.3 seconds as well, so no animation may be left
    // on the sheet's layer.
    driver.pump(0.3);
    EXPECT_TRUE(driver.isOnScreen(panel->closeButton()));
    EXPECT_TRUE(panel->containerView()->layer()->animationKeys().empty());
}

TEST_F(DeliveryTipPanelTest, CloseOrATapOnTheDimmedScreenSlidesDownFadesAndGoes) {
    // Both ways out must follow the same course. The first panel has left the shell by the end of
    // its pass, so the second tap cannot hit it.
    for (const bool viaClose : {true, false}) {
        SCOPED_TRACE(viaClose ? "close" : "dimmed screen");
        auto panel = addPanel(threeWays());
        panel->show();
        driver.pump(0.45);
        // The point at y 100 lies above the sheet's top at 227.2, so it meets the dimmed part and
        // not the sheet.
        ASSERT_TRUE(viaClose ? driver.tap(panel->closeButton()) : driver.tapAt(CGPointMake(160, 100)));
        EXPECT_EQ(sheetTop(panel), 568);
        // Stops at 0.29, 0.31 and 0.41 after the tap: still sliding, already fading, then gone. At
        // the middle stop the alpha reads 0 at once, yet the panel must stay in the shell until
        // the fade has run out.
        driver.pump(0.29);
        EXPECT_DOUBLE_EQ(panel->alpha(), 1) << "the fade follows the slide";
        driver.pump(0.02);
        EXPECT_DOUBLE_EQ(panel->alpha(), 0);
        EXPECT_EQ(panel->superview(), shell->view());
        driver.pump(0.1);
        EXPECT_FALSE(panel->superview());
    }
}

TEST_F(DeliveryTipPanelTest, WithoutWaysShowLeavesTheDimmedScreenUntilItIsTapped) {
    // An empty array, no value at all and a dictionary in place of the list all count as no ways.
    for (const Value& ways : {Value::array(), Value(), Value::dictionary({{"deliverTypeTitle", "Express"}})}) {
        SCOPED_TRACE(ways.description());
        auto panel = addPanel(ways);
        panel->show();
        driver.pump(0.5);
        EXPECT_DOUBLE_EQ(panel->alpha(), 1);
        EXPECT_EQ(sheetTop(panel), 568);
        EXPECT_EQ(panel->tableView()->numberOfRowsInSection(0), 0);
        EXPECT_TRUE(driver.isOnScreen(panel));
        // This point would lie on the sheet if it were up, from 227.2 down, so the closing also
        // shows that the sheet is out of the way.
        ASSERT_TRUE(driver.tapAt(CGPointMake(160, 300)));
        driver.pump(0.45);
        EXPECT_FALSE(panel->superview());
    }
}

TEST_F(DeliveryTipPanelTest, OneRowAWayEachAsHighAsItsDescriptionNeeds) {
    auto panel = addPanel(threeWays());
    panel->show();
    driver.pump(0.45);
    const auto table = panel->tableView();
    ASSERT_EQ(table->numberOfRowsInSection(0), 3);
    const Value ways = threeWays();
    // Adds up the expected heights, so every row must begin exactly where the one before it ends.
    double top = 0;
    for (NSInteger row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        const double height = GoodsDeliveryTipViewCell_iPhone::cellHeightWithInfo(ways[static_cast<int>(row)]);
        EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath(row, 0)), CGRectMake(0, top, 320, height));
        top += height;
        const auto cell = cellAt(panel, row);
        // The cells exist only because all three rows fit in the table's visible part; a longer
        // list here would need scrolling first.
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->reuseIdentifier(), "deliveryTipCellIdentifier");
        EXPECT_EQ(cell->selectionStyle(), UITableViewCellSelectionStyle::None);
        EXPECT_EQ(cell->indexPath(), NSIndexPath(row, 0));
        // The cell gets the whole list and not just its own entry, since it needs the length to
        // decide about its line.
        EXPECT_EQ(cell->deliveryData(), ways);
        EXPECT_EQ(cell->titleLabel()->text(), ways[static_cast<int>(row)]["deliverTypeTitle"].stringValue());
    }
    EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath(1, 0)).size.height, 72) << "no description";

    // The panel keeps its own copy of the ways.
    Value mutableWays = Value::mutableArray({way(53, "Pick up", "")});
    panel->setDataSource(mutableWays);
    mutableWays.removeAllObjects();
    // One row and not three shows that the new list has replaced the old one, and one row and not
    // none that emptying the caller's list did not reach the panel.
    EXPECT_EQ(table->numberOfRowsInSection(0), 1);
}

TEST_F(DeliveryTipPanelTest, ThePanelIsAWhiteSheetOfWaysAndARedCloseButtonUnderADimmedScreen) {
    auto panel = addPanel(threeWays());
    panel->show();
    driver.pump(0.45);
    const SavedScreen shot(driver.savePNG("goods-delivery-tips"));
    ASSERT_TRUE(shot.loaded());
    const double top = 568 - 0.6 * 568;

    // Above the sheet the white screen under black at 0.3.
    EXPECT_TRUE(isColour(shot.at(160, 100), 0xB2B2B2, 3)) << shot.at(160, 100);
    EXPECT_TRUE(isColour(shot.at(160, top - 2), 0xB2B2B2, 3));
    EXPECT_TRUE(isNearWhitePixel(shot.at(300, top + 2)));
    // The title in the middle of its row, dark.
    const auto dark = [](const Pixel& p) { return p.red < 120 && p.green < 120 && p.blue < 120; };
    EXPECT_GT(shot.count(CGRectMake(100, top, 120, 36), dark), 60);
    // The left part of the title row must hold no dark pixel, or the title would not be centred.
    EXPECT_EQ(shot.count(CGRectMake(0, top, 80, 36), dark), 0);

    // Each row's icon: the orange van, the green shop, the van again.
    const auto cellTop = [&](NSInteger row) {
        // Turns a row's place in the table into a place on the screen: the sheet's top, the
        // title's 36, then the row's own offset. This holds as long as the table has not been
        // scrolled.
        return top + 36 + panel->tableView()->rectForRowAtIndexPath(NSIndexPath(row, 0)).origin.y;
    };
    // The two ranges cannot overlap, as orange needs red above 220 and green needs it below 90, so
    // a swapped icon fails.
    const auto orange = [](const Pixel& p) { return p.red > 220 && p.green > 100 && p.green < 160 && p.blue < 120; };
    const auto green = [](const Pixel& p) { return p.green > 130 && p.red < 90 && p.blue < 120; };
    EXPECT_GT(shot.count(CGRectMake(16, cellTop(0) + 16, 14, 14), orange), 60);
    EXPECT_GT(shot.count(CGRectMake(16, cellTop(1) + 16, 14, 14), green), 60);
    EXPECT_GT(shot.count(CGRectMake(16, cellTop(2) + 16, 14, 14), orange), 60);
    // The light line under the first two rows, from x 38; none under the last.
    const auto line = [](const Pixel& p) { return isColour(p, 0xDADADA, 6); };
    // 282 is the width from x 38 to the right edge at 320. The count runs over the picture's
    // pixels and not over points, which is why it can pass 500 in an area one point high.
    EXPECT_GT(shot.count(CGRectMake(38, cellTop(1) - 1, 282, 1), line), 500);
    // Stops at x 37, one point short of the line's start, so a softened edge does not count.
    EXPECT_EQ(shot.count(CGRectMake(0, cellTop(1) - 1, 37, 1), line), 0);
    EXPECT_GT(shot.count(CGRectMake(38, cellTop(2) - 1, 282, 1), line), 500);
    // The bottom of the last row, where a line would be drawn if that row had one.
    const double end = cellTop(2) + panel->tableView()->rectForRowAtIndexPath(NSIndexPath(2, 0)).size.height;
    EXPECT_EQ(shot.count(CGRectMake(38, end - 1, 282, 1), line), 0);

    // The red close button with its white title.
    const CGRect close = panel->closeButton()->convertRectToView(panel->closeButton()->bounds(), nullptr);
    // Taken 8 points in from the button's left edge at half its height, clear of the white title,
    // so it reads the button's own colour.
    const Pixel red = shot.at(close.origin.x + 8, CGRectGetMidY(close));
    EXPECT_TRUE(red.red > 240 && red.green < 60 && red.blue < 50) << red;
    EXPECT_GT(shot.count(close, isNearWhitePixel), 60);
}

}  // namespace
