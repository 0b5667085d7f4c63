#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/BaseViewController_iPhone.h"
#include "common/PopoverView.h"
#include "common/StyleGuide_iPhone.h"
#include "common/UIBarButtonItem+Addition.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScrollView.h"
#include "tests/core/BaseScreenFixture.h"
#include "tests/core/SavedScreen.h"

namespace {

// A screen that offers the popover's fifth row, the way root screens of a feature do.
class FiveRowScreen : public BaseViewController_iPhone {
public:
    // Without this override the menu has four rows. The fifth goes home and is titled "Home" in
    // mode 1 and "Mall home" in mode 2.
    NSInteger numberOfRowsInPopoverView(PopoverView&) override { return 5; }
};

class BaseScreenMenuTest : public BaseScreenFixture {
protected:
    // The screen on top of the shell's first stack, with the back item and the "more" item in its bar.
    template <class Screen = BaseViewController_iPhone>
    std::shared_ptr<Screen> showScreenOverHome() {
        // The second root just gives the shell another tab. With the screen pushed, stack 0 holds
        // two controllers, so a pushed cart makes three.
        shell = showShell({make<RecordingHome>(), make<BaseViewController_iPhone>()});
        auto screen = make<Screen>();
        screen->setTitle("Goods");
        // The back item gets an empty target and no action because it is here to be drawn, not
        // tapped.
        screen->navigationItem()->setLeftBarButtonItem(Addition::backButtonWithTarget({}, nullptr));
        screen->navigationItem()->setRightBarButtonItem(screen->moreBarButtonItem());
        push(stackOf(shell, 0), screen);
        return screen;
    }
    // The right bar item must be set before this is called, as it is dereferenced. A custom view
    // that is not a button gives null.
    std::shared_ptr<UIButton> moreButton(const std::shared_ptr<BaseViewController_iPhone>& screen) {
        return std::dynamic_pointer_cast<UIButton>(screen->navigationItem()->rightBarButtonItem()->customView());
    }
    // The screen must already be shown in the driver's window. A failed assertion leaves this
    // helper but not the calling test, which goes on with its next line.
    void openMenu(const std::shared_ptr<BaseViewController_iPhone>& screen) {
        ASSERT_TRUE(driver.tap(moreButton(screen)));
        // Waits out the fade, so that pixels read after this come from a fully shown popover.
        driver.pump(PopoverView::kFadeDuration);
        ASSERT_NE(screen->popoverView(), nullptr);
        ASSERT_NE(screen->popoverView()->superview(), nullptr);
    }
    // Taps the row of that title and lets the popover and any push finish.
    void choose(const std::string& title) {
        ASSERT_TRUE(driver.tapText(title)) << driver.describe();
        driver.pump(1);
    }
    // Searching inside the content view keeps the bar's own buttons out of the count. Callers
    // index the result from the top row down, which the frame check in the first test confirms.
    std::vector<std::shared_ptr<UIButton>> rows(const std::shared_ptr<BaseViewController_iPhone>& screen) {
        return driver.findAll<UIButton>(screen->popoverView()->contentView());
    }

