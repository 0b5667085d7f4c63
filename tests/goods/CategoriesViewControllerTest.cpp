#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "KZLibraries/KZRequestEngine.h"
#include "common/BaseViewController_iPhone.h"
#include "common/ProgressHUD_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "goods/CategoriesFilterView_iPhone.h"
#include "goods/CategoriesViewController_iPhone.h"
#include "goods/GoodsBlockInfoView_iPhone.h"
#include "goods/GoodsInfoTableViewCell_iPhone.h"
#include "goods/ThemesViewController_iPhone.h"
#include "KZLibraries/KZBannerView.h"
#include "common/BadgeButton.h"
#include "orders/ShoppingCartNotifications.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITableView.h"
#include "tests/core/PipelineFixture.h"
#include "tests/core/WebScreenFixture.h"
#include "tests/core/SavedScreen.h"
#include "tests/support/ui/UIDriver.h"

namespace {

constexpr const char* kCategories = "/v2.1/plumora/categories";

// Builds one page of 40 goods whose numbers go on from page to page: page 1 starts with id
// 6000000040 and "Lamp 40". Pages 0 and 1 announce a next one and page 2 does not. Without
// sub-categories their key is left out altogether and is not sent as an empty list.
std::string categoryPage(int page, bool subcates) {
    std::string goods = "[";
    for (int i = 0; i < 40; ++i) {
        if (i) goods += ",";
        goods += R"({"goods_id":)" + std::to_string(6000000000LL + page * 40 + i) + R"(,"goods_name":"Lamp )" +
                 std::to_string(page * 40 + i) + R"("})";
    }
    goods += "]";
    return R"({"code":200,"banners":[{"banner_id":1,"title":"Lights","type":"category","content":"12"}],"goodses":)" + goods +
           (subcates ? R"(,"subcates":[{"category_id":7,"catename":"All"},{"category_id":71,"catename":"Desk"}])" : "") +
           R"(,"pagination":{"page_index":)" + std::to_string(page) + R"(,"has_next":)" + (page < 2 ? "1" : "0") + "}}";
}

class CategoriesTest : public PipelineFixture {
protected:
    void SetUp() override {
        PipelineFixture::SetUp();
        delegate->setWindow(driver.window());
        delegate->setNetworkStatus(2);
        delegate->setGoodsSourceType(1);
        answer(true);
    }
    // The two HUD classes are reset through static calls, so what they hold would otherwise pass
    // from one test to the next. This is done before the base fixture is taken down.
    void TearDown() override {
        TipsHUD_iPhone::resetForTesting();
        ProgressHUD_iPhone::resetForTesting();
        PipelineFixture::TearDown();
    }
    // Reads the page number from the request, so one handler serves every page. A request whose
    // page_index is not a number would make std::stoi throw.
    void answer(bool subcates) {
        standIn.on(kCategories, [subcates](const StandInRequest& request) {
            return Reply::json(categoryPage(std::stoi(request.parameters["page_index"]), subcates));
        });
    }
    std::shared_ptr<CategoriesViewController_iPhone> show() {
        auto screen = make<CategoriesViewController_iPhone>();
        screen->setCategoryId(7);
        screen->setIsIndexCate(1);
        // The link's own sort value is there to clash with the one the screen sends. All values
        // are set before the push, because the first request already has to carry them.
        screen->setWebParams(Value::dictionary({{"type", "category"}, {"sort", "x"}}));
        screen->setTitle("T");
        navigation = make<UINavigationController>(&UINavigationController::initWithRootViewController,
                                                  make<BaseViewController_iPhone>());
        driver.showController(navigation);
        navigation->pushViewController(screen, false);
        settle();
        return screen;
    }
    // Waits for the request queue to empty, then for the work that follows the replies. The
    // expectation makes a request that never ends show up as a failure.
    void settle() {
        EXPECT_TRUE(driver.runUntil([] { return KZRequestEngine::sharedRequestQueue().operationCount() == 0; }));
        driver.runUntilIdle();
        driver.pump(1.6);
    }
    // Scrolls to 3.5 table heights before the end of the content, less shortBy. With content of
    // 5000 and a table of 500 that is 3250, and 3249 for a shortBy of 1. Going back to zero first
    // makes every call a real movement, even when the target is the same as last time.
    void scrollTo(const std::shared_ptr<CategoriesViewController_iPhone>& screen, CGFloat shortBy) {
        const auto table = screen->tableView();
        table->setContentOffset(CGPointZero);
        driver.runUntilIdle();
        // The content height must include the page that has just arrived before the target is
        // worked out from it.
        table->layoutIfNeeded();
        table->setContentOffset(CGPointMake(0, table->contentSize().height - 3.5 * table->bounds().size.height - shortBy));
        driver.runUntilIdle();
        settle();
    }
    // Gives the parameters of the latest request; at least one must have been made.
    StandInParameters last() const { return standIn.requestsTo(kCategories).back().parameters; }

