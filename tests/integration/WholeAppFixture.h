#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZButton.h"
#include "KZLibraries/KZImageCache.h"
#include "KZLibraries/KZImageView.h"
#include "KZLibraries/KZProgressHUD.h"
#include "account/SessionRecord.h"
#include "KZLibraries/KZRequestEngine.h"
#include "KZLibraries/KZThumbnail.h"
#include "app/AppDelegate_iPhone.h"
#include "app/UITabbarController_iPhone.h"
#include "common/BaseViewController_iPhone.h"
#include "common/PointerLoadingView.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/CurlMulti.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/Settings.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIWebView.h"
#include "platform/uikit/UIWindow.h"
#include "service/Sqlite3Helper.h"
#include "tests/support/ServiceStandIn.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UIDriver.h"

// The whole app against two stand-ins: the service at 127.0.0.1 (its base address, so its own host),
// and the outside world at "localhost" on a port of its own (pages off the service's hosts, pictures,
// the queueing service, the customer-service chat, the social clients' open APIs). Every address the
// settings hold points at one of the two, so nothing leaves the machine. The running delegate with
// the shipped database, the driver's window, a manual clock and a fresh home.
//
// The tab shell is the app's own, with one plain root screen, so any screen can be pushed onto it as
// a link or a screen of another feature pushes it. Every test ends with the check that no request off
// the service's hosts carried the member's session.
class WholeAppFixture : public ::testing::Test {
public:
    static constexpr const char* kMemberToken = "T0K3N-of-the-member";

    // Where the two stand-ins are, for what a test gives the screens it opens.
    struct Addresses {
        std::string service;
        std::string outside;
    };

protected:
    void SetUp() override {
        service.start();
        outside.start();
        Settings& settings = Settings::shared();
        settings.set("service_base_url", Value(service.baseURL() + "/v2.1"));
        settings.set("server_public_key", Value(service.publicKeyHex()));
        settings.set("service_hosts", Value::array({}));
        for (const char* key : {"web_site_base_url", "mobile_site_base_url", "image_recognition_base_url",
                                "wifi_portal_base_url", "customer_service_base_url", "wechat_open_api_base_url",
                                "weibo_open_api_base_url", "asset_base_url"}) {
            settings.set(key, Value(outsideBaseURL()));
        }
        settings.set("avatar_upload_url", Value(outsideBaseURL() + "/upload/image"));
        settings.set("queue_service_base_url", Value(outsideBaseURL() + "/queue/"));
        settings.set("film_service_host", Value("localhost"));

        UIApplication::sharedApplication()->setDelegate(delegate);
        delegate->setWindow(driver.window());
        database = std::make_shared<Sqlite3Helper>("plumora.sqlite");
        ASSERT_TRUE(database->openDatabase());
        delegate->setSqlite3Helper(database);
        // On a network, as a phone in use is: a failure is the service's, not the connection's.
        delegate->setNetworkStatus(1);
    }

    void TearDown() override {
        // Requests still on their way end before the stand-ins stop, so none fails into a callback.
        KZRequestEngine::sharedRequestQueue().cancelAllOperations();
        driver.runUntil([] { return KZRequestEngine::sharedRequestQueue().operationCount() == 0; });
        service.stop();
        outside.stop();
        // Whatever the test drove, nothing went off the service's hosts with the member's session.
        for (const auto& r : outside.requests()) {
            if (!r.header("Host").starts_with("localhost")) continue;
            const auto traces = sessionTraces(r);
            EXPECT_TRUE(traces.empty()) << r.method << " " << r.target << " carries\n" << joined(traces);
        }
    }

    // What of the member's session a request shows: every "x-http-" header by name, and where the
    // member's token appears at all (a header, the agent among them, the address, the body).
    static std::vector<std::string> sessionTraces(const StandInRequest& r) {
        std::vector<std::string> found;
        for (const auto& [name, value] : r.headers) {
            if (NSString::hasPrefix(NSString::lowercaseString(name), "x-http-")) found.push_back("header " + name);
            else if (value.find(kMemberToken) != std::string::npos) found.push_back("token in header " + name);
        }
        if (r.target.find(kMemberToken) != std::string::npos) found.push_back("token in the address");
        if (r.body.find(kMemberToken) != std::string::npos) found.push_back("token in the body");
        return found;
    }
    static std::string joined(const std::vector<std::string>& lines) {
        std::string text;
        for (const auto& line : lines) text += line + "\n";
        return text;
    }

    // The outside stand-in under a host name that is not the service's.
    std::string outsideBaseURL() const { return "http://localhost:" + std::to_string(outside.port()); }
    Addresses addresses() const { return {service.baseURL(), outsideBaseURL()}; }

    // The app's shell with a plain root on its one tab, in the driver's window; the delegate owns it.
    std::shared_ptr<UINavigationController> showShell() {
        shell = make<UITabbarController_iPhone>();
        auto stack = make<UINavigationController>(&UINavigationController::initWithRootViewController,
                                                  make<BaseViewController_iPhone>());
        shell->setViewControllers({stack});
        for (auto setIndex : {&UITabbarController_iPhone::setTabbarIndexHome, &UITabbarController_iPhone::setTabbarIndexCoupon,
                              &UITabbarController_iPhone::setTabbarIndexShoppingCart, &UITabbarController_iPhone::setTabbarIndexMy,
                              &UITabbarController_iPhone::setTabbarIndexEvent})
            ((*shell).*setIndex)(UITabbarController_iPhone::kNoTab);
        delegate->setTabBarController(shell);
        driver.showController(shell);
        return stack;
    }

