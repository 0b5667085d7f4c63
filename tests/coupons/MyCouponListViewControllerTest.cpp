#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "KZLibraries/KZPullUpShowMoreView.h"
#include "KZLibraries/KZRequestEngine.h"
#include "app/PageManager.h"
#include "common/PullDownRefreshView_iPhone.h"
#include "coupons/CouponDetailViewController_iPhone.h"
#include "coupons/CouponListTableViewCell_iPhone.h"
#include "coupons/CouponNotificationNames.h"
#include "coupons/MyCouponListViewController_iPhone.h"
#include "coupons/NearbyCouponDetailViewController_iPhone.h"
#include "coupons/SearchCouponViewController_iPhone.h"
#include "coupons/WillInvalidCouponListViewController_iPhone.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/device/Reachability.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableView.h"
#include "tests/coupons/CouponScreenFixture.h"

namespace {

// Gives consecutive ids from first, so ownCoupons(2, 500) holds coupons 500 and 501 with codes
// C500 and C501. A count of 0 yields "[]", which the empty-tab test depends on.
std::string ownCoupons(int count, int first = 100) {
    std::string list = "[";
    for (int i = 0; i < count; ++i) {
        if (i) list += ",";
        // The order id is 2^53 + 1, which a double cannot hold: a parse through floating point
        // would turn its last digit from 3 into 2, and the detail test would see it.
        list += R"({"cp_id":)" + std::to_string(first + i) + R"(,"cp_code":"C)" + std::to_string(first + i) +
                R"(","order_id":9007199254740993,"type":"discount","cp_title":"Mine )" + std::to_string(first + i) +
                R"(","amount":8.5,"cp_use_start_time":"2016-05-01 00:00:00","cp_use_end_time":"2016-06-30 23:59:59",)"
                R"("cp_malls_limit":"Harbour City"})";
    }
    return list + "]";
}

// Leaving out hasNext makes the page the last one, so a test that wants show-more has to pass
// true. The list goes in unquoted and must already be valid JSON.
std::string reply(const std::string& list, bool hasNext = false, int timeouting = 0) {
    return R"({"code":200,"has_next":)" + std::string(hasNext ? "1" : "0") + R"(,"timeouting":)" + std::to_string(timeouting) +
           R"(,"couponlist":)" + list + "}";
}

// The Store and Nearby answer captures this and reads pageSize and timeouting when a request
// arrives, so a test may change them at any point before the request they are meant for.
class MyCouponListTest : public CouponScreenFixture {
protected:
    void SetUp() override {
        CouponScreenFixture::SetUp();
        signInMember();
        // Each source answers with ids of its own: Store 100…, Nearby 200…, Online 300….
        standIn.on(kMyCouponList, [this](const StandInRequest& r) {
            const int first = r.parameters["coupon_source"] == "shanghu" ? 200 : 100;
            // Ids step by 10 a page, so Store's page 2 starts at 100 + 10 * 2 = 120 and Nearby's
            // page 0 at 200. With at most ten coupons a page no two pages share an id, and an id
            // tells which source and page it came from. The reply claims a next page however far
            // the paging goes.
            const int pageIndex = std::stoi(r.parameters["page_index"]);
            return Reply::json(reply(ownCoupons(pageSize, first + 10 * pageIndex), true, timeouting));
        });
        // The second shop is the one whose row must open nothing. The timeouting of 4 is there to
        // be ignored: a test expects Online's count to stay 0 in spite of it.
        standIn.on(kMyOnlineList, [](const StandInRequest&) {
            return Reply::json(reply(R"([{"merchantId":77,"clientType":"bbc","merchantName":"Shop","name":" 5 off","type":"cash","key_no":5,"status":"valid"},)"
                                     R"({"merchantId":78,"clientType":"pop","name":"x","status":"valid"}])",
                                     false, 4));
        });
    }
    // The list type is set before the push so that the first load is already for the wanted tab; 0
    // is Store, 1 Nearby and 2 Online.
    std::shared_ptr<MyCouponListViewController_iPhone> showList(int32_t listType = 0) {
        auto screen = make<MyCouponListViewController_iPhone>();
        screen->setListType(listType);
        pushInNavigation(screen);
        settle();
        return screen;
    }
    // Keeps the list's order, so comparing with a literal vector also checks how pages were
    // appended or replaced.
    static std::vector<int64_t> ids(const Value& list) {
        std::vector<int64_t> all;
        for (const Value& coupon : list.allValues()) all.push_back(coupon["cp_id"].longLongValue());
        return all;
    }
    // Gives one "list_type/coupon_source/page_index" entry per request, oldest first, as in
    // "all/offline/0". Online's requests go to another path and do not show up here, so counts
    // taken from this list cover Store and Nearby alone.
    std::vector<std::string> sentFilters() {
        std::vector<std::string> sent;
        for (const auto& r : standIn.requestsTo(kMyCouponList)) sent.push_back(r.parameters["list_type"] + "/" + r.parameters["coupon_source"] + "/" + r.parameters["page_index"]);
        return sent;
    }

