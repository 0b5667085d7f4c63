#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZRequestEngine.h"
#include "app/LinkedGoodsScreen.h"
#include "app/UITabbarController_iPhone.h"
#include "common/GoodsListScreen.h"
#include "common/QuickDeliveryCartBar.h"
#include "common/WebViewController_iPhone.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/Settings.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIWebView.h"
#include "service/Sqlite3Helper.h"
#include "tests/core/BaseScreenFixture.h"
#include "tests/support/ServiceStandIn.h"
#include "tests/support/TestHome.h"

// The goods screen and the keyword list as a link and a search reach them, under their real names.
class RecordingGoodsScreen : public BaseViewController_iPhone, public LinkedGoodsScreen {
public:
    void setGoodsId(int64_t goodsId) override { this->goodsId = goodsId; }
    void setSourceId(int64_t) override {}
    void setSource(const Value&) override {}
    void setMerchantId(int64_t) override {}
    int64_t goodsId = -1;
};

class RecordingGoodsList : public BaseViewController_iPhone, public GoodsListScreen {
public:
    void setKeyword(const std::string& keyword) override { this->keyword = keyword; }
    void setStoreCode(const std::string& storeCode) override { this->storeCode = storeCode; }
    void setGoodsSourceType(int64_t type) override { goodsSourceType = type; }
    std::string keyword;
    std::string storeCode = "(unset)";
    int64_t goodsSourceType = -1;
};

// The quick-delivery cart bar as the screens see it: shown or not, running the blocks it is given
// inside its (instant) animation, and only hiding while shown.
class RecordingCartBar : public NSObject, public QuickDeliveryCartBar {
public:
    static std::shared_ptr<RecordingCartBar>& shared() {
        static auto bar = std::make_shared<RecordingCartBar>();
        return bar;
    }
    void showWithAnimationBlock(std::function<void()> animations) override {
        shown = true;
        if (animations) animations();
    }
    void hideWithAnimationBlock(std::function<void()> animations) override {
        if (!shown) return;
        shown = false;
        if (animations) animations();
    }
    std::string storeCode() const override { return store; }
    bool shown = false;
    std::string store;
};

// Screens of the web view shown against the service stand-in: pages of the service's own host
// (127.0.0.1), pages of an outside host (localhost, the same server under another name), a tab bar
// shell of the application's class, and recording screens under the real names of the targets.
class WebScreenFixture : public BaseScreenFixture {
protected:
    void SetUp() override {
        BaseScreenFixture::SetUp();
        standIn.start();
        Settings::shared().set("service_base_url", Value(standIn.baseURL() + "/v2.1"));
        Settings::shared().set("server_public_key", Value(standIn.publicKeyHex()));
        Class::registerClass<RecordingGoodsScreen>("GoodsDetailViewController_iPhone");
        Class::registerClass<RecordingGoodsList>("GoodsListViewController_iPhone");
        RecordingCartBar::shared() = std::make_shared<RecordingCartBar>();
        // The shipped database, for the search history.
        database = std::make_shared<Sqlite3Helper>("plumora.sqlite");
        ASSERT_TRUE(database->openDatabase());
        delegate->setSqlite3Helper(database);
        Class::registerClass<RecordingCartBar>(
            "TavioShoppingCartOperationView_iPhone",
            QuickDeliveryCartBar::Shared{[] { return std::shared_ptr<QuickDeliveryCartBar>(RecordingCartBar::shared()); }});
    }
    void TearDown() override {
        KZRequestEngine::sharedRequestQueue().cancelAllOperations();
        driver.runUntil([] { return KZRequestEngine::sharedRequestQueue().operationCount() == 0; });
        standIn.stop();
        BaseScreenFixture::TearDown();
    }

    std::string servicePage(const std::string& path) const { return standIn.url(path); }
    std::string outsidePage(const std::string& path) const {
        return "http://localhost:" + std::to_string(standIn.port()) + path;
    }
    void serve(const std::string& path, const std::string& html) {
        standIn.on(path, [html](const StandInRequest&) { return Reply::text(html, "text/html; charset=utf-8"); });
    }

    // A shell of the application's class, one navigation stack per root, the first tab home.
    std::shared_ptr<UITabbarController_iPhone> showAppShell(const std::vector<std::shared_ptr<UIViewController>>& roots) {
        auto shell = make<UITabbarController_iPhone>();
        std::vector<std::shared_ptr<UIViewController>> tabs;
        for (const auto& root : roots)
            tabs.push_back(make<UINavigationController>(&UINavigationController::initWithRootViewController, root));
        shell->setViewControllers(tabs);
        shell->setTabbarIndexHome(0);
        for (auto setter : {&UITabbarController_iPhone::setTabbarIndexCoupon, &UITabbarController_iPhone::setTabbarIndexEvent,
                            &UITabbarController_iPhone::setTabbarIndexShoppingCart, &UITabbarController_iPhone::setTabbarIndexMy})
            (shell.get()->*setter)(UITabbarController_iPhone::kNoTab);
        driver.showController(shell);
        return shell;
    }

    // A web screen on the address, the root of the shell's only tab, with its first page loaded.
    std::shared_ptr<WebViewController_iPhone> openRoot(const std::string& address) {
        auto screen = make<WebViewController_iPhone>();
        screen->setLinkUrl(address);
        shell = showAppShell({screen});
        EXPECT_TRUE(waitForPage(screen));
        return screen;
    }
    // A web screen on the address pushed above a plain root screen.
    std::shared_ptr<WebViewController_iPhone> openPushed(const std::string& address) {
        shell = showAppShell({make<BaseViewController_iPhone>()});
        auto screen = make<WebViewController_iPhone>();
        screen->setLinkUrl(address);
        push(stackOf(shell, 0), screen);
        EXPECT_TRUE(waitForPage(screen));
        return screen;
    }
    bool waitForPage(const std::shared_ptr<WebViewController_iPhone>& screen) {
        const bool loaded = driver.runUntil([&] { return screen->isViewLoaded() && !screen->webView()->isLoading(); });
        driver.runUntilIdle();
        return loaded;
    }

    static std::shared_ptr<UINavigationController> stackOf(const std::shared_ptr<UITabBarController>& shell, size_t tab) {
        return std::dynamic_pointer_cast<UINavigationController>(shell->viewControllers()[tab]);
    }

    void signIn() {
        delegate->signedIn = true;
        NSUserDefaults::standardUserDefaults()->setPersistentDomain(
            Value::dictionary({{"user_id", Value(42)}, {"access_token", Value("t0k3n")}, {"phone", Value("13912345678")}}),
            "user");
    }

    TestHome home;
    ServiceStandIn standIn;
    std::shared_ptr<Sqlite3Helper> database;
    std::shared_ptr<UITabbarController_iPhone> shell;
};
