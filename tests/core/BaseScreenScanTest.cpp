#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZRequestEngine.h"
#include "common/AlertView_iPhone.h"
#include "common/BaseViewController_iPhone.h"
#include "common/PopoverView.h"
#include "common/ProgressHUD_iPhone.h"
#include "common/ScannedGoodsScreen.h"
#include "common/TipsHUD_iPhone.h"
#include "goods/ScanHistoryDao.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/Settings.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationItem.h"
#include "service/Sqlite3Helper.h"
#include "tests/core/BaseScreenFixture.h"
#include "tests/support/ServiceStandIn.h"

namespace {

constexpr const char* kCode = "6901234567890";
// In a recorded request this tail follows the base URL's "/v2.1" and a "/plumora" segment.
constexpr const char* kLookupPath = "goods/scan_buy";
constexpr long long kWideUser = 4294967297;   // 2^32 + 1: user 1 when cut to 32 bits

// The goods screen under its real name: it keeps what the scan hands it.
class RecordingGoodsDetail : public BaseViewController_iPhone, public ScannedGoodsScreen {
public:
    // Goods and store are kept just as handed over, so that a test can compare them with the JSON
    // of the reply.
    void setGoodsInfo(const Value& goodsInfo) override { goodsInfo_ = goodsInfo; }
    void setStoreInfo(const Value& storeInfo) override { storeInfo_ = storeInfo; }
    Value goodsInfo_;
    Value storeInfo_;
};

// A base screen in a tab bar shell whose lookups go to the service stand-in and whose scan history is
// the app's database file in the test's home, opened as a launch opens it.
class BaseScreenScanTest : public BaseScreenFixture {
protected:
    void SetUp() override {
        BaseScreenFixture::SetUp();
        standIn.start();
        Settings::shared().set("server_public_key", Value(standIn.publicKeyHex()));
        Settings::shared().set("service_base_url", Value(standIn.baseURL() + "/v2.1"));
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs without
        // its history file.
        ASSERT_TRUE(database->openDatabase());
        delegate->setSqlite3Helper(database);
        Class::registerClass<RecordingGoodsDetail>("GoodsDetailViewController_iPhone");
        // The screen is the root of the one stack, which puts the scanner second.
        shell = showShell({screen});
        stack = stackOf(shell, 0);
    }
    void TearDown() override {
        // Lookups still on their way end before the stand-in stops, so none fails into a screen.
        KZRequestEngine::sharedRequestQueue().cancelAllOperations();
        EXPECT_TRUE(driver.runUntil([] { return KZRequestEngine::sharedRequestQueue().operationCount() == 0; }));
        standIn.stop();
    }

    // The scanner opened from the screen's "more" menu, with a snapshot of the screen under it.
    void openScanner() {
        screen->navigationItem()->setRightBarButtonItem(screen->moreBarButtonItem());
        // Lets the bar take up the new item before its button is tapped.
        driver.runUntilIdle();
        ASSERT_TRUE(driver.tap(std::dynamic_pointer_cast<UIButton>(screen->navigationItem()->rightBarButtonItem()->customView())));
        driver.pump(PopoverView::kFadeDuration);
        ASSERT_TRUE(driver.tapText("Scan"));
        driver.pump(1);
        scanner = std::dynamic_pointer_cast<RecordingScanner>(stack->topViewController());
        ASSERT_NE(scanner, nullptr);
        scanner->previousControllerImage_ = UIImage::imageNamed("icon_more_scan");
    }
    // Goes back to the root first, since the menu belongs to the root screen. The scanner is a new
    // one afterwards, and its resumption count starts at 0.
    void reopenScanner() {
        stack->popToRootViewControllerAnimated(false);
        driver.runUntilIdle();
        openScanner();
    }
    // Signs in at two places that are read separately: the lookup goes by the delegate's answer,
    // the history by the stored "user" domain.
    void signIn(long long userId) {
        delegate->signedIn = true;
        NSUserDefaults::standardUserDefaults()->setPersistentDomain(
            Value::dictionary({{"user_id", Value(userId)}, {"access_token", Value("token")}}), "user");
    }
    void lookupsAnswer(const StandInReply& reply) {
        // The handler outlives this call and therefore holds its own copy of the reply. A later
        // call for the same path takes the place of the earlier answer.
        standIn.on(kLookupPath, [reply](const StandInRequest&) { return reply; });
    }
    void lookupsAnswer(const std::string& json) { lookupsAnswer(StandInReply::json(json)); }
    // The scanner reads the code and the lookup it started comes back; then the screens settle.
    void scan() {
        scanner->read(kCode);
        // Must come before the pump: the queue runs on real network replies, and the screens
        // finish their pushes and alerts afterwards.
        ASSERT_TRUE(lookupsEnded());
        driver.pump(1);
    }
    bool lookupsEnded() {
        return driver.runUntil([] { return KZRequestEngine::sharedRequestQueue().operationCount() == 0; });
    }
    static bool waitBoxShown() { return ProgressHUD_iPhone::sharedHUD()->isVisible(); }

