#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZRequestEngine.h"
#include "account/LoginViewController_iPhone.h"
#include "app/AppDelegate_iPhone.h"
#include "app/UITabbarController_iPhone.h"
#include "common/ProgressHUD_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "platform/clients/LocalAnalytics.h"
#include "platform/clients/ReturnToApplication.h"
#include "platform/clients/WXApi.h"
#include "platform/clients/WeiboSDK.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/Settings.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWindow.h"
#include "stores/StoreListViewController_iPhone.h"
#include "tests/core/LinkTargets.h"
#include "tests/support/ServiceStandInFixture.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UIDriver.h"

// Everything posted under a name, as userInfo.
struct HeardNotifications {
    explicit HeardNotifications(const std::string& name) {
        token = NSNotificationCenter::defaultCenter().addObserverForName(
            name, nullptr, [this](const NSNotification& n) { infos.push_back(n.userInfo); });
    }
    ~HeardNotifications() { NSNotificationCenter::defaultCenter().removeObserverToken(token); }
    std::vector<Value> infos;
    uint64_t token = 0;
};

// The running application delegate with the driver's window and the app's tab bar shell (home first,
// its screens recordings), the service stand-in as the member service, WeChat's open platform and
// the privacy page, the social clients registered and answering through the delegate's opened-address
// callback, and the real sign-in screens under their names.
class SignInFixture : public ServiceStandInFixture {
protected:
    void SetUp() override {
        ServiceStandInFixture::SetUp();
        Settings& settings = Settings::shared();
        settings.set("server_public_key", Value(standIn.publicKeyHex()));
        settings.set("service_base_url", Value(standIn.baseURL() + "/v2.1"));
        settings.set("wechat_open_api_base_url", Value(outsideBaseURL()));
        registerLinkTargets();
        registerLinkTarget<"HomeViewController_iPhone">();
        registerLinkTarget<"ShoppingCartViewController_iPhone">();
        Class::registerClass<LoginViewController_iPhone>("LoginViewController_iPhone");

        UIApplication::sharedApplication()->setDelegate(delegate);
        delegate->setWindow(driver.window());
        shell = make<UITabbarController_iPhone>();
        shell->loadPageControllersWithConfig(Value());
        delegate->setTabBarController(shell);
        driver.showController(shell);

        WXApi::registerApp(settings.string("wechat_app_id"), "Plumora");
        WeiboSDK::registerApp(settings.string("weibo_app_key"));
        ReturnToApplication::setOpener([weakDelegate = std::weak_ptr(delegate)](const NSURL& url, const std::string& source) {
            if (const auto app = weakDelegate.lock()) app->openURL(*UIApplication::sharedApplication(), url, source, Value());
        });
        standIn.on("/v2.1/copyright.html", [](const StandInRequest&) {
            return Reply::text("<html><head><title>Privacy</title></head><body>Privacy</body></html>",
                               "text/html; charset=utf-8");
        });
    }

    void TearDown() override {
        KZRequestEngine::sharedRequestQueue().cancelAllOperations();
        EXPECT_TRUE(driver.runUntil([] { return KZRequestEngine::sharedRequestQueue().operationCount() == 0; }));
        ServiceStandInFixture::TearDown();
    }

    static std::string localized(const std::string& key) {
        return NSBundle::mainBundle()->localizedStringForKey(key, std::string());
    }
    static std::shared_ptr<NSUserDefaults> defaults() { return NSUserDefaults::standardUserDefaults(); }
    std::string outsideBaseURL() const { return "http://localhost:" + std::to_string(standIn.port()); }

    std::shared_ptr<UINavigationController> homeStack() const {
        return std::dynamic_pointer_cast<UINavigationController>(shell->viewControllers()[0]);
    }
    std::shared_ptr<UIViewController> top() const { return homeStack()->topViewController(); }
    template <class T>
    std::shared_ptr<T> topAs() const {
        return std::dynamic_pointer_cast<T>(top());
    }

    // A screen on the home tab that asks for a login, and the login screen the app delegate pushes.
    std::shared_ptr<LoginViewController_iPhone> openLogin() {
        askingScreen = make<LinkTarget<"AskingScreen">>();
        homeStack()->pushViewController(askingScreen, false);
        delegate->checkIsLoginAndShowLogin(true);
        settle();
        return topAs<LoginViewController_iPhone>();
    }

    // Lets animations and delayed layout finish.
    void settle(double seconds = 1.0) { driver.pump(seconds); }

    // Types into the field as a person does: a tap to focus, then the keys.
    bool typeInto(const std::shared_ptr<UITextField>& field, const std::string& text) {
        if (!driver.tap(field)) return false;
        return driver.type(text);
    }
    // Puts text into the field the way a paste does: in one piece.
    void paste(const std::shared_ptr<UITextField>& field, const std::string& text) {
        driver.tap(field);
        field->insertText(text);
        driver.runUntilIdle();
    }

    static std::string tipText() {
        const auto label = TipsHUD_iPhone::sharedHUD()->tipsLabel();
        return label ? label->text() : std::string();
    }
    static std::string title(const std::shared_ptr<UIButton>& button) {
        return button->titleForState(button->state()).value_or("");
    }

    // Runs the loop, network included, until the condition holds.
    bool waitUntil(const std::function<bool()>& done) { return driver.runUntil(done); }
    bool waitForRequests(const std::string& path, size_t n = 1) {
        return waitUntil([&] { return standIn.requestsTo(path).size() >= n; });
    }

    // Replies of the member service.
    void answer(const std::string& path, const std::string& json) {
        standIn.on(path, [json](const StandInRequest&) { return Reply::json(json); });
    }
    static std::string loginReply(const std::string& storeCode, int isSetPwd = 0) {
        return R"({"code":200,"token":"T0K3N","isSetPwd":)" + std::to_string(isSetPwd) +
               R"(,"member":{"member_id":4711,"phone":"13800138000")" +
               (storeCode.empty() ? std::string() : R"(,"store_code":")" + storeCode + "\"") + "}}";
    }
    void serveStores() {
        answer("mall/list", R"({"code":200,"hotmalles":[{"mall_id":"S-11","name":"Riverside"},{"mall_id":"S-12","name":"Harbour"}],
            "mallgroups":[{"city_name":"长沙","malles":[{"mall_id":"S-21","name":"Wuyi Square"}]}]})");
    }

    // Every file under the app's home (defaults, caches, the analytics log, the URL cache) holding the
    // text; empty when none does.
    std::vector<std::string> filesHolding(const std::string& text) const {
        std::vector<std::string> found;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path(), ignored)) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (bytes.find(text) != std::string::npos) found.push_back(entry.path().string());
        }
        return found;
    }
    // The defaults written out first, so that what they hold is on disk.
    void expectNowhereStored(const std::vector<std::string>& secrets) {
        defaults()->flushToDisk();
        for (const auto& secret : secrets) EXPECT_TRUE(filesHolding(secret).empty()) << secret << " is stored";
    }

    static bool touchesIgnored() { return UIApplication::sharedApplication()->isIgnoringInteractionEvents(); }
    static std::vector<std::string> analyticsEvents() {
        std::vector<std::string> events;
        for (const Value& entry : LocalAnalytics::entries()) {
            if (entry["kind"].stringValue() == "event") events.push_back(entry["id"].stringValue());
        }
        return events;
    }

    TestHome home;
    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
    UIDriver driver;
    std::shared_ptr<AppDelegate_iPhone> delegate = make<AppDelegate_iPhone>();
    std::shared_ptr<UITabbarController_iPhone> shell;
    std::shared_ptr<UIViewController> askingScreen;
};
