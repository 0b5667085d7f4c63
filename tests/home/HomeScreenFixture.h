#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZButton.h"
#include "KZLibraries/KZImageView.h"
#include "KZLibraries/KZRequestEngine.h"
#include "KZLibraries/KZThumbnail.h"
#include "app/AppDelegate_iPhone.h"
#include "app/UITabbarController_iPhone.h"
#include "common/BaseViewController_iPhone.h"
#include "common/GoodsListScreen.h"
#include "common/ScanningScreen.h"
#include "home/HomeViewController_iPhone.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/Settings.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIWindow.h"
#include "service/Sqlite3Helper.h"
#include "tests/core/LinkTargets.h"
#include "tests/support/ServiceStandIn.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UIDriver.h"

// The running app's delegate, its login screen recorded instead of shown.
class HomeAppDelegate : public AppDelegate_iPhone {
public:
    void showLogin() override { ++loginsShown; }
    int loginsShown = 0;
};

// The feature screens the home page opens, under their real names.
class RecordingKeywordList : public BaseViewController_iPhone, public GoodsListScreen {
public:
    void setKeyword(const std::string& keyword) override { this->keyword = keyword; }
    void setStoreCode(const std::string&) override {}
    void setGoodsSourceType(int64_t) override {}
    std::string keyword = "(unset)";
};

class RecordingMessageList : public BaseViewController_iPhone {};

class RecordingQRScanner : public BaseViewController_iPhone, public ScanningScreen {
public:
    std::shared_ptr<QRDetectViewController_iPhoneDelegate> detectDelegate() const override { return delegate_.lock(); }
    void setDetectDelegate(const std::weak_ptr<QRDetectViewController_iPhoneDelegate>& delegate) override {
        delegate_ = delegate;
    }
    int64_t goodsSourceType() const override { return 0; }
    void setGoodsSourceType(int64_t) override {}
    std::string storeCode() const override { return {}; }
    void setStoreCode(const std::string&) override {}
    int64_t scanType() const override { return 0; }
    std::shared_ptr<UIImage> previousControllerImage() const override { return nullptr; }
    bool isDetecting() const override { return false; }
    void setIsDetecting(bool) override {}
    std::weak_ptr<QRDetectViewController_iPhoneDelegate> delegate_;
};

// The home tab as the app shows it: the running delegate, the built-in tab bar shell whose first tab
// is the real home screen (the other tabs recording screens), the service stand-in as the service
// and as the picture host, the shipped database for the search history, and a manual clock.
class HomeScreenFixture : public ::testing::Test {
protected:
    static constexpr const char* kModulePage = "/v2.1/wap/page/fetch";
    static constexpr const char* kPlaceholder = "/v2.1/plumora/get_text";
    static constexpr const char* kHotSearch = "/v2.1/plumora/hotsearch/list";
    // How long after a page has arrived the pull-down header goes back and touches come through again.
    static constexpr double kRefreshSettles = 1.6;
    static constexpr const char* kUnreadCount = "/v2.1/plumora/message_count_v2";

    void SetUp() override {
        standIn.start();
        Settings::shared().set("service_base_url", Value(standIn.baseURL() + "/v2.1"));
        Settings::shared().set("server_public_key", Value(standIn.publicKeyHex()));
        UIApplication::sharedApplication()->setDelegate(delegate);
        delegate->setWindow(driver.window());
        database = std::make_shared<Sqlite3Helper>("plumora.sqlite");
        ASSERT_TRUE(database->openDatabase());
        delegate->setSqlite3Helper(database);

        registerLinkTarget<"CouponListViewController_iPhone">();
        registerLinkTarget<"ShoppingCartViewController_iPhone">();
        registerLinkTarget<"AccountViewController_iPhone">();
        registerLinkTarget<"GoodsDetailViewController_iPhone">();
        registerLinkTarget<"ThemeViewController_iPhone">();
        Class::registerClass<RecordingKeywordList>("GoodsListViewController_iPhone");
        Class::registerClass<RecordingMessageList>("MessageListViewController_iPhone");
        Class::registerClass<RecordingQRScanner>("QRDetectViewController_iPhone");

        // Quiet by default: a test answers what it looks at.
        answerJSON(kPlaceholder, R"({"code":200,"text":""})");
        answerJSON(kHotSearch, R"({"code":200})");
        answerJSON(kUnreadCount, R"({"code":200,"num":0})");
    }

