/*
 * Drives the list of coupons about to expire and the coupon search screen against a scripted
 * service, checking what they ask for, what they list and which screen they open. Replies are
 * scripted by path before the action that asks for them; then the screen is opened for a signed-in
 * member and worked through taps or direct calls to its handlers. Requests are left to finish
 * before the recorded requests and the data source are read, except where a held reply is the
 * point of the test. The later search tests put word, page and scope into the coupon titles, so
 * the rows tell which request they came from.
 */
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "KZLibraries/KZPullUpShowMoreView.h"
#include "common/PopoverView.h"
#include "coupons/CouponDetailViewController_iPhone.h"
#include "coupons/CouponListTableViewCell_iPhone.h"
#include "coupons/NearbyCouponDetailViewController_iPhone.h"
#include "coupons/SearchCouponViewController_iPhone.h"
#include "coupons/WillInvalidCouponListViewController_iPhone.h"
#include "platform/foundation/NSBundle.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "tests/coupons/CouponScreenFixture.h"

namespace {

// Builds a JSON array of count coupons numbered upwards from first: list(2, 110) holds coupons 110
// and 111 with codes K110 and K111. The text in extra is spliced in as it stands after the last
// field, so it has to begin with a comma. A count of 0 gives an empty array.
std::string list(int count, int first, const std::string& extra = "") {
    std::string items = "[";
    for (int i = 0; i < count; ++i) {
        if (i) items += ",";
        items += R"({"cpid":)" + std::to_string(first + i) + R"(,"cp_id":)" + std::to_string(first + i) +
                 R"(,"cp_code":"K)" + std::to_string(first + i) + R"(","type":"change","cp_title":"Swap )" +
                 std::to_string(first + i) + R"(","amount":1,"getstatus":"canget")" + extra + "}";
    }
    return items + "]";
}

// Wraps a finished JSON array as one page of a successful reply. The flag goes out as the number 1
// or 0, and the screens take 0 to mean that this was the last page.
std::string searchPage(const std::string& items, bool hasNext) {
    return R"({"code":200,"has_next":)" + std::string(hasNext ? "1" : "0") + R"(,"couponlist":)" + items + "}";
}

// Opens the expiring list as a pushed screen, so that a selected row has a navigation controller
// to push its detail on.
class WillInvalidListTest : public CouponScreenFixture {
protected:
    // The first page is requested as the screen comes up, so its reply must be scripted before
    // this call and the list type set before the push. Type 1 asks for the source "shanghu", type
    // 2 for "online". The screen is returned with its first page already answered.
    std::shared_ptr<WillInvalidCouponListViewController_iPhone> showList(int64_t listType) {
        signInMember();
        auto screen = make<WillInvalidCouponListViewController_iPhone>();
        screen->setListType(listType);
        pushInNavigation(screen);
        settle();
        return screen;
    }
};