    // The user's scans as the history keeps them, latest first.
    static ScanHistoryDao::Records history(int64_t userId) {
        // A query that gives no result reads as an empty history.
        return ScanHistoryDao::dao()->selectScanHistoryWithUserId(userId).value_or(ScanHistoryDao::Records{});
    }
    // Every row of the history file, whoever it belongs to.
    int64_t storedScans() {
        ScanHistoryDao::dao();   // the table exists from the first access on
        // Stays at -1 when the query fails, so a failure cannot pass for an empty table.
        int64_t count = -1;
        if (database->prepare("SELECT COUNT(1) FROM `t_scan_history`;") && database->fetch())
            count = database->resultInt(0);
        // Runs whether or not a row was fetched, so that the statement does not stay open on the
        // connection shared with the app.
        database->finalizeStmt();
        return count;
    }

    ServiceStandIn standIn;
    std::shared_ptr<Sqlite3Helper> database = std::make_shared<Sqlite3Helper>("plumora.sqlite");
    std::shared_ptr<BaseViewController_iPhone> screen = make<BaseViewController_iPhone>();
    std::shared_ptr<UITabBarController> shell;
    std::shared_ptr<UINavigationController> stack;
    std::shared_ptr<RecordingScanner> scanner;
};

TEST_F(BaseScreenScanTest, AFoundGoodsReplacesTheScannerAndIsKeptInTheScanHistory) {
    // Three pictures spread over two sku entries. The history is expected to keep the first
    // picture of the first entry.
    const std::string goods = R"({"goods_id":88,"goods_name":"Jasmine tea",
        "sku":[{"images":["http://127.0.0.1/1.jpg","http://127.0.0.1/2.jpg"]},{"images":["http://127.0.0.1/3.jpg"]}]})";
    const std::string store = R"({"mall_id":"M7","name":"East"})";
    lookupsAnswer(R"({"code":200,"goods":)" + goods + R"(,"store_info":)" + store + "}");
    signIn(kWideUser);
    delegate->placeAt(CLLocationCoordinate2DMake(31.25, 121.5));
    openScanner();

    // Reads directly instead of calling scan, to look at the wait box while the lookup is still on
    // its way.
    scanner->read(kCode);
    ASSERT_FALSE(delegate->loginQuestions.empty());
    EXPECT_EQ(std::count(delegate->loginQuestions.begin(), delegate->loginQuestions.end(), true), 0)
        << "asked without showing login";
    EXPECT_TRUE(waitBoxShown());
    EXPECT_EQ(ProgressHUD_iPhone::sharedHUD()->tips(), "Loading, please wait…");
    ASSERT_TRUE(lookupsEnded());
    // Taken before the pump moves the manual clock on, so that it can equal the stored date to the
    // last digit.
    const std::string repliedAt = NSString::stringWithFormat("%f", NSDate::date().timeIntervalSince1970);
    driver.pump(1);

    const auto lookups = standIn.requestsTo(kLookupPath);
    ASSERT_EQ(lookups.size(), 1u);
    EXPECT_EQ(lookups[0].path, "/v2.1/plumora/goods/scan_buy");
    EXPECT_TRUE(lookups[0].sealed) << lookups[0].sealError;
    // Coordinates go out with six decimals, longitude first: 121.5 becomes 121.500000.
    EXPECT_EQ(lookups[0].parameterText, "user_id=4294967297&c=6901234567890&lo=121.500000&la=31.250000&type=0")
        << "all 64 bits of the user, no store outside quick delivery";

    EXPECT_FALSE(waitBoxShown());
    // The root and the goods screen. Had the goods screen been pushed on top of the scanner, there
    // would be three.
    ASSERT_EQ(stack->viewControllers().size(), 2u) << "the scanner is gone";
    const auto detail = std::dynamic_pointer_cast<RecordingGoodsDetail>(stack->topViewController());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->goodsInfo_, Value::JSONObjectWithData(goods));
    EXPECT_EQ(detail->storeInfo_, Value::JSONObjectWithData(store));
    EXPECT_TRUE(detail->hidesBottomBarWhenPushed());
    // The scanner has left the stack but is still held by the fixture, so its image can be
    // compared.
    EXPECT_EQ(detail->previousControllerImage(), scanner->previousControllerImage());
    EXPECT_EQ(scanner->resumptions, 0);

    // Counts the rows of all users. Together with the lookup by user below, it shows that nothing
    // was filed under another id, such as the cut-off 1.
    EXPECT_EQ(storedScans(), 1);
    const auto kept = history(kWideUser);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0]->userId(), kWideUser);
    EXPECT_EQ(kept[0]->content(), kCode);
    EXPECT_EQ(kept[0]->date(), repliedAt);
    ASSERT_NE(kept[0]->additionalData(), nullptr);
    EXPECT_EQ(kept[0]->additionalData()->goodsId(), 88);
    EXPECT_EQ(kept[0]->additionalData()->goodsName(), "Jasmine tea");
    EXPECT_EQ(kept[0]->additionalData()->imageUrl(), "http://127.0.0.1/1.jpg");
}