    // Coupons on each Store or Nearby page; 0 makes these tabs empty.
    int pageSize = 3;
    // Soon-expiring count sent with Store's and Nearby's replies; a value above 0 is what brings
    // up the button in the table's header.
    int timeouting = 0;
};

// Counts requests through a chain of taps: Store's first load, Store's refund filter and Nearby's
// first load make three, and going back to Store must leave it at three. The steps depend on each
// other, so a tap added in between shifts the later counts.
TEST_F(MyCouponListTest, EachTabHasItsFiltersAndSourceAndLoadsOnce) {
    const auto screen = showList();
    EXPECT_EQ(sentFilters(), (std::vector<std::string>{"all/offline/0"}));
    // The whole text is compared, so a parameter that is added, dropped or moved fails here.
    EXPECT_EQ(standIn.requestsTo(kMyCouponList)[0].parameterText,
              "user_id=42&access_token=t0k3n&list_type=all&coupon_source=offline&page_index=0");
    const auto& filters = screen->filterButtons();
    EXPECT_FALSE(filters[3]->isHidden());
    // The four filters share the 320-point width, 80 each; on Nearby the fourth is hidden and the
    // other three take 320 / 3 each.
    EXPECT_DOUBLE_EQ(filters[1]->frame().size.width, 80) << "four on Store";
    EXPECT_TRUE(filters[0]->isSelected());
    EXPECT_EQ(screen->navigationItem()->rightBarButtonItems().size(), 2u);

    ASSERT_TRUE(driver.tap(filters[3]));
    settle();
    EXPECT_EQ(sentFilters().back(), "refund/offline/0");
    ASSERT_TRUE(driver.tap(filters[3]));
    settle();
    EXPECT_EQ(sentFilters().size(), 2u) << "the chosen filter again asks nothing";

    ASSERT_TRUE(driver.tap(screen->tabButtons()[1]));
    settle();
    EXPECT_EQ(sentFilters().back(), "all/shanghu/0") << "Nearby keeps its own filter";
    EXPECT_TRUE(filters[3]->isHidden());
    EXPECT_DOUBLE_EQ(filters[1]->frame().size.width, 320.0 / 3);
    // The same buttons serve both tabs, so the selection has to be set again on each switch:
    // refund is still Store's choice while Nearby shows its first filter.
    EXPECT_TRUE(filters[0]->isSelected());
    ASSERT_TRUE(driver.tap(screen->tabButtons()[0]));
    settle();
    EXPECT_EQ(sentFilters().size(), 3u) << "a loaded tab asks nothing";
    EXPECT_TRUE(filters[3]->isSelected());

    ASSERT_TRUE(driver.tap(screen->tabButtons()[2]));
    settle();
    const auto online = standIn.requestsTo(kMyOnlineList);
    ASSERT_EQ(online.size(), 1u);
    // Online names its parameters differently: member_id in place of user_id, and status in place
    // of list_type.
    EXPECT_EQ(online[0].parameterText, "member_id=42&access_token=t0k3n&status=valid&page_index=0");
    EXPECT_EQ(screen->navigationItem()->rightBarButtonItems().size(), 1u) << "no search on Online";
    EXPECT_EQ(screen->tabState(2).timeoutingCount, 0) << "Online never shows the soon-expiring button";
    // Compared with one point rather than with zero, so a tiny height also counts as no header.
    EXPECT_LT(screen->tableView()->rectForHeaderInSection(0).size.height, 1);
}