// Follows the page number through a success, a failure and a retry: page 0 brings 3 coupons, page
// 1 fails, and page 1 asked again brings 2 more.
TEST_F(WillInvalidListTest, ItAsksForCouponsAboutToExpireOfItsSourceAndPages) {
    answerJSON(kMyCouponList, searchPage(list(3, 100), true));
    const auto screen = showList(1);
    EXPECT_EQ(screen->title(), localized("WillInvalid"));
    auto requests = standIn.requestsTo(kMyCouponList);
    ASSERT_EQ(requests.size(), 1u);
    // Comparing the whole parameter text pins the order of the parameters as well as their values,
    // and shows that nothing else is sent.
    EXPECT_EQ(requests[0].parameterText, "user_id=42&access_token=t0k3n&list_type=timeouting&coupon_source=shanghu&page_index=0");
    EXPECT_DOUBLE_EQ(screen->tableView()->rectForHeaderInSection(0).size.height, 4);

    // A failed searchPage is asked again; the last searchPage ends with the no-more strip.
    standIn.on(kMyCouponList, [](const StandInRequest&) { return Reply::status(500); });
    // Asks for page 1, which fails with status 500. The page number must not move on, or the
    // coupons of page 1 would be skipped.
    screen->scrollViewDidShowMore(*screen->tableView());
    settle();
    answerJSON(kMyCouponList, searchPage(list(2, 110), false));
    screen->scrollViewDidShowMore(*screen->tableView());
    settle();
    requests = standIn.requestsTo(kMyCouponList);
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].parameters["page_index"], "1");
    EXPECT_EQ(requests[2].parameters["page_index"], "1");
    // 3 coupons of page 0 and 2 of the repeated page 1; the failed request added none and removed
    // none.
    EXPECT_EQ(screen->dataSource().count(), 5u);
    ASSERT_TRUE(screen->tableView()->tableFooterView());
    EXPECT_DOUBLE_EQ(screen->tableView()->tableFooterView()->frame().size.height, 44);

    // A row opens the merchant coupon's detail with the code and the order as decimal text.
    screen->didSelectRowAtIndexPath(*screen->tableView(), NSIndexPath::indexPathForRow(0, 0));
    driver.runUntilIdle();
    const auto detail = topAs<NearbyCouponDetailViewController_iPhone>();
    // The selected row is the first coupon of list(3, 100), so id 100 and code K100 are expected.
    // The coupons built by list() carry no order id.
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->couponId(), "100");
    EXPECT_EQ(detail->couponCode(), "K100");
    EXPECT_EQ(detail->orderId(), "0") << "no order id reads 0";
}

// The session error comes inside an ordinary JSON reply, as a code with a message, and the message
// is what the member gets to read.
TEST_F(WillInvalidListTest, OnlineCouponsOpenNothingAndAnExpiredSessionIsTold) {
    answerJSON(kMyCouponList, R"({"code":10003,"message":"Please sign in again"})");
    const auto screen = showList(2);
    EXPECT_EQ(standIn.requestsTo(kMyCouponList)[0].parameters["coupon_source"], "online");
    EXPECT_EQ(tipText(), "Please sign in again");
    // The list needs a row before a selection can prove anything, so a good page replaces the
    // error reply and the screen is refreshed first.
    answerJSON(kMyCouponList, searchPage(list(1, 300), false));
    screen->refreshData();
    settle();
    screen->didSelectRowAtIndexPath(*screen->tableView(), NSIndexPath::indexPathForRow(0, 0));
    driver.runUntilIdle();
    EXPECT_EQ(topScreen(), screen);
}

// Loads pages 0 and 1, lets a pull-down fail, then scrolls on. Resetting the page number or
// emptying the list before the refresh has succeeded would break this.
TEST_F(WillInvalidListTest, AFailedPullDownLeavesTheListAndItsNextPage) {
    // Read on the stand-in's thread.
    std::atomic<bool> failing = false;
    standIn.on(kMyCouponList, [&failing](const StandInRequest& r) {
        if (failing) return Reply::closeConnection();
        // The page number decides the coupon numbers: page 0 brings 100 and 101, page 1 brings 110
        // and 111, page 2 brings 120 and 121.
        const int index = std::stoi(r.parameters["page_index"]);
        return Reply::json(searchPage(list(2, 100 + 10 * index), true));
    });
    const auto screen = showList(1);
    screen->scrollViewDidShowMore(*screen->tableView());
    settle();
    failing = true;
    screen->scrollViewDidRefresh(*screen->tableView());
    settle();
    failing = false;
    screen->scrollViewDidShowMore(*screen->tableView());
    settle();
    // The failed refresh had asked for page 0. Had it reset the counter, this request would name
    // page 1 instead of page 2.
    EXPECT_EQ(standIn.requestsTo(kMyCouponList).back().parameters["page_index"], "2");
    // Three pages of 2 coupons. Had the failed refresh emptied the list, only the last page's 2
    // would be left.
    EXPECT_EQ(screen->dataSource().count(), 6u);
}

