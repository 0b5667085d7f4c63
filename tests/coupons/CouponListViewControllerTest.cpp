#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "KZLibraries/KZBannerView.h"
#include "KZLibraries/KZPullUpShowMoreView.h"
#include "KZLibraries/KZRequestEngine.h"
#include "app/AppDelegate.h"
#include "common/PullDownRefreshView_iPhone.h"
#include "coupons/CouponDetailViewController_iPhone.h"
#include "coupons/CouponListTableViewCell_iPhone.h"
#include "coupons/CouponListViewController_iPhone.h"
#include "coupons/NearbyCouponDetailViewController_iPhone.h"
#include "coupons/SearchCouponViewController_iPhone.h"
#include "goods/FilterView_iPhone.h"
#include "platform/device/Reachability.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableView.h"
#include "tests/coupons/CouponScreenFixture.h"

namespace {

// Compares pixels, since the button's image need not be the same object as the one loaded here. A
// missing image on either side counts as not shown.
bool showsPicture(const std::shared_ptr<UIImage>& image, const std::string& name) {
    const auto named = UIImage::imageNamed(name);
    return image && named && image->bgraPixels() == named->bgraPixels();
}

// A page of coupons: ids from first on, each a store coupon that can be taken.
std::string coupons(int count, int first = 12, const std::string& extra = "") {
    // coupons(2, 30) gives ids 30 and 31, titled "Treat 30" and "Treat 31", so an id in a list
    // tells which reply it came from.
    std::string list = "[";
    for (int i = 0; i < count; ++i) {
        if (i) list += ",";
        // extra goes in last, just before the closing brace, so it has to start with a comma. The
        // paid-coupon test uses it to name "type" a second time and turn "fullred" into "cash".
        list += R"({"cpid":)" + std::to_string(first + i) + R"(,"type":"fullred","cp_title":"Treat )" + std::to_string(first + i) +
                R"(","amount":20,"amount_detail":"Over 100","cp_use_start_time":"2016-05-01 00:00:00",)"
                R"("cp_use_end_time":"2016-06-30 23:59:59","getstatus":"canget","cp_totals":100,"cp_geted_number":30)" + extra + "}";
    }
    return list + "]";
}

// Wraps a list into a successful reply. "has_next" tells the screen whether a further page can be
// asked, and extra carries what comes beside the list, such as categories or banners; like the
// extra of coupons(), it starts with a comma.
std::string page(const std::string& list, bool hasNext = false, const std::string& extra = "") {
    return R"({"code":200,"has_next":)" + std::string(hasNext ? "1" : "0") + R"(,"couponlist":)" + list + extra + "}";
}

class CouponListTest : public CouponScreenFixture {
protected:
    // The stored store matters: without one the screen asks for no page and opens the store
    // chooser after a second. The stored "0" matters as well, because with no mark a signed-in
    // member's coupon counts are asked first. By default the Store and Nearby tabs get coupons 12
    // to 14 and the Online tab an empty list.
    void SetUp() override {
        CouponScreenFixture::SetUp();
        NSUserDefaults::standardUserDefaults()->setObject(
            Value::dictionary({{"mall_id", "M100"}, {"name", "Harbour City"}}), "lastChooseStoreForCoupon");
        NSUserDefaults::standardUserDefaults()->setObject(Value("0"), "has_coupon_in_my_coupons");
        answerJSON(kCouponList, page(coupons(3)));
        answerJSON(kOnlineList, page("[]"));
    }
    // Builds a new screen and settles, so that a test starts with the Store tab's first page
    // already listed.
    std::shared_ptr<CouponListViewController_iPhone> showTab() {
        auto screen = showInNavigation(make<CouponListViewController_iPhone>());
        settle();
        return screen;
    }
    // Reads the list kept for the tab rather than the rows on screen, so it also works for a tab
    // that is not shown. An emptied list gives no ids.
    std::vector<int64_t> listedIds(const std::shared_ptr<CouponListViewController_iPhone>& screen, NSInteger tab) {
        std::vector<int64_t> ids;
        const Value list = screen->tabState(tab).couponList;
        for (const Value& coupon : list.allValues()) ids.push_back(coupon["cpid"].longLongValue());
        return ids;
    }
    // Null when the table has no coupon cell for that row, or when the cell was not asked for a
    // button.
    std::shared_ptr<UIButton> operateButtonOfRow(const std::shared_ptr<CouponListViewController_iPhone>& screen, NSInteger row) {
        const auto cell = std::dynamic_pointer_cast<CouponListTableViewCell_iPhone>(
            screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0)));
        return cell ? cell->existingOperateButton() : nullptr;
    }
};

// Store and Nearby share one request and differ in "coupon_source" ("offline" and "shanghu");
// Online has a request of its own with other parameter names. The whole parameter text is
// compared, which also fixes the order and the empty values of an unfiltered first page.
TEST_F(CouponListTest, EachTabAsksForItsSourceWithItsSortAndKeepsWhatItLoaded) {
    const auto screen = showTab();
    auto requests = standIn.requestsTo(kCouponList);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].parameterText, "shop_id=M100&coupon_source=offline&sort=sort_desc&type=&cate_id=0&page_index=0");
    EXPECT_EQ(listedIds(screen, 0), (std::vector<int64_t>{12, 13, 14}));
    EXPECT_FALSE(screen->tableView()->isHidden());
    EXPECT_DOUBLE_EQ(screen->tableView()->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)).size.height, 150);
    EXPECT_EQ(screen->navigationItem()->rightBarButtonItems().size(), 2u) << "my coupons and search";

    // No Nearby page was loaded yet, so the first visit to the tab must send a second request.
    ASSERT_TRUE(driver.tap(screen->tabButtons()[1]));
    settle();
    requests = standIn.requestsTo(kCouponList);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].parameters["coupon_source"], "shanghu");

    ASSERT_TRUE(driver.tap(screen->tabButtons()[2]));
    settle();
    const auto online = standIn.requestsTo(kOnlineList);
    ASSERT_EQ(online.size(), 1u);
    EXPECT_EQ(online[0].parameterText, "client_type=&sort=sort_time_desc&page_index=0");
    EXPECT_EQ(screen->navigationItem()->rightBarButtonItems().size(), 1u) << "no search on Online";
    EXPECT_TRUE(screen->hotButton()->isHidden());
    EXPECT_TRUE(screen->storeButton()->isHidden());
    // With the store and hot buttons hidden, the two left share the bar: 320 / 2 = 160 each.
    EXPECT_DOUBLE_EQ(screen->timeButton()->frame().size.width, 160);
    // Time alternates there, from descending.
    ASSERT_TRUE(driver.tap(screen->timeButton()));
    settle();
    EXPECT_EQ(standIn.requestsTo(kOnlineList).back().parameters["sort"], "sort_time_asc");

    // A filled tab shows its list without asking again.
    ASSERT_TRUE(driver.tap(screen->tabButtons()[0]));
    settle();
    EXPECT_EQ(standIn.requestsTo(kCouponList).size(), 2u);
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 3);
    // Back on the Store tab the store button gets a third of the bar and the others two ninths
    // each: 106.7 + 3 × 71.1 = 320.
    EXPECT_DOUBLE_EQ(screen->storeButton()->frame().size.width, 320.0 / 3);
    EXPECT_DOUBLE_EQ(screen->hotButton()->frame().size.width, 320.0 * 2 / 9);

    // Hot toggles between popularity descending and ascending.
    ASSERT_TRUE(driver.tap(screen->hotButton()));
    settle();
    EXPECT_EQ(standIn.requestsTo(kCouponList).back().parameters["sort"], "sort_asc");
    ASSERT_TRUE(driver.tap(screen->hotButton()));
    settle();
    EXPECT_EQ(standIn.requestsTo(kCouponList).back().parameters["sort"], "sort_desc");
}

// The panel shows names, but the request must carry what the reply paired with them: entry 1 of
// each list is shown as "Food" and "Cash" and goes out as 7 and "cash".
TEST_F(CouponListTest, TheFilterPanelOffersTheRepliesCategoriesAndSendsTheChoice) {
    answerJSON(kCouponList, page(coupons(2), false,
                                 R"(,"catelist":[{"cate_id":0,"catename":"All"},{"cate_id":7,"catename":"Food"}],)"
                                 R"("types":[{"key":"","val":"Any"},{"key":"cash","val":"Cash"}])"));
    const auto screen = showTab();
    ASSERT_TRUE(driver.tap(screen->filterButton()));
    driver.pump(0.5);
    const auto panel = screen->filterView();
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->isHidden());
    EXPECT_EQ(panel->categoryList(), (std::vector<std::string>{"All", "Food"}));
    EXPECT_EQ(panel->filterList(), (std::vector<std::string>{"Any", "Cash"}));
    // Stands in for picking the second entry in both lists of the open panel. The arguments are
    // indexes into those lists, not ids.
    screen->didSelectWithCategoryIndex(*panel, 1, 1);
    settle();
    const auto last = standIn.requestsTo(kCouponList).back();
    EXPECT_EQ(last.parameters["cate_id"], "7");
    EXPECT_EQ(last.parameters["type"], "cash");
    // The filter button stays marked while something other than the first entry is chosen.
    EXPECT_TRUE(screen->filterButton()->isSelected());
    panel->dismiss();
    driver.pump(1.0);
}