// A tab lists its unused coupons; another filter is chosen, and its first page is refused or lost. No
// coupon of the last filter stays, neither while that page is on its way (nor is the tab said to be
// empty then) nor after, and no show-more is offered; the pull-down asks the chosen filter's first
// page, whose coupons then come.
TEST_F(MyCouponListTest, AFilterWhoseFirstPageFailsLeavesNoCouponOfTheLastFilter) {
    // The filter travels as list_type on one path and as status on the other, so each row names
    // the parameter that the answer and the checks look at.
    struct Row {
        const char* name;
        int32_t tab;
        const char* path;
        const char* parameter;
        const char* chosen;   // the second filter
    };
    const Row rows[] = {
        {"Store", 0, kMyCouponList, "list_type", "used"},
        {"Nearby", 1, kMyCouponList, "list_type", "used"},
        {"Online", 2, kMyOnlineList, "status", "used"},
    };
    for (const Row& row : rows) {
        // Each tab runs twice, once with an error reply from the server and once with the
        // connection closed before any reply.
        for (const bool lost : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (lost ? ", the page lost" : ", the page refused"));
            const std::string parameter = row.parameter, chosen = row.chosen;
            // The answer holds this flag by reference, so clearing it later turns the same answer
            // from failing to good. The flag lives for one pass, and for that reason the screen is
            // popped before the pass ends and the next pass registers an answer of its own.
            bool failing = true;
            // The three outcomes can be told apart by id: the first filter gives 100 to 102, the
            // chosen one 500 and 501 once failing is off, and before that a failure held for 5
            // seconds.
            const auto answer = [&failing, parameter, chosen, lost](const StandInRequest& r) {
                if (r.parameters[parameter] != chosen) return Reply::json(reply(ownCoupons(3), true));
                if (!failing) return Reply::json(reply(ownCoupons(2, 500), true));
                return (lost ? Reply::closeConnection() : Reply::json(R"({"code":500,"message":"Busy"})")).delayedOnClock(5);
            };
            standIn.on(row.path, answer);
            const auto screen = showList(row.tab);
            const auto table = screen->tableView();
            ASSERT_EQ(ids(screen->tabState(row.tab).dataSource), (std::vector<int64_t>{100, 101, 102}));
            // Show-more has to be on at this point, or its being off after the filter change would
            // prove nothing.
            ASSERT_TRUE(KZLibraries::pullUpShowMoreEnabled(*table));

            ASSERT_TRUE(driver.tap(screen->filterButtons()[1]));
            // Waiting for the held reply freezes the moment between request and failure; the
            // checks that follow describe the tab while its page is still on the way.
            ASSERT_TRUE(driver.runUntil([&] { return standIn.heldReplies() == 1; })) << "the filter is asked";
            driver.runUntilIdle();
            EXPECT_EQ(standIn.requestsTo(row.path).back().parameters[parameter], chosen);
            EXPECT_TRUE(ids(screen->tabState(row.tab).dataSource).empty()) << "the last filter's coupons while the page is on its way";
            EXPECT_EQ(table->numberOfRowsInSection(0), 0);
            EXPECT_FALSE(KZLibraries::pullUpShowMoreEnabled(*table));
            EXPECT_FALSE(driver.findText(NSLocalizedString("NoCoupons")));

            // Five seconds is exactly the failure's delay, so this lets it go.
            driver.pump(5);
            ASSERT_TRUE(driver.runUntil([&] { return !screen->isLoading(); })) << "the failure comes";
            settle();
            EXPECT_TRUE(ids(screen->tabState(row.tab).dataSource).empty()) << "the last filter's coupons after the failure";
            EXPECT_EQ(table->numberOfRowsInSection(0), 0);
            EXPECT_FALSE(KZLibraries::pullUpShowMoreEnabled(*table));
            EXPECT_TRUE(driver.findText(NSLocalizedString("NoCoupons"))) << "the empty tab says so once the page failed";

            failing = false;
            // Calls the refresh callback directly instead of dragging the table; the gesture
            // itself has a test of its own.
            screen->scrollViewDidRefresh(*table);
            ASSERT_TRUE(driver.runUntil([&] { return !ids(screen->tabState(row.tab).dataSource).empty(); })) << "the chosen coupons come";
            settle();
            EXPECT_EQ(standIn.requestsTo(row.path).back().parameters[parameter], chosen);
            EXPECT_EQ(standIn.requestsTo(row.path).back().parameters["page_index"], "0");
            EXPECT_EQ(ids(screen->tabState(row.tab).dataSource), (std::vector<int64_t>{500, 501}));
            EXPECT_TRUE(KZLibraries::pullUpShowMoreEnabled(*table));
            // Leaves a clean start for the next pass: the screen is gone and the recorded requests
            // are dropped, so back() cannot pick up a request of this one.
            navigation->popToRootViewControllerAnimated(false);
            driver.pump(1);
            standIn.clearRequests();
        }
    }
}