// The first page is held for one second on the driver's clock. showList() is not used, because it
// waits for the request queue to empty and the page would no longer be on its way when the
// refreshes are tried.
TEST_F(WillInvalidListTest, APullDownWhileAPageLoadsStartsNoSecondRequest) {
    standIn.on(kMyCouponList, [](const StandInRequest&) { return Reply::json(searchPage(list(1, 100), false)).delayedOnClock(1.0); });
    signInMember();
    auto screen = make<WillInvalidCouponListViewController_iPhone>();
    navigation = make<UINavigationController>(&UINavigationController::initWithRootViewController, screen);
    driver.showController(navigation);
    // The reply must be held before the refreshes are called; otherwise they might run before the
    // first request was out and the test would prove nothing.
    ASSERT_TRUE(waitForHeld(1));
    // Both ways to refresh are tried while the page is loading, the pull-down handler and the
    // direct call. Neither may send a request.
    screen->scrollViewDidRefresh(*screen->tableView());
    screen->refreshData();
    driver.pump(1.0);
    settle();
    EXPECT_EQ(standIn.requestsTo(kMyCouponList).size(), 1u);
    EXPECT_EQ(screen->dataSource().count(), 1u);
}

// Covers both kinds of search: type 0 goes through the member's own coupons, type 1 through a
// store's list. Scope 0 asks for the source "offline", scope 1 for "shanghu".
class SearchCouponTest : public CouponScreenFixture {
protected:
    // Type and store code are set before the push, so they are in place when the view loads.
    // Opening this screen sends no search; the first one goes out when a word is entered.
    std::shared_ptr<SearchCouponViewController_iPhone> showSearch(int64_t type, const std::string& storeCode = "") {
        signInMember();
        auto screen = make<SearchCouponViewController_iPhone>();
        screen->setSearchCouponType(type);
        screen->setStoreCode(storeCode);
        pushInNavigation(screen);
        settle();
        return screen;
    }
    // Calls the return key's handler directly, then waits until the reply is in. A test that holds
    // replies back has to enter its words another way.
    void search(const std::shared_ptr<SearchCouponViewController_iPhone>& screen, const std::string& text) {
        screen->searchTextField()->setText(text);
        screen->textFieldShouldReturn(*screen->searchTextField());
        settle();
    }
    // The scope button's menu, a row chosen in it.
    void chooseScope(const std::shared_ptr<SearchCouponViewController_iPhone>& screen, int64_t scope) {
        // Opens the menu, which has to exist before the next line can pass it on. The row is then
        // chosen through the screen's handler, not by a touch on the menu, so the menu is
        // dismissed by hand.
        screen->selectedButtonAction(*screen->scopeButton());
        screen->didSelectRowAtIndex(*screen->scopePopoverView(), scope);
        screen->scopePopoverView()->dismiss();
        driver.pump(0.5);
    }
};