TEST_F(BaseScreenScanTest, AGoodsRecordWithoutSkuOrPictureIsOpenedAndKeptWithoutAPicture) {
    signIn(7);
    openScanner();
    // The sku is missing, empty, null or of the wrong type, or its entry or images are. The last
    // record also gives the id as text and a null name, which must read as 5 and "".
    for (const char* goods :
         {R"({"goods_id":5})", R"({"goods_id":5,"sku":[]})", R"({"goods_id":5,"sku":null})",
          R"({"goods_id":5,"sku":"none"})", R"({"goods_id":5,"sku":[null]})", R"({"goods_id":5,"sku":[{}]})",
          R"({"goods_id":5,"sku":[{"images":[]}]})", R"({"goods_id":5,"sku":[{"images":null}]})",
          R"({"goods_id":5,"sku":[{"images":"http://127.0.0.1/1.jpg"}]})",
          R"({"goods_id":"5","goods_name":null,"sku":[["http://127.0.0.1/1.jpg"]]})"}) {
        SCOPED_TRACE(goods);
        // Cleared on each pass, so that the single row found below was written by this one.
        ScanHistoryDao::dao()->clearScanHistoryWithUserId(7);
        lookupsAnswer(std::string(R"({"code":200,"goods":)") + goods + "}");
        reopenScanner();
        scan();
        EXPECT_NE(std::dynamic_pointer_cast<RecordingGoodsDetail>(stack->topViewController()), nullptr);
        EXPECT_FALSE(waitBoxShown());
        EXPECT_EQ(storedScans(), 1);
        const auto kept = history(7);
        ASSERT_EQ(kept.size(), 1u);
        ASSERT_NE(kept[0]->additionalData(), nullptr);
        EXPECT_EQ(kept[0]->additionalData()->goodsId(), 5);
        EXPECT_EQ(kept[0]->additionalData()->goodsName(), "");
        EXPECT_EQ(kept[0]->additionalData()->imageUrl(), "");
    }
}

TEST_F(BaseScreenScanTest, ACodeScannedTwiceKeepsOneRowWithTheLatestGoods) {
    signIn(7);
    openScanner();
    lookupsAnswer(R"({"code":200,"goods":{"goods_id":1,"goods_name":"Old","sku":[{"images":["http://127.0.0.1/o.jpg"]}]}})");
    scan();
    const std::string firstDate = history(7).at(0)->date();

    // Moves the clock on, so that the second scan gets a different date.
    driver.pump(60);
    // Has no sku on purpose: the row must lose the first scan's picture and not just take the new
    // id and name.
    lookupsAnswer(R"({"code":200,"goods":{"goods_id":2,"goods_name":"New"}})");
    reopenScanner();
    scan();

    EXPECT_EQ(standIn.requestsTo(kLookupPath).size(), 2u);
    EXPECT_EQ(storedScans(), 1);
    const auto kept = history(7);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0]->content(), kCode);
    EXPECT_NE(kept[0]->date(), firstDate);
    EXPECT_EQ(kept[0]->additionalData()->goodsId(), 2);
    EXPECT_EQ(kept[0]->additionalData()->goodsName(), "New");
    EXPECT_EQ(kept[0]->additionalData()->imageUrl(), "");
}