    // Held here so that tests can reach its stacks. A test that calls showShell again must store
    // the new shell, or stackOf would still look into the old one.
    std::shared_ptr<UITabBarController> shell;
};

TEST_F(BaseScreenMenuTest, TheMoreItemOpensFourRowsUnderItsButton) {
    const auto screen = showScreenOverHome();
    const auto button = moreButton(screen);
    ASSERT_NE(button, nullptr);
    EXPECT_NE(button->imageForState(UIControlStateNormal), nullptr);
    openMenu(screen);

    const auto popover = screen->popoverView();
    // The content size does not follow the row count: four rows of 40 fill 160 of its 200 points.
    // The displayed height checked below does follow it, 4 * 40 + 10 = 170.
    EXPECT_EQ(popover->contentSize(), CGSizeMake(100, 200));
    const CGRect buttonOnScreen = SavedScreen::frameOf(button);
    EXPECT_EQ(popover->displayRect().origin.y, CGRectGetMaxY(buttonOnScreen) + 15 + 5);
    // offsetX is the distance from the middle of the box to the middle of the button. A box
    // centred at 250 with an offset of 40 belongs to a button centred at 290.
    EXPECT_EQ(CGRectGetMidX(popover->displayRect()) + popover->offsetX(), CGRectGetMidX(buttonOnScreen));
    EXPECT_EQ(popover->displayRect().size.height, 4 * 40 + 10);

    const std::vector<std::string> titles{"Cart", "Share", "Search", "Scan"};
    const std::vector<std::string> icons{"icon_more_shopcar", "icon_more_share", "icon_more_search", "icon_more_scan"};
    const auto buttons = rows(screen);
    // The count must stop the test when it is wrong, since the loop uses the button's index in two
    // lists of four entries.
    ASSERT_EQ(buttons.size(), 4u);
    for (size_t i = 0; i < buttons.size(); ++i) {
        SCOPED_TRACE(titles[i]);
        const auto& row = buttons[i];
        EXPECT_EQ(row->titleForState(UIControlStateNormal), titles[i]);
        // Compares pointers, so it relies on imageNamed giving the same object for the same name.
        EXPECT_EQ(row->imageForState(UIControlStateNormal), UIImage::imageNamed(icons[i]));
        EXPECT_EQ(row->frame(), CGRectMake(0, 40.0 * static_cast<double>(i), 100, 40));
        EXPECT_EQ(row->contentEdgeInsets(), UIEdgeInsetsMake(0, 10, 0, 10));
        EXPECT_EQ(row->titleEdgeInsets(), UIEdgeInsetsMake(0, 10, 0, 0));
        EXPECT_EQ(row->contentHorizontalAlignment(), UIControlContentHorizontalAlignment::Left);
        EXPECT_TRUE(row->titleColorForState(UIControlStateNormal)->isEqual(*UIColor::whiteColor()));
        EXPECT_TRUE(row->titleLabel()->adjustsFontSizeToFitWidth());
        // The factor is 5/7, so a title too wide for its row shrinks to about 71 percent of its
        // font size at the least.
        EXPECT_DOUBLE_EQ(row->titleLabel()->minimumScaleFactor(), 0.7142857142857143);
    }
}

TEST_F(BaseScreenMenuTest, RenderedTheScreenShowsItsBarAndTheOpenMenuItsRows) {
    delegate->setGoodsSourceType(1);
    const auto screen = showScreenOverHome();
    // Saved before the menu opens, so that the bar and the background are measured uncovered.
    const SavedScreen plain(driver.savePNG("core-base-screen"));
    ASSERT_TRUE(plain.loaded());
    // The theme background below the bar, and the dark back arrow and "more" dots in it.
    const auto isTheme = [](const Pixel& p) { return std::abs(p.red - 246) <= 2 && std::abs(p.blue - 246) <= 2; };
    EXPECT_TRUE(isTheme(plain.at(160, 300))) << plain.at(160, 300);
    const CGRect bar = SavedScreen::frameOf(stackOf(shell, 0)->navigationBar());
    const auto left = SavedScreen::frameOf(screen->navigationItem()->leftBarButtonItem()->customView());
    const auto right = SavedScreen::frameOf(moreButton(screen));
    EXPECT_TRUE(CGRectContainsRect(bar, left) && CGRectContainsRect(bar, right));
    // The frames above prove where the items are placed. Counting dark pixels proves that
    // something was drawn in them.
    EXPECT_GT(plain.count(left, isDarkTextPixel), 10);
    EXPECT_GT(plain.count(right, isDarkTextPixel), 10);
    EXPECT_LT(CGRectGetMidX(left), 60);
    EXPECT_GT(CGRectGetMidX(right), 260);

    openMenu(screen);
    const SavedScreen menu(driver.savePNG("core-base-screen-menu"));
    ASSERT_TRUE(menu.loaded());
    const auto popover = screen->popoverView();
    const CGRect content = popover->contentView()->frame();
    // Each row: the dark box with white ink (icon and title) on its left half.
    for (int row = 0; row < 4; ++row) {
        // Leaves out one point at the top and bottom so that neighbouring rows don't count. Row 2
        // covers 81 to 119 below the content's top.
        const CGRect rowRect = CGRectMake(content.origin.x, content.origin.y + 40 * row + 1, 100, 38);
        // Sampled near the right end, clear of icon and title, so it reads the colour of the box
        // itself.
        const Pixel corner = menu.at(rowRect.origin.x + 98, rowRect.origin.y + 1);
        EXPECT_LT(corner.red, 110) << "row " << row << " " << corner;
        EXPECT_GT(menu.count(CGRectMake(rowRect.origin.x, rowRect.origin.y, 70, 38), isWhitePixel), 20) << "row " << row;
    }
    // The arrow's tip rises above the box towards the button.
    const CGFloat tipX = CGRectGetMidX(popover->displayRect()) + popover->offsetX();
    EXPECT_LT(menu.at(tipX, popover->displayRect().origin.y + 6).red, 150);
    EXPECT_TRUE(isTheme(menu.at(160, 400))) << "the screen around the menu is uncovered";
}

TEST_F(BaseScreenMenuTest, TheCartRowPushesTheMallCartOrPopsBackToIt) {
    delegate->setGoodsSourceType(1);
    const auto screen = showScreenOverHome();
    const auto stack = stackOf(shell, 0);
    openMenu(screen);
    choose("Cart");
    // Home, the screen and the new cart.
    ASSERT_EQ(stack->viewControllers().size(), 3u);
    const auto cart = std::dynamic_pointer_cast<RecordingCart>(stack->topViewController());
    ASSERT_NE(cart, nullptr);
    EXPECT_TRUE(cart->hidesBottomBarWhenPushed());

    // This screen lies above the cart and makes the stack four deep. Choosing the cart row must
    // pop it, giving three again, where a second push would give five.
    const auto above = make<BaseViewController_iPhone>();
    above->navigationItem()->setRightBarButtonItem(above->moreBarButtonItem());
    push(stack, above);
    openMenu(above);
    choose("Cart");
    EXPECT_EQ(stack->viewControllers().size(), 3u);
    EXPECT_EQ(stack->topViewController(), cart) << "back to the cart already on the stack";
}

TEST_F(BaseScreenMenuTest, RowsWithoutAnActionHereLeaveTheStackAlone) {
    for (const auto& [mode, title] : std::vector<std::pair<NSInteger, std::string>>{
             {2, "Cart"}, {0, "Cart"}, {1, "Share"}, {1, "Search"}}) {
        SCOPED_TRACE(title + " in mode " + std::to_string(mode));
        delegate->setGoodsSourceType(mode);
        // A new shell for each pair, so that nothing an earlier row did can be mistaken for the
        // effect of this one.
        const auto screen = showScreenOverHome();
        openMenu(screen);
        choose(title);
        EXPECT_EQ(stackOf(shell, 0)->topViewController(), screen);
        // A row without an action still closes the menu.
        EXPECT_EQ(screen->popoverView()->superview(), nullptr);
    }
    const auto screen = showScreenOverHome();
    // Asks for a row beyond the ones the menu offers. The answer is still a button, just without
    // title and image, so a caller gets a view it can use.
    const auto unknown = std::dynamic_pointer_cast<UIButton>(screen->viewForRowAtIndex(*make<PopoverView>(), 7));
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->titleForState(UIControlStateNormal).value_or(""), "");
    EXPECT_EQ(unknown->imageForState(UIControlStateNormal), nullptr);
}