TEST_F(SearchCouponTest, MyCouponsAreSearchedInTheChosenScopeAndBlankWordsSearchNothing) {
    answerJSON(kMyCouponList, searchPage(list(2, 100), false));
    const auto screen = showSearch(0);
    EXPECT_EQ(screen->searchTextField()->placeholder(), localized("CouponSearchPlaceholder"));
    EXPECT_TRUE(screen->searchTextField()->isFirstResponder());
    EXPECT_TRUE(screen->tableView()->isHidden());
    // Three spaces leave nothing after trimming, so no request may go out and the field keeps the
    // focus.
    search(screen, "   ");
    EXPECT_TRUE(standIn.requestsTo(kMyCouponList).empty());
    EXPECT_TRUE(screen->searchTextField()->isFirstResponder()) << "the keyboard stays";

    search(screen, " spring tea ");
    auto requests = standIn.requestsTo(kMyCouponList);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].parameters["list_type"], "all");
    EXPECT_EQ(requests[0].parameters["coupon_source"], "offline");
    // " spring tea " loses its outer spaces and its inner one becomes %20. Encoding it a second
    // time would turn this into spring%2520tea.
    EXPECT_EQ(requests[0].parameters["keyword"], "spring%20tea") << "trimmed, encoded once by the client";
    EXPECT_FALSE(screen->tableView()->isHidden());
    EXPECT_FALSE(screen->searchTextField()->isFirstResponder());

    // The scope changes the next search, not this one.
    ASSERT_TRUE(driver.tap(screen->scopeButton()));
    driver.pump(0.5);
    ASSERT_TRUE(screen->scopePopoverView());
    screen->didSelectRowAtIndex(*screen->scopePopoverView(), 1);
    screen->scopePopoverView()->dismiss();
    driver.pump(0.5);
    EXPECT_EQ(screen->scopeButton()->titleForState(UIControlStateNormal), localized("NearbyStore"));
    // Still the one request from before: choosing a scope renames the button but does not search.
    EXPECT_EQ(standIn.requestsTo(kMyCouponList).size(), 1u);
    search(screen, "spring");
    EXPECT_EQ(standIn.requestsTo(kMyCouponList).back().parameters["coupon_source"], "shanghu");
    // Row 1 of list(2, 100) is coupon 101. It was found in the "shanghu" scope, so the merchant
    // coupon's detail is the one that opens.
    screen->didSelectRowAtIndexPath(*screen->tableView(), NSIndexPath::indexPathForRow(1, 0));
    driver.runUntilIdle();
    const auto detail = topAs<NearbyCouponDetailViewController_iPhone>();
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->couponId(), "101");
    EXPECT_EQ(detail->couponCode(), "K101");
}

// Takes a free coupon from the store's list with a real tap on the cell's button, and follows it
// to the take request and the search that comes after it.
TEST_F(SearchCouponTest, AStoresListOffersTakeAndBuyAndEndsWithNoMore) {
    answerJSON(kCouponList, searchPage(list(2, 12, R"(,"is_need_buy":0)") + "", false));
    answerJSON(kTake, R"({"code":200})");
    const auto screen = showSearch(1, "M100");
    EXPECT_EQ(screen->searchTextField()->placeholder(), localized("CouponListSearchPlaceholder"));
    search(screen, "swap");
    const auto requests = standIn.requestsTo(kCouponList);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].parameterText, "shop_id=M100&coupon_source=offline&sort=sort_desc&type=&cate_id=0&page_index=0&keyword=swap");
    ASSERT_TRUE(screen->tableView()->tableFooterView());
    EXPECT_DOUBLE_EQ(screen->tableView()->tableFooterView()->frame().size.height, 44);

    const auto cell = std::dynamic_pointer_cast<CouponListTableViewCell_iPhone>(
        screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->cellType(), 0);
    ASSERT_TRUE(cell->existingOperateButton());
    // The button's tag is 9000 plus the row, so row 1 carries 9001. The screen gets its row back
    // from the tag, which is how the tap leads to coupon 13, the second of list(2, 12).
    EXPECT_EQ(cell->existingOperateButton()->tag(), 9001);
    ASSERT_TRUE(driver.tap(cell->existingOperateButton()));
    settle();
    ASSERT_EQ(standIn.requestsTo(kTake).size(), 1u);
    EXPECT_EQ(standIn.requestsTo(kTake)[0].parameterText, "user_id=42&access_token=t0k3n&cp_id=13&source=offline");
    EXPECT_EQ(standIn.requestsTo(kCouponList).size(), 2u) << "its own notification searches again";
    // Touches are held while a coupon is being taken, and must be released both for the
    // application and for the screen once the reply is in.
    EXPECT_FALSE(ignoringTouches());
    EXPECT_FALSE(screen->isBlockingTouches());
}