// Store asks page 0, then 1; Nearby asks its own page 0; Store then goes on with 2. A page index
// shared between the tabs would make that last request 1 or 3.
TEST_F(MyCouponListTest, PagingIsKeptPerTab) {
    const auto screen = showList();
    const auto table = screen->tableView();
    screen->scrollViewDidShowMore(*table);
    settle();
    EXPECT_EQ(sentFilters().back(), "all/offline/1");
    EXPECT_EQ(ids(screen->shopDataSource()).size(), 6u);
    ASSERT_TRUE(driver.tap(screen->tabButtons()[1]));
    settle();
    EXPECT_EQ(sentFilters().back(), "all/shanghu/0");
    ASSERT_TRUE(driver.tap(screen->tabButtons()[0]));
    settle();
    screen->scrollViewDidShowMore(*table);
    settle();
    EXPECT_EQ(sentFilters().back(), "all/offline/2") << "Store goes on from its own page";
    EXPECT_EQ(ids(screen->shopDataSource()), (std::vector<int64_t>{100, 101, 102, 110, 111, 112, 120, 121, 122}));
    EXPECT_EQ(ids(screen->nearbyDataSource()), (std::vector<int64_t>{200, 201, 202}));

    // A failed page is asked for again.
    standIn.on(kMyCouponList, [](const StandInRequest&) { return Reply::json(R"({"code":500,"message":"Busy"})"); });
    screen->scrollViewDidShowMore(*table);
    settle();
    EXPECT_EQ(tipText(), "Busy");
    EXPECT_EQ(sentFilters().back(), "all/offline/3");
    EXPECT_EQ(ids(screen->shopDataSource()).size(), 9u);
    // Asking again after the failure sends page 3 a second time, so a failed page neither moves
    // the index on nor touches the nine coupons already there.
    screen->scrollViewDidShowMore(*table);
    settle();
    EXPECT_EQ(sentFilters().back(), "all/offline/3");
}

// Two requests of one tab overlap: the next page is due after 1 second and the refresh after 2.
// The end of the first must not clear the loading state that the second still needs.
TEST_F(MyCouponListTest, APageOvertakenByARefreshLeavesTheTabLoadingUntilTheRefreshComes) {
    const auto screen = showList();
    const auto table = screen->tableView();
    ASSERT_EQ(ids(screen->shopDataSource()), (std::vector<int64_t>{100, 101, 102}));
    // The overtaken page would bring 130 to 132 and the refresh brings 120 to 122, so the final
    // list shows that the former was not added.
    standIn.on(kMyCouponList, [](const StandInRequest& r) {
        if (r.parameters["page_index"] == "1") return Reply::json(reply(ownCoupons(3, 130), true)).delayedOnClock(1.0);
        return Reply::json(reply(ownCoupons(3, 120), true)).delayedOnClock(2.0);
    });
    screen->scrollViewDidShowMore(*table);
    ASSERT_TRUE(waitForHeld(1));
    screen->scrollViewDidRefresh(*table);
    ASSERT_TRUE(waitForHeld(2));
    driver.pump(1.0);
    // Pumping the clock only releases the reply; the request leaves the queue a little later, so
    // the test waits for the count to drop to the one refresh still out.
    ASSERT_TRUE(driver.runUntil([] { return KZRequestEngine::sharedRequestQueue().operationCount() == 1; }));
    driver.runUntilIdle();
    EXPECT_TRUE(screen->isLoading()) << "the refresh is still out";
    // A scroll while the refresh is out must not start another page; the list of exactly three
    // requests below checks that.
    screen->scrollViewDidScroll(*table);
    driver.pump(1.0);
    settle();
    EXPECT_EQ(sentFilters(), (std::vector<std::string>{"all/offline/0", "all/offline/1", "all/offline/0"}));
    EXPECT_EQ(ids(screen->shopDataSource()), (std::vector<int64_t>{120, 121, 122}));
    EXPECT_FALSE(screen->isLoading());
}

TEST_F(MyCouponListTest, ARepliesFilesUnderItsOwnTabAndTheListEndFollowsTheTab) {
    const auto screen = showList();
    // The Store tab's last page: the no-more strip; Online never shows one.
    standIn.on(kMyCouponList, [](const StandInRequest& r) {
        // Store's reply comes at once and Nearby's after 1 second, which leaves time to switch
        // back to Store while Nearby is still out. Neither has a next page.
        return Reply::json(reply(ownCoupons(2, r.parameters["coupon_source"] == "shanghu" ? 200 : 100), false)).delayedOnClock(
            r.parameters["coupon_source"] == "shanghu" ? 1.0 : 0);
    });
    // The first load used the fixture's answer, which promises a next page; this reload replaces
    // it with a last page.
    screen->refreshData();
    settle();
    ASSERT_TRUE(screen->tableView()->tableFooterView());
    EXPECT_DOUBLE_EQ(screen->tableView()->tableFooterView()->frame().size.height, 44) << "NoAnyMore";
    // Nearby asked, Store shown again before Nearby's reply: the reply fills Nearby only.
    ASSERT_TRUE(driver.tap(screen->tabButtons()[1]));
    ASSERT_TRUE(waitForHeld(1));
    ASSERT_TRUE(driver.tap(screen->tabButtons()[0]));
    driver.pump(1.0);
    settle();
    EXPECT_EQ(ids(screen->nearbyDataSource()), (std::vector<int64_t>{200, 201}));
    EXPECT_EQ(ids(screen->shopDataSource()), (std::vector<int64_t>{100, 101}));
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 2);
    ASSERT_TRUE(driver.tap(screen->tabButtons()[2]));
    settle();
    // Online's reply has no next page either, so the missing strip follows from the tab and not
    // from has_next.
    EXPECT_LT(screen->tableView()->tableFooterView()->frame().size.height, 1);
}