    UIDriver driver;
    std::shared_ptr<UINavigationController> navigation;
};

TEST_F(CategoriesTest, TheLinkSendsItsValuesAndSubCategoriesSwitchTheIndexFlag) {
    const auto screen = show();
    // Opening the screen must ask once and no more.
    ASSERT_EQ(standIn.requestsTo(kCategories).size(), 1u);
    EXPECT_EQ(last()["category_id"], "7");
    EXPECT_EQ(last()["is_index_cate"], "1");
    EXPECT_EQ(last()["sort"], "sort_totalsales_desc") << "the named parameter wins over the link's";
    EXPECT_EQ(last()["type"], "category");
    EXPECT_FALSE(screen->filterButton()->isHidden());
    screen->filterButton()->layoutIfNeeded();
    EXPECT_GE(CGRectGetMinX(screen->filterButton()->imageView()->frame()), CGRectGetMaxX(screen->filterButton()->titleLabel()->frame()))
        << "the arrow clear of the title";
    EXPECT_DOUBLE_EQ(screen->tableView()->rectForHeaderInSection(0).size.height, 128);
    const auto showMore = KZLibraries::showMoreView(*screen->tableView());
    ASSERT_TRUE(showMore);
    EXPECT_DOUBLE_EQ(showMore->frame().origin.y, screen->tableView()->contentSize().height) << "under the goods, not over the banner";

    // The tap opens the sheet, and the half second lets it drop before its place is measured.
    ASSERT_TRUE(driver.tap(screen->filterButton()));
    driver.pump(0.5);
    const auto sheet = screen->filterView();
    ASSERT_TRUE(sheet);
    {
        // The banner on top, the sort bar under it and the sheet dropped from the bar's bottom edge.
        const SavedScreen shot(driver.savePNG("category-list-drop-down"));
        ASSERT_TRUE(shot.loaded());
        const CGRect bar = SavedScreen::frameOf(screen->sortBar());
        // Unscrolled, the bar sits under the banner header of 128, at 64 + 128 = 192.
        EXPECT_NEAR(bar.origin.y, 64 + 128, 0.5);
        EXPECT_NEAR(SavedScreen::frameOf(sheet->containerView()).origin.y, CGRectGetMaxY(bar), 0.5);
        // The first request sorted by sales, so that button is the one drawn in red.
        EXPECT_GT(shot.count(SavedScreen::frameOf(screen->salesButton()),
                             [](const Pixel& p) { return p.red > 200 && p.green < 110 && p.blue < 110; }),
                  20);
        EXPECT_TRUE(isWhitePixel(shot.at(200, CGRectGetMaxY(bar) + 17))) << "the first sub-category row";
        EXPECT_LT(shot.at(160, CGRectGetMaxY(bar) + 280 + 40).red, 200) << "dimmed under the sheet";
    }
    // Row 1 is "Desk" with id 71. A sub-category is not the index category, so the flag goes to 0,
    // and the list starts again from page 0.
    sheet->rightTableView()->delegate()->didSelectRowAtIndexPath(*sheet->rightTableView(), NSIndexPath::indexPathForRow(1, 0));
    driver.pump(0.5);
    settle();
    EXPECT_EQ(last()["category_id"], "71");
    EXPECT_EQ(last()["is_index_cate"], "0");
    EXPECT_EQ(last()["page_index"], "0");

    ASSERT_TRUE(driver.tap(screen->filterButton()));
    driver.pump(0.5);
    // Row 0 carries id 7, the category the screen was opened with, and the flag returns to 1. The
    // same sheet object serves both openings.
    sheet->rightTableView()->delegate()->didSelectRowAtIndexPath(*sheet->rightTableView(), NSIndexPath::indexPathForRow(0, 0));
    driver.pump(0.5);
    settle();
    EXPECT_EQ(last()["category_id"], "7");
    EXPECT_EQ(last()["is_index_cate"], "1");
}

