#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "common/BadgeButton.h"
#include "goods/BrandGoodsListViewController_iPhone.h"
#include "goods/GoodsBlockInfoView_iPhone.h"
#include "goods/GoodsInfoTableViewCell_iPhone.h"
#include "goods/SearchHistoryDao.h"
#include "goods/SearchHistoryEntity.h"
#include "orders/GoodsSKUView_iPhone.h"
#include "KZLibraries/KZImageView.h"
#include "platform/foundation/Settings.h"
#include "service/Sqlite3Helper.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWebView.h"
#include "tests/core/SavedScreen.h"
#include "tests/goods/BrandScreensFixture.h"

namespace {

constexpr const char* kGoodsList = "/v2.1/plumora/brandstreet/goodslist";
constexpr const char* kStorePage = "/bbc/app.html";
// Both ids lie above 32 bits (2^32 + 2 and 2^32 + 1), so a path that cut them to 32 bits would
// send 2 and 1 and fail the comparisons of the request text.
constexpr long long kBrandId = 4294967298LL;
constexpr long long kStoreId = 4294967297LL;

// A page of count goods from the first id on, with the brand's record.
std::string brandPage(int page, int count, bool hasNext) {
    std::string goods = "[";
    for (int i = 0; i < count; ++i) {
        if (i) goods += ",";
        // The id tells the page and the place on it: good 1 of page 0 is 9000000001, good 0 of
        // page 1 is 9000000100. With more than 100 goods a page, ids of neighbouring pages would
        // collide.
        goods += R"({"goods_id":)" + std::to_string(9000000000LL + page * 100 + i) + R"(,"goods_name":"Coat )" +
                 std::to_string(page * 100 + i) + R"(","sale_price":"399.00","total_stock":5})";
    }
    goods += "]";
    return R"({"code":200,"brandinfo":{"brand_logo":"","brand_name":"Lumen"},"goodses":)" + goods +
           R"(,"pagination":{"page_index":)" + std::to_string(page) + R"(,"has_next":)" + (hasNext ? "1" : "0") + "}}";
}

// The zero margin leaves no height of the page's own, so header heights are measured from nothing.
const char* const kEmptyPage = "<html><body style=\"margin:0\"></body></html>";

// The screen under test with its two sources of data, the goods list and the introduction page,
// each answered by a handler a test can replace at any time, even with the screen already up.
class BrandGoodsListTest : public BrandScreensFixture {
protected:
    void SetUp() override {
        BrandScreensFixture::SetUp();
        placeWebSiteAsShipped();
        answerGoods(5, false);
        answerPage(kEmptyPage);
    }
    void answerGoods(int count, bool hasNext) {
        // The handler runs long after this call has returned, so it holds copies of both values.
        // It echoes the page index it was asked for, which gives each page goods of its own.
        standIn.on(kGoodsList, [count, hasNext](const StandInRequest& request) {
            return Reply::json(brandPage(std::stoi(request.parameters["page_index"]), count, hasNext));
        });
    }
    void answerPage(const std::string& html) {
        standIn.on(kStorePage, [html](const StandInRequest&) { return Reply::text(html, "text/html; charset=utf-8"); });
    }
    // Only builds the screen, with ids set before its view is shown. The name hides the free make
    // inside this class and its tests, hence the :: before the free one.
    std::shared_ptr<BrandGoodsListViewController_iPhone> make() {
        auto screen = ::make<BrandGoodsListViewController_iPhone>();
        screen->setBrandId(kBrandId);
        screen->setStoreId(kStoreId);
        return screen;
    }
    std::shared_ptr<BrandGoodsListViewController_iPhone> show() {
        auto screen = make();
        push(screen);
        waitForPage(screen);
        return screen;
    }
    // Having stopped loading is not enough: the screen must also have unhidden the web view. The
    // idle run afterwards lets the layout that follows from the page's height finish before a test
    // measures or taps.
    void waitForPage(const std::shared_ptr<BrandGoodsListViewController_iPhone>& screen) {
        EXPECT_TRUE(driver.runUntil([&] { return !screen->webView()->isLoading() && !screen->webView()->isHidden(); }));
        driver.runUntilIdle();
    }
    // Needs at least one recorded request for the goods list, since it reads the last one.
    std::string lastParameter(const std::string& name) const { return standIn.requestsTo(kGoodsList).back().parameters[name]; }
    std::shared_ptr<GoodsInfoTableViewCell_iPhone> row(const std::shared_ptr<BrandGoodsListViewController_iPhone>& screen, NSInteger r) {
        // Null when the row has no cell at the moment, as for a row scrolled out of view, or when
        // its cell is of another type. Tests scroll to a row before asking for it.
        return std::dynamic_pointer_cast<GoodsInfoTableViewCell_iPhone>(
            screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(r, 0)));
    }
};

