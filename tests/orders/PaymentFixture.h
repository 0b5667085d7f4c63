#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include "KZLibraries/KZRequestEngine.h"
#include "KZLibraries/KZRequestOperation.h"
#include "app/AppDelegate_iPhone.h"
#include "app/UITabbarController_iPhone.h"
#include "common/OrderListScreen.h"
#include "common/ProgressHUD_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "platform/clients/LocalAnalytics.h"
#include "platform/clients/ReturnToApplication.h"
#include "platform/clients/WXApi.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/Settings.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UIWindow.h"
#include "tests/core/LinkTargets.h"
#include "tests/core/PipelineFixture.h"
#include "tests/support/ui/UIDriver.h"

// The order list as the screens that lead back to it see it: the states it was switched to and how
// often it was asked to load.
class RecordingOrderList : public BaseViewController_iPhone, public OrderListScreen {
public:
    void setState(NSInteger state) override { states.push_back(state); }
    void refreshData() override { ++refreshes; }
    std::vector<NSInteger> states;
    int refreshes = 0;
};

// An RSA key pair made for a test: the private key as the settings hold one (Base64 of PKCS #8 DER
// on one line) and a verifier of its signatures.
class TestKeyPair {
public:
    TestKeyPair() : key_(EVP_RSA_gen(1024), EVP_PKEY_free) {
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_PKCS8PrivateKey(bio, key_.get(), nullptr, nullptr, 0, nullptr, nullptr);
        char* data = nullptr;
        const long length = BIO_get_mem_data(bio, &data);
        const std::string pem(data, static_cast<size_t>(length));
        BIO_free(bio);
        for (const std::string& line : split(pem)) {
            if (line.rfind("-----", 0) != 0) settingText_ += line;
        }
    }
    const std::string& settingText() const { return settingText_; }

    // Whether the signature (raw bytes) is this key's SHA-1 PKCS #1 v1.5 signature of the text.
    bool verifies(const std::string& text, const NSData& signature) const {
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        const bool ok = EVP_DigestVerifyInit(context, nullptr, EVP_sha1(), nullptr, key_.get()) == 1 &&
                        EVP_DigestVerify(context, signature.data(), signature.size(),
                                         reinterpret_cast<const unsigned char*>(text.data()), text.size()) == 1;
        EVP_MD_CTX_free(context);
        return ok;
    }

private:
    static std::vector<std::string> split(const std::string& text) {
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
        if (start < text.size()) lines.push_back(text.substr(start));
        return lines;
    }
    std::shared_ptr<EVP_PKEY> key_;
    std::string settingText_;
};

// The request pipeline against the stand-in under a tab bar shell with one navigation controller (the
// root of the application delegate's window, which is the driver's); a signed-in member; WeChat
// registered, its answers coming back through the running app's delegate as notifications; signing
// keys of the test's own in the settings; and recording screens in place of the order list, goods
// detail, the coupon screens, the order detail and the quick-delivery home.
class PaymentFixture : public PipelineFixture {
protected:
    void SetUp() override {
        PipelineFixture::SetUp();
        Class::registerClass<RecordingOrderList>("OrdersViewController_iPhone");
        registerLinkTarget<"GoodsDetailViewController_iPhone">();
        registerLinkTarget<"MyCouponListViewController_iPhone">();
        registerLinkTarget<"TavioViewController_iPhone">();
        registerLinkTarget<"CouponDetailViewController_iPhone">();
        registerLinkTarget<"NearbyCouponDetailViewController_iPhone">();
        registerLinkTarget<"OrderDetailViewController_iPhone">();
        Settings::shared().set("alipay_private_key_domestic", Value(domesticKey().settingText()));
        Settings::shared().set("alipay_private_key_overseas", Value(overseasKey().settingText()));

        delegate->setWindow(driver.window());
        rootScreen->view()->setBackgroundColor(UIColor::whiteColor());
        navigation = make<UINavigationController>(&UINavigationController::initWithRootViewController, rootScreen);
        shell->setViewControllers({navigation});
        driver.showController(shell);
        signIn(42, "token-42");

        ASSERT_TRUE(WXApi::registerApp(Settings::shared().string("wechat_app_id"), "Plumora"));
        ReturnToApplication::setOpener([this](const NSURL& url, const std::string&) {
            WXApi::handleOpenURL(url, weChatAnswers);
        });
        ordersChanged = NSNotificationCenter::defaultCenter().addObserverForName(
            userOrdersDidChangeNotificationName, nullptr, [this](const NSNotification&) { ++orderNotifications; });
    }

    void TearDown() override {
        NSNotificationCenter::defaultCenter().removeObserverToken(ordersChanged);
        PipelineFixture::TearDown();
    }

    static const TestKeyPair& domesticKey() {
        static const TestKeyPair key;
        return key;
    }
    static const TestKeyPair& overseasKey() {
        static const TestKeyPair key;
        return key;
    }

    static std::string localized(const std::string& key) {
        return NSBundle::mainBundle()->localizedStringForKey(key, std::string());
    }
    static std::string tipText() {
        const auto label = TipsHUD_iPhone::sharedHUD()->tipsLabel();
        return label ? label->text() : std::string();
    }
    // The analytics events recorded so far, by id.
    static std::vector<std::string> events() {
        std::vector<std::string> ids;
        for (const Value& entry : LocalAnalytics::entries()) {
            if (entry["kind"].stringValue() == "event") ids.push_back(entry["id"].stringValue());
        }
        return ids;
    }
    bool ignoring() const { return app.isIgnoringInteractionEvents(); }

    // Runs the loop, network included, until every request has been answered and what the answers
    // started has run; then lets the clock pass for the transitions.
    void settle(double seconds = 0.5) {
        auto& queue = KZRequestEngine::sharedRequestQueue();
        for (int i = 0; i < 20; ++i) {
            EXPECT_TRUE(driver.runUntil([&queue] { return queue.operationCount() == 0; }));
            driver.runUntilIdle();
            if (queue.operationCount() == 0) break;
        }
        driver.pump(seconds);
    }

    // Pushes a screen onto the navigation controller as its openers do.
    template <class T>
    void push(const std::shared_ptr<T>& screen) {
        screen->setHidesBottomBarWhenPushed(true);
        navigation->pushViewController(screen, true);
        driver.pump(0.5);
    }

    UIDriver driver;
    std::shared_ptr<UIViewController> rootScreen = make<UIViewController>();
    std::shared_ptr<UINavigationController> navigation;
    std::shared_ptr<UITabBarController> shell = make<UITabbarController_iPhone>();
    // The running app's delegate as WeChat's answers reach it.
    std::shared_ptr<AppDelegate_iPhone> weChatAnswers = make<AppDelegate_iPhone>();
    uint64_t ordersChanged = 0;
    int orderNotifications = 0;
};
