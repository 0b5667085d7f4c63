/*
 * Drives the merchant home screen the way a member would, by taps, drags and typing, and checks
 * both what it shows and what it asks the server. The requests are answered by handlers set on
 * standIn, so a test decides what a reply holds, when it arrives and whether it fails, then reads
 * back the recorded requests. The fixture registers a recording goods screen, opens a database and
 * sets the source type before a home is pushed; open() then waits until goods and web page have
 * both finished loading. Replies held on the test clock let a test look at the screen while a
 * request is under way, and pumping that clock lets them go. Tests that open several homes pop the
 * last one first, and clear the recorded requests where they count from zero.
 */
#include "stores/MerchantHomeViewController_iPhone.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/AppDelegate.h"
#include "app/LinkedGoodsScreen.h"
#include "common/BadgeButton.h"
#include "goods/GoodsBlockInfoView_iPhone.h"
#include "goods/GoodsCouponInfoView_iPhone.h"
#include "goods/GoodsInfoTableViewCell_iPhone.h"
#include "goods/SearchHistoryDao.h"
#include "goods/SearchHistoryEntity.h"
#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "orders/GoodsSKUView_iPhone.h"
#include "platform/clients/LocalAnalytics.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UICollectionView.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWebView.h"
#include "service/Sqlite3Helper.h"
#include "tests/core/SavedScreen.h"
#include "tests/stores/StoresScreenFixture.h"

namespace {

// The value is 2^32 + 1, so an id squeezed through a 32-bit integer would come out as 1 and the
// comparisons with "4294967297" would fail.
constexpr int64_t kMerchant = 4294967297;   // beyond 32 bits
constexpr const char* kMerchantPath = "/v2.1/plumora/merchant";
constexpr const char* kTakePath = "coupon/online/receive";

// The goods screen as the merchant home opens it by name: the goods it was given.
class RecordingGoodsDetail : public BaseViewController_iPhone, public LinkedGoodsScreen {
public:
    // The id is the one value kept, since the test only asks which goods was opened. The other
    // setters must exist for the interface but drop what they get.
    void setGoodsId(int64_t goodsId) override { goodsId_ = goodsId; }
    void setSourceId(int64_t) override {}
    void setSource(const Value&) override {}
    void setMerchantId(int64_t) override {}
    // Stays 0 if the screen was pushed without a goods id; the ids made by goods() start at 1, so
    // 0 can't be mistaken for one of them.
    int64_t goodsId_ = 0;
};

// Coupon i gets key_no 10 + i and templateId 9000000000 + i, which needs more than 32 bits. The
// coupon at index 1 is therefore the one sent as template 9000000001.
Value coupons(int count, const char* status = "canget") {
    Value list = Value::mutableArray();
    for (int i = 0; i < count; ++i)
        list.addObject(Value::dictionary({{"coupon_content", "Over 99"}, {"key_no", 10 + i}, {"getstatus", status},
                                          {"merchantId", kMerchant}, {"templateId", 9000000000LL + i}}));
    return list;
}

// Ids run from "from" to from + count - 1. A paged handler passes page * 20 + 1, so page 0 holds 1
// to 20 and page 1 holds 21 to 40, with no id on both.
Value goods(int count, int from = 1) {
    Value list = Value::mutableArray();
    for (int i = 0; i < count; ++i)
        list.addObject(Value::dictionary({{"goods_id", from + i}, {"goods_name", "Linen shirt " + std::to_string(from + i)},
                                          {"sale_price", "59.90"}, {"market_price", "99.00"}, {"total_stock", 9}}));
    return list;
}

// Builds the whole reply as JSON text, so the screen has to parse it as it would a real one.
// has_next travels as 1 or 0, not as a JSON boolean, and the default is a single page 0 with
// nothing after it.
std::string merchantReply(const Value& couponList, const Value& goodsList, int page = 0, bool hasNext = false) {
    return Value::dictionary({{"code", 200},
                              {"merchant_info", Value::dictionary({{"merchant_logo", ""}, {"merchant_name", "Lumen Linen"}})},
                              {"coupons", couponList},
                              {"goodses", goodsList},
                              {"pagination", Value::dictionary({{"page_index", page}, {"has_next", hasNext ? 1 : 0}})}})
        .JSONString();
}

// The text has no fixed height, so tests that need the height measure it with pageHeight() once it
// is laid out.
const char* const kPage =
    "<html><head><title>Lumen Linen</title></head><body><h1>Summer linen</h1><p>New shirts every week.</p>"
    "<p>Free delivery over 99.</p></body></html>";

// Shared ground for the tests: a database, a scripted web page and helpers that open the home,
// wait for it and find its buttons and cells.
class MerchantHomeTest : public StoresScreenFixture {
protected:
    // The base SetUp runs first because the lines after it use the delegate and the server that
    // the base class provides. A test may set a path's handler again later, and the new one then
    // answers.
    void SetUp() override {
        StoresScreenFixture::SetUp();
        placeWebSiteAsShipped();
        // The goods screen is looked up by this name, so registering the recording class under it
        // puts that class on the stack when a goods is opened.
        Class::registerClass<RecordingGoodsDetail>("GoodsDetailViewController_iPhone");
        database = std::make_shared<Sqlite3Helper>("plumora.sqlite");
        ASSERT_TRUE(database->openDatabase());
        storesDelegate->setSqlite3Helper(database);
        // With source type 1 the home carries a cart button; the cart test shows that types 2 and
        // 0 leave it out.
        storesDelegate->setGoodsSourceType(1);
        standIn.on("/bbc/app.html", [](const StandInRequest&) { return Reply::text(kPage, "text/html; charset=utf-8"); });
    }