// Follows one take from the tap to the last of its effects: touches are blocked while the reply is
// out, the request names the member and the coupon, the tab reloads, and the my-coupons icon
// changes with a delay.
TEST_F(CouponListTest, TakingAStoreCouponSendsItsIdAndSourceAndMarksMyCoupons) {
    signInMember();
    const auto screen = showTab();
    // Half a second of delay gives the test a moment in which the take is surely still out, so
    // that the touch block can be seen.
    standIn.on(kTake, [](const StandInRequest&) { return Reply::json(R"({"code":200})").delayedOnClock(0.5); });
    const size_t loads = standIn.requestsTo(kCouponList).size();
    ASSERT_TRUE(driver.tap(operateButtonOfRow(screen, 0)));
    ASSERT_TRUE(waitForHeld(1));
    EXPECT_TRUE(ignoringTouches());
    driver.pump(0.5);
    waitForRequests();
    const auto take = standIn.requestsTo(kTake);
    ASSERT_EQ(take.size(), 1u);
    EXPECT_EQ(take[0].parameterText, "user_id=42&access_token=t0k3n&cp_id=12&source=offline");
    EXPECT_EQ(standIn.requestsTo(kCouponList).size(), loads + 1) << "the coupon notification reloads the tab";
    // The stored mark changes at once while the icon waits. The checks sit on both sides of the
    // two-second point: still the default picture after 1.5 s, the selected one 0.6 s later.
    EXPECT_EQ(NSUserDefaults::standardUserDefaults()->objectForKey("has_coupon_in_my_coupons").stringValue(), "1");
    EXPECT_TRUE(showsPicture(screen->myCouponButton()->imageForState(UIControlStateNormal), "icon_mycoupon_default"));
    driver.pump(1.5);
    EXPECT_TRUE(showsPicture(screen->myCouponButton()->imageForState(UIControlStateNormal), "icon_mycoupon_default"));
    driver.pump(0.6);
    EXPECT_TRUE(showsPicture(screen->myCouponButton()->imageForState(UIControlStateNormal), "icon_mycoupon_selected"))
        << "2.0 s after the take";
    // One more second passes before the check, as the touch block has to be gone once the take is
    // over and done with.
    driver.pump(1.0);
    EXPECT_FALSE(ignoringTouches());
}

// An online coupon is taken with a request of its own, which says "member_id" where the store one
// says "user_id" and names a merchant and a template instead of a coupon id.
TEST_F(CouponListTest, AnOnlineTakeNamesTheShopAndTheTemplate) {
    signInMember();
    // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold; passed through
    // one it would end in 2. The id must therefore stay an integer from the reply to the take
    // request and to the shop's home.
    answerJSON(kOnlineList, page(R"([{"templateId":31,"merchantId":9007199254740993,"clientType":"bbc","merchantName":"Shop",)"
                                 R"("name":" 10 off","getstatus":"canget","type":"cash","key_no":10}])"));
    answerJSON(kOnlineTake, R"({"code":200,"getstatus":"hasget"})");
    const auto screen = showTab();
    ASSERT_TRUE(driver.tap(screen->tabButtons()[2]));
    settle();
    ASSERT_TRUE(driver.tap(operateButtonOfRow(screen, 0)));
    settle();
    const auto take = standIn.requestsTo(kOnlineTake);
    ASSERT_EQ(take.size(), 1u);
    EXPECT_EQ(take[0].parameterText, "member_id=42&access_token=t0k3n&merchant_id=9007199254740993&template_id=31");
    // A row of a shop with a home opens it; the merchant id stays exact.
    screen->didSelectRowAtIndexPath(*screen->tableView(), NSIndexPath::indexPathForRow(0, 0));
    driver.pump(0.1);
    const auto home = topAs<RecordingMerchantHome>();
    ASSERT_TRUE(home);
    EXPECT_EQ(home->merchantId, 9007199254740993LL);
}

// A coupon for sale is not taken directly. The same button opens order confirmation with one piece
// of the coupon, and no take request goes out.
TEST_F(CouponListTest, APaidCouponOpensOrderConfirmationWithItsExactPrice) {
    signInMember();
    answerJSON(kCouponList, page(coupons(1, 12, R"(,"type":"cash","is_need_buy":1,"sell_price":19.9)")));
    const auto screen = showTab();
    ASSERT_TRUE(driver.tap(operateButtonOfRow(screen, 0)));
    driver.runUntilIdle();
    const auto confirm = topAs<RecordingConfirmScreen>();
    ASSERT_TRUE(confirm);
    // Compares the complete record handed over, so a missing or additional field fails too. The
    // price is then read again as a number, since 19.9 must not be rounded or turned into text on
    // its way.
    EXPECT_EQ(confirm->couponInfo,
              Value::JSONObjectWithData(R"({"coupon_id":12,"name":"Treat 12","price":19.9,"quantity":1,"stock":999})"));
    EXPECT_EQ(confirm->couponInfo["price"].doubleValue(), 19.9);
    EXPECT_TRUE(standIn.requestsTo(kTake).empty());
}

// Touches are blocked for the whole application, so a block that is not given back would freeze
// every screen. The test goes through the ways a block can end: a refused take, a lost connection,
// a finished pull-down, and a screen that goes away while its requests are still out.
TEST_F(CouponListTest, NoTouchBlockOutlivesATakeItsFailureAPullDownOrTheScreen) {
    signInMember();
    auto screen = showTab();
    // A failed take, by code and by transport.
    for (const auto& reply : {Reply::json(R"({"code":500,"message":"Gone"})"), Reply::closeConnection()}) {
        // The handler keeps its own copy of the reply, because the loop variable is gone once the
        // round ends.
        standIn.on(kTake, [reply](const StandInRequest&) { return reply; });
        ASSERT_TRUE(driver.tap(operateButtonOfRow(screen, 0)));
        settle();
        EXPECT_FALSE(screen->isBlockingTouches());
        EXPECT_FALSE(ignoringTouches());
    }
    // A pull-down holds touches until its page has come.
    standIn.on(kCouponList, [](const StandInRequest&) { return Reply::json(page(coupons(3))).delayedOnClock(1.0); });
    // Calls the delegate method directly, which starts the refresh without a drag. Both the
    // screen's own flag and the application-wide state are checked, since they have to change
    // together.
    screen->scrollViewDidRefresh(*screen->tableView());
    ASSERT_TRUE(waitForHeld(1));
    EXPECT_TRUE(screen->isBlockingTouches());
    EXPECT_TRUE(ignoringTouches());
    driver.pump(1.0);
    settle();
    EXPECT_FALSE(screen->isBlockingTouches());
    EXPECT_FALSE(ignoringTouches());

    // The screen goes while a pull-down and a take wait.
    standIn.on(kTake, [](const StandInRequest&) { return Reply::json(R"({"code":200})").delayedOnClock(3.0); });
    // Two blocks now overlap, one from the take and one from the pull-down. Waiting for two held
    // replies makes sure that both requests are really out before the screen goes.
    ASSERT_TRUE(driver.tap(operateButtonOfRow(screen, 1)));
    screen->scrollViewDidRefresh(*screen->tableView());
    ASSERT_TRUE(waitForHeld(2));
    EXPECT_TRUE(ignoringTouches());
    // The weak pointer shows whether anything still owns the screen. Once the navigation stack and
    // the local pointer have let go, neither waiting request may keep it alive, and its touch
    // blocks must end with it.
    std::weak_ptr<CouponListViewController_iPhone> gone = screen;
    navigation->setViewControllers({make<BaseViewController_iPhone>()}, false);
    screen.reset();
    driver.runUntilIdle();
    EXPECT_TRUE(gone.expired());
    EXPECT_FALSE(ignoringTouches());
    // The late replies now come for a screen that no longer exists. They may neither block touches
    // again nor leave the state out of balance.
    driver.pump(3.0);
    waitForRequests();
    EXPECT_FALSE(ignoringTouches());
}