TEST_F(CategoriesTest, PagesAreAskedThreeAndAHalfScreensBeforeTheEndAndAFailedOneAgain) {
    const auto screen = show();
    // One point short of the limit nothing is asked, so the count stays at the first request.
    scrollTo(screen, 1);
    EXPECT_EQ(standIn.requestsTo(kCategories).size(), 1u);
    standIn.on(kCategories, [](const StandInRequest&) { return Reply::closeConnection(); });
    // The page is asked for, but the connection closes without a reply: the page index and the 40
    // goods stay as they were.
    scrollTo(screen, 0);
    EXPECT_EQ(last()["page_index"], "1");
    EXPECT_EQ(screen->pageIndex(), 0);
    EXPECT_EQ(screen->categoriesList().count(), 40u);
    answer(true);
    // The same page is asked for again and not the one after it, so no goods are skipped: 40 + 40
    // = 80.
    scrollTo(screen, 0);
    EXPECT_EQ(last()["page_index"], "1");
    EXPECT_EQ(screen->categoriesList().count(), 80u);

    const std::string path = driver.savePNG("category-list");
    SavedScreen shot(path);
    ASSERT_TRUE(shot.loaded());
    // After scrolling, the bar has moved up from 192 and stops at 64.
    EXPECT_NEAR(SavedScreen::frameOf(screen->sortBar()).origin.y, 64, 0.5) << "the sort bar stays pinned";
}

TEST_F(CategoriesTest, WithoutSubCategoriesTheFilterGoesForGood) {
    answer(false);
    const auto screen = show();
    EXPECT_TRUE(screen->filterButton()->isHidden());
    // With the filter gone the three sort buttons stand 95 apart.
    const double xs[] = {35, 130, 225};
    const std::shared_ptr<UIButton> sorts[] = {screen->salesButton(), screen->newestButton(), screen->priceButton()};
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(sorts[i]->frame().origin.x, xs[i]);
    // Later replies do carry sub-categories again, and a new sort order loads one of them, yet the
    // filter must stay hidden.
    answer(true);
    ASSERT_TRUE(driver.tap(screen->newestButton()));
    settle();
    EXPECT_EQ(last()["sort"], "sort_time_desc");
    EXPECT_TRUE(screen->filterButton()->isHidden());
}

// The list inside the app's tab bar shell, where links, goods detail and the cart bar are reached.
class CategoriesInShellTest : public WebScreenFixture {
protected:
    void SetUp() override {
        WebScreenFixture::SetUp();
        delegate->setNetworkStatus(2);
        delegate->setGoodsSourceType(1);
        // Three goods for the id cases: a number, none at all, and a number sent as text. The odd
        // count also leaves the last row half empty.
        answer(R"([{"goods_id":6000000001,"goods_name":"Lamp"},{"goods_name":"No id"},{"goods_id":"6000000003","goods_name":"Desk"}])");
    }
    // One page with no next, so no further page comes between the checks. The two banners lead to
    // a category and to a theme.
    void answer(const std::string& goods) {
        standIn.on(kCategories, [goods](const StandInRequest&) {
            return Reply::json(R"({"code":200,"banners":[{"banner_id":1,"title":"Lights","type":"category","content":"12"},
                {"banner_id":2,"title":"Winter","type":"theme","content":"7000000001"}],"goodses":)" + goods +
                               R"(,"pagination":{"page_index":0,"has_next":0}})");
        });
    }
    std::shared_ptr<CategoriesViewController_iPhone> show() {
        // The shell is built once for each test; a second call pushes another list onto the same
        // stack.
        if (!shell) shell = showShell({make<BaseViewController_iPhone>()});
        auto screen = make<CategoriesViewController_iPhone>();
        screen->setCategoryId(7);
        push(stackOf(shell, 0), screen);
        EXPECT_TRUE(driver.runUntil([] { return KZRequestEngine::sharedRequestQueue().operationCount() == 0; }));
        driver.runUntilIdle();
        driver.pump(1);
        return screen;
    }
    std::shared_ptr<UIViewController> top() const { return stackOf(shell, 0)->topViewController(); }

    // Empty until the first show(), which top() therefore needs.
    std::shared_ptr<UITabbarController_iPhone> shell;
};