    // The merchant id is set before the push, so that it is there when the screen loads and sends
    // its first request. A home that doesn't settle is reported but still returned, and the test
    // goes on with it.
    std::shared_ptr<MerchantHomeViewController_iPhone> open() {
        auto home = make<MerchantHomeViewController_iPhone>();
        home->setMerchantId(kMerchant);
        push(home);
        EXPECT_TRUE(settled(home));
        return home;
    }
    // The goods have come, the page has loaded and the pull header has gone back.
    bool settled(const std::shared_ptr<MerchantHomeViewController_iPhone>& home) {
        // Goods and web page load separately, and either may finish last, so both are waited for.
        // A failed load counts as finished too, which lets the failure tests use the same wait.
        const bool done = waitUntil([&] { return !home->isLoading() && !home->webView()->isLoading(); });
        driver.pump(0.5);
        return done;
    }
    std::vector<StandInRequest> merchantRequests() const { return standIn.requestsTo(kMerchantPath); }
    // Needs at least one merchant request already recorded, since back() on an empty vector is
    // undefined.
    std::string lastSort() const { return merchantRequests().back().parameters["sort"]; }
    // Asks the document itself for its height, so the expected header height doesn't rest on font
    // metrics written into a test. Call it only after the page has loaded.
    CGFloat pageHeight(const std::shared_ptr<MerchantHomeViewController_iPhone>& home) {
        return NSString::doubleValue(home->webView()->stringByEvaluatingJavaScriptFromString("document.body.scrollHeight "));
    }
    // Finds the button by its type and not by its place among the bar items; nullptr means that
    // the home shows no cart button.
    std::shared_ptr<BadgeButton> cartButton(const std::shared_ptr<MerchantHomeViewController_iPhone>& home) {
        for (const auto& item : home->navigationItem()->rightBarButtonItems())
            if (auto badge = std::dynamic_pointer_cast<BadgeButton>(item->customView())) return badge;
        return nullptr;
    }
    // Takes the first of the right bar items, whatever its type, and gives nullptr when there are
    // none.
    std::shared_ptr<UIView> moreButton(const std::shared_ptr<MerchantHomeViewController_iPhone>& home) {
        const auto items = home->navigationItem()->rightBarButtonItems();
        return items.empty() ? nullptr : items.front()->customView();
    }
    std::shared_ptr<UICollectionViewCell> couponCell(const std::shared_ptr<MerchantHomeViewController_iPhone>& home, NSInteger index) {
        return home->goodsCouponView()->collectionView()->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(index, 0));
    }

    std::shared_ptr<Sqlite3Helper> database;
};

}  // namespace

// Sales and Newest send nothing when tapped while already chosen, but a second tap on Price turns
// its direction round. The sales sort is in force from the start, so the first tap on it must stay
// silent.
TEST_F(MerchantHomeTest, TheSortBarSendsEachSortOnceAndLeavesThePageAlone) {
    standIn.on("merchant", [](const StandInRequest&) { return Reply::json(merchantReply(coupons(2), goods(6))); });
    const auto home = open();
    ASSERT_EQ(merchantRequests().size(), 1u);
    const auto first = merchantRequests()[0];
    EXPECT_EQ(first.parameters["merchant_id"], "4294967297");
    EXPECT_EQ(first.parameters["page_index"], "0");
    EXPECT_EQ(first.parameters["sort"], "sort_totalsales_desc");
    EXPECT_EQ(first.parameters["keyword"], "");
    EXPECT_EQ(home->title(), "Lumen Linen");
    // The three buttons stand 95 points apart: 35, 130, 225.
    EXPECT_EQ(home->salesButton()->frame().origin.x, 35);
    EXPECT_EQ(home->newestButton()->frame().origin.x, 130);
    EXPECT_EQ(home->priceButton()->frame().origin.x, 225);
    EXPECT_TRUE(home->salesButton()->isSelected());

    struct Step {
        const std::shared_ptr<UIButton>& button;
        // The empty string marks a tap on a sort already in force.
        const char* sort;   // nothing sent for ""
        const char* priceImage;
    };
    // The order matters, as each step starts from the sort the last one left. Price goes up, down
    // and up again; after Newest has been chosen it starts at ascending once more, and its
    // triangle goes back to the default whenever another sort is in force.
    const Step steps[] = {
        {home->salesButton(), "", "icon_triangle_default"},
        {home->priceButton(), "sort_price_asc", "icon_triangle_selected_up"},
        {home->priceButton(), "sort_price_desc", "icon_triangle_selected_down"},
        {home->priceButton(), "sort_price_asc", "icon_triangle_selected_up"},
        {home->newestButton(), "sort_time_desc", "icon_triangle_default"},
        {home->newestButton(), "", "icon_triangle_default"},
        {home->priceButton(), "sort_price_asc", "icon_triangle_selected_up"},
        {home->salesButton(), "sort_totalsales_desc", "icon_triangle_default"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.sort) + " " + step.priceImage);
        // Counted afresh at each step, so a tap that sends two requests fails here as surely as
        // one that sends none.
        const size_t before = merchantRequests().size();
        ASSERT_TRUE(driver.tap(step.button));
        ASSERT_TRUE(settled(home));
        if (*step.sort) {
            ASSERT_EQ(merchantRequests().size(), before + 1);
            EXPECT_EQ(lastSort(), step.sort);
            // A new sort starts the list again from its first page.
            EXPECT_EQ(merchantRequests().back().parameters["page_index"], "0");
        } else {
            EXPECT_EQ(merchantRequests().size(), before);
        }
        EXPECT_TRUE(step.button->isSelected());
        EXPECT_EQ(home->priceButton()->imageForState(UIControlStateNormal), UIImage::imageNamed(step.priceImage));
    }
    EXPECT_EQ(standIn.requestsTo("/bbc/app.html").size(), 1u) << "a sort reloads the goods, not the page";
}

