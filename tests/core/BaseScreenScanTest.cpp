#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/AlertView_iPhone.h"
#include "common/BaseViewController_iPhone.h"
#include "common/GoodsScanLookup.h"
#include "common/PopoverView.h"
#include "common/ProgressHUD_iPhone.h"
#include "common/ScanHistoryRecorder.h"
#include "common/ScannedGoodsScreen.h"
#include "common/TipsHUD_iPhone.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationItem.h"
#include "tests/core/BaseScreenFixture.h"

namespace {

// The goods service under its real name: it keeps every lookup with its callbacks for the test to answer.
class RecordingGoodsApi : public NSObject, public GoodsScanLookup {
public:
    struct Lookup {
        int64_t userId;
        std::string scanContent;
        std::string storeCode;
        double longitude;
        double latitude;
        NSInteger type;
        BaseModel::ResponseBlock response;
        BaseModel::FailureBlock failure;
    };
    void goodsDetail(int64_t userId, const std::string& scanContent, const std::string& storeCode, double longitude,
                     double latitude, NSInteger type, BaseModel::ResponseBlock response,
                     BaseModel::FailureBlock failure) override {
        lookups().push_back({userId, scanContent, storeCode, longitude, latitude, type, std::move(response),
                             std::move(failure)});
    }
    static std::vector<Lookup>& lookups() {
        static std::vector<Lookup> made;
        return made;
    }
};

// The scan history under its real name: it keeps the rows it is given.
class RecordingScanHistory : public NSObject, public ScanHistoryRecorder {
public:
    struct Row {
        int64_t userId;
        std::string content;
        int64_t goodsId;
        std::string goodsName;
        std::string imageUrl;
        std::string date;
    };
    bool insertScanHistory(int64_t userId, const std::string& content, int64_t goodsId, const std::string& goodsName,
                           const std::string& imageUrl, const std::string& date) override {
        rows().push_back({userId, content, goodsId, goodsName, imageUrl, date});
        return true;
    }
    static std::vector<Row>& rows() {
        static std::vector<Row> kept;
        return kept;
    }
};

// The goods screen under its real name: it keeps what the scan hands it.
class RecordingGoodsDetail : public BaseViewController_iPhone, public ScannedGoodsScreen {
public:
    void setGoodsInfo(const Value& goodsInfo) override { goodsInfo_ = goodsInfo; }
    void setStoreInfo(const Value& storeInfo) override { storeInfo_ = storeInfo; }
    Value goodsInfo_;
    Value storeInfo_;
};

class BaseScreenScanTest : public BaseScreenFixture {
protected:
    void SetUp() override {
        BaseScreenFixture::SetUp();
        RecordingGoodsApi::lookups().clear();
        RecordingScanHistory::rows().clear();
        Class::registerClass<RecordingGoodsApi>("GoodsApi");
        Class::registerClass<RecordingScanHistory>("ScanHistoryDao");
        Class::registerClass<RecordingGoodsDetail>("GoodsDetailViewController_iPhone");
        shell = showShell({screen});
        stack = stackOf(shell, 0);
    }
    void TearDown() override {
        RecordingGoodsApi::lookups().clear();
        RecordingScanHistory::rows().clear();
    }

    // The scanner opened from the screen's "more" menu, with a snapshot of the screen under it.
    void openScanner() {
        screen->navigationItem()->setRightBarButtonItem(screen->moreBarButtonItem());
        driver.runUntilIdle();
        ASSERT_TRUE(driver.tap(std::dynamic_pointer_cast<UIButton>(screen->navigationItem()->rightBarButtonItem()->customView())));
        driver.pump(PopoverView::kFadeDuration);
        ASSERT_TRUE(driver.tapText("Scan"));
        driver.pump(1);
        scanner = std::dynamic_pointer_cast<RecordingScanner>(stack->topViewController());
        ASSERT_NE(scanner, nullptr);
        scanner->previousControllerImage_ = UIImage::imageNamed("icon_more_scan");
    }
    void signIn(long long userId) {
        delegate->signedIn = true;
        NSUserDefaults::standardUserDefaults()->setPersistentDomain(
            Value::dictionary({{"user_id", Value(userId)}, {"access_token", Value("token")}}), "user");
    }
    // The scanner reads a code, and the lookup it started is answered with the reply.
    void scanAndReply(const std::string& reply) {
        scanner->read("6901234567890");
        ASSERT_EQ(RecordingGoodsApi::lookups().size(), 1u);
        RecordingGoodsApi::lookups().back().response(Value::JSONObjectWithData(reply));
        driver.pump(1);
    }
    static bool waitBoxShown() { return ProgressHUD_iPhone::sharedHUD()->isVisible(); }