// The Store tab pulled down: its header stays in refresh, keeps new pulls out and leaves touches and
// the refresh time alone until the Store tab's own page has come or failed, whichever tab is shown by
// then; the pages of other tabs, coming or failing meanwhile, end nothing of it.
TEST_F(MyCouponListTest, APullDownEndsWithItsOwnTabsPageWhicheverTabIsShown) {
    struct Row {
        const char* name;
        bool nearbyLoadedFirst;          // else Nearby's first page is still out when Store is pulled
        bool nearbyFails;
        bool storeFails;                 // the pulled page
        // Tab indexes tapped in order while Store's pulled page is held.
        std::vector<NSInteger> tapsAfterPull;
        NSInteger shownAtEnd;
    };
    // The first two rows keep Nearby's first page in flight during the pull. The next two tap a
    // Nearby that is already loaded, so Store's page is the only one out. The last goes on to
    // Online, whose first page comes 2 seconds before Store's.
    const Row rows[] = {
        {"another tab's first page comes while the pulled tab is shown", false, false, false, {}, 0},
        {"another tab's first page fails while the pulled tab is shown", false, true, false, {}, 0},
        {"the pulled tab is left, then its page comes", true, false, false, {1}, 1},
        {"the pulled tab is left, then its page fails", true, false, true, {1}, 1},
        {"tabs switched twice mid-load, the third tab's own page first", true, false, false, {1, 2}, 2},
    };
    Reachability::setSimulatedStatus(ReachableViaWiFi);
    const std::string inRefresh = localized("HardInRefresh");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Store's first page at once, its pulled one in 3 s; Nearby's and Online's in 1 s. No page has
        // a next, so that the pull asks for nothing else.
        auto storePages = std::make_shared<int>(0);
        // The counter is shared because the handler outlives this scope and is copied. Store's
        // first request gets 100 to 102 at once; later ones get 120 to 122, or a closed
        // connection, after 3 seconds.
        standIn.on(kMyCouponList, [row, storePages](const StandInRequest& r) {
            if (r.parameters["coupon_source"] != "shanghu") {
                if ((*storePages)++ == 0) return Reply::json(reply(ownCoupons(3, 100)));
                return (row.storeFails ? Reply::closeConnection() : Reply::json(reply(ownCoupons(3, 120)))).delayedOnClock(3.0);
            }
            return (row.nearbyFails ? Reply::closeConnection() : Reply::json(reply(ownCoupons(3, 200)))).delayedOnClock(1.0);
        });
        standIn.on(kMyOnlineList, [](const StandInRequest&) {
            return Reply::json(reply(R"([{"merchantId":77,"clientType":"bbc","name":"x"}])")).delayedOnClock(1.0);
        });
        const auto screen = showList();
        const auto table = screen->tableView();
        ASSERT_TRUE(driver.tap(screen->tabButtons()[1]));
        ASSERT_TRUE(waitForHeld(1));
        if (row.nearbyLoadedFirst) {
            driver.pump(1.0);
            settle();
        }
        ASSERT_TRUE(driver.tap(screen->tabButtons()[0]));
        // Removed so that the checks below can tell when the pull ends: the date must stay missing
        // while the page is out and be there afterwards.
        NSUserDefaults::standardUserDefaults()->removeObjectForKey(KZLibraries::kLastRefreshDateKey);
        // The count expected once the pull has sent its single request; it is compared again after
        // the other tab's page to show that nothing more was asked.
        const size_t asked = standIn.requestsTo(kMyCouponList).size() + 1;
        driver.drag(table, CGPointMake(0, 160), 8);
        driver.pump(0.5);
        ASSERT_TRUE(driver.runUntil([&] { return standIn.requestsTo(kMyCouponList).size() == asked; }))
            << "the pull asks Store's page";
        // The open header holds the table down by this inset, so an unchanged value later means
        // that the header is still open.
        const CGFloat pulled = table->contentInset().top;
        ASSERT_GT(pulled, 0);
        const auto header = std::dynamic_pointer_cast<PullDownRefreshView_iPhone>(KZLibraries::refreshView(*table));
        ASSERT_TRUE(header);
        for (const NSInteger tab : row.tapsAfterPull) ASSERT_TRUE(driver.tap(screen->tabButtons()[static_cast<size_t>(tab)]));
        ASSERT_TRUE(driver.runUntilQuiet()) << "a tab's first page held before the clock moves";

        // First of the three seconds Store's page is held for. It releases Nearby's or Online's
        // page where one is out, and leaves Store's as the only request in the queue.
        driver.pump(1.0);
        ASSERT_TRUE(driver.runUntil([] { return KZRequestEngine::sharedRequestQueue().operationCount() == 1; }));
        driver.runUntilIdle();
        EXPECT_EQ(ids(screen->nearbyDataSource()).size(), row.nearbyFails ? 0u : 3u);
        EXPECT_EQ(standIn.requestsTo(kMyCouponList).size(), asked);
        // Two of the three seconds have now passed. The extra second gives a header closed by the
        // other tab's page time to show it in the inset.
        driver.pump(1.0);
        EXPECT_DOUBLE_EQ(table->contentInset().top, pulled) << "the Store tab's page is still out";
        EXPECT_EQ(header->statusLabel()->text(), inRefresh);
        EXPECT_EQ(screen->scrollViewIsLoading(*table), std::optional<bool>(true)) << "no new pull over whichever tab";
        EXPECT_FALSE(ignoringTouches());
        EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->objectForKey(KZLibraries::kLastRefreshDateKey).isNil());

        // The third second releases Store's page or its failure.
        driver.pump(1.0);
        settle();
        EXPECT_EQ(screen->listType(), row.shownAtEnd);
        // A failed pull keeps the coupons of the first load; a good one replaces them.
        EXPECT_EQ(ids(screen->shopDataSource()),
                  row.storeFails ? (std::vector<int64_t>{100, 101, 102}) : (std::vector<int64_t>{120, 121, 122}));
        EXPECT_DOUBLE_EQ(table->contentInset().top, 0);
        EXPECT_NE(header->statusLabel()->text(), inRefresh);
        EXPECT_EQ(screen->scrollViewIsLoading(*table), std::optional<bool>(false));
        EXPECT_FALSE(ignoringTouches());
        // Expected in the failing row too: the refresh time is written when the pull ends, whether
        // or not the page came.
        EXPECT_FALSE(NSUserDefaults::standardUserDefaults()->objectForKey(KZLibraries::kLastRefreshDateKey).isNil());
    }
}