// Five goods make three rows of up to two, the last with only its left half filled. Buttons carry
// the goods' index in the whole list as their tag, and that index has to lead back to the right
// goods.
TEST_F(MerchantHomeTest, GoodsGoTwoARowAndOpenTheirDetailOrTheChooser) {
    standIn.on("merchant", [](const StandInRequest&) { return Reply::json(merchantReply(Value::array(), goods(5))); });
    standIn.on("goods/detail", [](const StandInRequest&) { return Reply::json(R"({"code":500})"); });
    const auto home = open();
    const auto& table = home->tableView();
    ASSERT_EQ(table->numberOfRowsInSection(0), 3);
    for (NSInteger row = 0; row < 3; ++row)
        EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0)).size.height, 241);
    // Brings the third row into view, so that the table has a cell to hand out for it.
    table->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(2, 0), UITableViewScrollPosition::Bottom, false);
    const auto last = std::dynamic_pointer_cast<GoodsInfoTableViewCell_iPhone>(
        table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(2, 0)));
    ASSERT_NE(last, nullptr);
    EXPECT_FALSE(last->leftGoodsView()->isHidden());
    EXPECT_TRUE(last->rightGoodsView()->isHidden());
    // Row 2 on the left is index 2 * 2 + 0 = 4, counted from zero, which is the goods with id 5.
    EXPECT_EQ(last->leftGoodsView()->operationButton()->tag(), 4);

    // The add-to-cart button of the fifth goods lays the chooser over the shell.
    last->leftGoodsView()->operationButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // The query takes offscreen views in as well, so the sheet is found even if it isn't yet
    // inside the screen.
    const auto sheet = driver.find<GoodsSKUView_iPhone>(ViewQuery().includingOffscreen());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->goodsId(), 5);
    EXPECT_TRUE(sheet->isAddToShoppingCart());
    EXPECT_EQ(sheet->superview(), shell->view());
    // The sheet has to go before the next check, which expects to find no sheet at all and would
    // otherwise find this one.
    sheet->removeFromSuperview();

    // A tag past the list does nothing.
    auto stray = UIButton::buttonWithType(UIButtonType::Custom);
    // The list holds indexes 0 to 4, so 5 is the first one past its end.
    stray->setTag(5);
    home->addCartButtonAction(*stray);
    EXPECT_EQ(driver.find<GoodsSKUView_iPhone>(ViewQuery().includingOffscreen()), nullptr);

    // A goods opens its detail.
    table->setContentOffset(CGPointZero);
    const auto first = std::dynamic_pointer_cast<GoodsInfoTableViewCell_iPhone>(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
    // The right half of row 0 is the second goods, hence id 2 below. The cell's delegate is called
    // directly, with the data the cell itself holds.
    first->delegate()->didSelectGoodsWithData(*first, first->rightGoodsView()->goodsData());
    // Gives the push time to finish before the top of the stack is read.
    driver.pump(1);
    const auto detail = std::dynamic_pointer_cast<RecordingGoodsDetail>(stack->topViewController());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->goodsId_, 2);
    EXPECT_TRUE(detail->hidesBottomBarWhenPushed());
}

// A page that fails must not move the page index on: page 1 fails once, is asked for again and
// then adds its goods a single time.
TEST_F(MerchantHomeTest, AFailedLaterPageIsAskedAgainAndTheEndShowsNothingMore) {
    int failures = 1;
    standIn.on("merchant", [&failures](const StandInRequest& r) {
        const int page = std::stoi(r.parameters["page_index"]);
        // The page is tested first, so only requests for page 1 use up the failure. The first of
        // them finds failures at 1 and gets a 500; the next finds 0 and is served.
        if (page == 1 && failures-- > 0) return Reply::status(500);
        // Page 0 says there is more and page 1 says there isn't, so the list ends at 40 goods.
        return Reply::json(merchantReply(Value::array(), goods(20, page * 20 + 1), page, page < 1));
    });
    const auto home = open();
    const auto& table = home->tableView();
    EXPECT_TRUE(KZLibraries::pullUpShowMoreEnabled(*table));
    // Goes to the top before going to the end. After a failed page the table may still stand at
    // the end, and setting the same offset again would be no move at all.
    const auto toEnd = [&] {
        table->setContentOffset(CGPointZero);
        table->setContentOffset(CGPointMake(0, table->contentSize().height - table->bounds().size.height));
    };
    toEnd();
    ASSERT_TRUE(settled(home));
    EXPECT_EQ(merchantRequests().back().parameters["page_index"], "1");
    // The index still names the last page that arrived, which is why the next try asks for page 1
    // and not page 2.
    EXPECT_EQ(home->pageIndex(), 0u);
    EXPECT_EQ(home->goodsList().count(), 20u);
    toEnd();
    ASSERT_TRUE(settled(home));
    EXPECT_EQ(merchantRequests().back().parameters["page_index"], "1") << "the same page again";
    // 20 from page 0 and 20 from page 1; the failed try added nothing.
    EXPECT_EQ(home->goodsList().count(), 40u);
    EXPECT_FALSE(KZLibraries::pullUpShowMoreEnabled(*table));
    ASSERT_NE(table->tableFooterView(), nullptr);
    EXPECT_NE(driver.find(ViewQuery::text(localized("NoAnyMore")).includingOffscreen()), nullptr);
}