// With no store there is nothing to ask for, so the table stays hidden and no request goes out
// until one is chosen. Touches are ignored from the moment the screen shows until the chooser has
// finished moving in, which keeps a tap from landing in between.
TEST_F(CouponListTest, WithoutAStoreTheChooserOpensAfterASecondAndAChoiceReloads) {
    NSUserDefaults::standardUserDefaults()->removeObjectForKey("lastChooseStoreForCoupon");
    auto screen = showInNavigation(make<CouponListViewController_iPhone>());
    EXPECT_TRUE(standIn.requestsTo(kCouponList).empty());
    EXPECT_TRUE(screen->tableView()->isHidden());
    EXPECT_TRUE(ignoringTouches()) << "a moment before the chooser";
    driver.pump(1.0);
    const auto chooser = topAs<RecordingStoreChooser>();
    ASSERT_TRUE(chooser);
    EXPECT_TRUE(ignoringTouches()) << "while the chooser moves in";
    // The chooser sets up its own navigation item, and its left button is replaced shortly after
    // it is pushed; hence the short wait before reading it.
    driver.pump(0.2);
    const auto close = chooser->navigationItem()->leftBarButtonItem();
    ASSERT_TRUE(close) << "the chooser's own back replaced by a close button";
    driver.pump(1.0);
    EXPECT_FALSE(ignoringTouches());

    // A store without an id picks nothing; a real one loads it.
    chooser->delegate()->didSelectStoreWithInfo(*chooser, Value::dictionary({{"mall_id", "M200"}, {"name", "Riverside"}}));
    // The list screen is on top again at once, while the movement and its touch block still run.
    // That is why the block is checked before the clock moves on.
    driver.runUntilIdle();
    EXPECT_EQ(topScreen(), screen);
    EXPECT_TRUE(ignoringTouches()) << "while the chooser moves out";
    settle();
    driver.pump(1.0);
    EXPECT_FALSE(ignoringTouches());
    // The choice gives exactly one request. It is also stored, so the next screen starts with this
    // store, and the store button takes its name.
    ASSERT_EQ(standIn.requestsTo(kCouponList).size(), 1u);
    EXPECT_EQ(standIn.requestsTo(kCouponList)[0].parameters["shop_id"], "M200");
    EXPECT_EQ(NSUserDefaults::standardUserDefaults()->objectForKey("lastChooseStoreForCoupon")["mall_id"].stringValue(), "M200");
    EXPECT_EQ(screen->storeButton()->titleForState(UIControlStateNormal), "Riverside");

    // The same store again only closes the chooser.
    ASSERT_TRUE(driver.tap(screen->storeButton()));
    driver.pump(1.2);
    const auto again = topAs<RecordingStoreChooser>();
    ASSERT_TRUE(again);
    // This record has no name, so the two stores can only be recognised as the same by "mall_id".
    // The request count stays at 1.
    again->delegate()->didSelectStoreWithInfo(*again, Value::dictionary({{"mall_id", "M200"}}));
    settle();
    driver.pump(1.0);
    EXPECT_EQ(topScreen(), screen);
    EXPECT_EQ(standIn.requestsTo(kCouponList).size(), 1u);
    EXPECT_FALSE(ignoringTouches());
}

// Page indexes start at 0. The page counter may move on only when a page has come: after pages 0
// and 1 the request for page 2 fails, and the next pull-up has to ask for 2 again, not 3. Each
// page brings three coupons, so the list grows from 3 to 6 to 9.
TEST_F(CouponListTest, AFailedPageIsAskedAgainAndALatePageDoesNotUndoARefresh) {
    answerJSON(kCouponList, page(coupons(3), true));
    const auto screen = showTab();
    const auto table = screen->tableView();
    // Page 1 comes, page 2 fails, the next pull-up asks page 2 again.
    answerJSON(kCouponList, page(coupons(3, 15), true));
    screen->scrollViewDidShowMore(*table);
    settle();
    EXPECT_EQ(listedIds(screen, 0).size(), 6u);
    standIn.on(kCouponList, [](const StandInRequest&) { return Reply::status(500); });
    // The failure leaves the six coupons listed so far in place.
    screen->scrollViewDidShowMore(*table);
    settle();
    EXPECT_EQ(standIn.requestsTo(kCouponList).back().parameters["page_index"], "2");
    answerJSON(kCouponList, page(coupons(3, 18)));
    screen->scrollViewDidShowMore(*table);
    settle();
    EXPECT_EQ(standIn.requestsTo(kCouponList).back().parameters["page_index"], "2") << "the failed page again";
    EXPECT_EQ(listedIds(screen, 0).size(), 9u);
    // The last page came without a next one, yet the table still has a footer view.
    EXPECT_TRUE(table->tableFooterView());

    // A page 1 that answers after a refresh's page 0 leaves page 0's list.
    answerJSON(kCouponList, page(coupons(3), true));
    screen->refreshData();
    settle();
    // Page 1 answers after two seconds and would bring 40 and 41; the refresh's page 0 answers at
    // once with 30 and 31. Replies thus come in the opposite order to their requests.
    standIn.on(kCouponList, [](const StandInRequest& r) {
        if (r.parameters["page_index"] == "1") return Reply::json(page(coupons(2, 40), true)).delayedOnClock(2.0);
        return Reply::json(page(coupons(2, 30), true));
    });
    screen->scrollViewDidShowMore(*table);
    ASSERT_TRUE(waitForHeld(1)) << standIn.requestsTo(kCouponList).back().parameterText;
    screen->refreshData();
    // The wait ends as soon as page 0 is listed, with page 1 still held. The pump after it then
    // lets page 1 come in, and it must not be added to the new list.
    EXPECT_TRUE(driver.runUntil([&] { return listedIds(screen, 0) == std::vector<int64_t>{30, 31}; }));
    driver.pump(2.0);
    settle();
    EXPECT_EQ(listedIds(screen, 0), (std::vector<int64_t>{30, 31})) << "the late page 1 changes nothing";
}

// Here the overtaken page answers before the refresh, not after it. Its arrival must not be taken
// for the end of loading: the list, the loading state and the touch block belong to the refresh
// that is still out.
TEST_F(CouponListTest, APageOvertakenByARefreshLeavesTheListLoadingUntilTheRefreshComes) {
    answerJSON(kCouponList, page(coupons(3, 10), true));
    const auto screen = showTab();
    const auto table = screen->tableView();
    ASSERT_EQ(listedIds(screen, 0), (std::vector<int64_t>{10, 11, 12}));
    // Page 1 is due at 1 s and would bring 30 to 32, the refresh at 2 s with 20 to 22. At 1 s the
    // old list, 10 to 12, must still stand.
    standIn.on(kCouponList, [](const StandInRequest& r) {
        if (r.parameters["page_index"] == "1") return Reply::json(page(coupons(3, 30), true)).delayedOnClock(1.0);
        return Reply::json(page(coupons(3, 20), true)).delayedOnClock(2.0);
    });
    screen->scrollViewDidShowMore(*table);
    ASSERT_TRUE(waitForHeld(1));
    screen->scrollViewDidRefresh(*table);
    ASSERT_TRUE(waitForHeld(2));
    // Page 1 answers first: overtaken, it ends nothing of the refresh still out.
    driver.pump(1.0);
    // One operation left in the queue means that page 1 was received and handled, and that only
    // the refresh is out. Checking before that could pass merely because nothing had happened yet.
    ASSERT_TRUE(driver.runUntil([] { return KZRequestEngine::sharedRequestQueue().operationCount() == 1; }));
    driver.runUntilIdle();
    EXPECT_TRUE(screen->isLoading());
    EXPECT_TRUE(screen->isBlockingTouches()) << "the pull-down waits for its own page";
    EXPECT_EQ(listedIds(screen, 0), (std::vector<int64_t>{10, 11, 12}));
    // So the next scroll asks for no page that would overtake the refresh.
    screen->scrollViewDidScroll(*table);
    driver.pump(1.0);
    settle();
    // The first page, page 1 and the refresh make three. A fourth would mean that the scroll had
    // asked for a page during the refresh.
    EXPECT_EQ(standIn.requestsTo(kCouponList).size(), 3u);
    EXPECT_EQ(listedIds(screen, 0), (std::vector<int64_t>{20, 21, 22}));
    EXPECT_FALSE(screen->isLoading());
    EXPECT_FALSE(screen->isBlockingTouches());
}

// The banners are the table's header view, and one table serves all tabs. A failure of the Nearby
// tab that comes after the switch back must therefore not touch the header that the Store tab has
// put up.
TEST_F(CouponListTest, AnotherTabsLostPageLeavesTheShownTabsBanners) {
    answerJSON(kCouponList, page(coupons(3), false, R"(,"banners":[{"banner_id":1,"title":"Spring"}])"));
    const auto screen = showTab();
    const auto table = screen->tableView();
    ASSERT_EQ(table->tableHeaderView(), std::static_pointer_cast<UIView>(screen->bannerView()));
    standIn.on(kCouponList, [](const StandInRequest&) { return Reply::closeConnection().delayedOnClock(1.0); });
    ASSERT_TRUE(driver.tap(screen->tabButtons()[1]));
    // Switching back before the reply comes is the point of the test; the connection closes a
    // second later, with Store on screen.
    ASSERT_TRUE(waitForHeld(1));
    ASSERT_TRUE(driver.tap(screen->tabButtons()[0]));
    EXPECT_EQ(table->tableHeaderView(), std::static_pointer_cast<UIView>(screen->bannerView()));
    driver.pump(1.0);
    settle();
    EXPECT_EQ(table->tableHeaderView(), std::static_pointer_cast<UIView>(screen->bannerView()))
        << "the Nearby tab's failure is not the Store tab's";
    EXPECT_EQ(table->numberOfRowsInSection(0), 3);
}

