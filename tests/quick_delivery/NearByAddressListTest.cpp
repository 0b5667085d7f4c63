#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZRequestEngine.h"
#include "app/AppDelegate_iPhone.h"
#include "common/BaseViewController_iPhone.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/Settings.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UILabel.h"
#include "quick_delivery/NearByAddressListViewController_iPhone.h"
#include "quick_delivery/TavioAddressTableViewCell_iPhone.h"
#include "tests/core/SavedScreen.h"
#include "tests/support/ServiceStandIn.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UIDriver.h"

namespace {

// Suppresses the login screen and lets a test put the phone at a coordinate directly. A delegate
// that has not been placed stands for a phone without a position.
class PlacedAppDelegate : public AppDelegate_iPhone {
public:
    void showLogin() override {}
    void placeAt(CLLocationCoordinate2D coordinate) { setCurrentCoordinate(coordinate); }
};

class NearbyPicks : public NearByAddressListViewController_iPhoneDelegate {
public:
    void didSelectAddress(NearByAddressListViewController_iPhone&, const Value& address) override { picks.push_back(address); }
    std::vector<Value> picks;
};

constexpr const char* kNear = "/v2.1/plumora/merchant/rang/near";

class NearByAddressListTest : public ::testing::Test {
protected:
    // The service runs before its URL and key enter the settings, and the delegate has the
    // driver's window before a list is opened.
    void SetUp() override {
        standIn.start();
        Settings::shared().set("service_base_url", Value(standIn.baseURL() + "/v2.1"));
        Settings::shared().set("server_public_key", Value(standIn.publicKeyHex()));
        UIApplication::sharedApplication()->setDelegate(delegate);
        delegate->setWindow(driver.window());
        // A page missing from the map is answered with code 500, so a test makes a page fail by
        // leaving it out and lets it succeed later by adding it.
        standIn.on(kNear, [this](const StandInRequest& request) {
            const std::string page = request.parameters["page_index"];
            const auto found = replies.find(page);
            return found == replies.end() ? Reply::json(R"({"code":500,"message":"busy"})") : Reply::json(found->second);
        });
    }
    // Stack and list are released first, then the queue is cancelled and drained, and then the
    // service stops. Its handler reads replies from this fixture and must not be called after the
    // fixture is gone.
    void TearDown() override {
        stack.reset();
        list.reset();
        KZRequestEngine::sharedRequestQueue().cancelAllOperations();
        driver.runUntil([] { return KZRequestEngine::sharedRequestQueue().operationCount() == 0; });
        delegate->setLocationEnabled(false);
        standIn.stop();
    }
    // The list is the root of its stack here. Showing it is followed by an explicit refreshData,
    // which asks for page 0, so a test that has a position begins with one request already made.
    void open() {
        list = make<NearByAddressListViewController_iPhone>();
        list->setDelegate(picks);
        stack = make<UINavigationController>(&UINavigationController::initWithRootViewController, list);
        driver.showController(stack);
        list->refreshData();
        settle();
    }
    // Waits for the queue to empty, then for the main loop, then moves the clock by 2.0. Replies
    // reach the list on the main loop, so an empty queue alone does not mean that the rows are
    // there.
    void settle() {
        EXPECT_TRUE(driver.runUntil([&] { return KZRequestEngine::sharedRequestQueue().operationCount() == 0; }));
        driver.runUntilIdle();
        driver.pump(2.0);
    }
    // The order of arrival is kept and repeats are not merged, which is how a page asked twice is
    // seen.
    std::vector<std::string> pagesAsked() const {
        std::vector<std::string> pages;
        for (const auto& request : standIn.requestsTo(kNear)) pages.push_back(request.parameters["page_index"]);
        return pages;
    }