// The Nearby tab's next page asked from the footer: the footer's wheel turns until that page has come or
// failed, whichever tab is shown by then, and on while a next page of the tab shown is still out.
TEST_F(MyCouponListTest, AShowMoreEndsWithItsOwnTabsPageWhicheverTabIsShown) {
    struct Row {
        const char* name;
        bool nearbyFails;
        bool storeHasNext;                 // else showing Store takes the footer away
        std::vector<NSInteger> tapsAfterShowMore;
        bool storeShowsMore;               // Store's own next page asked after the taps
        // Whether the wheel still turns once Nearby's page has ended; true just for the row where
        // Store's own next page is out.
        bool turningAfterNearbysPage;
    };
    // In the last row Store has no next page, so showing it takes the footer away, and the footer
    // that comes back with Nearby must already be turning.
    const Row rows[] = {
        {"another tab's next page fails while the shown tab's is out", true, true, {0}, true, true},
        {"the tab is left, then its next page comes", false, true, {0}, false, false},
        {"the tab is left, then its next page fails", true, true, {0}, false, false},
        {"tabs switched twice mid-load, back on the loading tab", false, false, {0, 1}, false, false},
    };
    Reachability::setSimulatedStatus(ReachableViaWiFi);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // First pages at once; Nearby's next page in 1 s, Store's in 3 s.
        standIn.on(kMyCouponList, [row](const StandInRequest& r) {
            const bool nearby = r.parameters["coupon_source"] == "shanghu";
            if (r.parameters["page_index"] == "0")
                return Reply::json(reply(ownCoupons(3, nearby ? 200 : 100), nearby || row.storeHasNext));
            if (nearby)
                return (row.nearbyFails ? Reply::closeConnection() : Reply::json(reply(ownCoupons(3, 210), true))).delayedOnClock(1.0);
            return Reply::json(reply(ownCoupons(3, 110), true)).delayedOnClock(3.0);
        });
        const auto screen = showList();
        const auto table = screen->tableView();
        ASSERT_TRUE(driver.tap(screen->tabButtons()[1]));
        settle();
        ASSERT_EQ(ids(screen->nearbyDataSource()).size(), 3u);
        // Looked up afresh on each call, because a tab switch can take the footer away and a kept
        // pointer could be to one no longer shown.
        const auto footer = [&] { return std::dynamic_pointer_cast<KZPullUpShowMoreView>(KZLibraries::showMoreView(*table)); };
        // What reaching the bottom does: the footer turns its wheel and the shown tab asks its next page.
        const auto showMore = [&] {
            if (const auto view = footer()) view->startLoading();
            screen->scrollViewDidShowMore(*table);
        };
        ASSERT_TRUE(footer());
        showMore();
        ASSERT_TRUE(waitForHeld(1));
        for (const NSInteger tab : row.tapsAfterShowMore) ASSERT_TRUE(driver.tap(screen->tabButtons()[static_cast<size_t>(tab)]));
        if (row.storeShowsMore) {
            showMore();
            ASSERT_TRUE(waitForHeld(2));
        }
        ASSERT_TRUE(footer());
        EXPECT_TRUE(footer()->activityView()->isAnimating()) << "a next page is still out";

        driver.pump(1.0);
        // With Store's next page asked one request remains; otherwise the queue must be empty
        // before the wheel is judged.
        ASSERT_TRUE(driver.runUntil([&] {
            return KZRequestEngine::sharedRequestQueue().operationCount() == (row.storeShowsMore ? 1u : 0u);
        }));
        driver.runUntilIdle();
        EXPECT_EQ(ids(screen->nearbyDataSource()).size(), row.nearbyFails ? 3u : 6u);
        ASSERT_TRUE(footer());
        EXPECT_EQ(footer()->activityView()->isAnimating(), row.turningAfterNearbysPage);

        // Together with the second above this makes 3 seconds, enough for Store's page; after it
        // nothing is out and the wheel must stand still in every row.
        driver.pump(2.0);
        settle();
        EXPECT_EQ(ids(screen->shopDataSource()).size(), row.storeShowsMore ? 6u : 3u);
        ASSERT_TRUE(footer());
        EXPECT_FALSE(footer()->activityView()->isAnimating());
    }
}