TEST_F(BrandGoodsListTest, SortButtonsSendTheirCodesAndTurnThePriceTriangle) {
    const auto screen = show();
    ASSERT_EQ(standIn.requestsTo(kGoodsList).size(), 1u);
    // The store is the introduction's business, never the list's.
    EXPECT_EQ(standIn.requestsTo(kGoodsList)[0].parameterText,
              "brand_id=4294967298&page_index=0&sort=sort_totalsales_desc");
    EXPECT_TRUE(screen->salesButton()->isSelected());
    EXPECT_EQ(screen->navigationItem()->title(), "Lumen");
    EXPECT_EQ(screen->brandNameLabel()->text(), "Lumen");

    ASSERT_TRUE(driver.tap(screen->salesButton()));
    settle();
    // Checked after settle(), so a request set off by the tap would have been recorded by now.
    EXPECT_EQ(standIn.requestsTo(kGoodsList).size(), 1u) << "Sales again sends nothing";

    struct Step {
        std::shared_ptr<UIButton> button;
        const char* sort;
        const char* triangle;
    };
    // The steps build on each other: the first tap on price sorts upwards, and each further one
    // turns the direction round. Newest comes last, to show that leaving the price sort puts its
    // triangle back to the default.
    const Step steps[] = {{screen->priceButton(), "sort_price_asc", "icon_triangle_selected_up"},
                          {screen->priceButton(), "sort_price_desc", "icon_triangle_selected_down"},
                          {screen->priceButton(), "sort_price_asc", "icon_triangle_selected_up"},
                          {screen->newestButton(), "sort_time_desc", "icon_triangle_default"}};
    size_t sent = 1;
    for (const auto& step : steps) {
        // Taken before the tap, so the check at the end of the step counts only the page loads
        // this tap caused.
        const size_t pages = standIn.requestsTo(kStorePage).size();
        ASSERT_TRUE(driver.tap(step.button));
        settle();
        waitForPage(screen);
        ASSERT_EQ(standIn.requestsTo(kGoodsList).size(), ++sent) << step.sort;
        EXPECT_EQ(lastParameter("sort"), step.sort);
        EXPECT_EQ(lastParameter("page_index"), "0");
        // Looks at the price button in every step, also when Newest was the one tapped.
        EXPECT_TRUE(shows(screen->priceButton(), step.triangle)) << step.sort;
        EXPECT_TRUE(step.button->isSelected());
        EXPECT_FALSE(screen->salesButton()->isSelected());
        EXPECT_EQ(standIn.requestsTo(kStorePage).size(), pages + 1) << "a new sort reloads the introduction too";
    }
}

TEST_F(BrandGoodsListTest, ANewSortDropsTheListStillOnItsWay) {
    const auto screen = show();
    // The rising-price list is slow; the newest one answers at once with other goods.
    standIn.on(kGoodsList, [](const StandInRequest& request) {
        // The delay counts on the driver's clock, so the reply is held until the test pumps past
        // five seconds. The other branch uses page 1's ids and three goods, so both the count and
        // the first id show whose list is on screen.
        if (request.parameters["sort"] == "sort_price_asc") return Reply::json(brandPage(0, 2, false)).delayedOnClock(5);
        return Reply::json(brandPage(1, 3, false));
    });
    ASSERT_TRUE(driver.tap(screen->priceButton()));
    // Without this wait Newest could be tapped before the price request had left, and there would
    // be no late reply to drop.
    ASSERT_TRUE(driver.runUntil([&] { return standIn.heldReplies() >= 1; })) << "the request goes out as the loop runs";
    ASSERT_TRUE(driver.tap(screen->newestButton()));
    settle();
    // Goes past the five seconds of the held reply, so it has had its chance to overwrite the
    // newer list.
    driver.pump(6);
    settle();
    // The sales list of the first load, the dropped price list and the newest list.
    EXPECT_EQ(standIn.requestsTo(kGoodsList).size(), 3u);
    ASSERT_EQ(screen->goodsList().count(), 3u) << "the late reply of the dropped request is not shown";
    EXPECT_EQ(screen->goodsList()[0]["goods_id"].longLongValue(), 9000000100LL);
    EXPECT_FALSE(screen->isLoading());
}