    std::shared_ptr<BaseViewController_iPhone> screen = make<BaseViewController_iPhone>();
    std::shared_ptr<UITabBarController> shell;
    std::shared_ptr<UINavigationController> stack;
    std::shared_ptr<RecordingScanner> scanner;
};

TEST_F(BaseScreenScanTest, AFoundGoodsReplacesTheScannerAndIsKeptInTheScanHistory) {
    signIn(4294967297);
    delegate->placeAt(CLLocationCoordinate2DMake(31.25, 121.5));
    openScanner();
    scanner->read("6901234567890");

    EXPECT_EQ(delegate->loginQuestions, std::vector<bool>{false}) << "asked without showing login";
    EXPECT_TRUE(waitBoxShown());
    EXPECT_EQ(ProgressHUD_iPhone::sharedHUD()->tips(), "Loading, please wait…");
    ASSERT_EQ(RecordingGoodsApi::lookups().size(), 1u);
    const auto& lookup = RecordingGoodsApi::lookups()[0];
    EXPECT_EQ(lookup.userId, 4294967297);
    EXPECT_EQ(lookup.scanContent, "6901234567890");
    EXPECT_EQ(lookup.storeCode, "");
    EXPECT_EQ(lookup.longitude, 121.5);
    EXPECT_EQ(lookup.latitude, 31.25);
    EXPECT_EQ(lookup.type, 0);

    const Value reply = Value::JSONObjectWithData(R"({"code":200,"goods":{"goods_id":88,"goods_name":"Jasmine tea",
        "sku":[{"images":["http://127.0.0.1/1.jpg","http://127.0.0.1/2.jpg"]},{"images":["http://127.0.0.1/3.jpg"]}]},
        "store_info":{"mall_id":"M7"}})");
    const double repliedAt = NSDate::date().timeIntervalSince1970;
    lookup.response(reply);
    driver.pump(1);

    EXPECT_FALSE(waitBoxShown());
    ASSERT_EQ(stack->viewControllers().size(), 2u) << "the scanner is gone";
    const auto detail = std::dynamic_pointer_cast<RecordingGoodsDetail>(stack->topViewController());
    ASSERT_NE(detail, nullptr);
    EXPECT_TRUE(detail->goodsInfo_.isIdenticalTo(reply["goods"]));
    EXPECT_TRUE(detail->storeInfo_.isIdenticalTo(reply["store_info"]));
    EXPECT_TRUE(detail->hidesBottomBarWhenPushed());
    EXPECT_EQ(detail->previousControllerImage(), scanner->previousControllerImage());
    EXPECT_EQ(scanner->resumptions, 0);

    ASSERT_EQ(RecordingScanHistory::rows().size(), 1u);
    const auto& row = RecordingScanHistory::rows()[0];
    EXPECT_EQ(row.userId, 4294967297);
    EXPECT_EQ(row.content, "6901234567890");
    EXPECT_EQ(row.goodsId, 88);
    EXPECT_EQ(row.goodsName, "Jasmine tea");
    EXPECT_EQ(row.imageUrl, "http://127.0.0.1/1.jpg");
    EXPECT_EQ(row.date, NSString::stringWithFormat("%f", repliedAt));
}

TEST_F(BaseScreenScanTest, AGoodsRecordWithoutSkuOrPictureIsOpenedAndKeptWithoutAPicture) {
    for (const char* goods : {R"({"goods_id":5})", R"({"goods_id":5,"sku":[]})", R"({"goods_id":5,"sku":"none"})",
                              R"({"goods_id":5,"sku":[null]})", R"({"goods_id":5,"sku":[{}]})",
                              R"({"goods_id":5,"sku":[{"images":[]}]})", R"({"goods_id":5,"sku":[{"images":null}]})",
                              R"({"goods_id":"5","goods_name":null,"sku":[["http://127.0.0.1/1.jpg"]]})"}) {
        SCOPED_TRACE(goods);
        RecordingGoodsApi::lookups().clear();
        RecordingScanHistory::rows().clear();
        stack->popToRootViewControllerAnimated(false);
        driver.runUntilIdle();
        openScanner();
        scanAndReply(std::string(R"({"code":200,"goods":)") + goods + "}");
        EXPECT_NE(std::dynamic_pointer_cast<RecordingGoodsDetail>(stack->topViewController()), nullptr);
        ASSERT_EQ(RecordingScanHistory::rows().size(), 1u);
        EXPECT_EQ(RecordingScanHistory::rows()[0].goodsId, 5);
        EXPECT_EQ(RecordingScanHistory::rows()[0].goodsName, "");
        EXPECT_EQ(RecordingScanHistory::rows()[0].imageUrl, "");
    }
}

TEST_F(BaseScreenScanTest, SignedOutTheLookupAndTheHistoryGoUnderNobody) {
    NSUserDefaults::standardUserDefaults()->setPersistentDomain(Value::dictionary({{"user_id", Value(42)}}), "user");
    openScanner();
    scanAndReply(R"({"code":200,"goods":{"goods_id":1}})");
    EXPECT_EQ(RecordingGoodsApi::lookups()[0].userId, 0) << "the delegate says nobody is signed in";
    ASSERT_EQ(RecordingScanHistory::rows().size(), 1u);
    EXPECT_EQ(RecordingScanHistory::rows()[0].userId, 42) << "the history reads the stored session again";

    NSUserDefaults::standardUserDefaults()->removePersistentDomainForName("user");
    RecordingGoodsApi::lookups().clear();
    RecordingScanHistory::rows().clear();
    stack->popToRootViewControllerAnimated(false);
    openScanner();
    scanAndReply(R"({"code":200,"goods":{"goods_id":1}})");
    EXPECT_EQ(RecordingScanHistory::rows().at(0).userId, 0);
}

TEST_F(BaseScreenScanTest, NoGoodsInTheReplyShowsTheMessageAndScanningResumesWhenItIsDismissed) {
    openScanner();
    scanAndReply(R"({"code":200,"message":"Not sold here"})");
    EXPECT_FALSE(waitBoxShown());
    const auto alert = driver.find<AlertView_iPhone>();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->tag(), BaseViewController_iPhone::kScanAlertTag);
    EXPECT_EQ(alert->alertViewType(), 1);
    EXPECT_EQ(alert->message(), "Not sold here");
    EXPECT_EQ(alert->buttonTitleList(), std::vector<std::string>{"OK"});
    EXPECT_EQ(scanner->resumptions, 0) << "not before the alert goes";
    EXPECT_EQ(stack->topViewController(), scanner);

    ASSERT_TRUE(driver.tapText("OK"));
    driver.pump(1);
    EXPECT_EQ(scanner->resumptions, 1);
    EXPECT_FALSE(scanner->isDetecting());
    EXPECT_TRUE(RecordingScanHistory::rows().empty());
}