// The shop's goods are listed by sales with more pages; another sort is chosen or a word searched, and
// that first page is refused or lost. No goods of the last sort or word stay, neither while the page
// is on its way nor after, and no show-more is offered; the sort bar stays all along to choose by.
// Asked again (a pull-down, the word searched again), the chosen sort or word brings its goods; Newest
// chosen from the bar brings the newest, under the word searched.
TEST_F(MerchantHomeTest, ASortOrWordWhoseFirstPageFailsLeavesNoGoodsOfTheLastOne) {
    // One way of choosing and one way of asking again. A request whose "parameter" equals "chosen"
    // is the one that fails; the rest are answered with goods.
    struct Row {
        const char* name;
        const char* parameter;
        const char* chosen;
        std::function<void(MerchantHomeViewController_iPhone&)> choose;
        std::function<void(MerchantHomeViewController_iPhone&)> again;
        bool newestAgain;   // again is Newest from the bar
    };
    // Calls the refresh handler directly instead of dragging the table, which is empty at that
    // point.
    const auto pullDown = [](MerchantHomeViewController_iPhone& home) { home.scrollViewDidRefresh(*home.tableView()); };
    // A failed ASSERT only leaves this lambda, not the test that called it.
    const auto tapNewest = [this](MerchantHomeViewController_iPhone& home) {
        ASSERT_TRUE(driver.tap(home.newestButton())) << "the bar can be touched";
    };
    const auto searchLinen = [](MerchantHomeViewController_iPhone& home) { home.searchWithKeyword("linen"); };
    const auto tapPrice = [this](MerchantHomeViewController_iPhone& home) { ASSERT_TRUE(driver.tap(home.priceButton())); };
    const Row rows[] = {
        {"the price sort, pulled down", "sort", "sort_price_asc", tapPrice, pullDown, false},
        {"the price sort, then Newest", "sort", "sort_price_asc", tapPrice, tapNewest, true},
        {"a word, searched again", "keyword", "linen", searchLinen, searchLinen, false},
        {"a word, pulled down", "keyword", "linen", searchLinen, pullDown, false},
        {"a word, then Newest", "keyword", "linen", searchLinen, tapNewest, true},
    };
    for (const Row& row : rows) {
        for (const bool lost : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (lost ? ", the page lost" : ", the page refused"));
            const std::string parameter = row.parameter, chosen = row.chosen;
            bool failing = true;
            // The strings are copied, but failing is taken by reference, so clearing it later
            // changes the answers without setting a new handler.
            standIn.on("merchant", [&failing, parameter, chosen, lost](const StandInRequest& r) {
                const int page = std::stoi(r.parameters["page_index"]);
                // The opening page comes through here, and so does Newest after a failed price
                // sort, because its sort is no longer the chosen one. That is why that row ends
                // with 20 goods and the others with 2.
                if (r.parameters[parameter] != chosen) return Reply::json(merchantReply(Value::array(), goods(20, page * 20 + 1), page, true));
                if (!failing) {
                    // Different ids tell the two answers apart: under the word "linen", Newest
                    // brings 801 and any other sort brings 901.
                    const int first = r.parameters["sort"] == "sort_time_desc" ? 801 : 901;
                    return Reply::json(merchantReply(Value::array(), goods(2, first), page, true));
                }
                // Held for five seconds, so the screen can be examined between the choice and its
                // failure.
                return (lost ? Reply::closeConnection() : Reply::json(R"({"code":500})")).delayedOnClock(5);
            });
            const auto home = open();
            const auto& table = home->tableView();
            ASSERT_EQ(home->goodsList().count(), 20u);
            ASSERT_TRUE(KZLibraries::pullUpShowMoreEnabled(*table));

            row.choose(*home);
            // A held reply proves the request has reached the server; without this wait the checks
            // below might run before it was sent.
            ASSERT_TRUE(waitUntil([&] { return standIn.heldReplies() == 1; })) << "the choice is asked";
            driver.runUntilIdle();
            EXPECT_EQ(merchantRequests().back().parameters[parameter], chosen);
            EXPECT_EQ(home->goodsList().count(), 0u) << "the last goods while the page is on its way";
            EXPECT_EQ(table->numberOfRowsInSection(0), 0);
            EXPECT_FALSE(KZLibraries::pullUpShowMoreEnabled(*table));
            EXPECT_GT(table->rectForHeaderInSection(0).size.height, 30) << "the sort bar to choose by";

            // Moves the clock past the delay, which lets the failure through.
            driver.pump(5);
            ASSERT_TRUE(settled(home));
            EXPECT_EQ(home->goodsList().count(), 0u) << "the last goods after the failure";
            EXPECT_FALSE(KZLibraries::pullUpShowMoreEnabled(*table));
            EXPECT_EQ(driver.find(ViewQuery::text(localized("NoAnyMore")).includingOffscreen()), nullptr);
            EXPECT_GT(table->rectForHeaderInSection(0).size.height, 30) << "the sort bar to choose again by";

            failing = false;
            row.again(*home);
            ASSERT_TRUE(settled(home));
            const auto asked = merchantRequests().back();
            // Only a sort row followed by Newest changes the parameter being watched. In a word
            // row the parameter is the keyword, and that must stay "linen" under the new sort.
            EXPECT_EQ(asked.parameters[parameter], row.newestAgain && parameter == "sort" ? "sort_time_desc" : chosen);
            EXPECT_EQ(asked.parameters["page_index"], "0");
            if (row.newestAgain) {
                EXPECT_EQ(asked.parameters["sort"], "sort_time_desc");
            }
            if (row.newestAgain && parameter == "sort") {
                EXPECT_EQ(home->goodsList().count(), 20u) << "the newest goods";
            } else {
                ASSERT_EQ(home->goodsList().count(), 2u);
                EXPECT_EQ(home->goodsList()[0]["goods_id"].integerValue(), row.newestAgain ? 801 : 901);
            }
            EXPECT_TRUE(KZLibraries::pullUpShowMoreEnabled(*table));
            // The next round opens its own home, so this one leaves the stack and its remaining
            // work runs out first.
            stack->popToRootViewControllerAnimated(false);
            driver.runUntilIdle();
        }
    }
}

// The merchant's page as wide as the phone, or a 750-point table: a sideways drag over the wider one
// brings its right end into view; an upright drag over either scrolls the goods around it.
TEST_F(MerchantHomeTest, APageWiderThanThePhoneMovesSidewaysWhileUprightDragsScrollTheGoods) {
    standIn.on("merchant", [](const StandInRequest&) { return Reply::json(merchantReply(Value::array(), goods(20))); });
    // 320 is the width of the phone, so that page has nowhere to go sideways; 750 leaves 750 - 320
    // = 430 points to uncover.
    for (const int width : {320, 750}) {
        SCOPED_TRACE(width);
        // Margin, padding and cell spacing are all zero, so that the content is exactly as wide as
        // the table and can be compared with the number.
        const std::string html = "<html><body style='margin:0'><table width='" + std::to_string(width) +
                                 "' style='border-spacing:0'><tr><td style='height:150px;padding:0'>Summer linen</td></tr></table></body></html>";
        standIn.on("/bbc/app.html", [html](const StandInRequest&) { return Reply::text(html, "text/html; charset=utf-8"); });
        const auto home = open();
        const auto page = home->webView()->scrollView();
        ASSERT_TRUE(waitUntil([&] { return !home->webView()->isHidden() && home->webView()->isPageSettled(); }));
        EXPECT_EQ(page->contentSize().width, width);
        EXPECT_EQ(page->contentSize().height, home->webView()->bounds().size.height);
        // Uses the part of the web view that is on screen, so that both drags start on the page
        // and not on the goods beside it.
        const CGFloat middle = CGRectGetMidY(driver.visibleRect(home->webView()));
        // The finger travels 280 points, less than the 430 hidden on the wide page. The rest comes
        // from the motion after it lifts, so the offset is read only after settling.
        ASSERT_TRUE(driver.dragTouch(CGPointMake(300, middle), CGPointMake(20, middle), 0.3));
        driver.settle(page);
        // 0 for the narrow page and 430 for the wide one.
        EXPECT_EQ(page->contentOffset().x, width - 320);
        EXPECT_EQ(home->tableView()->contentOffset().y, 0);
        ASSERT_TRUE(driver.dragTouch(CGPointMake(160, middle + 100), CGPointMake(160, middle), 0.3));
        driver.settle(home->tableView());
        // The finger moves up by 100 points; the limit of 80 leaves some slack for the start of
        // the drag.
        EXPECT_GT(home->tableView()->contentOffset().y, 80);
        // The upright drag must leave the page where the sideways one put it, neither moved back
        // nor scrolled down inside itself.
        EXPECT_EQ(page->contentOffset(), CGPointMake(width - 320, 0));
        stack->popToRootViewControllerAnimated(false);
        driver.runUntilIdle();
    }
}