// The Store tab pulled down: its header stays in refresh and its touch block held, and new pulls stay
// out, until the Store tab's own page has come or failed, whichever tab is shown by then; the pages of
// other tabs, coming meanwhile, end nothing of it. A pull holds touches, so a tab left mid-pull is
// switched by its button's action.
TEST_F(CouponListTest, APullDownEndsWithItsOwnTabsPageWhicheverTabIsShown) {
    // The rows vary what else is out during the pull and which tab is shown when it ends. In the
    // first, Nearby's first page is already on its way when Store is pulled; in the others it was
    // loaded before.
    struct Row {
        const char* name;
        bool nearbyLoadedFirst;          // else Nearby's first page is still out when Store is pulled
        bool storeFails;                 // the pulled page
        std::vector<NSInteger> switchesAfterPull;
        NSInteger shownAtEnd;
    };
    const Row rows[] = {
        {"another tab's first page comes while the pulled tab is shown", false, false, {}, 0},
        {"the pulled tab is left, then its page comes", true, false, {1}, 1},
        {"the pulled tab is left, then its page fails", true, true, {1}, 1},
        {"tabs switched twice mid-load, the third tab's own page first", true, false, {1, 2}, 2},
    };
    Reachability::setSimulatedStatus(ReachableViaWiFi);
    const std::string inRefresh = localized("HardInRefresh");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Store's first page at once, its pulled one in 3 s; Nearby's and Online's in 1 s.
        auto storePages = std::make_shared<int>(0);
        // The counter is shared with the handler, which is called long after this line. The first
        // Store page answers at once so that the screen can be set up; what comes after it is the
        // pulled page, 3 s late and, in one row, lost.
        standIn.on(kCouponList, [row, storePages](const StandInRequest& r) {
            if (r.parameters["coupon_source"] == "shanghu") return Reply::json(page(coupons(3, 50))).delayedOnClock(1.0);
            if ((*storePages)++ == 0) return Reply::json(page(coupons(3)));
            return (row.storeFails ? Reply::closeConnection() : Reply::json(page(coupons(3, 20)))).delayedOnClock(3.0);
        });
        standIn.on(kOnlineList, [](const StandInRequest&) { return Reply::json(page(coupons(2, 70))).delayedOnClock(1.0); });
        const auto screen = showTab();
        const auto table = screen->tableView();
        ASSERT_TRUE(driver.tap(screen->tabButtons()[1]));
        ASSERT_TRUE(waitForHeld(1));
        // Without this the Nearby page stays held and comes in during the pull, which is what the
        // first row is about.
        if (row.nearbyLoadedFirst) {
            driver.pump(1.0);
            settle();
        }
        ASSERT_TRUE(driver.tap(screen->tabButtons()[0]));
        // The stored refresh date is removed so that its return can serve as a sign: it must be
        // missing while the pull is out and set again once it has ended.
        NSUserDefaults::standardUserDefaults()->removeObjectForKey(KZLibraries::kLastRefreshDateKey);
        // Counts what was asked so far plus the pull's own page, so the wait below ends with the
        // request this drag causes. A real drag is used because the header and the inset take part
        // as well as the delegate call.
        const size_t asked = standIn.requestsTo(kCouponList).size() + 1;
        driver.drag(table, CGPointMake(0, 160), 8);
        driver.pump(0.5);
        ASSERT_TRUE(driver.runUntil([&] { return standIn.requestsTo(kCouponList).size() == asked; }))
            << "the pull asks Store's page";
        // The inset that holds the header open during the refresh. It is kept so that the table
        // can be compared with it while other tabs' pages arrive.
        const CGFloat pulled = table->contentInset().top;
        ASSERT_GT(pulled, 0);
        const auto header = std::dynamic_pointer_cast<PullDownRefreshView_iPhone>(KZLibraries::refreshView(*table));
        ASSERT_TRUE(header);
        EXPECT_TRUE(ignoringTouches());
        for (const NSInteger tab : row.switchesAfterPull)
            screen->tabButtonAction(*screen->tabButtons()[static_cast<size_t>(tab)]);
        ASSERT_TRUE(driver.runUntilQuiet()) << "a tab's first page held before the clock moves";

        driver.pump(1.0);
        // After one second the pages of the other tabs are in, and the single operation left is
        // Store's pulled page. From here on, anything that has ended the pull was ended by the
        // wrong tab.
        ASSERT_TRUE(driver.runUntil([] { return KZRequestEngine::sharedRequestQueue().operationCount() == 1; }));
        driver.runUntilIdle();
        EXPECT_EQ(listedIds(screen, 1).size(), 3u);
        driver.pump(1.0);
        // Two of the three seconds are over. Inset, header text, loading answer and touch block
        // must all still be those of a running refresh, whichever tab is shown.
        EXPECT_DOUBLE_EQ(table->contentInset().top, pulled) << "the Store tab's page is still out";
        EXPECT_EQ(header->statusLabel()->text(), inRefresh);
        EXPECT_EQ(screen->scrollViewIsLoading(*table), std::optional<bool>(true)) << "no new pull over whichever tab";
        EXPECT_TRUE(screen->isBlockingTouches());
        EXPECT_TRUE(ignoringTouches());
        EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->objectForKey(KZLibraries::kLastRefreshDateKey).isNil());

        driver.pump(1.0);
        settle();
        EXPECT_EQ(screen->currentTab(), row.shownAtEnd);
        // A failed pull keeps the coupons that were there, 12 to 14, while a good one replaces
        // them with 20 to 22. In both cases the header closes, the block ends and the refresh date
        // is written.
        EXPECT_EQ(listedIds(screen, 0), row.storeFails ? (std::vector<int64_t>{12, 13, 14}) : (std::vector<int64_t>{20, 21, 22}));
        EXPECT_DOUBLE_EQ(table->contentInset().top, 0);
        EXPECT_NE(header->statusLabel()->text(), inRefresh);
        EXPECT_EQ(screen->scrollViewIsLoading(*table), std::optional<bool>(false));
        EXPECT_FALSE(screen->isBlockingTouches());
        EXPECT_FALSE(ignoringTouches());
        EXPECT_FALSE(NSUserDefaults::standardUserDefaults()->objectForKey(KZLibraries::kLastRefreshDateKey).isNil());
    }
}

// The Nearby tab's next page asked from the footer: the footer's wheel turns until that page has come or
// failed, whichever tab is shown by then, and on while a next page of the tab shown is still out.
TEST_F(CouponListTest, AShowMoreEndsWithItsOwnTabsPageWhicheverTabIsShown) {
    // storeHasNext matters because the footer belongs to the shown tab: with no next page on
    // Store, going there removes it, and coming back to Nearby must bring it back with its wheel
    // still turning. storeShowsMore puts a second page on its way, and then the wheel may not stop
    // with Nearby's.
    struct Row {
        const char* name;
        bool nearbyFails;
        bool storeHasNext;                 // else showing Store takes the footer away
        std::vector<NSInteger> tapsAfterShowMore;
        bool storeShowsMore;               // Store's own next page asked after the taps
        bool turningAfterNearbysPage;
    };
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
        standIn.on(kCouponList, [row](const StandInRequest& r) {
            const bool nearby = r.parameters["coupon_source"] == "shanghu";
            if (r.parameters["page_index"] == "0")
                return Reply::json(page(coupons(3, nearby ? 50 : 12), nearby || row.storeHasNext));
            if (nearby)
                return (row.nearbyFails ? Reply::closeConnection() : Reply::json(page(coupons(3, 60), true))).delayedOnClock(1.0);
            return Reply::json(page(coupons(3, 20), true)).delayedOnClock(3.0);
        });
        const auto screen = showTab();
        const auto table = screen->tableView();
        ASSERT_TRUE(driver.tap(screen->tabButtons()[1]));
        settle();
        ASSERT_EQ(listedIds(screen, 1).size(), 3u);
        // Looked up anew at each use, because switching tabs can take the footer away or put one
        // back.
        const auto footer = [&] { return std::dynamic_pointer_cast<KZPullUpShowMoreView>(KZLibraries::showMoreView(*table)); };
        // What reaching the bottom does: the footer turns its wheel and the shown tab asks its next page.
        const auto showMore = [&] {
            // The wheel starts before the delegate is told, so it is already turning when the
            // request goes out.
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
        // Waits until Nearby's page has been handled and not merely sent: one operation is left
        // when Store's own page is out, none otherwise.
        ASSERT_TRUE(driver.runUntil([&] {
            return KZRequestEngine::sharedRequestQueue().operationCount() == (row.storeShowsMore ? 1u : 0u);
        }));
        driver.runUntilIdle();
        // A failed page adds nothing, so Nearby stays at 3; a good one makes 6, even when it
        // arrives while Store is shown.
        EXPECT_EQ(listedIds(screen, 1).size(), row.nearbyFails ? 3u : 6u);
        ASSERT_TRUE(footer());
        // Only the first row still turns here, because Store's own next page is out. In the others
        // a turning wheel would have nothing left to wait for.
        EXPECT_EQ(footer()->activityView()->isAnimating(), row.turningAfterNearbysPage);

        // Together with the pump before it this makes three seconds, when Store's page is due.
        // After it no wheel may turn in any row.
        driver.pump(2.0);
        settle();
        EXPECT_EQ(listedIds(screen, 0).size(), row.storeShowsMore ? 6u : 3u);
        ASSERT_TRUE(footer());
        EXPECT_FALSE(footer()->activityView()->isAnimating());
    }
}