// The goods are by sales, with more pages; the price sort is chosen and its first page refused or
// lost. The sales goods go as the sort is chosen, the bar stays to choose by while the page is on its
// way and after it failed, and no show-more is offered after; the pull-down asks the price sort's
// first page, or Newest is chosen from the bar and its goods come.
TEST_F(BrandGoodsListTest, ASortWhoseFirstPageFailsLeavesNoGoodsOfTheLastSort) {
    // Two ways to fail, a reply with an error code and a closed connection, each combined with the
    // two ways out of the failure.
    const struct {
        const char* name;
        bool lost;
        bool newestChosen;   // after the failure; else a pull-down
    } rows[] = {{"refused, pulled down", false, false},
                {"lost, pulled down", true, false},
                {"refused, Newest chosen", false, true},
                {"lost, Newest chosen", true, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        bool failing = true;
        const bool lost = row.lost;
        // failing is captured by reference, so clearing it further down changes the answers of
        // this same handler without installing another.
        standIn.on(kGoodsList, [&failing, lost](const StandInRequest& request) {
            const int page = std::stoi(request.parameters["page_index"]);
            const std::string sort = request.parameters["sort"];
            if (sort == "sort_time_desc") return Reply::json(brandPage(page, 4, true));
            if (sort != "sort_price_asc") return Reply::json(brandPage(page, 6, true));
            // The price sort has two goods a page, the sales sort six, the newest four.
            if (!failing) return Reply::json(brandPage(page, 2, true));
            // The delay opens a gap between choosing the sort and its failure, in which the screen
            // is examined. It applies to both kinds of failure.
            return (lost ? Reply::closeConnection() : Reply::json(R"({"code":500,"message":"busy"})")).delayedOnClock(5);
        });
        const auto screen = show();
        ASSERT_EQ(screen->goodsList().count(), 6u);

        ASSERT_TRUE(driver.tap(screen->priceButton()));
        // settle() would not do here, as it waits for the request queue to empty, and the state
        // wanted is the one with the request still out.
        ASSERT_TRUE(driver.runUntil([&] { return standIn.heldReplies() == 1; }));
        driver.runUntilIdle();
        EXPECT_EQ(screen->goodsList().count(), 0u) << "the sales goods while the price page is on its way";
        EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 0);
        EXPECT_FALSE(KZLibraries::pullUpShowMoreEnabled(*screen->tableView()));
        EXPECT_GT(screen->tableView()->rectForHeaderInSection(0).size.height, 30) << "the bar to choose by";

        // Exactly the delay of the held reply, which lets the failure through.
        driver.pump(5);
        ASSERT_TRUE(driver.runUntil([&] { return !screen->isLoading(); })) << "the failure comes";
        settle();
        EXPECT_EQ(screen->goodsList().count(), 0u) << "the sales goods after the failure";
        EXPECT_FALSE(KZLibraries::pullUpShowMoreEnabled(*screen->tableView()));
        EXPECT_FALSE(driver.findText(localized("NoAnyMore")));
        EXPECT_TRUE(screen->priceButton()->isSelected());
        EXPECT_GT(screen->tableView()->rectForHeaderInSection(0).size.height, 30) << "the bar to choose again by";

        // Must come before either way out, or the pull-down's request would fail as well.
        failing = false;
        if (row.newestChosen) {
            ASSERT_TRUE(driver.tap(screen->newestButton())) << "the bar can be touched";
        } else {
            // Calls the table's refresh callback directly in place of a pull-down gesture.
            screen->scrollViewDidRefresh(*screen->tableView());
        }
        ASSERT_TRUE(driver.runUntil([&] { return screen->goodsList().count() > 0; })) << "the chosen sort's goods come";
        settle();
        // The pull-down repeats the sort that was chosen, although its page never came, and does
        // not fall back to sales.
        EXPECT_EQ(lastParameter("sort"), row.newestChosen ? "sort_time_desc" : "sort_price_asc");
        EXPECT_EQ(lastParameter("page_index"), "0");
        // Any other number would mean goods of another sort, or goods left over and added to.
        EXPECT_EQ(screen->goodsList().count(), row.newestChosen ? 4u : 2u);
        EXPECT_TRUE(KZLibraries::pullUpShowMoreEnabled(*screen->tableView()));
        // Takes this row's screen off the stack before the next row builds a new one.
        navigation->popToRootViewControllerAnimated(false);
        driver.runUntilIdle();
    }
}