// The header is 110 points, the coupon strip, the web page and 8 more points. The strip heights
// used here fit three coupons a row at 62 points each plus 8: 7 coupons give 194, 2 give 70 and 4
// give 132.
TEST_F(MerchantHomeTest, TheHeaderIsWorkedOutFromItsPartsEveryTime) {
    int couponCount = 7;
    bool refuse = false;
    // Both variables are read at the time of each request, so changing them below changes the next
    // reply.
    standIn.on("merchant", [&](const StandInRequest&) {
        if (refuse) return Reply::json(R"({"code":500})");
        return Reply::json(merchantReply(coupons(couponCount), goods(4)));
    });
    const auto home = open();
    const CGFloat page = pageHeight(home);
    // A page without height would let the sums below hold even if the header left it out.
    ASSERT_GT(page, 1);
    EXPECT_EQ(home->goodsCouponView()->frame().size.height, 194);
    EXPECT_EQ(home->webView()->frame().origin.y, 110 + 194);
    EXPECT_EQ(home->tableHeadView()->frame().size.height, 110 + 194 + page + 8);
    EXPECT_FALSE(home->webView()->isHidden());

    const SavedScreen screen(driver.savePNG("stores-merchant-home"));
    ASSERT_TRUE(screen.loaded());
    // The warm header picture, the white coupon tickets, the red selected sort word.
    const CGRect header = SavedScreen::frameOf(home->tableHeadView());
    const Pixel warm = screen.at(header.origin.x + 20, header.origin.y + 60);
    // The point lies 60 points down, inside the 110 above the strip. It is judged by red against
    // blue, not by an exact colour.
    EXPECT_GT(warm.red, warm.blue + 20);
    const CGRect strip = SavedScreen::frameOf(home->goodsCouponView());
    // Counts strong red pixels and asks for a minimum only, so small differences in how text is
    // drawn don't matter.
    EXPECT_GT(screen.count(strip, [](const Pixel& p) { return p.red > 200 && p.green < 120; }), 50);
    const CGRect sales = SavedScreen::frameOf(home->salesButton());
    EXPECT_GT(screen.count(sales, [](const Pixel& p) { return p.red > 200 && p.green < 120 && p.blue < 120; }), 10);

    // Under a sort the strip changes size: the header follows it whole, not by a difference.
    couponCount = 2;
    ASSERT_TRUE(driver.tap(home->priceButton()));
    ASSERT_TRUE(settled(home));
    EXPECT_EQ(home->goodsCouponView()->frame().size.height, 70);
    EXPECT_EQ(home->tableHeadView()->frame().size.height, 110 + 70 + page + 8);
    // A refused page and a pull-down change nothing of it.
    refuse = true;
    ASSERT_TRUE(driver.tap(home->newestButton()));
    ASSERT_TRUE(settled(home));
    // The refusal carries no coupons, and the strip must keep the two it had and not shrink to
    // nothing.
    EXPECT_EQ(home->tableHeadView()->frame().size.height, 110 + 70 + page + 8);
    refuse = false;
    couponCount = 4;
    home->scrollViewDidRefresh(*home->tableView());
    ASSERT_TRUE(settled(home));
    EXPECT_EQ(home->goodsCouponView()->frame().size.height, 132);
    // The page height is measured again, so the sum holds for the page as it stands after the
    // pull-down.
    EXPECT_EQ(home->tableHeadView()->frame().size.height, 110 + 132 + pageHeight(home) + 8);
}