TEST_F(BaseScreenScanTest, SignedOutTheLookupGoesWithoutAUserAndTheHistoryUnderTheStoredOne) {
    lookupsAnswer(R"({"code":200,"goods":{"goods_id":1}})");
    // The delegate keeps its default of signed out while a user is still stored, so the two
    // sources disagree.
    NSUserDefaults::standardUserDefaults()->setPersistentDomain(Value::dictionary({{"user_id", Value(42)}}), "user");
    openScanner();
    scan();
    EXPECT_FALSE(standIn.lastRequest().parameters.contains("user_id")) << "the delegate says nobody is signed in";
    EXPECT_EQ(history(42).size(), 1u) << "the history reads the stored session again";

    NSUserDefaults::standardUserDefaults()->removePersistentDomainForName("user");
    reopenScanner();
    scan();
    EXPECT_EQ(history(0).size(), 1u);
    // One row for user 42 and one for user 0. The same code is kept once per user, not once per
    // file.
    EXPECT_EQ(storedScans(), 2);
}

TEST_F(BaseScreenScanTest, NoGoodsInTheReplyShowsTheMessageAndScanningResumesWhenItIsDismissed) {
    openScanner();
    // Goods that are absent, null, an array or a string: none is a record, so a reply with code
    // 200 still counts as finding nothing.
    for (const char* goods : {"", R"(,"goods":null)", R"(,"goods":[{"goods_id":5}])", R"(,"goods":"5")"}) {
        SCOPED_TRACE(goods);
        lookupsAnswer(std::string(R"({"code":200,"message":"Not sold here")") + goods + "}");
        // The same scanner serves all four passes, so resumptions are compared with the count
        // before this scan.
        const int resumed = scanner->resumptions;
        scan();
        EXPECT_FALSE(waitBoxShown());
        const auto alert = driver.find<AlertView_iPhone>();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->tag(), BaseViewController_iPhone::kScanAlertTag);
        EXPECT_EQ(alert->alertViewType(), 1);
        EXPECT_EQ(alert->message(), "Not sold here");
        EXPECT_EQ(alert->buttonTitleList(), std::vector<std::string>{"OK"});
        EXPECT_EQ(scanner->resumptions, resumed) << "not before the alert goes";
        EXPECT_EQ(stack->topViewController(), scanner);

        ASSERT_TRUE(driver.tapText("OK"));
        driver.pump(1);
        EXPECT_EQ(scanner->resumptions, resumed + 1);
        // Reading a code turned this on. Off means that the scanner is ready for the next code.
        EXPECT_FALSE(scanner->isDetecting());
        EXPECT_EQ(storedScans(), 0);
    }
}

TEST_F(BaseScreenScanTest, ARefusedLookupShowsAWarningAndScanningResumes) {
    // The reply carries goods as well, but its code decides: they are neither opened nor stored.
    lookupsAnswer(R"({"code":404,"message":"Unknown code","goods":{"goods_id":1}})");
    openScanner();
    scan();
    EXPECT_FALSE(waitBoxShown());
    const auto tips = TipsHUD_iPhone::sharedHUD();
    EXPECT_TRUE(tips->isVisible());
    EXPECT_EQ(tips->tips(), "Unknown code");
    EXPECT_EQ(tips->icon(), UIImage::imageNamed("icon_caveat"));
    // Resumes without a tap, unlike the alert of the test before, which has to be dismissed first.
    EXPECT_EQ(scanner->resumptions, 1);
    EXPECT_EQ(stack->topViewController(), scanner);
    EXPECT_EQ(storedScans(), 0);
}