TEST_F(BaseScreenMenuTest, TheScanRowOpensTheScannerWithTheStoreOfTheQuickDeliveryHome) {
    delegate->setGoodsSourceType(1);
    const auto screen = showScreenOverHome();
    openMenu(screen);
    choose("Scan");
    auto scanner = std::dynamic_pointer_cast<RecordingScanner>(stackOf(shell, 0)->topViewController());
    ASSERT_NE(scanner, nullptr);
    EXPECT_EQ(scanner->detectDelegate(), std::dynamic_pointer_cast<QRDetectViewController_iPhoneDelegate>(screen));
    EXPECT_TRUE(scanner->hidesBottomBarWhenPushed());
    EXPECT_EQ(scanner->goodsSourceType(), 1);
    EXPECT_EQ(scanner->storeCode(), "");

    delegate->setGoodsSourceType(2);
    // The stack's root is now a store home, and its code "S-1024" must reach the scanner. In mode
    // 1 above, the code stayed empty.
    shell = showShell({make<RecordingStoreHome>()});
    const auto inStore = make<BaseViewController_iPhone>();
    inStore->navigationItem()->setRightBarButtonItem(inStore->moreBarButtonItem());
    push(stackOf(shell, 0), inStore);
    openMenu(inStore);
    choose("Scan");
    scanner = std::dynamic_pointer_cast<RecordingScanner>(stackOf(shell, 0)->topViewController());
    ASSERT_NE(scanner, nullptr);
    EXPECT_EQ(scanner->goodsSourceType(), 2);
    EXPECT_EQ(scanner->storeCode(), "S-1024");
}

TEST_F(BaseScreenMenuTest, TheHomeRowGoesToTheMallHomeTab) {
    delegate->setGoodsSourceType(1);
    shell = showShell({make<RecordingHome>(), make<BaseViewController_iPhone>()});
    // Starts on the other tab, so that the change to tab 0 can be seen.
    shell->setSelectedIndex(1);
    driver.runUntilIdle();
    const auto screen = make<FiveRowScreen>();
    screen->navigationItem()->setRightBarButtonItem(screen->moreBarButtonItem());
    push(stackOf(shell, 1), screen);
    openMenu(screen);
    EXPECT_EQ(rows(screen).size(), 5u);
    choose("Home");
    EXPECT_EQ(shell->selectedIndex(), 0u);
    EXPECT_EQ(stackOf(shell, 1)->viewControllers().size(), 1u) << "the tab left is back at its root";
}

TEST_F(BaseScreenMenuTest, InTheQuickDeliveryModeTheHomeRowGoesBackToTheStoresHome) {
    delegate->setGoodsSourceType(2);
    shell = showShell({make<RecordingHome>()});
    const auto stack = stackOf(shell, 0);
    const auto storeHome = make<RecordingStoreHome>();
    push(stack, storeHome);
    push(stack, make<BaseViewController_iPhone>());
    // The stack is now mall home, store home, a plain screen and this one. The row must pop two
    // screens and stop at the store home, not at the root.
    const auto screen = make<FiveRowScreen>();
    screen->navigationItem()->setRightBarButtonItem(screen->moreBarButtonItem());
    push(stack, screen);
    openMenu(screen);
    choose("Mall home");
    EXPECT_EQ(stack->topViewController(), storeHome);

    // Outside the store's stack it is the mall's home again.
    push(stack, make<BaseViewController_iPhone>());
    // Puts the popped screen straight above the mall home, with no store home in between, so the
    // same row now has to go down to the root.
    stack->setViewControllers({stack->viewControllers().front(), screen});
    driver.runUntilIdle();
    openMenu(screen);
    choose("Mall home");
    EXPECT_EQ(stack->viewControllers().size(), 1u);
}

}  // namespace