TEST_F(BrandGoodsListTest, PagesComeThreeAndAHalfScreensBeforeTheEnd) {
    // The second page is only worth asking for when the first says there is a next one.
    answerGoods(40, true);
    const auto screen = show();
    const auto table = screen->tableView();
    // The content height is read next and must already count the rows of the goods that came.
    table->layoutIfNeeded();
    // The offset at which three and a half table heights remain below the top edge. With a table
    // 400 high and content 4000 high it would be 4000 - 1400 = 2600.
    const CGFloat due = table->contentSize().height - 3.5 * table->bounds().size.height;
    // One point short must send nothing. This side is tried first, because a loaded page lengthens
    // the content and moves the limit.
    table->setContentOffset(CGPointMake(0, due - 1));
    driver.runUntilIdle();
    settle();
    EXPECT_EQ(standIn.requestsTo(kGoodsList).size(), 1u);
    table->setContentOffset(CGPointMake(0, due));
    driver.runUntilIdle();
    settle();
    ASSERT_EQ(standIn.requestsTo(kGoodsList).size(), 2u);
    EXPECT_EQ(lastParameter("page_index"), "1");
    // Both pages of 40, so the second was added to the first and did not replace it.
    EXPECT_EQ(screen->goodsList().count(), 80u);
}

// The brand's introduction as wide as the phone, or a 750-point table: a sideways drag over the wider
// one brings its right end into view; an upright drag over either scrolls the goods around it.
TEST_F(BrandGoodsListTest, AnIntroductionWiderThanThePhoneMovesSidewaysWhileUprightDragsScrollTheGoods) {
    for (const CGFloat width : {320, 750}) {
        SCOPED_TRACE(width);
        // Twenty goods make ten rows, enough for the table to have room to scroll.
        answerGoods(20, false);
        answerPage("<html><body style=\"margin:0\"><table width=\"" + std::to_string(static_cast<int>(width)) +
                   "\" style=\"border-spacing:0\"><tr><td style=\"height:150px;padding:0\">Lumen</td></tr></table></body></html>");
        const auto screen = show();
        const auto page = screen->webView()->scrollView();
        // The sizes below are final only once the page has settled.
        ASSERT_TRUE(driver.runUntil([&] { return screen->webView()->isPageSettled(); }));
        EXPECT_EQ(page->contentSize().width, width);
        // The web view is as high as its content, so there is nothing to scroll upright inside it
        // and such a drag is left to the table.
        EXPECT_EQ(page->contentSize().height, screen->webView()->bounds().size.height);
        const CGFloat middle = CGRectGetMidY(driver.visibleRect(screen->webView()));
        ASSERT_TRUE(driver.dragTouch(CGPointMake(300, middle), CGPointMake(20, middle), 0.3));
        // For the 750-point table the right end lies at 750 - 320 = 430, further than the 280
        // points the finger travels, so the glide after the drag has to finish first. For 320 the
        // end is 0 and the page must not move.
        driver.settle(page);
        EXPECT_EQ(page->contentOffset().x, width - 320);
        EXPECT_EQ(screen->tableView()->contentOffset().y, 0);
        ASSERT_TRUE(driver.dragTouch(CGPointMake(160, middle + 100), CGPointMake(160, middle), 0.3));
        driver.settle(screen->tableView());
        EXPECT_GT(screen->tableView()->contentOffset().y, 80);
        // The upright drag leaves the sideways position as it was.
        EXPECT_EQ(page->contentOffset(), CGPointMake(width - 320, 0));
        navigation->popToRootViewControllerAnimated(false);
        driver.runUntilIdle();
    }
}