TEST_F(BaseScreenScanTest, AFailedLookupOnlyResumesScanning) {
    openScanner();
    // The server error carries a complete reply that would otherwise open a goods screen, so the
    // HTTP status alone has to make it fail.
    const std::vector<std::pair<const char*, StandInReply>> failures{
        {"connection closed", StandInReply::closeConnection()},
        {"server error", StandInReply::json(R"({"code":200,"goods":{"goods_id":1}})", 500)},
        {"cut short", StandInReply::json(R"({"code":200,"goods":{"goods_id":1}})").cutShort()}};
    for (const auto& [name, reply] : failures) {
        SCOPED_TRACE(name);
        lookupsAnswer(reply);
        const int resumed = scanner->resumptions;
        scan();
        EXPECT_FALSE(waitBoxShown());
        EXPECT_FALSE(TipsHUD_iPhone::sharedHUD()->isVisible());
        EXPECT_EQ(driver.find<AlertView_iPhone>(), nullptr);
        EXPECT_EQ(scanner->resumptions, resumed + 1);
        EXPECT_EQ(stack->topViewController(), scanner);
        EXPECT_EQ(storedScans(), 0);
    }
}

TEST_F(BaseScreenScanTest, WithoutTheGoodsScreenScanningGoesOnAndTheScanIsStillKept) {
    // A program whose class of that name makes no screen.
    Class::registerClass<NSObject>("GoodsDetailViewController_iPhone");
    lookupsAnswer(R"({"code":200,"goods":{"goods_id":3}})");
    openScanner();
    scan();
    EXPECT_FALSE(waitBoxShown());
    EXPECT_EQ(stack->topViewController(), scanner) << "no goods screen to go to";
    EXPECT_EQ(scanner->resumptions, 1);
    // Nobody is signed in here, so the scan is filed under user 0.
    ASSERT_EQ(history(0).size(), 1u);
    EXPECT_EQ(history(0)[0]->additionalData()->goodsId(), 3);
}

TEST_F(BaseScreenScanTest, TheWaitBoxGoesEvenWhenTheScreenHasGoneBeforeTheReply) {
    // The reply waits for the manual clock, which leaves time to remove the screen while the
    // lookup is under way.
    lookupsAnswer(StandInReply::json(R"({"code":200,"goods":{"goods_id":1}})").delayedOnClock(1));
    openScanner();
    scanner->read(kCode);
    ASSERT_TRUE(driver.runUntil([&] { return standIn.heldReplies() == 1; }));
    ASSERT_TRUE(waitBoxShown());
    const std::weak_ptr<BaseViewController_iPhone> gone = screen;
    // The window and the four fixture members below hold the screens. All must let go, or the
    // check on the weak pointer fails.
    driver.showController(make<UIViewController>());
    shell.reset();
    stack.reset();
    screen.reset();
    scanner.reset();
    driver.runUntilIdle();
    // Also shows that the pending lookup does not keep the screen alive.
    ASSERT_EQ(gone.lock(), nullptr);

    // Moves the clock past the delay of 1, which releases the held reply.
    driver.pump(1);
    ASSERT_TRUE(lookupsEnded());
    driver.pump(1);
    EXPECT_FALSE(waitBoxShown());
    // The reply did find goods, but with the screen gone the scan is not stored.
    EXPECT_EQ(storedScans(), 0);
}

TEST_F(BaseScreenScanTest, InTheQuickDeliveryModeTheScannersStoreGoesWithTheLookup) {
    // A refusal keeps the scanner on top of the stack, so both passes can use the same one.
    lookupsAnswer(R"({"code":500,"message":"Unknown code"})");
    openScanner();
    for (const auto& [mode, expected] : std::vector<std::pair<int64_t, std::string>>{{2, "S-7"}, {1, ""}}) {
        SCOPED_TRACE(mode);
        // The mode is set on the scanner and not on the delegate, so the lookup must take it from
        // there.
        scanner->setGoodsSourceType(mode);
        scanner->setStoreCode("S-7");
        scan();
        const auto& sent = standIn.lastRequest().parameters;
        // An absent parameter also reads as "" in the next check, so this one is needed to show
        // that mode 1 sends no store at all.
        EXPECT_EQ(sent.contains("mall_id"), !expected.empty());
        EXPECT_EQ(sent["mall_id"], expected);
    }
}

}  // namespace
