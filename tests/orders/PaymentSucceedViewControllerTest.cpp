/*
 * Drives the page shown after a successful payment through the real navigation controller and
 * checks its layout, its two buttons and its grid of suggested goods. The tests share the
 * fixture's root screen and tab bar shell, push recording screens by class name to build a stack,
 * open the page on top, then tap buttons found by their localized titles. What the page did is
 * read back from the resulting stack, from what the recording screens noted and from a saved
 * picture. The table-driven tests pop to the root after a case, so the next one starts from the
 * same stack.
 */
#include "orders/PaymentSucceedViewController_iPhone.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/ScreenMaker.h"
#include "goods/GoodsBlockInfoView_iPhone.h"
#include "goods/GoodsInfoTableViewCell_iPhone.h"
#include "orders/GoodsSKUView_iPhone.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UITableView.h"
#include "tests/core/SavedScreen.h"
#include "tests/orders/PaymentFixture.h"

namespace {

class SuccessPageTest : public PaymentFixture {
protected:
    std::shared_ptr<PaymentSucceedViewController_iPhone> openPage() {
        auto page = make<PaymentSucceedViewController_iPhone>();
        push(page);
        return page;
    }
    // Builds a screen from its registered class name. The fixture's SetUp maps these names to
    // recording classes, so a test can ask the returned object what the page did to it.
    std::shared_ptr<UIViewController> pushNamed(const char* name) {
        auto screen = makeScreenNamed(name);
        push(screen);
        return screen;
    }
    // Looks the button up by its translated title. The cast yields null when nothing matches, so
    // callers assert on the result before reading frames from it.
    std::shared_ptr<UIButton> button(const std::string& key) const {
        return std::dynamic_pointer_cast<UIButton>(driver.find<UIButton>(ViewQuery::text(localized(key))));
    }
};

TEST_F(SuccessPageTest, WithoutSuggestionsThePageIsItsHeaderAlone) {
    const auto page = openPage();
    EXPECT_EQ(page->title(), localized("PaymentSucceed"));
    EXPECT_EQ(page->tableView()->numberOfRowsInSection(0), 0);
    // With no goods the header is 290 high; the suggestions test expects 326, so the
    // "MaybeYouLike" heading accounts for 36 more.
    EXPECT_EQ(page->heightForHeaderInSection(*page->tableView(), 0), 290);
    EXPECT_FALSE(driver.findText(localized("MaybeYouLike")));
    // No way back: no back item and no swipe.
    EXPECT_FALSE(page->navigationItem()->leftBarButtonItem());
    EXPECT_FALSE(page->gestureRecognizerShouldBegin(*std::make_shared<UIPanGestureRecognizer>()));

    const auto order = button("ViewOrder");
    const auto shopping = button("ContinueShopping");
    ASSERT_TRUE(order && shopping);
    const CGRect left = SavedScreen::frameOf(order);
    const CGRect right = SavedScreen::frameOf(shopping);
    EXPECT_EQ(left.size.width, 120);
    EXPECT_EQ(left.size.height, 30);
    EXPECT_EQ(left.origin.x, 27);                 // ceil((320 - 240) / 3)
    // The second button starts at 174 and ends at 294, which leaves 26 on the right: the gap of
    // 26.67 is rounded up twice on the left.
    EXPECT_EQ(right.origin.x, 27 + 120 + 27);
    EXPECT_EQ(left.origin.y, right.origin.y);

    SavedScreen screen(driver.savePNG("payment-succeed"));
    ASSERT_TRUE(screen.loaded());
    const CGRect title = SavedScreen::frameOf(driver.findText(localized("PaymentSucceed")));
    // The red words over the two grey buttons, on the white header; the picture above them.
    EXPECT_GT(screen.count(title, [](const Pixel& p) { return p.red > 200 && p.green < 110; }), 30);
    EXPECT_GT(screen.count(CGRectMake(110, 80, 100, 120), [](const Pixel& p) { return p.red > 200 && p.green < 80; }), 500);
    // Samples a point near the left edge, 4 above the buttons' top, where neither button nor words
    // can lie, so it shows the header's own background.
    EXPECT_TRUE(isWhitePixel(screen.at(5, left.origin.y - 4)));
    EXPECT_GT(screen.count(left, isDarkTextPixel), 20);
    EXPECT_LT(CGRectGetMaxY(left), 64 + 290);
}

TEST_F(SuccessPageTest, ViewOrderLeadsToTheOrdersWaitingForDelivery) {
    struct Case {
        const char* name;
        std::vector<const char*> below;   // screens under the page, from the root up
        // An index into the navigation stack counted from the root screen at 0, so the first
        // screen in `below` stands at 1.
        size_t listAt;                    // where the list stands afterwards
        bool freshList;
        size_t stackSize;
        const char* under;   // the screen the list stands on
    };
    // The stack is searched from the root up, and whichever of the order list or goods detail
    // comes first decides. With root, goods, list, page the goods screen wins: everything above it
    // goes and a new list lands at index 2, although a list was already there. With neither below,
    // the new list goes on top of the page itself, at index 3.
    const Case cases[] = {
        {"a list below is switched and refreshed", {"OrdersViewController_iPhone", "GoodsDetailViewController_iPhone"}, 1,
         false, 2, "UIViewController"},
        {"goods detail met first", {"GoodsDetailViewController_iPhone", "OrdersViewController_iPhone"}, 2, true, 3,
         "GoodsDetailViewController_iPhone"},
        {"neither", {"MyCouponListViewController_iPhone"}, 3, true, 4, "PaymentSucceedViewController_iPhone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::shared_ptr<UIViewController>> below;
        for (const char* name : c.below) below.push_back(pushNamed(name));
        const auto page = openPage();
        ASSERT_TRUE(driver.tap(button("ViewOrder")));
        driver.pump(1.0);
        ASSERT_EQ(navigation->viewControllers().size(), c.stackSize);
        const auto list = std::dynamic_pointer_cast<RecordingOrderList>(navigation->topViewController());
        ASSERT_TRUE(list);
        EXPECT_EQ(navigation->viewControllers()[c.listAt], list);
        EXPECT_EQ(list->states, std::vector<NSInteger>{2});
        // A list that was already on the stack is asked to load once, since it may hold old
        // orders. A new list gets its state but no load request from the page.
        EXPECT_EQ(list->refreshes, c.freshList ? 0 : 1);
        EXPECT_TRUE(navigation->viewControllers()[c.listAt - 1]->isMemberOfClass(c.under));
        if (c.freshList) {
            EXPECT_TRUE(list->hidesBottomBarWhenPushed());
        }
        // Clears the stack for the next case; a list or goods screen left behind would be found by
        // the next search and change its result.
        navigation->popToRootViewControllerAnimated(false);
        driver.pump(0.5);
    }
}

TEST_F(SuccessPageTest, ContinueShoppingReturnsToTheStoreOrTheHomePage) {
    // The home tab is the shell's first: the link router shows it at its root.
    struct Case {
        const char* name;
        NSInteger mode;
        bool storeBelow;
    };
    const Case cases[] = {
        {"quick delivery with its home below", 2, true},
        {"quick delivery without it", 2, false},
        {"the mall, even with a store below", 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delegate->setGoodsSourceType(c.mode);
        std::shared_ptr<UIViewController> store;
        // The store goes in before goods detail, so returning to it must skip a screen rather than
        // pop just one.
        if (c.storeBelow) store = pushNamed("TavioViewController_iPhone");
        pushNamed("GoodsDetailViewController_iPhone");
        openPage();
        ASSERT_TRUE(driver.tap(button("ContinueShopping")));
        driver.pump(1.0);
        // The store is expected only when both conditions hold. In mode 1 the store below is
        // passed over and the root screen is on top.
        EXPECT_EQ(navigation->topViewController(), c.storeBelow && c.mode == 2 ? store : rootScreen);
        navigation->popToRootViewControllerAnimated(false);
        driver.pump(0.5);
    }
}

TEST_F(SuccessPageTest, SuggestedGoodsFillRowsOfTwoTiles) {
    standIn.on("home/recommend", [](const StandInRequest&) {
        return Reply::json(R"({"code":200,"goodses":[{"goods_id":11,"goods_name":"Tea"},{"goods_id":12,"goods_name":"Cup"},)"
                           R"({"goods_id":13,"goods_name":"Pot"}]})");
    });
    const auto page = openPage();
    page->refreshData();
    settle();
    // Three goods at two per row need two rows, the second half filled.
    ASSERT_EQ(page->tableView()->numberOfRowsInSection(0), 2);
    EXPECT_EQ(page->heightForHeaderInSection(*page->tableView(), 0), 326);
    // Two tiles share the width left after 24 points of gaps: (320 - 24) / 2 = 148, plus 93 gives
    // a row of 241.
    EXPECT_EQ(page->heightForRowAtIndexPath(*page->tableView(), NSIndexPath::indexPathForRow(0, 0)), (320 - 24) / 2.0 + 93);
    EXPECT_TRUE(driver.findText(localized("MaybeYouLike")));
    EXPECT_EQ(standIn.requestsTo("home/recommend")[0].parameterText, "user_id=42&access_token=token-42");

    // A table view returns a cell only for a row on screen, so the last row is scrolled into view
    // before its cell is asked for.
    page->tableView()->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0), UITableViewScrollPosition::Bottom, false);
    driver.runUntilIdle();
    const auto last = std::dynamic_pointer_cast<GoodsInfoTableViewCell_iPhone>(
        page->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0)));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->leftGoodsView()->goodsData()["goods_id"].integerValue(), 13);
    // The tag is the goods' position in the whole list: row 1, left tile, gives 1 * 2 + 0 = 2,
    // which is the third item, id 13.
    EXPECT_EQ(last->leftGoodsView()->operationButton()->tag(), 2);
    EXPECT_TRUE(last->rightGoodsView()->isHidden());

    // A refused answer leaves the goods as they are.
    standIn.on("home/recommend", [](const StandInRequest&) { return Reply::json(R"({"code":500})"); });
    page->refreshData();
    settle();
    EXPECT_EQ(page->dataSource().count(), 3u);

    // A tile's goods open goods detail.
    page->didSelectGoodsWithData(*last, last->leftGoodsView()->goodsData());
    driver.pump(1.0);
    const auto detail = std::dynamic_pointer_cast<RecordingLinkTarget>(navigation->topViewController());
    ASSERT_TRUE(detail);
    // The recording target keeps the values it was given under the setter's name, so this proves
    // which goods the tapped tile passed on.
    EXPECT_EQ(detail->received["setGoodsId"].integerValue(), 13);
    EXPECT_TRUE(detail->hidesBottomBarWhenPushed());
}

}  // namespace