TEST_F(BrandGoodsListTest, TheIntroductionSetsTheHeaderHeightAndGetsTheSessionOnlyOnTheServicesHosts) {
    // header is the expected height of the whole table header, in which the web view begins at
    // 100.
    struct Case {
        const char* name;
        std::string html;
        bool listed;   // the web site's host among the service's, as shipped; else nobody's
        CGFloat header;
    };
    const Case cases[] = {
        {"an empty page", kEmptyPage, true, 101},
        {"a page 300 high on a host nobody listed", "<html><body style=\"margin:0\"><div style=\"height:300px\"></div></body></html>",
         false, 408},
        // A page that rewrites what scripts read: NaN, infinity and negative sizes count as 0.
        {"a page with hostile sizes",
         "<html><body style=\"margin:0\"><div style=\"height:50px\"></div><script>document.body = "
         "{scrollWidth: NaN, scrollHeight: -40, offsetHeight: Infinity};</script></body></html>",
         true, 101},
    };
    signIn(4294967297LL, "secret-token");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the requests of the row before, so that exactly one page load can be expected.
        standIn.clearRequests();
        // The settings are shared between rows and the second row empties the host list, so it is
        // put back first and then emptied again where the row asks for it.
        placeWebSiteAsShipped();
        if (!c.listed) Settings::shared().set("service_hosts", Value::array({}));
        answerPage(c.html);
        const auto screen = show();
        const auto pages = standIn.requestsTo(kStorePage);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(pages[0].target, "/bbc/app.html?storeId=4294967297");
        EXPECT_EQ(pages[0].header("Host"), "localhost:" + std::to_string(standIn.port())) << "a host of its own";
        // The token and the member id go along only to a listed host; the user is signed in for
        // all rows, so a missing header is due to the host alone.
        EXPECT_EQ(pages[0].hasHeader("x-http-token"), c.listed);
        EXPECT_EQ(pages[0].header("x-http-member") == "4294967297", c.listed);
        if (!c.listed) {
            EXPECT_EQ(pages[0].header("User-Agent"), UIWebView::defaultUserAgent());
        }
        EXPECT_DOUBLE_EQ(screen->headerView()->frame().size.height, c.header);
        EXPECT_EQ(screen->tableView()->tableHeaderView(), screen->headerView());
        EXPECT_DOUBLE_EQ(screen->webView()->frame().origin.y, 100);
    }
}

TEST_F(BrandGoodsListTest, FiveGoodsMakeThreeRowsWhoseButtonsFindTheirGoods) {
    // Built by hand and not with push(), because the cart sheet is looked for on a tab bar
    // controller's view. root and navigation are still set, since top() reads navigation.
    auto shell = ::make<UITabBarController>();
    auto screen = make();
    root = ::make<BaseViewController_iPhone>();
    navigation = ::make<UINavigationController>(&UINavigationController::initWithRootViewController, root);
    shell->setViewControllers({navigation});
    driver.showController(shell);
    navigation->pushViewController(screen, false);
    settle();
    waitForPage(screen);

    // Two goods lie side by side in a row, so the right one of row 0 is index 1, id 9000000001.
    ASSERT_TRUE(driver.tap(row(screen, 0)->rightGoodsView()->goodsButton()));
    settle();
    const auto detail = top<RecordingBrandGoodsDetail>();
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->goodsId, 9000000001LL);
    navigation->popViewControllerAnimated(false);
    driver.runUntilIdle();

    ASSERT_EQ(screen->tableView()->numberOfRowsInSection(0), 3);
    const auto table = screen->tableView();
    table->layoutIfNeeded();
    // Scrolls to the very end, so that the last row has a cell to fetch and its button can be
    // tapped.
    table->setContentOffset(CGPointMake(0, table->contentSize().height - table->bounds().size.height));
    driver.runUntilIdle();
    const auto last = row(screen, 2);
    ASSERT_TRUE(last);
    EXPECT_FALSE(last->leftGoodsView()->isHidden());
    // Five goods fill rows as 0-1, 2-3 and 4 alone, so the right half of the third row is empty
    // and must be hidden.
    EXPECT_TRUE(last->rightGoodsView()->isHidden());
    // The tag is the good's index in the list, by which the button's action finds it.
    EXPECT_EQ(last->leftGoodsView()->operationButton()->tag(), 4);

    // The sheet waits unseen for the goods' details; it lies on the tab shell's view meanwhile.
    const auto sheetOnShell = [&shell]() -> std::shared_ptr<GoodsSKUView_iPhone> {
        for (const auto& view : shell->view()->subviews())
            if (auto sheet = std::dynamic_pointer_cast<GoodsSKUView_iPhone>(view)) return sheet;
        return nullptr;
    };
    ASSERT_TRUE(driver.tap(last->leftGoodsView()->operationButton()));
    const auto sheet = sheetOnShell();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->goodsId(), 9000000004LL);
    EXPECT_TRUE(sheet->isAddToShoppingCart());
    // Taken away so that the last check of this test cannot find this sheet.
    sheet->removeFromSuperview();

    // A button whose tag lies past the list names no goods.
    auto stray = UIButton::buttonWithType(UIButtonType::Custom);
    // The tags in use run from 0 to 4, so 5 is the first one past the end.
    stray->setTag(5);
    screen->addToCartButtonAction(*stray);
    EXPECT_FALSE(sheetOnShell());
}