// Each of the three coupons serves one ending: index 1 is taken, index 2 is refused and index 0
// loses its connection. All three must give touches back.
TEST_F(MerchantHomeTest, ACouponIsTakenBySignedInMembersWithTouchesHeldUntilTheAnswer) {
    standIn.on("merchant", [](const StandInRequest&) { return Reply::json(merchantReply(coupons(3), goods(2))); });
    const auto home = open();

    // Signed out: the login is asked for and nothing is sent.
    ASSERT_TRUE(driver.tap(couponCell(home, 1)));
    EXPECT_EQ(std::count(storesDelegate->loginQuestions.begin(), storesDelegate->loginQuestions.end(), true), 1);
    driver.runUntilQuiet();
    EXPECT_EQ(standIn.requestsTo(kTakePath).size(), 0u);

    signInMember(7, "k3y");
    // The one-second delay leaves time to see that touches are held while the answer is on its
    // way.
    standIn.on(kTakePath, [](const StandInRequest&) {
        return Reply::json(R"({"code":200,"getstatus":"getover","message":"Taken"})").delayedOnClock(1);
    });
    ASSERT_TRUE(driver.tap(couponCell(home, 1)));
    ASSERT_TRUE(waitUntil([&] { return standIn.heldReplies() == 1; }));
    EXPECT_TRUE(ignoring());
    const auto sent = standIn.requestsTo(kTakePath).at(0);
    EXPECT_EQ(sent.parameters["merchant_id"], "4294967297");
    // 9000000000 + 1, the template of the coupon at index 1; cut to 32 bits it would be another
    // number.
    EXPECT_EQ(sent.parameters["template_id"], "9000000001");
    EXPECT_EQ(sent.parameters["member_id"], "7");
    EXPECT_EQ(sent.parameters["access_token"], "k3y");
    driver.pump(1);
    ASSERT_TRUE(waitUntil([&] { return !home->isTakingCoupon(); }));
    EXPECT_FALSE(ignoring());
    EXPECT_EQ(tipText(), "Taken");
    // The status from the reply is written into the strip's own data, and that is what stops the
    // next tap from sending anything.
    EXPECT_EQ(home->goodsCouponView()->goodsInfo()["goods_coupon"][1]["getstatus"].stringValue(), "getover");
    bool recorded = false;
    for (const auto& entry : LocalAnalytics::entries()) recorded |= entry["id"].stringValue() == "EVENT_GET_COUPONS";
    EXPECT_TRUE(recorded);
    // A taken coupon takes no more taps.
    driver.pump(2.5);
    ASSERT_TRUE(driver.tap(couponCell(home, 1)));
    driver.runUntilQuiet();
    // Still the one request from before, so the tap on the taken coupon sent nothing.
    EXPECT_EQ(standIn.requestsTo(kTakePath).size(), 1u);

    // Refused, and failed: touches come back either way.
    standIn.on(kTakePath, [](const StandInRequest&) { return Reply::json(R"({"code":300,"message":"All gone"})"); });
    driver.pump(2.5);   // the tip goes
    ASSERT_TRUE(driver.tap(couponCell(home, 2)));
    ASSERT_TRUE(waitUntil([&] { return tipText() == "All gone"; }));
    EXPECT_FALSE(ignoring());
    driver.pump(2.5);
    // A refusal leaves the status alone, so the coupon can be tried again.
    EXPECT_EQ(home->goodsCouponView()->goodsInfo()["goods_coupon"][2]["getstatus"].stringValue(), "canget");
    standIn.on(kTakePath, [](const StandInRequest&) { return Reply::closeConnection(); });
    ASSERT_TRUE(driver.tap(couponCell(home, 0)));
    ASSERT_TRUE(waitUntil([&] { return !home->isTakingCoupon(); }));
    EXPECT_FALSE(ignoring());

    // An index past the strip's list does nothing.
    home->didSelectedItemAtIndex(*home->goodsCouponView(), 3);
    // The strip holds indexes 0 to 2. The member is still signed in here, so the login question
    // isn't what keeps the request from starting.
    EXPECT_FALSE(home->isTakingCoupon());
}