TEST_F(CategoriesInShellTest, BannersGoToTheRouterWithTheirContentAsTheId) {
    const auto screen = show();
    ASSERT_EQ(screen->bannerView()->dataSource().size(), 2u);
    screen->didSelectBannerAtIndex(*screen->bannerView(), 0);
    driver.pump(1);
    const auto list = std::dynamic_pointer_cast<CategoriesViewController_iPhone>(top());
    ASSERT_TRUE(list);
    // The opened list has the same type as the one below it, so this shows that a new one was
    // pushed.
    ASSERT_NE(list, screen);
    EXPECT_EQ(list->categoryId(), 12);
    stackOf(shell, 0)->popViewControllerAnimated(false);
    driver.pump(1);

    screen->didSelectBannerAtIndex(*screen->bannerView(), 1);
    driver.pump(1);
    const auto theme = std::dynamic_pointer_cast<ThemesViewController_iPhone>(top());
    ASSERT_TRUE(theme);
    // The theme id lies above 32 bits and must come through whole from the banner's text.
    EXPECT_EQ(theme->themeId(), 7000000001LL);
}

TEST_F(CategoriesInShellTest, AnOddCountHidesTheLastRightTileAndOnlyAGoodsWithAnIdOpens) {
    const auto screen = show();
    const auto table = screen->tableView();
    // The goods are in section 1, two to a row, so three goods need two rows.
    ASSERT_EQ(table->numberOfRowsInSection(1), 2);
    const auto last = std::dynamic_pointer_cast<GoodsInfoTableViewCell_iPhone>(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 1)));
    ASSERT_TRUE(last);
    EXPECT_FALSE(last->leftGoodsView()->isHidden());
    EXPECT_TRUE(last->rightGoodsView()->isHidden());

    const auto first = std::dynamic_pointer_cast<GoodsInfoTableViewCell_iPhone>(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 1)));
    ASSERT_TRUE(first);
    // The right tile of the first row is the goods without an id. It is tapped first, since the
    // good tap covers the list with the detail page.
    ASSERT_TRUE(driver.tap(first->rightGoodsView()));
    driver.pump(1);
    EXPECT_EQ(top(), screen) << "a goods without an id opens nothing";
    ASSERT_TRUE(driver.tap(first->leftGoodsView()));
    driver.pump(1);
    const auto detail = std::dynamic_pointer_cast<RecordingGoodsScreen>(top());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->goodsId, 6000000001LL);
    EXPECT_TRUE(detail->hidesBottomBarWhenPushed());
}

TEST_F(CategoriesInShellTest, TheMallShowsTheCartBadgeAndQuickDeliveryTheCartBarOverAShorterTable) {
    delegate->setCartNumInfo(Value::dictionary({{"cart_num_mall", 3}}));
    {
        const auto screen = show();
        const auto items = screen->navigationItem()->rightBarButtonItems();
        ASSERT_EQ(items.size(), 1u);
        const auto badge = std::dynamic_pointer_cast<BadgeButton>(items[0]->customView());
        ASSERT_TRUE(badge);
        EXPECT_EQ(badge->badgeValue(), "3");
        // A new number alone is not enough for the test: the notification is what tells the screen
        // to read it again.
        delegate->setCartNumInfo(Value::dictionary({{"cart_num_mall", 5}}));
        NSNotificationCenter::defaultCenter().postNotificationName(userShoppingCartDidChangeNotificationName, nullptr);
        driver.runUntilIdle();
        EXPECT_EQ(badge->badgeValue(), "5");
        EXPECT_FALSE(RecordingCartBar::shared()->shown);
        // Takes the first list off the stack, so that the next one is opened under the other
        // source type.
        stackOf(shell, 0)->popViewControllerAnimated(false);
        driver.pump(1);
    }

    // Set before the list is built, because the list is checked for what it shows from the start.
    delegate->setGoodsSourceType(2);
    const auto screen = show();
    EXPECT_TRUE(screen->navigationItem()->rightBarButtonItems().empty()) << "no badge in quick delivery";
    EXPECT_TRUE(RecordingCartBar::shared()->shown);
    const CGFloat full = screen->view()->bounds().size.height;
    // The cart bar takes 50 points from the bottom of the table.
    EXPECT_DOUBLE_EQ(screen->tableView()->frame().size.height, full - 50);
    // Covering the list with another screen hides the bar and gives the table its full height
    // back.
    push(stackOf(shell, 0), make<BaseViewController_iPhone>());
    driver.pump(1);
    EXPECT_FALSE(RecordingCartBar::shared()->shown);
    EXPECT_DOUBLE_EQ(screen->tableView()->frame().size.height, full);
}

}  // namespace