TEST_F(BrandGoodsListTest, SearchTakesTheSlashesOutOfTheKeyword) {
    struct Case {
        const char* typed;
        const char* searched;   // nothing when empty
    };
    // The last case leaves a single space once the slashes are gone, and that counts as nothing to
    // search for.
    const Case cases[] = {{"a/b", "ab"}, {"///", ""}, {"/ /", ""}};
    // The history is kept by user id, and the same id is used to read it back below.
    signIn(4294967297LL, "token");
    const auto database = std::make_shared<Sqlite3Helper>("plumora.sqlite");
    // Opened before the delegate gets it, so the search finds a usable database when it stores the
    // keyword.
    ASSERT_TRUE(database->openDatabase());
    delegate->setSqlite3Helper(database);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto screen = show();
        screen->searchButtonAction(nullptr);
        driver.runUntilIdle();
        EXPECT_EQ(screen->navigationItem()->titleView(), screen->searchTextField()->superview());
        // Names no field, so it works only if opening the search has given the text field the
        // focus.
        ASSERT_TRUE(driver.type(c.typed));
        ASSERT_TRUE(driver.pressReturn());
        settle();
        // The fixture registers the recording screen under the real list's name; null means that
        // another screen is on top.
        const auto list = top<RecordingKeywordList>();
        if (*c.searched) {
            ASSERT_TRUE(list);
            EXPECT_EQ(list->keyword, c.searched);
            EXPECT_EQ(list->sourceType, 1);
            EXPECT_EQ(screen->searchTextField()->text(), "");
            const auto history = SearchHistoryDao::dao()->selectSearchHistoryWithUserId(4294967297LL);
            ASSERT_TRUE(history && !history->empty());
            // The history keeps the keyword as it was searched, without slashes, not as typed.
            EXPECT_EQ(history->front()->content(), c.searched);
        } else {
            EXPECT_FALSE(list);
            EXPECT_EQ(navigation->topViewController(), screen);
        }
    }
}

TEST_F(BrandGoodsListTest, TheCartButtonShowsOnlyInTheMallMode) {
    struct Case {
        NSInteger mode;
        bool cart;
    };
    for (const Case c : {Case{1, true}, Case{2, false}}) {
        SCOPED_TRACE(c.mode);
        delegate->setGoodsSourceType(c.mode);
        // The count is there in both modes, so a missing button is due to the mode and not to an
        // empty cart.
        delegate->setCartNumInfo(Value::dictionary({{"cart_num_mall", Value(3)}}));
        const auto screen = show();
        std::shared_ptr<BadgeButton> cart;
        for (const auto& item : screen->navigationItem()->rightBarButtonItems()) {
            // The bar may hold other items; the cart is the one whose custom view is a
            // BadgeButton.
            if (auto badge = std::dynamic_pointer_cast<BadgeButton>(item->customView())) cart = badge;
        }
        EXPECT_EQ(cart != nullptr, c.cart);
        if (cart) {
            EXPECT_EQ(cart->badgeValue(), "3");
        }
        navigation->popToRootViewControllerAnimated(false);
        driver.runUntilIdle();
    }
}