    // A member signed in, as the session keeps one, with the token in the pages' agent as the launch
    // puts it there.
    static void signIn(long long userId = 42, const std::string& token = kMemberToken) {
        NSUserDefaults::standardUserDefaults()->setPersistentDomain(
            Value::dictionary({{"user_id", Value(userId)}, {"access_token", Value(token)}, {"phone", Value("13800138000")}}),
            "user");
        const std::string agent = make<UIWebView>()->stringByEvaluatingJavaScriptFromString("navigator.userAgent");
        NSUserDefaults::standardUserDefaults()->registerDefaults(
            Value::dictionary({{"UserAgent", Value(agent + SessionRecord::userAgentToken())}}));
    }

    // Lets the app's requests go out and come back, and the clock run on, until both stand-ins have
    // heard nothing new for a while, hold no answer back and the request queue is empty: what a screen
    // does unprompted has then been done. An answer held on the clock is let go by the clock moving on.
    void settle(double clockStep = 0.5, int quietRounds = 3) {
        size_t heard = SIZE_MAX;
        for (int quiet = 0, round = 0; quiet < quietRounds && round < 60; ++round) {
            // Real time: on a busy machine an answer takes a while; a round counts as quiet only once
            // everything asked has come back.
            driver.runUntil([this] {
                // An answer whose time has come on the clock is on its way: it is waited for.
                if (service.dueHeldReplies() + outside.dueHeldReplies() > 0) return false;
                if (heldAnswers() > 0) return true;
                if (KZRequestEngine::sharedRequestQueue().operationCount() != 0 || DispatchQueue::backgroundWorkCount() != 0 ||
                    picturesOnTheirWay())
                    return false;
                return !loadsOnTheirWay();
            }, 30.0);
            driver.pump(clockStep);
            const size_t now = service.requestCount() + outside.requestCount();
            const bool drained = heldAnswers() == 0 && KZRequestEngine::sharedRequestQueue().operationCount() == 0;
            quiet = now == heard && drained ? quiet + 1 : 0;
            heard = now;
        }
        expectServedPicturesShown();
    }

    // On a settled screen every picture view on screen whose picture a stand-in served shows that
    // picture, not its placeholder, whenever the view was asked for it (before its first layout too).
    void expectServedPicturesShown() {
        // A picture that came with the last turn of the clock is let through to its view first.
        driver.runUntil([] { return !picturesOnTheirWay(); });
        driver.runUntilIdle();
        const auto check = [this](const std::shared_ptr<UIView>& view, const std::optional<std::string>& url, bool shows,
                                  const char* kind) {
            if (!driver.isOnScreen(view) || !url || !served(*url)) return;
            const CGRect at = driver.visibleRect(view);
            EXPECT_TRUE(shows) << kind << " at (" << at.origin.x << ", " << at.origin.y << ") " << at.size.width << " x "
                               << at.size.height << " still shows its placeholder for " << *url;
        };
        for (const auto& view : driver.findAll<KZImageView>())
            check(view, view->imageUrl(), view->loadState() == KZImageView::LoadState::shown && view->image(), "a picture view");
        for (const auto& button : driver.findAll<KZButton>())
            check(button, button->imageUrl(),
                  button->loadState() == KZButton::LoadState::shown && button->imageForState(UIControlStateNormal),
                  "a picture button");
    }
    // A picture one of the stand-ins was asked for and answered with a picture: the image views keep
    // in the shared image cache only bytes that make one.
    bool served(const std::string& url) const {
        if (!KZImageCache::sharedImageCache()->diskImageExistsForKey(url)) return false;
        for (const ServiceStandIn* standIn : {&service, &outside}) {
            for (const std::string& base : {standIn->baseURL(), "http://localhost:" + std::to_string(standIn->port())}) {
                if (!url.starts_with(base + "/")) continue;
                const std::string target = url.substr(base.size());
                for (const auto& r : standIn->requests())
                    if (r.target == target) return true;
            }
        }
        return false;
    }
    size_t heldAnswers() const { return service.heldReplies() + outside.heldReplies(); }
    // A transfer on its way, or a page loading in any web view of the windows, hidden ones too. A
    // screen may keep its page's view hidden until the page has come (the merchant home does), or out
    // of the window (the merchant home offline): that page is no less on its way than a shown one.
    bool loadsOnTheirWay() const {
        if (CurlMulti::main().transferCount() != 0) return true;
        for (const auto& page : driver.findAll<UIWebView>(ViewQuery().includingOffscreen()))
            if (page->isLoading()) return true;
        return false;
    }
    // Pictures download on the image views' own queues, and those at hand are made into thumbnails on
    // a queue of their own. Waited for before the clock moves on, or a banner paging on the clock lets
    // go of a picture still on its way.
    static bool picturesOnTheirWay() {
        return KZImageView::downloadQueue()->operationCount() != 0 || KZButton::downloadQueue()->operationCount() != 0 ||
               KZThumbnail::queue()->operationCount() != 0;
    }

    // Whether a loading view, the app's wait box or the kit's is on screen anywhere.
    bool loadingOnScreen() const {
        for (const auto& view : driver.findAll<PointerLoadingView>())
            if (driver.isOnScreen(view)) return true;
        for (const auto& view : driver.findAll<KZProgressHUD>())
            if (driver.isOnScreen(view)) return true;
        return false;
    }
    static bool touchesBlocked() { return UIApplication::sharedApplication()->isIgnoringInteractionEvents(); }

    TestHome home;
    ServiceStandIn service;
    ServiceStandIn outside;
    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
    UIDriver driver;
    std::shared_ptr<AppDelegate_iPhone> delegate = make<AppDelegate_iPhone>();
    std::shared_ptr<Sqlite3Helper> database;
    std::shared_ptr<UITabbarController_iPhone> shell;
};