TEST_F(BaseScreenScanTest, ARefusedLookupShowsAWarningAndScanningResumes) {
    openScanner();
    scanAndReply(R"({"code":404,"message":"Unknown code"})");
    EXPECT_FALSE(waitBoxShown());
    const auto tips = TipsHUD_iPhone::sharedHUD();
    EXPECT_TRUE(tips->isVisible());
    EXPECT_EQ(tips->tips(), "Unknown code");
    EXPECT_EQ(tips->icon(), UIImage::imageNamed("icon_caveat"));
    EXPECT_EQ(scanner->resumptions, 1);
    EXPECT_EQ(stack->topViewController(), scanner);
    EXPECT_TRUE(RecordingScanHistory::rows().empty());
}

TEST_F(BaseScreenScanTest, ATransportFailureOnlyResumesScanning) {
    openScanner();
    scanner->read("6901234567890");
    RecordingGoodsApi::lookups().back().failure(NSError("NSURLErrorDomain", -1001));
    driver.pump(1);
    EXPECT_FALSE(waitBoxShown());
    EXPECT_FALSE(TipsHUD_iPhone::sharedHUD()->isVisible());
    EXPECT_EQ(scanner->resumptions, 1);
    EXPECT_EQ(stack->topViewController(), scanner);
}

TEST_F(BaseScreenScanTest, WithoutTheGoodsServiceOrTheGoodsScreenScanningGoesOn) {
    Class::resetForTesting();
    Class::registerClass<RecordingScanner>("QRDetectViewController_iPhone");
    Class::registerClass<RecordingScanHistory>("ScanHistoryDao");
    openScanner();
    scanner->read("6901234567890");
    driver.pump(1);
    EXPECT_FALSE(waitBoxShown());
    EXPECT_EQ(scanner->resumptions, 1);

    Class::registerClass<RecordingGoodsApi>("GoodsApi");
    scanAndReply(R"({"code":200,"goods":{"goods_id":3}})");
    EXPECT_EQ(stack->topViewController(), scanner) << "no goods screen to go to";
    EXPECT_EQ(scanner->resumptions, 2);
    EXPECT_EQ(RecordingScanHistory::rows().size(), 1u);
}

TEST_F(BaseScreenScanTest, TheWaitBoxGoesEvenWhenTheScreenHasGoneBeforeTheReply) {
    openScanner();
    scanner->read("6901234567890");
    ASSERT_TRUE(waitBoxShown());
    const std::weak_ptr<BaseViewController_iPhone> gone = screen;
    driver.showController(make<UIViewController>());
    shell.reset();
    stack.reset();
    screen.reset();
    driver.runUntilIdle();
    ASSERT_EQ(gone.lock(), nullptr);

    RecordingGoodsApi::lookups().back().response(Value::JSONObjectWithData(R"({"code":200,"goods":{"goods_id":1}})"));
    driver.pump(1);
    EXPECT_FALSE(waitBoxShown());
    EXPECT_TRUE(RecordingScanHistory::rows().empty());
}

TEST_F(BaseScreenScanTest, InTheQuickDeliveryModeTheScannersStoreGoesWithTheLookup) {
    openScanner();
    for (const auto& [mode, expected] : std::vector<std::pair<int64_t, std::string>>{{2, "S-7"}, {1, ""}}) {
        RecordingGoodsApi::lookups().clear();
        scanner->setGoodsSourceType(mode);
        scanner->setStoreCode("S-7");
        scanner->read("6901234567890");
        ASSERT_EQ(RecordingGoodsApi::lookups().size(), 1u);
        EXPECT_EQ(RecordingGoodsApi::lookups()[0].storeCode, expected) << "mode " << mode;
        RecordingGoodsApi::lookups()[0].failure(NSError("NSURLErrorDomain", -1009));
        driver.pump(1);
    }
}

}  // namespace