// Both coupons have is_need_buy set to 1, yet only the one of type "cash" leads to the purchase
// screen; the "change" coupon goes to the take request.
TEST_F(SearchCouponTest, APaidCashCouponIsBoughtAndAChangeCouponIsTaken) {
    answerJSON(kCouponList, searchPage(R"([{"cpid":12,"type":"cash","is_need_buy":1,"cp_title":"Cash 50","sell_price":"45.50"},)"
                                 R"({"cpid":13,"type":"change","is_need_buy":1,"cp_title":"Swap"}])",
                                 false));
    answerJSON(kTake, R"({"code":500,"message":"Gone"})");
    const auto screen = showSearch(1, "M100");
    search(screen, "x");
    screen->operationButtonAction(*UIButton::buttonWithType(UIButtonType::Custom));   // tag 0: outside → row -9000
    EXPECT_EQ(topScreen(), screen);
    auto buy = UIButton::buttonWithType(UIButtonType::Custom);
    buy->setTag(9000);
    screen->operationButtonAction(*buy);
    driver.runUntilIdle();
    const auto confirm = topAs<RecordingConfirmScreen>();
    ASSERT_TRUE(confirm);
    // The purchase screen gets a dictionary of its own making: cpid becomes coupon_id, cp_title
    // becomes name, and the price text "45.50" becomes the number 45.5. The coupon has no quantity
    // or stock, so 1 and 999 are filled in by the screen.
    EXPECT_EQ(confirm->couponInfo, Value::JSONObjectWithData(R"({"coupon_id":12,"name":"Cash 50","price":45.5,"quantity":1,"stock":999})"));
    navigation->popViewControllerAnimated(false);
    driver.runUntilIdle();
    auto take = UIButton::buttonWithType(UIButtonType::Custom);
    take->setTag(9001);
    screen->operationButtonAction(*take);
    settle();
    // The take is refused with the message "Gone". The message has to be shown and the touches
    // released on this path too, or the screen would stay dead after a refusal.
    EXPECT_EQ(standIn.requestsTo(kTake).size(), 1u);
    EXPECT_EQ(tipText(), "Gone");
    EXPECT_FALSE(ignoringTouches());

    // Signed out: the login screen is asked for and nothing is sent.
    delegate->signedIn = false;
    screen->operationButtonAction(*take);
    settle();
    EXPECT_TRUE(delegate->loginQuestions.back());
    // The count is still 1 from the refused take above, so the tap made while signed out sent
    // nothing.
    EXPECT_EQ(standIn.requestsTo(kTake).size(), 1u);
}

// A store's list without a store code has nothing to ask for. The search must end without a
// request and without leaving the screen marked as loading.
TEST_F(SearchCouponTest, WithoutAStoreNothingIsAskedAndCancelGoesBack) {
    const auto screen = showSearch(1);
    search(screen, "swap");
    EXPECT_TRUE(standIn.requestsTo(kCouponList).empty());
    EXPECT_FALSE(screen->isLoading());
    screen->cancelButtonAction(*UIButton::buttonWithType(UIButtonType::Custom));
    driver.pump(0.5);
    EXPECT_NE(topScreen(), screen);
    EXPECT_EQ(screen->searchTextField()->text(), "");
}