// Which of the shop's coupons the member took comes with the goods' first page: a sign-in or a
// sign-out (the member-change rows of the cart views), with that page on its way, asks it again for
// whoever is signed in then. The page on its way is dropped for it, so only the signed-in member's
// coupons are ever shown. Each page names whose it is in its coupons' condition; all are held for 30
// seconds.
TEST_F(MerchantHomeTest, TheCouponsFollowASignInOrASignOutMadeWhileThePageComes) {
    using Member = std::optional<long long>;   // nobody without a number
    // Clears the old member first, then signs in the new one if there is one, and posts the
    // notification last, so that whoever hears it already finds the new state. It is posted for a
    // sign-out too.
    const auto signedIn = [this](Member member) {
        defaults()->removePersistentDomainForName("user");
        storesDelegate->signedIn = false;
        if (member) signInMember(*member, "t" + std::to_string(*member));
        NSNotificationCenter::defaultCenter().postNotificationName(applicationLoginStateDidChangeNotificationName);
    };
    // Counts requests sent, not replies received, because the pages stay held while members
    // change.
    const auto pageAsked = [this](size_t pages) { return waitUntil([&] { return merchantRequests().size() == pages; }); };
    // The owner's name goes into the coupon text, so what the strip shows tells whose page was
    // accepted in the end.
    const auto pageOf = [](const std::string& whose) {
        Value list = Value::mutableArray();
        list.addObject(Value::dictionary({{"coupon_content", whose}, {"key_no", 10}, {"getstatus", "getover"},
                                          {"merchantId", kMerchant}, {"templateId", 9000000000LL}}));
        return merchantReply(list, goods(2));
    };
    struct Case {
        const char* what;
        Member asker;
        // What happens while the first page is still held.
        std::function<void()> meanwhile;
        const char* atTheEnd;                 // whose coupons are shown
        std::vector<std::string> asked;       // "x-http-member" of the pages asked, the first one held first
    };
    // "0" is the member header sent when nobody is signed in. In "A out, B in" the pages go out
    // for 42, then 0, then 43, and only the last may be shown; "A out and in again" must ask a
    // third time although the member is the same as at first.
    const Case cases[] = {
        {"A stays", 42, [] {}, "Of 42", {"42"}},
        {"A signs out", 42, [&] { signedIn(std::nullopt); }, "Of 0", {"42", "0"}},
        // Each change's page has gone out before the next change.
        {"A out, B in", 42, [&] { signedIn(std::nullopt); ASSERT_TRUE(pageAsked(2)); signedIn(43); }, "Of 43", {"42", "0", "43"}},
        {"nobody asked, B signs in", std::nullopt, [&] { signedIn(43); }, "Of 43", {"0", "43"}},
        {"A out and in again", 42, [&] { signedIn(std::nullopt); ASSERT_TRUE(pageAsked(2)); signedIn(42); }, "Of 42",
         {"42", "0", "42"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Done before the home exists, so this change of member can't make it ask for an extra
        // page. The requests are cleared afterwards, so the counts below start at zero.
        signedIn(c.asker);
        standIn.clearRequests();
        // The name is taken from the request's own header, so a reply always belongs to the member
        // it was asked for, however late it arrives.
        standIn.on("merchant", [pageOf](const StandInRequest& r) {
            return Reply::json(pageOf("Of " + r.header("x-http-member"))).delayedOnClock(30);
        });
        // Does the work of open() without its wait for the goods, since the screen has to be
        // caught with its first page still held.
        auto home = make<MerchantHomeViewController_iPhone>();
        home->setMerchantId(kMerchant);
        push(home);
        ASSERT_TRUE(waitUntil([&] { return standIn.heldReplies() == 1; }));
        c.meanwhile();
        // The page asked last held (those dropped for it, their connections closed, may be let go).
        ASSERT_TRUE(waitUntil([&] { return merchantRequests().size() == c.asked.size() && standIn.heldReplies() >= 1; }))
            << merchantRequests().size() << " pages asked, " << standIn.heldReplies() << " held";

        // The full delay passes, so a dropped page would have had its chance to arrive and spoil
        // the strip or the list.
        driver.pump(30);
        ASSERT_TRUE(settled(home));
        std::vector<std::string> asked;
        for (const auto& request : merchantRequests()) asked.push_back(request.header("x-http-member"));
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(home->goodsCouponView()->goodsInfo()["goods_coupon"][0]["coupon_content"].stringValue(), c.atTheEnd);
        // Two goods fill one row; a second page added to the first would make two.
        EXPECT_EQ(home->tableView()->numberOfRowsInSection(0), 1) << "the two goods of the first page, once";
        stack->popToRootViewControllerAnimated(false);
        driver.runUntilIdle();
    }
}

// Slashes and blanks are no part of a search. "/ /" leaves nothing, so no request goes out, while
// "a/b" is sent and stored as "ab".
TEST_F(MerchantHomeTest, SearchingTheShopKeepsTheWordInTheHistory) {
    signInMember(4294967297LL, "t");   // a member id beyond 32 bits
    standIn.on("merchant", [](const StandInRequest&) { return Reply::json(merchantReply(Value::array(), goods(2))); });
    const auto home = open();
    ASSERT_TRUE(driver.tap(moreButton(home)));
    driver.pump(0.5);
    ASSERT_TRUE(driver.tapText(localized("Search")));
    driver.pump(0.5);
    ASSERT_TRUE(home->searchTextField()->isFirstResponder());
    // The field sits inside a container, and that container is what takes the place of the title.
    EXPECT_EQ(home->navigationItem()->titleView(), home->searchTextField()->superview());

    ASSERT_TRUE(driver.type("/ /"));
    ASSERT_TRUE(driver.pressReturn());
    driver.runUntilQuiet();
    // Only the request from opening the home.
    EXPECT_EQ(merchantRequests().size(), 1u);

    // Empties the field, so that "a/b" isn't added to what was typed before.
    home->searchTextField()->setText("");
    ASSERT_TRUE(driver.type("a/b"));
    ASSERT_TRUE(driver.pressReturn());
    ASSERT_TRUE(settled(home));
    ASSERT_EQ(merchantRequests().size(), 2u);
    EXPECT_EQ(merchantRequests().back().parameters["keyword"], "ab");
    EXPECT_FALSE(home->searchTextField()->isFirstResponder());
    EXPECT_EQ(home->searchTextField()->text(), "");
    // Read back under the full 64-bit member id. An id cut to 32 bits on the way in would be
    // stored as 1 and not be found here.
    const auto history = SearchHistoryDao::dao()->selectSearchHistoryWithUserId(4294967297LL);
    ASSERT_TRUE(history);
    ASSERT_EQ(history->size(), 1u);
    EXPECT_EQ(history->front()->content(), "ab");
    // The word stays in force through a sort; a pull-down over its goods goes back to the whole shop.
    ASSERT_TRUE(driver.tap(home->priceButton()));
    ASSERT_TRUE(settled(home));
    EXPECT_EQ(merchantRequests().back().parameters["keyword"], "ab");
    home->scrollViewDidRefresh(*home->tableView());
    ASSERT_TRUE(settled(home));
    // This pull-down has goods listed, so the word is dropped. With an empty list after a failed
    // first page the word is kept, as the test of failing first pages checks.
    EXPECT_EQ(merchantRequests().back().parameters["keyword"], "");
    // Only the word is given up; the chosen sort stays in force.
    EXPECT_EQ(merchantRequests().back().parameters["sort"], "sort_price_asc");
}

TEST_F(MerchantHomeTest, TheCartButtonShowsTheMallCountOnlyInTheMall) {
    standIn.on("merchant", [](const StandInRequest&) { return Reply::json(merchantReply(Value::array(), goods(1))); });
    // The two counts differ, so a badge that read the store's number would show 3.
    storesDelegate->setCartNumInfo(Value::dictionary({{"cart_num_mall", 10}, {"cart_num_store", 3}}));
    auto home = open();
    auto cart = cartButton(home);
    ASSERT_NE(cart, nullptr);
    EXPECT_EQ(cart->badgeValue(), "10");
    // The value stays "10", but the label draws dots for it, as two digits are too many for the
    // 14-point badge.
    EXPECT_EQ(cart->badgeLabel()->text(), "···");
    // The badge is 14 points wide and starts 7 inside the right edge, so half of it hangs over the
    // side.
    EXPECT_EQ(cart->badgeRect(), CGRectMake(cart->frame().size.width - 7, -8, 14, 14));
    storesDelegate->setCartNumInfo(Value::dictionary({{"cart_num_mall", 0}}));
    // The button learns of the new count through this notification.
    NSNotificationCenter::defaultCenter().postNotificationName("userShoppingCartDidChangeNotificationName");
    EXPECT_EQ(cart->badgeValue(), "0");
    // Any of three ways of not showing the badge will do: not in a view, hidden or off the screen.
    EXPECT_TRUE(cart->badgeLabel()->superview() == nullptr || cart->badgeLabel()->isHidden() ||
                !driver.isOnScreen(cart->badgeLabel()));

    for (NSInteger mode : {2, 0}) {
        SCOPED_TRACE(mode);
        stack->popToRootViewControllerAnimated(false);
        // Set between the pop and the next open, so that the new home builds its bar buttons under
        // this mode.
        storesDelegate->setGoodsSourceType(mode);
        home = open();
        EXPECT_EQ(cartButton(home), nullptr);
        EXPECT_NE(moreButton(home), nullptr);
    }
}

TEST_F(MerchantHomeTest, ThePageCarriesTheSessionOnlyToTheServicesHosts) {
    signInMember(42, "t0k");
    standIn.on("merchant", [](const StandInRequest&) { return Reply::json(merchantReply(Value::array(), goods(1))); });
    // The web site on a host of its own, as shipped.
    open();
    const auto own = standIn.requestsTo("/bbc/app.html").at(0);
    // The merchant id goes into the address as storeId, again beyond 32 bits.
    EXPECT_EQ(own.target, "/bbc/app.html?storeId=4294967297");
    EXPECT_EQ(own.header("Host"), "localhost:" + std::to_string(standIn.port()));
    EXPECT_EQ(own.header("x-http-token"), "t0k");
    EXPECT_EQ(own.header("x-http-member"), "42");

    // The web site on the service's host, its page sent on to a host nobody listed: that one gets
    // neither.
    standIn.clearRequests();
    stack->popToRootViewControllerAnimated(false);
    // Emptying the list leaves only the service's own host to receive the session, and the web
    // site is moved there on the next line.
    Settings::shared().set("service_hosts", Value::array({}));
    Settings::shared().set("web_site_base_url", Value(standIn.baseURL()));
    standIn.on("/bbc/app.html", [this](const StandInRequest& r) {
        // One server answers for both names, so the Host header decides: localhost gets the page,
        // the other name is sent on elsewhere.
        if (r.header("Host").find("localhost") != std::string::npos) return Reply::text(kPage, "text/html; charset=utf-8");
        return Reply::status(302).withHeader("Location", outsideBaseURL() + "/elsewhere.html");
    });
    standIn.on("/elsewhere.html", [](const StandInRequest&) { return Reply::text(kPage, "text/html; charset=utf-8"); });
    const auto redirected = open();
    // The first hop must carry the token; otherwise its absence after the redirect would prove
    // nothing.
    ASSERT_EQ(standIn.requestsTo("/bbc/app.html").at(0).header("x-http-token"), "t0k");
    const auto elsewhere = standIn.requestsTo("/elsewhere.html");
    ASSERT_EQ(elsewhere.size(), 1u);
    for (const auto& [name, value] : elsewhere[0].headers)
        EXPECT_FALSE(NSString::hasPrefix(NSString::lowercaseString(name), "x-")) << name;
    EXPECT_EQ(elsewhere[0].header("User-Agent"), UIWebView::defaultUserAgent());
    EXPECT_FALSE(redirected->webView()->isHidden()) << "the page elsewhere is shown";
    EXPECT_EQ(redirected->webView()->request().URL()->absoluteString(), outsideBaseURL() + "/elsewhere.html");

    // The web site on a host nobody listed: no headers at all, the plain agent.
    standIn.on("/bbc/app.html", [](const StandInRequest&) { return Reply::text(kPage, "text/html; charset=utf-8"); });
    // Cleared so that at(0) below is the request of the next home, not one from the homes before
    // it.
    standIn.clearRequests();
    stack->popToRootViewControllerAnimated(false);
    Settings::shared().set("web_site_base_url", Value(outsideBaseURL()));
    open();
    const auto away = standIn.requestsTo("/bbc/app.html").at(0);
    for (const auto& [name, value] : away.headers) EXPECT_FALSE(NSString::hasPrefix(NSString::lowercaseString(name), "x-")) << name;
    EXPECT_EQ(away.header("User-Agent"), UIWebView::defaultUserAgent());
}

// The lost connection must leave the home usable: the header folds away, Reload appears, and a tap
// on it brings goods and header back.
TEST_F(MerchantHomeTest, WithoutNetworkAndGoodsTheHeaderGoesAndReloadIsOffered) {
    // Offline: neither the goods nor the page come.
    standIn.on("merchant", [](const StandInRequest&) { return Reply::closeConnection(); });
    standIn.on("/bbc/app.html", [](const StandInRequest&) { return Reply::closeConnection(); });
    // Set before the home opens, so that it is already offline when its first requests fail.
    storesDelegate->setNetworkStatus(0);
    const auto home = open();
    // A header view is still in place but has practically no height; it is not the usual
    // tableHeadView, which comes back after the reload.
    EXPECT_LT(home->tableView()->tableHeaderView()->frame().size.height, 1);
    const auto reload = driver.findText(localized("Reload"));
    ASSERT_NE(reload, nullptr);
    storesDelegate->setNetworkStatus(2);
    // Both handlers are replaced before the tap, since the reload asks for goods and page again.
    standIn.on("merchant", [](const StandInRequest&) { return Reply::json(merchantReply(coupons(1), goods(2))); });
    standIn.on("/bbc/app.html", [](const StandInRequest&) { return Reply::text(kPage, "text/html; charset=utf-8"); });
    ASSERT_TRUE(driver.tap(reload));
    ASSERT_TRUE(settled(home));
    EXPECT_EQ(home->tableView()->tableHeaderView(), home->tableHeadView()) << "the header comes back with the goods";
    EXPECT_EQ(home->goodsList().count(), 2u);
}

TEST_F(MerchantHomeTest, OddRepliesLeaveTheHomeStanding) {
    // Wrong types at every level: missing keys, strings and dictionaries in place of lists, nulls
    // among the entries, numbers too large for 64 bits, a negative page index, and text that isn't
    // JSON. Nothing definite is expected to be shown, only that the home keeps its own rules.
    const char* const replies[] = {
        R"({"code":200})",
        R"({"code":200,"merchant_info":"shop","coupons":{"a":1},"goodses":"many","pagination":[]})",
        R"({"code":200,"merchant_info":{"merchant_name":7},"coupons":[null,3,{"templateId":"x"}],
            "goodses":[null,"x",{"goods_id":"9e99"}],"pagination":{"page_index":-4,"has_next":"yes"}})",
        R"({"code":"200","coupons":[{"templateId":99999999999999999999999}],"goodses":[{}],"pagination":{"page_index":1e300}})",
        "not json",
    };
    for (const char* reply : replies) {
        SCOPED_TRACE(reply);
        standIn.on("merchant", [reply](const StandInRequest&) { return Reply::text(reply, "application/json"); });
        const auto home = open();
        home->tableView()->layoutIfNeeded();
        // A height worked out from bad data could become infinite or not a number and upset the
        // layout of the whole table.
        EXPECT_TRUE(std::isfinite(home->tableHeadView()->frame().size.height));
        // Nulls, numbers and strings must not get into the list, because the code that reads it
        // looks up keys in each entry.
        for (NSUInteger i = 0; i < home->goodsList().count(); ++i) EXPECT_TRUE(home->goodsList()[i].isDictionary());
        // Index 0 may have no coupon behind it or one with an unusable template id; whichever it
        // is, touches must not stay held.
        home->didSelectedItemAtIndex(*home->goodsCouponView(), 0);
        driver.runUntilQuiet();
        driver.pump(3);
        EXPECT_FALSE(ignoring());
        stack->popToRootViewControllerAnimated(false);
        driver.runUntilIdle();
    }
}