// The table must end where the keyboard begins and get its full height back afterwards. The
// notifications are posted by hand with the frames a real keyboard would send, so no text field is
// needed.
TEST_F(CouponListTest, TheTablesBottomFollowsTheKeyboard) {
    const auto screen = showTab();
    const auto table = screen->tableView();
    const CGFloat fullHeight = table->frame().size.height;
    // The keyboard is 216 points high, so its top is at 568 - 216 = 352 in window coordinates.
    const CGRect keyboard = CGRectMake(0, 568 - 216, 320, 216);
    NSNotificationCenter::defaultCenter().postNotificationName(
        UIKeyboardWillShowNotification, nullptr,
        Value::dictionary({{UIKeyboardFrameBeginUserInfoKey, UIKeyboard::valueWithCGRect(CGRectOffset(keyboard, 0, 216))},
                           {UIKeyboardFrameEndUserInfoKey, UIKeyboard::valueWithCGRect(keyboard)},
                           {UIKeyboardAnimationDurationUserInfoKey, Value(0.25)},
                           {UIKeyboardAnimationCurveUserInfoKey, Value(7)}}));
    // Slightly longer than the 0.25 s of the animation, so that the final frame is read.
    driver.pump(0.3);
    // The keyboard's frame is in window coordinates and the table's in those of the screen's view,
    // so the top is converted first; a null source view stands for the window.
    const CGFloat keyboardTop = screen->view()->convertPointFromView(keyboard.origin, nullptr).y;
    EXPECT_DOUBLE_EQ(CGRectGetMaxY(table->frame()), keyboardTop);
    // The same movement backwards: start and end frames change places.
    NSNotificationCenter::defaultCenter().postNotificationName(
        UIKeyboardWillHideNotification, nullptr,
        Value::dictionary({{UIKeyboardFrameBeginUserInfoKey, UIKeyboard::valueWithCGRect(keyboard)},
                           {UIKeyboardFrameEndUserInfoKey, UIKeyboard::valueWithCGRect(CGRectOffset(keyboard, 0, 216))},
                           {UIKeyboardAnimationDurationUserInfoKey, Value(0.25)},
                           {UIKeyboardAnimationCurveUserInfoKey, Value(7)}}));
    driver.pump(0.3);
    EXPECT_DOUBLE_EQ(table->frame().size.height, fullHeight);
}

// Goes through what a row or an empty list leads to: a store coupon opens its detail, an empty
// reply says that the store has no coupons, and a load without network offers a reload that asks
// again.
TEST_F(CouponListTest, RowsOpenTheirDetailAndEmptyListsSaySoOrOfferReload) {
    const auto screen = showTab();
    screen->didSelectRowAtIndexPath(*screen->tableView(), NSIndexPath::indexPathForRow(1, 0));
    driver.pump(0.02);
    const auto detail = topAs<CouponDetailViewController_iPhone>();
    ASSERT_TRUE(detail);
    // The default ids start at 12, so row 1 is coupon 13. The detail screen takes the id as text.
    EXPECT_EQ(detail->couponId(), "13");
    navigation->popViewControllerAnimated(false);
    settle();

    answerJSON(kCouponList, page("[]"));
    ASSERT_TRUE(driver.tap(screen->tabButtons()[1]));
    settle();
    EXPECT_TRUE(driver.findText(localized("CurrentStoreHasNoCoupons")));
    // From here on the screen counts as offline, so the empty list shows the reload text instead
    // of the one for a store without coupons.
    delegate->setNetworkStatus(0);
    screen->refreshData();
    settle();
    const auto reload = driver.findText(localized("Reload"));
    ASSERT_TRUE(reload);
    // Counted just before the tap, so that the one additional request can only come from the
    // reload.
    const size_t asked = standIn.requestsTo(kCouponList).size();
    ASSERT_TRUE(driver.tap(reload));
    settle();
    EXPECT_EQ(standIn.requestsTo(kCouponList).size(), asked + 1);

    // Online rows of a shop without a home open nothing.
    answerJSON(kOnlineList, page(R"([{"templateId":1,"merchantId":5,"clientType":"pop","name":"x"}])"));
    ASSERT_TRUE(driver.tap(screen->tabButtons()[2]));
    settle();
    const auto shown = topScreen();
    screen->didSelectRowAtIndexPath(*screen->tableView(), NSIndexPath::indexPathForRow(0, 0));
    driver.pump(0.1);
    EXPECT_EQ(topScreen(), shown);
}

// A stored mark is trusted as it is; with none, the counts are asked and the answer is stored.
TEST_F(CouponListTest, TheMyCouponsIconFollowsTheStoredMarkElseTheCounts) {
    signInMember();
    NSUserDefaults::standardUserDefaults()->removeObjectForKey("has_coupon_in_my_coupons");
    // Added plainly these make 0 - 4 + 2 = -2, which would look like no coupons. A negative count
    // must not cancel the two online ones, so the mark becomes "1".
    answerJSON(kMyCouponCount, R"({"code":200,"offline":0,"shanghu":-4,"online":2})");
    const auto screen = showTab();
    ASSERT_EQ(standIn.requestsTo(kMyCouponCount).size(), 1u);
    EXPECT_EQ(NSUserDefaults::standardUserDefaults()->objectForKey("has_coupon_in_my_coupons").stringValue(), "1");
    EXPECT_TRUE(showsPicture(screen->myCouponButton()->imageForState(UIControlStateNormal), "icon_mycoupon_selected"));
    // Stored, it asks no more.
    navigation->pushViewController(make<BaseViewController_iPhone>(), false);
    navigation->popViewControllerAnimated(false);
    settle();
    EXPECT_EQ(standIn.requestsTo(kMyCouponCount).size(), 1u);

    // Counts as large as a reply holds add up to no less than each.
    NSUserDefaults::standardUserDefaults()->removeObjectForKey("has_coupon_in_my_coupons");
    // Twice the largest 64-bit integer does not fit in one, and a plain sum could turn negative.
    // The total has to stay positive for the mark to be "1".
    answerJSON(kMyCouponCount, R"({"code":200,"offline":9223372036854775807,"shanghu":9223372036854775807,"online":0})");
    const auto again = showTab();
    EXPECT_EQ(NSUserDefaults::standardUserDefaults()->objectForKey("has_coupon_in_my_coupons").stringValue(), "1");
    EXPECT_TRUE(showsPicture(again->myCouponButton()->imageForState(UIControlStateNormal), "icon_mycoupon_selected"));
}