    // The driver is built before the delegate, whose window it supplies, and the home directory
    // and clock come before both.
    TestHome home;
    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
    UIDriver driver;
    ServiceStandIn standIn;
    std::shared_ptr<PlacedAppDelegate> delegate = make<PlacedAppDelegate>();
    // Keyed by page_index as text, the way it comes in the request: "0" is the first page.
    std::map<std::string, std::string> replies;
    std::shared_ptr<NearbyPicks> picks = std::make_shared<NearbyPicks>();
    std::shared_ptr<NearByAddressListViewController_iPhone> list;
    std::shared_ptr<UINavigationController> stack;
};

// Two records and a has_next of 1, so a further page may be asked for.
const char* const kFirstPage =
    R"({"code":200,"rang":[{"area":"金桥","merchant_name":"金桥店","city":"上海市","province":"上海市","distance":300},{"area":"张江"}],"pagination":{"page_index":0,"has_next":1}})";

TEST_F(NearByAddressListTest, WithoutAPositionNothingIsAskedUntilOneIsKept) {
    replies["0"] = kFirstPage;
    // The delegate has not been placed, so the refresh inside open() has no position to ask with
    // and sends nothing.
    open();
    EXPECT_TRUE(pagesAsked().empty());
    EXPECT_TRUE(delegate->locationEnabled()) << "the location updates were restarted";
    delegate->placeAt(CLLocationCoordinate2D{31.2397, 121.4998});
    // Placing the phone is followed by the defaults notification by hand. It is this notification
    // that makes the waiting list ask for page 0, without another refreshData.
    NSNotificationCenter::defaultCenter().postNotificationName(NSUserDefaultsDidChangeNotification);
    settle();
    EXPECT_EQ(pagesAsked(), std::vector<std::string>{"0"});
    EXPECT_EQ(list->addressList().count(), 2u);
}

TEST_F(NearByAddressListTest, PagesFollowHasNextAndAFailedPageIsAskedAgain) {
    delegate->placeAt(CLLocationCoordinate2D{31.2397, 121.4998});
    replies["0"] = kFirstPage;
    open();
    ASSERT_EQ(list->addressList().count(), 2u);
    {
        // The first row: its area in dark text on the left, its store in red on the right.
        const SavedScreen shot(driver.savePNG("quick_delivery_nearby_list"));
        ASSERT_TRUE(shot.loaded());
        auto cell = std::dynamic_pointer_cast<TavioAddressTableViewCell_iPhone>(
            list->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
        ASSERT_TRUE(cell);
        // The store's name is sought in the row's last 90 points, the area in its own label's
        // frame.
        const CGRect row = SavedScreen::frameOf(cell);
        EXPECT_DOUBLE_EQ(row.size.height, 55);
        const auto isRed = [](const Pixel& p) { return p.red > 200 && p.green < 110 && p.blue < 110; };
        EXPECT_GT(shot.count(CGRectMake(CGRectGetMaxX(row) - 90, row.origin.y, 90, row.size.height), isRed), 40);
        EXPECT_GT(shot.count(SavedScreen::frameOf(cell->nameLabel()), isDarkTextPixel), 40);
    }
    list->loadNextPage();   // page 1 fails with another code
    settle();
    EXPECT_EQ(list->addressList().count(), 2u);
    // The index moves on with a page that arrived, not with one that was asked for. It is still 0
    // after the failure, so the next call asks for page 1 again instead of skipping to page 2.
    EXPECT_EQ(list->pageIndex(), 0u);
    replies["1"] = R"({"code":200,"rang":[{"area":"陆家嘴"}],"pagination":{"page_index":1,"has_next":0}})";
    list->loadNextPage();
    settle();
    // Page 1 appears twice: the failed try and the good one. Its single record joins the two of
    // page 0, which makes 3.
    EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"0", "1", "1"}));
    EXPECT_EQ(list->addressList().count(), 3u);
    EXPECT_FALSE(list->isLoading());
}

// The phone moves while the addresses are listed: their next page is asked where their first page
// was, and only a first page asks at the new position.
TEST_F(NearByAddressListTest, TheNextPagesAreAskedWhereTheFirstWas) {
    delegate->placeAt(CLLocationCoordinate2D{31.2397, 121.4998});
    replies["0"] = kFirstPage;
    replies["1"] = R"({"code":200,"rang":[{"area":"陆家嘴"}],"pagination":{"page_index":1,"has_next":1}})";
    open();
    // Moves the phone between pages. Asking for page 1 at the new place would mix two result
    // lists, with records doubled or left out.
    delegate->placeAt(CLLocationCoordinate2D{31.1, 121.3});
    list->loadNextPage();
    settle();
    list->refreshData();
    settle();
    list->loadNextPage();
    settle();
    std::vector<std::string> asked;
    for (const auto& request : standIn.requestsTo(kNear))
        asked.push_back(request.parameters["page_index"] + "@" + request.parameters["lat"] + "," + request.parameters["lon"]);
    // The coordinates are sent with six decimals. Page 1 still carries 31.239700 after the move;
    // the refresh takes 31.100000 for page 0, and the page 1 that follows it stays there.
    EXPECT_EQ(asked, (std::vector<std::string>{"0@31.239700,121.499800", "1@31.239700,121.499800", "0@31.100000,121.300000",
                                               "1@31.100000,121.300000"}));
}

TEST_F(NearByAddressListTest, ABodyThatIsNoObjectLeavesTheListRefreshable) {
    delegate->placeAt(CLLocationCoordinate2D{31.2397, 121.4998});
    // Both bodies are valid JSON, an array and a string, but have no code or rang to read.
    for (const char* body : {"[1,2]", "\"text\""}) {
        SCOPED_TRACE(body);
        replies["0"] = body;
        standIn.clearRequests();
        open();
        EXPECT_FALSE(list->isLoading());
        EXPECT_FALSE(list->tableView()->isHidden());
        list->refreshData();
        settle();
        // One request comes from open() and one from the refresh. A loading flag left set would
        // swallow the second, because a refresh during a load is ignored.
        EXPECT_EQ(pagesAsked().size(), 2u) << "a later refresh still asks";
    }
}