// "tea" is searched and its page is slow (30 s); then "milk". Milk is asked at once, overtaking tea's
// page, and the list answers milk whenever tea's page comes: before milk's page, after it, or when the
// slow page was tea's next one (its footer's wheel stops with it). Each page names its word and page.
TEST_F(SearchCouponTest, ANewWordOvertakesThePageOnItsWay) {
    // Says which page is held back: tea's page 0 for 30 seconds, the same with milk's page 0 held
    // for 60, or tea's page 1 after its page 0 has been listed.
    enum class Slow { firstPage, firstPageAndSecondWordSlower, nextPage };
    struct Row {
        const char* name;
        int64_t type;
        Slow slow;
    };
    const Row rows[] = {
        {"my coupons, milk's page first", 0, Slow::firstPage},
        {"my coupons, milk's page after tea's", 0, Slow::firstPageAndSecondWordSlower},
        {"my coupons, tea's next page held", 0, Slow::nextPage},
        {"a store's list, milk's page first", 1, Slow::firstPage},
        {"a store's list, milk's page after tea's", 1, Slow::firstPageAndSecondWordSlower},
        {"a store's list, tea's next page held", 1, Slow::nextPage},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const char* path = row.type == 0 ? kMyCouponList : kCouponList;
        standIn.on(path, [row](const StandInRequest& r) {
            const std::string word = r.parameters["keyword"];
            const std::string index = r.parameters["page_index"];
            const std::string title = word + " " + index;
            const auto reply = Reply::json(searchPage(R"([{"cpid":1,"cp_id":1,"type":"change","cp_title":")" + title + R"("}])", true));
            // The reply waits on the driver's clock, not in real time, so the test decides with
            // pump() when tea's page comes in.
            if (word == "tea" && index == (row.slow == Slow::nextPage ? "1" : "0")) return reply.delayedOnClock(30);
            if (word == "milk" && row.slow == Slow::firstPageAndSecondWordSlower) return reply.delayedOnClock(60);
            return reply;
        });
        const auto screen = showSearch(row.type, row.type == 1 ? "M100" : "");
        const auto table = screen->tableView();
        const auto shown = [&] {
            std::vector<std::string> titles;
            for (const Value& coupon : screen->dataSource().allValues()) titles.push_back(coupon["cp_title"].stringValue());
            return titles;
        };
        // Each word is asked once, and its page (unless held) is in before the test looks.
        const auto enter = [&](const std::string& word, size_t asked) {
            // The search() helper would wait for the request queue to empty, which a held page
            // prevents. This waits for the request to arrive and then for things to go quiet.
            screen->searchTextField()->setText(word);
            screen->textFieldShouldReturn(*screen->searchTextField());
            ASSERT_TRUE(driver.runUntil([&] { return standIn.requestsTo(path).size() == asked; })) << word << " is asked";
            ASSERT_TRUE(driver.runUntilQuiet());
            driver.runUntilIdle();
        };
        const auto footer = [&] { return std::dynamic_pointer_cast<KZPullUpShowMoreView>(KZLibraries::showMoreView(*table)); };
        standIn.clearRequests();
        enter("tea", 1);
        if (row.slow == Slow::nextPage) {
            ASSERT_EQ(shown(), (std::vector<std::string>{"tea 0"}));
            ASSERT_TRUE(footer());
            // Starts the footer's wheel as a real pull would, so that the end of the test can tell
            // whether overtaking this page also stopped it.
            footer()->startLoading();
            screen->scrollViewDidShowMore(*table);
        }
        ASSERT_TRUE(waitForHeld(1));
        enter("milk", row.slow == Slow::nextPage ? 3 : 2);
        std::vector<std::string> asked;
        for (const auto& request : standIn.requestsTo(path))
            asked.push_back(request.parameters["keyword"] + " " + request.parameters["page_index"]);
        EXPECT_EQ(asked, row.slow == Slow::nextPage ? (std::vector<std::string>{"tea 0", "tea 1", "milk 0"})
                                                    : (std::vector<std::string>{"tea 0", "milk 0"}));
        // With milk held longer than tea, neither page has come in yet and the list is empty;
        // otherwise milk's page is already listed.
        const bool milkSlower = row.slow == Slow::firstPageAndSecondWordSlower;
        EXPECT_EQ(shown(), milkSlower ? std::vector<std::string>{} : std::vector<std::string>{"milk 0"});

        // Reaches the 30 seconds at which tea's page is let go. Milk's page, if held, still has 30
        // to wait.
        driver.pump(30);
        ASSERT_TRUE(driver.runUntilQuiet());
        driver.runUntilIdle();
        EXPECT_EQ(shown(), milkSlower ? std::vector<std::string>{} : std::vector<std::string>{"milk 0"}) << "tea's late page";
        // Tea's late page must not end the loading state that belongs to milk's request, nor put
        // its own rows into the list.
        EXPECT_EQ(screen->isLoading(), milkSlower);
        driver.pump(30);
        settle();
        EXPECT_EQ(screen->searchTextField()->text(), "milk");
        EXPECT_EQ(shown(), (std::vector<std::string>{"milk 0"}));
        EXPECT_FALSE(screen->isLoading());
        ASSERT_TRUE(footer());
        EXPECT_FALSE(footer()->activityView()->isAnimating());
    }
}