// Member 42's coupon counts are slow to come; the mark is kept only while he is still signed in.
TEST_F(CouponListTest, LateCountsSetTheMarkOnlyWhileTheMemberWhoAskedIsSignedIn) {
    // The reply depends on the member named in the request's header: 42's counts take 30 s and
    // hold three coupons, anyone else's come at once and hold none.
    standIn.on(kMyCouponCount, [](const StandInRequest& r) {
        if (r.header("x-http-member") == "42")
            return Reply::json(R"({"code":200,"offline":3,"shanghu":0,"online":0})").delayedOnClock(30);
        return Reply::json(R"({"code":200,"offline":0,"shanghu":0,"online":0})");
    });
    // Being signed in has two sides here, the stored user and the delegate's flag. Both are
    // cleared, so that no part of the application still sees member 42.
    const auto signOut = [this] {
        defaults()->removePersistentDomainForName("user");
        delegate->signedIn = false;
    };
    struct Case {
        const char* what;
        std::function<void()> meanwhile;
        const char* mark;
    };
    const Case cases[] = {
        {"still signed in", [] {}, "1"},
        {"signed out since", signOut, ""},
        {"another member signed in since", [&] { signOut(); signIn(43, "t43"); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts with no mark; otherwise the screen would not ask for the counts at all.
        defaults()->removeObjectForKey("has_coupon_in_my_coupons");
        signInMember();
        // Built and shown without the settle() in showTab(), as the test needs the counts still on
        // their way when meanwhile() runs.
        const auto screen = make<CouponListViewController_iPhone>();
        navigation = make<UINavigationController>(&UINavigationController::initWithRootViewController,
                                                  std::static_pointer_cast<UIViewController>(screen));
        driver.showController(navigation);
        ASSERT_TRUE(waitForHeld(1)) << "42's counts are on their way";
        c.meanwhile();

        // Now 42's counts arrive. They may be stored only if 42 is still the one signed in; if
        // not, the mark stays unset and the icon keeps another picture than the selected one.
        driver.pump(30);
        ASSERT_TRUE(driver.runUntilQuiet());
        ASSERT_EQ(standIn.heldReplies(), 0u);
        EXPECT_EQ(defaults()->objectForKey("has_coupon_in_my_coupons").stringValue(), c.mark);
        // An empty mark starts with the terminating zero, so the comparison is true only for "1".
        EXPECT_EQ(showsPicture(screen->myCouponButton()->imageForState(UIControlStateNormal), "icon_mycoupon_selected"),
                  *c.mark == '1');
    }
}

// The list says of each coupon whether the member took it. A sign-in or a sign-out (the member-change
// rows of the cart views), with a page of the shown tab on its way, empties the list at once and asks
// it again for whoever is signed in then: the refresh overtakes the page on its way, which then
// reaches nothing, and the signed-in member's page is the one shown. Each page names whose it is in
// its coupon's title; the late page comes after 30 seconds, the later ones after 60.
TEST_F(CouponListTest, AMemberChangeEmptiesTheListAndShowsOnlyTheSignedInMembersPage) {
    using Member = std::optional<long long>;   // nobody without a number
    // The old member is cleared and the new one is in place before the notification goes out,
    // because the screen asks its page again as soon as it hears of the change.
    const auto signedIn = [this](Member member) {
        defaults()->removePersistentDomainForName("user");
        delegate->signedIn = false;
        if (member) signIn(*member, "t" + std::to_string(*member));
        NSNotificationCenter::defaultCenter().postNotificationName(applicationLoginStateDidChangeNotificationName);
    };
    // Says that the member's coupons changed while the member stays the same. The list is then
    // asked again but not emptied, so the old coupons may stand until the new page comes.
    const auto couponsChange = [] {
        NSNotificationCenter::defaultCenter().postNotificationName("userCouponsDidChangeNotificationName");
    };
    const auto pageOf = [](const std::string& title) {
        return page(R"([{"cpid":12,"type":"fullred","cp_title":")" + title + R"(","getstatus":"hasget"}])");
    };
    struct Case {
        const char* what;
        Member asker;
        std::function<void()> meanwhile;
        const char* whenTheLatePageComes;     // the title shown then ("" for an empty list)
        const char* atTheEnd;
        std::vector<std::string> asked;       // "x-http-member" of the pages asked, the slow one first
    };
    // In the rows with two changes, the test waits until the first change's page is held before it
    // makes the second. Without that wait the requests could not be told apart, and the expected
    // order of members would not be certain.
    const Case cases[] = {
        {"A stays", 42, [] {}, "Late of 42", "Late of 42", {"42"}},
        {"A signs out", 42, [&] { signedIn(std::nullopt); }, "", "Of 0", {"42", "0"}},
        // Each change's page has gone out before the next change.
        {"A out, B in", 42, [&] { signedIn(std::nullopt); ASSERT_TRUE(waitForHeld(2)); signedIn(43); }, "", "Of 43", {"42", "0", "43"}},
        {"nobody asked, B signs in", std::nullopt, [&] { signedIn(43); }, "", "Of 43", {"0", "43"}},
        {"A out and in again", 42, [&] { signedIn(std::nullopt); ASSERT_TRUE(waitForHeld(2)); signedIn(42); }, "", "Of 42",
         {"42", "0", "42"}},
        {"A stays, his coupons change", 42, couponsChange, "Before", "Of 42", {"42", "42"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        signedIn(c.asker);
        answerJSON(kCouponList, pageOf("Before"));
        const auto screen = showTab();
        const auto shown = [&] {
            const Value list = screen->tabState(0).couponList;
            // An emptied list has no first coupon to read, so it is given as "", the value the
            // table uses for it.
            return list ? list[0]["cp_title"].stringValue() : std::string();
        };
        ASSERT_EQ(shown(), "Before");
        const auto answered = std::make_shared<std::atomic<int>>(0);
        // Only the first request after this point gets the late reply. Each title names the member
        // from the request's own header, so a page that reaches the wrong member shows itself by
        // its text.
        standIn.on(kCouponList, [answered, pageOf](const StandInRequest& r) {
            const bool late = answered->fetch_add(1) == 0;
            const std::string member = r.header("x-http-member");
            return Reply::json(pageOf((late ? "Late of " : "Of ") + member)).delayedOnClock(late ? 30 : 60);
        });
        // The first load of the screen is dropped from the record, so that the members listed
        // below start with the slow page.
        standIn.clearRequests();
        const auto asked = [this] {
            std::vector<std::string> members;
            for (const auto& request : standIn.requestsTo(kCouponList)) members.push_back(request.header("x-http-member"));
            return members;
        };

        // This is the page that is on its way while the member changes.
        screen->refreshData();
        ASSERT_TRUE(waitForHeld(1));
        c.meanwhile();
        ASSERT_TRUE(waitForHeld(c.asked.size()));
        EXPECT_EQ(asked(), c.asked) << "each change asks at once, overtaking the page on its way";

        driver.pump(30);
        // The late page in and handled; the later ones still held.
        ASSERT_TRUE(driver.runUntil([&] {
            return standIn.heldReplies() == c.asked.size() - 1 &&
                   KZRequestEngine::sharedRequestQueue().operationCount() == c.asked.size() - 1;
        }));
        driver.runUntilIdle();
        // After a member change the list must be empty now, neither the old coupons nor the late
        // ones. After a mere change of coupons the old "Before" still stands.
        EXPECT_EQ(shown(), c.whenTheLatePageComes);

        // Reaches the 60 seconds of the later pages. The last one asked is for the member signed
        // in at the end, and its page is the one that stays, in a single row.
        driver.pump(30);
        settle();
        EXPECT_EQ(shown(), c.atTheEnd);
        EXPECT_EQ(asked(), c.asked);
        EXPECT_FALSE(screen->tabState(0).loader->isLoading());
        EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 1);
    }
}

// Every tab's list and the my-coupons mark were the member's: after a sign-out the tabs that were
// loaded are emptied and load afresh when shown, and the mark is asked again (of nobody: none).
TEST_F(CouponListTest, AMemberChangeEmptiesEveryTabAndTheMyCouponsMark) {
    // Both the Store and the Nearby list are loaded first, and the mark is "1", so that there is
    // something to empty in each place.
    signInMember();
    defaults()->setObject(Value("1"), "has_coupon_in_my_coupons");
    const auto screen = showTab();
    ASSERT_TRUE(driver.tap(screen->tabButtons()[1]));
    settle();
    ASSERT_TRUE(driver.tap(screen->tabButtons()[0]));
    settle();
    ASSERT_EQ(listedIds(screen, 1).size(), 3u);
    ASSERT_TRUE(showsPicture(screen->myCouponButton()->imageForState(UIControlStateNormal), "icon_mycoupon_selected"));
    // From here the record holds only what the sign-out causes.
    standIn.clearRequests();

    defaults()->removePersistentDomainForName("user");
    delegate->signedIn = false;
    // The checks straight after this run before any reply can come, so the lists and the mark must
    // be gone by the time the notification has been delivered.
    NSNotificationCenter::defaultCenter().postNotificationName(applicationLoginStateDidChangeNotificationName);
    EXPECT_FALSE(screen->tabState(1).couponList) << "the Nearby tab's list is gone";
    EXPECT_FALSE(defaults()->objectForKey("has_coupon_in_my_coupons"));
    EXPECT_TRUE(showsPicture(screen->myCouponButton()->imageForState(UIControlStateNormal), "icon_mycoupon_default"));
    settle();
    ASSERT_EQ(standIn.requestsTo(kCouponList).size(), 1u) << "the shown tab asks again, the others when shown";
    EXPECT_EQ(standIn.requestsTo(kCouponList)[0].parameters["coupon_source"], "offline");
    EXPECT_EQ(standIn.requestsTo(kCouponList)[0].header("x-http-member"), "0");
    EXPECT_TRUE(standIn.requestsTo(kMyCouponCount).empty()) << "nobody has coupons of his own";
    // Nearby was emptied without being asked for, so its request goes out only now that it is
    // shown.
    ASSERT_TRUE(driver.tap(screen->tabButtons()[1]));
    settle();
    ASSERT_EQ(standIn.requestsTo(kCouponList).size(), 2u);
    EXPECT_EQ(standIn.requestsTo(kCouponList)[1].parameters["coupon_source"], "shanghu");
    EXPECT_EQ(listedIds(screen, 1).size(), 3u);
}

// Store M100's Nearby page is slow (30 s) when the person chooses store M200 on the Store tab. Every
// tab's list is then M200's or empty: the Store tab asks M200's page at once, the late M100 page lands
// in no list, and the Nearby tab, shown again before or after it comes, lists M200's coupons. Offline,
// M200's pages fail, and the tabs stay empty under its name. Coupon ids tell the store and the tab:
// M100's Store and Nearby coupons from 100 and 150, M200's from 200 and 250.
TEST_F(CouponListTest, AStoreChosenWhileAPageIsOnItsWayListsOnlyTheChosenStoresCoupons) {
    // offline loses the network after M100's coupons are listed; backBeforeTheLatePage decides
    // whether Nearby is shown again while M100's slow page for it is still held.
    struct Row {
        const char* name;
        bool offline;
        bool backBeforeTheLatePage;
    };
    const Row rows[] = {
        {"another tab's page held while the store changes, back to that tab after it", false, false},
        {"back to that tab while its old page is still held", false, true},
        {"offline", true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        defaults()->setObject(Value::dictionary({{"mall_id", "M100"}, {"name", "Harbour City"}}), "lastChooseStoreForCoupon");
        // The network is put back in each round, as the offline row takes it away.
        delegate->setNetworkStatus(2);
        // The first id is 100 or 200 for the store, plus 50 on Nearby, so 251 can only be a Nearby
        // coupon of M200.
        standIn.on(kCouponList, [row](const StandInRequest& r) {
            const bool old = r.parameters["shop_id"] == "M100";
            const bool nearby = r.parameters["coupon_source"] == "shanghu";
            const auto reply = Reply::json(page(coupons(3, (old ? 100 : 200) + (nearby ? 50 : 0))));
            if (old && nearby) return reply.delayedOnClock(30);
            if (!old && row.offline) return Reply::closeConnection();
            return reply;
        });
        const auto screen = showTab();
        // This starts M100's slow Nearby page. The test returns to Store before it comes, since
        // the store button is on that tab.
        ASSERT_TRUE(driver.tap(screen->tabButtons()[1]));
        ASSERT_TRUE(waitForHeld(1));
        ASSERT_TRUE(driver.tap(screen->tabButtons()[0]));
        ASSERT_EQ(listedIds(screen, 0), (std::vector<int64_t>{100, 101, 102}));
        if (row.offline) delegate->setNetworkStatus(0);
        // Cleared before the choice, so that the check at the end can demand M200 in each request
        // recorded after it.
        standIn.clearRequests();

        ASSERT_TRUE(driver.tap(screen->storeButton()));
        driver.pump(1.2);
        const auto chooser = topAs<RecordingStoreChooser>();
        ASSERT_TRUE(chooser);
        chooser->delegate()->didSelectStoreWithInfo(*chooser, Value::dictionary({{"mall_id", "M200"}, {"name", "Riverside"}}));
        driver.pump(1.2);
        ASSERT_TRUE(driver.runUntilQuiet());
        driver.runUntilIdle();
        ASSERT_EQ(topScreen(), screen);
        EXPECT_EQ(screen->storeButton()->titleForState(UIControlStateNormal), "Riverside");
        // Looks at each tab's stored list and not just at the shown one, since a late page would
        // land unseen in a hidden tab. An empty list passes.
        const auto chosenStoresOnly = [&] {
            for (NSInteger tab = 0; tab < 3; ++tab) {
                for (const int64_t id : listedIds(screen, tab)) EXPECT_GE(id, 200) << "tab " << tab << " lists store M100's";
            }
        };
        chosenStoresOnly();
        const std::vector<int64_t> storeTab = row.offline ? std::vector<int64_t>{} : std::vector<int64_t>{200, 201, 202};
        EXPECT_EQ(listedIds(screen, 0), storeTab);
        EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), static_cast<NSInteger>(storeTab.size()));
        if (row.offline) {
            EXPECT_TRUE(driver.findText(localized("Reload"))) << "the empty list offers a reload";
        }

        // Nearby now asks for M200 while M100's request for the same tab is still open, so the
        // late reply comes to a tab that already has its new list.
        if (row.backBeforeTheLatePage) {
            ASSERT_TRUE(driver.tap(screen->tabButtons()[1]));
            ASSERT_TRUE(driver.runUntilQuiet());
            driver.runUntilIdle();
        }
        // Lets M100's page come in; its 150 to 152 may appear in no list.
        driver.pump(30);
        settle();
        chosenStoresOnly();
        if (!row.backBeforeTheLatePage) {
            ASSERT_TRUE(driver.tap(screen->tabButtons()[1]));
            settle();
        }
        chosenStoresOnly();
        const std::vector<int64_t> nearbyTab = row.offline ? std::vector<int64_t>{} : std::vector<int64_t>{250, 251, 252};
        EXPECT_EQ(listedIds(screen, 1), nearbyTab);
        EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), static_cast<NSInteger>(nearbyTab.size()));
        const auto asked = standIn.requestsTo(kCouponList);
        const auto nearbyAsked = [](const auto& r) { return r.parameters["coupon_source"] == "shanghu"; };
        // The loop below would also pass with no Nearby request at all, so this makes sure that
        // one was made.
        EXPECT_TRUE(std::any_of(asked.begin(), asked.end(), nearbyAsked)) << "the Nearby tab asks for the chosen store's page";
        for (const auto& request : asked) EXPECT_EQ(request.parameters["shop_id"], "M200");
        EXPECT_FALSE(screen->isLoading());
    }
}