TEST_F(MyCouponListTest, TheSoonExpiringButtonLeadsToItsList) {
    // Set before the screen is shown, because the first reply carries the count that puts the
    // button up.
    timeouting = 3;
    const auto screen = showList(1);
    EXPECT_DOUBLE_EQ(screen->tableView()->rectForHeaderInSection(0).size.height, 46);
    const auto button = driver.findText(NSString::stringWithFormat(localized("WillInvalidCoupon"), 3L));
    ASSERT_TRUE(button);
    ASSERT_TRUE(driver.tap(button));
    driver.runUntilIdle();
    const auto list = topAs<WillInvalidCouponListViewController_iPhone>();
    ASSERT_TRUE(list);
    // The soon-expiring list takes over the tab it was opened from, here Nearby.
    EXPECT_EQ(list->listType(), 1);
    EXPECT_TRUE(list->hidesBottomBarWhenPushed());
}

TEST_F(MyCouponListTest, RowsOpenTheirDetailsOrTheShopsHome) {
    const auto screen = showList();
    // Row 1 of Store's first page is coupon 101, since the ids start at 100.
    screen->didSelectRowAtIndexPath(*screen->tableView(), NSIndexPath::indexPathForRow(1, 0));
    driver.runUntilIdle();
    const auto detail = topAs<CouponDetailViewController_iPhone>();
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->couponId(), "101");
    EXPECT_EQ(detail->couponCode(), "C101");
    EXPECT_EQ(detail->orderId(), "9007199254740993") << "a 64-bit order id keeps its digits";
    navigation->popViewControllerAnimated(false);
    settle();

    ASSERT_TRUE(driver.tap(screen->tabButtons()[1]));
    settle();
    screen->didSelectRowAtIndexPath(*screen->tableView(), NSIndexPath::indexPathForRow(0, 0));
    driver.runUntilIdle();
    ASSERT_TRUE(topAs<NearbyCouponDetailViewController_iPhone>());
    navigation->popViewControllerAnimated(false);
    settle();

    ASSERT_TRUE(driver.tap(screen->tabButtons()[2]));
    settle();
    const auto cell = std::dynamic_pointer_cast<CouponListTableViewCell_iPhone>(
        screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->isOnlineCouponCell());
    // The same Online list gives both outcomes: row 0, merchant 77, opens the shop's home, and row
    // 1, merchant 78 with another clientType, leaves the list on top.
    screen->didSelectRowAtIndexPath(*screen->tableView(), NSIndexPath::indexPathForRow(0, 0));
    driver.runUntilIdle();
    const auto home = topAs<RecordingMerchantHome>();
    ASSERT_TRUE(home);
    EXPECT_EQ(home->merchantId, 77);
    navigation->popViewControllerAnimated(false);
    driver.runUntilIdle();
    screen->didSelectRowAtIndexPath(*screen->tableView(), NSIndexPath::indexPathForRow(1, 0));
    driver.runUntilIdle();
    EXPECT_EQ(topScreen(), screen) << "a shop without a home opens nothing";
}