// Every page names its word, page and source in its one coupon's title; page p's coupon is number p.
void answerSearchesByName(ServiceStandIn& standIn, const char* path, const std::string& failingWord = "",
                          bool failingAsTransport = false) {
    // The word and the flag are copied into the handler, which is called long after this function
    // has returned.
    standIn.on(path, [failingWord, failingAsTransport](const StandInRequest& r) {
        const std::string word = r.parameters["keyword"];
        if (!failingWord.empty() && word == failingWord) {
            // The two failures differ: one is a reply that carries an error code, the other a
            // connection closed with no reply.
            return failingAsTransport ? Reply::closeConnection() : Reply::json(R"({"code":500,"message":"Busy"})");
        }
        const std::string title = word + " " + r.parameters["page_index"] + " " + r.parameters["coupon_source"];
        return Reply::json(searchPage(R"([{"cpid":)" + r.parameters["page_index"] + R"(,"cp_id":)" +
                                          r.parameters["page_index"] + R"(,"type":"change","is_need_buy":0,"cp_title":")" +
                                          title + R"("}])",
                                      true));
    });
}

// Reads the data source and not the cells, so rows that are scrolled out of view count as well.
std::vector<std::string> shownTitles(const SearchCouponViewController_iPhone& screen) {
    std::vector<std::string> titles;
    for (const Value& coupon : screen.dataSource().allValues()) titles.push_back(coupon["cp_title"].stringValue());
    return titles;
}