    void TearDown() override {
        KZRequestEngine::sharedRequestQueue().cancelAllOperations();
        driver.runUntil([] { return KZRequestEngine::sharedRequestQueue().operationCount() == 0; });
        standIn.stop();
    }

    void answerJSON(const std::string& path, const std::string& json) {
        standIn.on(path, [json](const StandInRequest&) { return Reply::json(json); });
    }
    // The module page of these modules (JSON array text).
    void answerModules(const std::string& modules) {
        answerJSON(kModulePage, R"({"code":200,"pageinfo":{"modules":)" + modules + "}}");
    }

    // A picture of one colour that the stand-in serves at the path.
    void servePicture(const std::string& path, const std::shared_ptr<UIColor>& colour, CGSize size = CGSizeMake(60, 40)) {
        UIGraphicsBeginImageContextWithOptions(size, true, 1);
        if (const auto context = UIGraphicsGetCurrentContext()) {
            context->setFillColor(colour);
            context->fillRect(CGRectMake(0, 0, size.width, size.height));
        }
        const auto image = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
        const NSData png = UIImagePNGRepresentation(image);
        standIn.on(path, [bytes = std::string(png.begin(), png.end())](const StandInRequest&) {
            return Reply::bytes(bytes, "image/png");
        });
    }
    std::string pictureURL(const std::string& path) const { return standIn.url(path); }

    // The shell with its built-in tabs, the home tab shown and its first page loaded.
    std::shared_ptr<HomeViewController_iPhone> showHome() {
        shell = make<UITabbarController_iPhone>();
        shell->loadPageControllersWithConfig(Value());
        delegate->setTabBarController(shell);
        driver.showController(shell);
        auto screen = std::dynamic_pointer_cast<HomeViewController_iPhone>(homeStack()->viewControllers().front());
        EXPECT_TRUE(screen) << "the home tab holds the home screen";
        if (screen) waitForPage(screen);
        return screen;
    }
    std::shared_ptr<UINavigationController> homeStack() const {
        return std::dynamic_pointer_cast<UINavigationController>(shell->viewControllers()[0]);
    }
    // Until the module request and everything it started have been answered, and a pulled-down
    // refresh header has gone back (touches are refused until then).
    void waitForPage(const std::shared_ptr<HomeViewController_iPhone>& screen) {
        EXPECT_TRUE(driver.runUntil([&] {
            return !screen->isLoading() && KZRequestEngine::sharedRequestQueue().operationCount() == 0;
        }));
        driver.pump(kRefreshSettles);
    }
    void waitForRequests() {
        EXPECT_TRUE(driver.runUntil([] { return KZRequestEngine::sharedRequestQueue().operationCount() == 0; }));
        driver.runUntilIdle();
    }
    // Every picture the page asked for has arrived and faded in.
    void waitForPictures() {
        for (int round = 0; round < 3; ++round) {
            waitForRequests();
            EXPECT_TRUE(driver.runUntil([] {
                return KZImageView::downloadQueue()->operationCount() == 0 &&
                       KZButton::downloadQueue()->operationCount() == 0 && KZThumbnail::queue()->operationCount() == 0;
            }));
            // The fade-in of each arrived picture; new rows may ask for more.
            driver.pump(1.0);
        }
    }

    void signIn(long long userId = 42, const std::string& token = "t0k3n") {
        NSUserDefaults::standardUserDefaults()->setPersistentDomain(
            Value::dictionary({{"user_id", Value(userId)}, {"access_token", Value(token)}, {"phone", Value("13912345678")}}),
            "user");
    }

    TestHome home;
    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
    UIDriver driver;
    ServiceStandIn standIn;
    std::shared_ptr<HomeAppDelegate> delegate = make<HomeAppDelegate>();
    std::shared_ptr<Sqlite3Helper> database;
    std::shared_ptr<UITabbarController_iPhone> shell;
};