TEST_F(MyCouponListTest, TheBarLeadsToTheCouponTabAndToSearchAndANotificationReloads) {
    const auto screen = showList();
    ASSERT_TRUE(driver.tap(screen->navigationItem()->rightBarButtonItems()[1]->customView()));
    driver.runUntilIdle();
    {
        // The block ends before the pop so that the test's own pointer does not keep the search
        // screen alive.
        const auto search = topAs<SearchCouponViewController_iPhone>();
        ASSERT_TRUE(search);
        EXPECT_EQ(search->searchCouponType(), 0);
    }
    navigation->popViewControllerAnimated(false);
    settle();

    // Another screen covers the list, so the request that follows the notification comes from a
    // list that is not on top.
    navigation->pushViewController(make<BaseViewController_iPhone>(), false);
    driver.runUntilIdle();
    const size_t asked = standIn.requestsTo(kMyCouponList).size();
    NSNotificationCenter::defaultCenter().postNotificationName(kUserCouponsDidChangeNotificationName);
    settle();
    EXPECT_EQ(standIn.requestsTo(kMyCouponList).size(), asked + 1) << "reloaded in the background";
    EXPECT_EQ(sentFilters().back(), "all/offline/0");
}

TEST_F(MyCouponListTest, AnEmptyTabSaysSoOrOffersReload) {
    pageSize = 0;
    delegate->setNetworkStatus(0);
    const auto screen = showList();
    const auto reload = driver.findText(localized("Reload"));
    ASSERT_TRUE(reload);
    const size_t asked = standIn.requestsTo(kMyCouponList).size();
    ASSERT_TRUE(driver.tap(reload));
    settle();
    EXPECT_EQ(standIn.requestsTo(kMyCouponList).size(), asked + 1);
    delegate->setNetworkStatus(2);
    screen->refreshData();
    settle();
    EXPECT_TRUE(driver.findText(localized("NoCoupons")));
}

TEST_F(MyCouponListTest, StoreAndNearbyLookAsTheySay) {
    timeouting = 2;
    const auto screen = showList();
    for (NSInteger tab : {0, 1}) {
        SCOPED_TRACE(tab);
        if (tab == 1) {
            ASSERT_TRUE(driver.tap(screen->tabButtons()[1]));
            settle();
        }
        // Pictures arrive after the list does, so the shot has to wait for them.
        waitForPictures();
        const std::string path = driver.savePNG(tab == 0 ? "coupons-my-store" : "coupons-my-nearby");
        SavedScreen shot(path);
        ASSERT_TRUE(shot.loaded());
        // The filter bar in quarters on Store, thirds on Nearby; the selected filter's title red.
        const CGFloat width = tab == 0 ? 80 : 320.0 / 3;
        // Nearby's fourth filter is hidden and left out. Button 2, for example, must start at 160
        // on Store and at about 213.3 on Nearby.
        for (NSInteger i = 0; i < (tab == 0 ? 4 : 3); ++i)
            EXPECT_DOUBLE_EQ(SavedScreen::frameOf(screen->filterButtons()[static_cast<size_t>(i)]).origin.x, width * i);
        // The red pixels come from drawn text, so a lower bound is used; the unselected filter
        // must have none at all.
        EXPECT_GT(shot.count(SavedScreen::frameOf(screen->filterButtons()[0]), isRedPixel), 10);
        EXPECT_EQ(shot.count(SavedScreen::frameOf(screen->filterButtons()[1]), isRedPixel), 0);
        // The selected tab's red underline.
        const CGRect selected = SavedScreen::frameOf(screen->tabButtons()[static_cast<size_t>(tab)]);
        // Samples the bottom one-point strip of the tab, 12 points in from either side.
        EXPECT_GT(shot.count(CGRectMake(selected.origin.x + 12, CGRectGetMaxY(selected) - 1, selected.size.width - 24, 1), isRedPixel), 10);
    }
}

}  // namespace