// In Harbour City (M100) the second entry of a tab's filter is chosen ("Food"); Riverside (M200) is
// chosen. Its lists are asked with nothing chosen and the panel offers its own entries with the first
// marked, and a pull-down asks the same; the online shops' category is no store's and stays.
TEST_F(CouponListTest, AStoreChangeStartsItsCategoriesAndKindsOver) {
    // The rows differ in how a choice is sent: Store sends a category and a kind, Nearby a kind
    // and Online a "client_type". Only Online's choice has to survive the change of store.
    struct Row {
        const char* name;
        NSInteger tab;
        const char* path;
        std::vector<std::string> chosenAsked;    // parameter=value of the choice in Harbour City
        std::vector<std::string> riversideAsked; // in Riverside, first and at the pull-down
        std::vector<std::string> riversideOffers;
        NSInteger riversideMarked;
        bool filterMarked;
    };
    const Row rows[] = {
        {"Store: a category and a kind", CouponListViewController_iPhone::kStoreTab, kCouponList, {"cate_id=11", "type=cash"},
         {"cate_id=0", "type="}, {"All", "Toys", "Food"}, 0, false},
        {"Nearby: a kind", CouponListViewController_iPhone::kNearbyTab, kCouponList, {"type=food"}, {"type="},
         {"Any", "Toys", "Food"}, 0, false},
        {"Online: a category", CouponListViewController_iPhone::kOnlineTab, kOnlineList, {"client_type=bbc"},
         {"client_type=bbc"}, {"All", "Shops"}, 1, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        defaults()->setObject(Value::dictionary({{"mall_id", "M100"}, {"name", "Harbour City"}}), "lastChooseStoreForCoupon");
        // Harbour City offers "All" and "Food"; Riverside puts "Toys" between them. An index kept
        // from Harbour City would therefore ask for Toys (5), and a kept id would still ask for
        // Food (11), so either mistake shows in the request.
        standIn.on(kCouponList, [](const StandInRequest& r) {
            const bool harbour = r.parameters["shop_id"] == "M100";
            const std::string toys = harbour ? "" : R"({"cate_id":5,"catename":"Toys"},)";
            const std::string toyKind = harbour ? "" : R"({"key":"toys","val":"Toys"},)";
            const bool nearby = r.parameters["coupon_source"] == "shanghu";
            return Reply::json(page(coupons(2), false,
                                    R"(,"catelist":[{"cate_id":0,"catename":"All"},)" + toys +
                                        R"({"cate_id":11,"catename":"Food"}],"types":[{"key":"","val":"Any"},)" + toyKind +
                                        (nearby ? R"({"key":"food","val":"Food"}])" : R"({"key":"cash","val":"Cash"}])")));
        });
        answerJSON(kOnlineList, page(coupons(2), false, R"(,"coupon_type":[{"index":"","name":"All"},{"index":"bbc","name":"Shops"}])"));
        const auto screen = showTab();
        if (row.tab != CouponListViewController_iPhone::kStoreTab) {
            ASSERT_TRUE(driver.tap(screen->tabButtons()[static_cast<size_t>(row.tab)]));
            settle();
        }
        // Splits each expected pair at its first equals sign; "type=" thus asks for an empty
        // value.
        const auto hasAll = [](const StandInRequest& request, const std::vector<std::string>& pairs) {
            for (const std::string& pair : pairs) {
                const size_t equals = pair.find('=');
                if (request.parameters[pair.substr(0, equals)] != pair.substr(equals + 1)) return false;
            }
            return true;
        };
        ASSERT_TRUE(driver.tap(screen->filterButton()));
        driver.pump(0.5);
        const auto panel = screen->filterView();
        ASSERT_TRUE(panel);
        // Picks the second entry. Nearby and Online send a single choice, so only one of the two
        // indexes shows in their request.
        screen->didSelectWithCategoryIndex(*panel, 1, 1);
        panel->dismiss();
        settle();
        EXPECT_TRUE(hasAll(standIn.requestsTo(row.path).back(), row.chosenAsked));
        // The Online tab has no store button: the store is chosen on the Store tab.
        const bool online = row.tab == CouponListViewController_iPhone::kOnlineTab;
        if (online) {
            ASSERT_TRUE(driver.tap(screen->tabButtons()[0]));
            settle();
        }
        // The choice made in Harbour City has been checked, and what is recorded from here on
        // belongs to Riverside.
        standIn.clearRequests();

        ASSERT_TRUE(driver.tap(screen->storeButton()));
        driver.pump(1.2);
        const auto chooser = topAs<RecordingStoreChooser>();
        ASSERT_TRUE(chooser);
        chooser->delegate()->didSelectStoreWithInfo(*chooser, Value::dictionary({{"mall_id", "M200"}, {"name", "Riverside"}}));
        driver.pump(1.2);
        settle();
        if (online) {
            ASSERT_TRUE(driver.tap(screen->tabButtons()[2]));
            settle();
        }
        // Exactly one request after the change, for Online as well: its list is asked again
        // although its category is kept.
        ASSERT_EQ(standIn.requestsTo(row.path).size(), 1u);
        EXPECT_TRUE(hasAll(standIn.requestsTo(row.path)[0], row.riversideAsked)) << standIn.requestsTo(row.path)[0].parameterText;
        EXPECT_EQ(screen->filterButton()->isSelected(), row.filterMarked);

        // The pull-down builds its request anew from the tab's stored choice, so an old category
        // left there would come back at this point.
        screen->scrollViewDidRefresh(*screen->tableView());
        settle();
        ASSERT_EQ(standIn.requestsTo(row.path).size(), 2u);
        EXPECT_TRUE(hasAll(standIn.requestsTo(row.path)[1], row.riversideAsked)) << standIn.requestsTo(row.path)[1].parameterText;

        // The same panel object is opened again, so it must have been given the new store's
        // entries and marks, not just been shown.
        ASSERT_TRUE(driver.tap(screen->filterButton()));
        driver.pump(0.5);
        EXPECT_EQ(panel->categoryList(), row.riversideOffers);
        EXPECT_EQ(panel->selectedCategoryIndex(), row.riversideMarked);
        EXPECT_EQ(panel->selectedFilterIndex(), 0);
        if (row.tab == CouponListViewController_iPhone::kStoreTab) driver.savePNG("coupons-filter-after-a-store-change");
        panel->dismiss();
        driver.pump(1.0);
        standIn.clearRequests();
    }
}

// A tab's coupons are of one sort and category; another is chosen, and its first page is refused or
// lost. No coupon of the last choice stays, neither while that page is on its way (nor is the tab
// said to be empty then) nor after, and no show-more is offered; the pull-down asks the chosen
// page again, whose coupons then come.
TEST_F(CouponListTest, AChoiceWhoseFirstPageFailsLeavesNoCouponOfTheLastChoice) {
    // Each row is played twice, with the chosen page refused by the server and with its connection
    // lost, because the two failures reach the screen in different ways.
    struct Row {
        const char* name;
        NSInteger tab;
        const char* path;
        const char* parameter;   // what carries the choice
        const char* chosen;
        bool byTime;             // chosen by the time sort, else by the filter panel's second category
    };
    const Row rows[] = {
        {"Store: a category", CouponListViewController_iPhone::kStoreTab, kCouponList, "cate_id", "11", false},
        {"Nearby: the time sort", CouponListViewController_iPhone::kNearbyTab, kCouponList, "sort", "sort_time_desc", true},
        {"Online: a category", CouponListViewController_iPhone::kOnlineTab, kOnlineList, "client_type", "bbc", false},
    };
    for (const Row& row : rows) {
        for (const bool lost : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (lost ? ", the page lost" : ", the page refused"));
            const std::string parameter = row.parameter, chosen = row.chosen;
            bool failing = true;
            // One handler answers both requests. Anything but the chosen value gets coupons 12 to
            // 14 with a next page; the chosen value fails after five seconds until failing is
            // cleared, and then brings 500 and 501. The flag is held by reference, so clearing it
            // changes the replies that follow.
            const auto answer = [&failing, parameter, chosen, lost](const StandInRequest& r) {
                const std::string categories = R"(,"catelist":[{"cate_id":0,"catename":"All"},{"cate_id":11,"catename":"Food"}],)"
                                               R"("types":[{"key":"","val":"Any"}],)"
                                               R"("coupon_type":[{"index":"","name":"All"},{"index":"bbc","name":"Shops"}])";
                if (r.parameters[parameter] != chosen) return Reply::json(page(coupons(3), true, categories));
                if (!failing) return Reply::json(page(coupons(2, 500), true, categories));
                return (lost ? Reply::closeConnection() : Reply::json(R"({"code":500,"message":"Busy"})")).delayedOnClock(5);
            };
            standIn.on(kCouponList, answer);
            standIn.on(kOnlineList, answer);
            const auto screen = showTab();
            if (row.tab != CouponListViewController_iPhone::kStoreTab) {
                ASSERT_TRUE(driver.tap(screen->tabButtons()[static_cast<size_t>(row.tab)]));
                settle();
            }
            const auto table = screen->tableView();
            ASSERT_EQ(listedIds(screen, row.tab), (std::vector<int64_t>{12, 13, 14}));
            // Makes sure that a further page was on offer before the choice, so that its absence
            // later means something.
            ASSERT_TRUE(KZLibraries::pullUpShowMoreEnabled(*table));

            if (row.byTime) {
                ASSERT_TRUE(driver.tap(screen->timeButton()));
            } else {
                ASSERT_TRUE(driver.tap(screen->filterButton()));
                driver.pump(0.5);
                ASSERT_TRUE(screen->filterView());
                // Picks the second entry of the first list and leaves the second list at its first
                // entry.
                screen->didSelectWithCategoryIndex(*screen->filterView(), 1, 0);
                screen->filterView()->dismiss();
            }
            // From here until the pump the chosen page is on its way: the list is already empty,
            // but neither text for an empty tab may show, because it is not yet known to be empty.
            ASSERT_TRUE(driver.runUntil([&] { return standIn.heldReplies() == 1; })) << "the choice is asked";
            driver.runUntilIdle();
            EXPECT_EQ(standIn.requestsTo(row.path).back().parameters[parameter], chosen);
            EXPECT_TRUE(listedIds(screen, row.tab).empty()) << "the last choice's coupons while the page is on its way";
            EXPECT_EQ(table->numberOfRowsInSection(0), 0);
            EXPECT_FALSE(KZLibraries::pullUpShowMoreEnabled(*table));
            EXPECT_FALSE(driver.findText(NSLocalizedString("CurrentStoreHasNoCoupons")));
            EXPECT_FALSE(driver.findText(NSLocalizedString("HaveNoCoupons")));

            driver.pump(5);
            // Waits for the tab to stop loading rather than for a fixed time, so the checks below
            // see the state after the failure was handled.
            ASSERT_TRUE(driver.runUntil([&] { return !screen->isLoading(); })) << "the failure comes";
            settle();
            EXPECT_TRUE(listedIds(screen, row.tab).empty()) << "the last choice's coupons after the failure";
            EXPECT_EQ(table->numberOfRowsInSection(0), 0);
            // With no first page there is nothing to continue from, so a pull-up must not be
            // possible.
            EXPECT_FALSE(KZLibraries::pullUpShowMoreEnabled(*table));

            // The next request is answered well. It has to carry the choice that failed and start
            // at page 0, which shows that the failure undid neither.
            failing = false;
            screen->scrollViewDidRefresh(*table);
            ASSERT_TRUE(driver.runUntil([&] { return !listedIds(screen, row.tab).empty(); })) << "the chosen coupons come";
            settle();
            EXPECT_EQ(standIn.requestsTo(row.path).back().parameters[parameter], chosen);
            EXPECT_EQ(standIn.requestsTo(row.path).back().parameters["page_index"], "0");
            EXPECT_EQ(listedIds(screen, row.tab), (std::vector<int64_t>{500, 501}));
            EXPECT_TRUE(KZLibraries::pullUpShowMoreEnabled(*table));
            // Takes down the screens above the root and forgets the requests, so that the next
            // round starts clean.
            navigation->popToRootViewControllerAnimated(false);
            driver.pump(1);
            standIn.clearRequests();
        }
    }
}