// "tea" is searched in one scope, then the field or the scope button is changed and not searched. The
// list's next page, its take and its row keep tea and its scope; the refresh after a take, a first
// page, asks for what the field and the button say.
TEST_F(SearchCouponTest, TheNextPageTheTakeAndTheRowKeepTheSearchShown) {
    struct Row {
        const char* name;
        int64_t type;
        int64_t searchedScope;
        const char* typed;          // left in the field, not searched; nullptr: tea stays
        int64_t chosenScope;        // on the button, not searched
    };
    const Row rows[] = {
        {"my coupons, a word typed", 0, 0, "milk", 0},
        {"my coupons, Nearby chosen and a word typed", 0, 0, "milk", 1},
        {"a store's list, a word typed", 1, 0, "milk", 0},
        {"a store's list, Nearby chosen", 1, 0, nullptr, 1},
        {"a store's list searched in Nearby, Store chosen", 1, 1, nullptr, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const char* path = row.type == 0 ? kMyCouponList : kCouponList;
        answerSearchesByName(standIn, path);
        answerJSON(kTake, R"({"code":200})");
        // The take request is counted afresh in each round, so the requests of the round before
        // have to go.
        standIn.clearRequests();
        const auto screen = showSearch(row.type, row.type == 1 ? "M100" : "");
        const std::string searched = row.searchedScope == 1 ? "shanghu" : "offline";
        chooseScope(screen, row.searchedScope);
        search(screen, "tea");
        // The text is set without the return key, so the field now says something the list was not
        // searched for.
        if (row.typed) screen->searchTextField()->setText(row.typed);
        chooseScope(screen, row.chosenScope);

        screen->scrollViewDidShowMore(*screen->tableView());
        settle();
        // In the row where Nearby is chosen and milk typed, the titles must still be "tea 0
        // offline" and "tea 1 offline". Reading the field or the button here would mix the results
        // of two searches in one list.
        EXPECT_EQ(shownTitles(*screen), (std::vector<std::string>{"tea 0 " + searched, "tea 1 " + searched}));

        screen->didSelectRowAtIndexPath(*screen->tableView(), NSIndexPath::indexPathForRow(1, 0));
        driver.runUntilIdle();
        // The kind of detail follows the scope the list was searched in, not the one now on the
        // button.
        if (row.searchedScope == 1) {
            EXPECT_TRUE(topAs<NearbyCouponDetailViewController_iPhone>()) << "a merchant's coupon";
        } else {
            EXPECT_TRUE(topAs<CouponDetailViewController_iPhone>()) << "a store coupon";
        }
        navigation->popViewControllerAnimated(false);
        driver.runUntilIdle();

        if (row.type == 1) {
            auto take = UIButton::buttonWithType(UIButtonType::Custom);
            take->setTag(9001);
            screen->operationButtonAction(*take);
            settle();
            ASSERT_EQ(standIn.requestsTo(kTake).size(), 1u);
            // The take names the source of the search shown. With Nearby chosen after a Store
            // search it sends "offline", while the refresh after it asks for "shanghu".
            EXPECT_EQ(standIn.requestsTo(kTake)[0].parameters["source"], searched);
            const auto refreshed = standIn.requestsTo(path).back();
            EXPECT_EQ(refreshed.parameters["page_index"], "0");
            EXPECT_EQ(refreshed.parameters["keyword"], row.typed ? row.typed : "tea");
            EXPECT_EQ(refreshed.parameters["coupon_source"], row.chosenScope == 1 ? "shanghu" : "offline");
        }
        navigation->popToRootViewControllerAnimated(false);
        driver.runUntilIdle();
    }
}

// "tea" is listed to its second page; "milk" is searched in the other scope and fails. Tea's rows
// stay, and so do their next page and their scope, which the field and the scope button show again.
TEST_F(SearchCouponTest, AFailedSearchLeavesTheListAndItsNextPage) {
    struct Row {
        const char* name;
        int64_t type;
        bool transport;
    };
    const Row rows[] = {
        {"my coupons, an error reply", 0, false},
        {"my coupons, no reply", 0, true},
        {"a store's list, an error reply", 1, false},
        {"a store's list, no reply", 1, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const char* path = row.type == 0 ? kMyCouponList : kCouponList;
        answerSearchesByName(standIn, path, "milk", row.transport);
        const auto screen = showSearch(row.type, row.type == 1 ? "M100" : "");
        search(screen, "tea");
        screen->scrollViewDidShowMore(*screen->tableView());
        settle();
        // Tea was searched in the scope the screen starts with; this moves the button to the other
        // one before milk is entered.
        chooseScope(screen, 1);
        search(screen, "milk");
        EXPECT_EQ(standIn.requestsTo(path).back().parameters["keyword"], "milk");
        // After the failure the field and the button go back to the search that is still listed,
        // so what they say matches the rows.
        EXPECT_EQ(screen->searchTextField()->text(), "tea");
        EXPECT_EQ(screen->scopeButton()->titleForState(UIControlStateNormal), NSLocalizedString("Store"));

        screen->scrollViewDidShowMore(*screen->tableView());
        settle();
        // Pages 0 and 1 were listed before the failure, so the next one is page 2, with tea's word
        // and scope. A counter reset by milk's search would bring "tea 0" or "tea 1" again.
        EXPECT_EQ(shownTitles(*screen), (std::vector<std::string>{"tea 0 offline", "tea 1 offline", "tea 2 offline"}));
        screen->didSelectRowAtIndexPath(*screen->tableView(), NSIndexPath::indexPathForRow(2, 0));
        driver.runUntilIdle();
        EXPECT_TRUE(topAs<CouponDetailViewController_iPhone>()) << "tea's store coupon";
        navigation->popToRootViewControllerAnimated(false);
        driver.runUntilIdle();
        standIn.clearRequests();
    }
}

TEST_F(SearchCouponTest, AnEmptyResultSaysSo) {
    answerJSON(kMyCouponList, searchPage("[]", false));
    const auto screen = showSearch(0);
    search(screen, "nothing");
    EXPECT_TRUE(driver.findText(localized("NoCoupons")));
    // The page is the last one, which under a filled list brings a strip of height 44. An empty
    // list shows its message instead, so the footer has practically no height.
    EXPECT_LT(screen->tableView()->tableFooterView()->frame().size.height, 1) << "no strip under an empty list";
    driver.savePNG("coupons-search-empty");
}

}  // namespace