TEST_F(NearByAddressListTest, ARefreshWhileLoadingDoesNothingAndAnEmptyFirstPageShowsTheNotice) {
    delegate->placeAt(CLLocationCoordinate2D{31.2397, 121.4998});
    replies["0"] = R"({"code":200,"rang":[],"pagination":{"page_index":0,"has_next":0}})";
    list = make<NearByAddressListViewController_iPhone>();
    stack = make<UINavigationController>(&UINavigationController::initWithRootViewController, list);
    driver.showController(stack);
    list->refreshData();
    // The second call comes before any settle(), while the first load is under way, so a single
    // request is expected.
    list->refreshData();
    settle();
    EXPECT_EQ(pagesAsked().size(), 1u);
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 0);
    EXPECT_GT(list->heightForFooterInSection(*list->tableView(), 0).value_or(0), 100);
    // The notice sits in the middle of the empty list.
    const SavedScreen shot(driver.savePNG("quick_delivery_nearby_empty"));
    ASSERT_TRUE(shot.loaded());
    const CGRect middle = SavedScreen::frameOf(list->view());
    EXPECT_GT(shot.count(CGRectMake(middle.origin.x + 20, CGRectGetMidY(middle) - 60, middle.size.width - 40, 120), isDarkTextPixel), 100);
    // No dark text between 100 and 10 points above the bottom edge: the notice is centred and not
    // pushed down to the end of the view.
    EXPECT_EQ(shot.count(CGRectMake(middle.origin.x, CGRectGetMaxY(middle) - 100, middle.size.width, 90), isDarkTextPixel), 0);
}

TEST_F(NearByAddressListTest, RecordsAndPagesOfAWrongTypeShowNothingAndEndTheLoad) {
    delegate->placeAt(CLLocationCoordinate2D{31.2397, 121.4998});
    // A rang that is an object, or an array without a single object in it, gives no rows. In the
    // third case the code is the string "200", which still counts as success, so its record is
    // shown although page_index is "x" and the index stays 0.
    struct Case {
        const char* reply;
        NSInteger rows;
    } cases[] = {
        {R"({"code":200,"rang":{"area":"金桥"},"pagination":[0,1]})", 0},
        {R"({"code":200,"rang":[1,"x",null],"pagination":"next"})", 0},
        {R"({"code":"200","rang":[{"area":"金桥"}],"pagination":{"page_index":"x","has_next":"1"}})", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        replies["0"] = c.reply;
        standIn.clearRequests();
        open();
        // A load that ends with unusable data has to clear the flag and show the table again, or
        // the list could not be refreshed any more.
        EXPECT_FALSE(list->isLoading());
        EXPECT_FALSE(list->tableView()->isHidden());
        EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), c.rows);
        EXPECT_EQ(list->pageIndex(), 0u);
    }
}

TEST_F(NearByAddressListTest, APickIsReportedAndTheListStays) {
    delegate->placeAt(CLLocationCoordinate2D{31.2397, 121.4998});
    replies["0"] = kFirstPage;
    open();
    list->didSelectRowAtIndexPath(*list->tableView(), NSIndexPath::indexPathForRow(1, 0));
    ASSERT_EQ(picks->picks.size(), 1u);
    EXPECT_EQ(picks->picks[0]["area"].stringValue(), "张江");
    // Closing is left to the delegate. This recorder does nothing but record, so the list is still
    // on top afterwards.
    EXPECT_EQ(stack->viewControllers().back(), list);
}

TEST_F(NearByAddressListTest, TheNextPageIsAskedForAheadOfTheEndOnlyWhileThereIsOne) {
    delegate->placeAt(CLLocationCoordinate2D{31.2397, 121.4998});
    std::string rows;
    // The comma goes before each record but the first, which keeps the array valid JSON.
    for (int i = 0; i < 60; ++i) rows += std::string(i ? "," : "") + R"({"area":"小区 )" + std::to_string(i) + R"("})";
    struct Case {
        int hasNext;
        CGFloat offset;
        bool asks;
    } cases[] = {{1, 400, false}, {1, 1700, true}, {0, 1700, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "has_next " << c.hasNext << ", offset " << c.offset);
        replies["0"] = R"({"code":200,"rang":[)" + rows + R"(],"pagination":{"page_index":0,"has_next":)" + std::to_string(c.hasNext) + "}}";
        replies["1"] = R"({"code":200,"rang":[{"area":"末页"}],"pagination":{"page_index":1,"has_next":0}})";
        standIn.clearRequests();
        open();
        ASSERT_EQ(list->addressList().count(), 60u);
        const auto table = list->tableView();
        // Ahead means within three and a half view heights of the content's end.
        ASSERT_GT(table->contentSize().height - 3.5 * table->bounds().size.height, 400);
        // Moving the offset is the trigger here; loadNextPage is not called by the test.
        table->setContentOffset(CGPointMake(0, c.offset));
        settle();
        EXPECT_EQ(pagesAsked().size(), c.asks ? 2u : 1u);
        // The last page adds one record, so 61 addresses, and its has_next of 0 keeps the list
        // from asking for a third page.
        EXPECT_EQ(list->addressList().count(), c.asks ? 61u : 60u);
    }
}

}  // namespace