// Reads the saved picture for what frames alone do not show, the red underline and the red of the
// tickets, and compares on-screen frames for the rest.
TEST_F(CouponListTest, TheTabLooksAsItSays) {
    answerJSON(kCouponList, page(coupons(4)));
    const auto screen = showTab();
    waitForPictures();
    const std::string path = driver.savePNG("coupons-tab");
    SavedScreen shot(path);
    ASSERT_TRUE(shot.loaded());
    // The selected tab's red underline, and none under the others.
    const CGRect store = SavedScreen::frameOf(screen->tabButtons()[0]);
    const CGRect nearby = SavedScreen::frameOf(screen->tabButtons()[1]);
    // A strip one point high along the tab's lower edge, 12 points in from both sides, where the
    // underline is drawn. More than 20 red pixels are enough; under the Nearby tab there may be
    // none.
    EXPECT_GT(shot.count(CGRectMake(store.origin.x + 12, CGRectGetMaxY(store) - 1, store.size.width - 24, 1), isRedPixel), 20);
    EXPECT_EQ(shot.count(CGRectMake(nearby.origin.x + 12, CGRectGetMaxY(nearby) - 1, nearby.size.width - 24, 1), isRedPixel), 0);
    // The header bar in thirds and ninths under the bar; tickets of 150 points below it.
    const CGRect bar = SavedScreen::frameOf(screen->headerBar());
    EXPECT_DOUBLE_EQ(bar.size.height, 40);
    EXPECT_DOUBLE_EQ(SavedScreen::frameOf(screen->hotButton()).origin.x, 320.0 / 3);
    // The store button takes 106.7 points, and hot and time 71.1 each, so the filter button starts
    // at 248.9 and its own 71.1 end at 320.
    EXPECT_DOUBLE_EQ(SavedScreen::frameOf(screen->filterButton()).origin.x, 320.0 / 3 + 2 * 320.0 * 2 / 9);
    // A sort title keeps further from the separators than from its own arrow, so that it reads as one with it.
    for (const auto& sort : {screen->hotButton(), screen->timeButton()}) {
        SCOPED_TRACE(sort->titleForState(UIControlStateNormal).value_or(""));
        const CGRect title = SavedScreen::frameOf(sort->titleLabel());
        const CGFloat toArrow = CGRectGetMinX(SavedScreen::frameOf(sort->imageView())) - CGRectGetMaxX(title);
        for (const auto& separator : screen->sortSeparators()) {
            const CGRect line = SavedScreen::frameOf(separator);
            // One of the two differences is positive when the separator lies beside the title,
            // whichever side it is on, and the larger one is that distance. If the line ran
            // through the title both would be negative and the check would fail.
            const CGFloat apart = std::max(CGRectGetMinX(title) - CGRectGetMaxX(line), CGRectGetMinX(line) - CGRectGetMaxX(title));
            EXPECT_GE(apart, toArrow) << CGRectGetMinX(line);
        }
    }
    const auto first = screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0));
    const auto second = screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0));
    ASSERT_TRUE(first && second);
    EXPECT_DOUBLE_EQ(SavedScreen::frameOf(second).origin.y - SavedScreen::frameOf(first).origin.y, 150);
    // The first ticket starts right under the header bar; the small tolerance allows for rounding
    // when frames are converted to the screen.
    EXPECT_NEAR(SavedScreen::frameOf(first).origin.y, CGRectGetMaxY(bar), 0.05);
    // Each ticket's value is red.
    EXPECT_GT(shot.count(SavedScreen::frameOf(first), isRedPixel), 200);
}

}  // namespace