TEST_F(BrandGoodsListTest, OfflineWithoutGoodsAFailureShowsTheNoNetworkStateUntilAReloadSucceeds) {
    delegate->setNetworkStatus(0);
    // The network status is just what the app is told; the failure itself comes from the closed
    // connection.
    standIn.on(kGoodsList, [](const StandInRequest&) { return Reply::closeConnection(); });
    const auto screen = make();
    push(screen);
    // The introduction's page finishing reloads the table, and with it the footer that holds Reload: a
    // tap that spans it lands on a button no longer shown. The page is in before the tap.
    waitForPage(screen);
    // Without goods the brand's header is not installed, and a footer at least as high as the
    // screen holds the message and the Reload button.
    EXPECT_NE(screen->tableView()->tableHeaderView(), screen->headerView());
    EXPECT_GE(screen->tableView()->rectForFooterInSection(0).size.height, screen->view()->bounds().size.height);
    ASSERT_TRUE(driver.findText(localized("NoNetworkTip")));
    EXPECT_EQ(screen->pageIndex(), 0);
    EXPECT_FALSE(screen->isLoading());

    // Network and answer are both restored before the tap, as the reload sends its request at
    // once.
    delegate->setNetworkStatus(2);
    answerGoods(5, false);
    ASSERT_TRUE(driver.tapText(localized("Reload")));
    // The request's queue empties before its answer has come back to the main thread, and on a busy
    // machine a settle can end in between: what is checked is waited for.
    ASSERT_TRUE(driver.runUntil([&] { return screen->goodsList().count() == 5u; })) << "the reload's goods arrive";
    settle();
    EXPECT_EQ(screen->tableView()->tableHeaderView(), screen->headerView());
    EXPECT_EQ(screen->goodsList().count(), 5u);
    EXPECT_FALSE(driver.findText(localized("NoNetworkTip")));
}

TEST_F(BrandGoodsListTest, RepliesOfTheWrongShapeShowNothingOfThatPart) {
    struct Case {
        const char* reply;
        size_t goods;
    };
    // In the second reply only the dictionary among three entries counts as a good, hence 1. In
    // the first, goodses is an object and not a list, hence 0.
    const Case cases[] = {
        {R"({"code":200,"brandinfo":"Lumen","goodses":{"goods_id":1},"pagination":7})", 0},
        {R"({"code":200,"brandinfo":null,"goodses":[1,"coat",{"goods_id":"12"}],"pagination":{"page_index":"x"}})", 1},
        {R"({"code":500,"message":"busy"})", 0},
        {R"([1,2,3])", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        const std::string reply = c.reply;
        standIn.on(kGoodsList, [reply](const StandInRequest&) { return Reply::json(reply); });
        const auto screen = make();
        push(screen);
        EXPECT_EQ(screen->goodsList().count(), c.goods);
        // Two goods a row, rounded up: 1 good gives (1 + 1) / 2 = 1 row, and 0 goods give 1 / 2 =
        // 0.
        EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), static_cast<NSInteger>((c.goods + 1) / 2));
        EXPECT_EQ(screen->brandNameLabel()->text(), "");
        EXPECT_FALSE(screen->isLoading());
        // A page index that is no number, or is missing, leaves the screen at page 0.
        EXPECT_EQ(screen->pageIndex(), 0);
    }
}

TEST_F(BrandGoodsListTest, TheHeaderShowsTheRoundLogoTheNameAndTheSortBar) {
    const auto screen = show();
    // The checks read the saved picture, since rounding and colours show only in drawn pixels.
    const std::string path = driver.savePNG("brand-page");
    SavedScreen shot(path);
    ASSERT_TRUE(shot.loaded());
    const CGRect logo = SavedScreen::frameOf(screen->logoImageView());
    EXPECT_DOUBLE_EQ(logo.size.width, 50);
    // Round: the logo's middle is drawn, its corners show the brand picture around it.
    const Pixel corner = shot.at(logo.origin.x + 1, logo.origin.y + 1);
    // A spot left of the logo serves as the reference; the tolerance of 12 allows for the picture
    // changing slightly between the two places.
    const Pixel picture = shot.at(logo.origin.x - 20, logo.origin.y + 10);
    EXPECT_NEAR(corner.red, picture.red, 12);
    EXPECT_NEAR(corner.green, picture.green, 12);
    // Counts pixels instead of comparing glyphs, so the check does not depend on how the text is
    // shaped.
    EXPECT_GT(shot.count(SavedScreen::frameOf(screen->brandNameLabel()), isWhitePixel), 20) << "the white name";
    EXPECT_GT(shot.count(SavedScreen::frameOf(screen->salesButton()),
                         [](const Pixel& p) { return p.red > 200 && p.green < 110 && p.blue < 110; }),
              20)
        << "Sales in red";
}

}  // namespace
