#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZRequestEngine.h"
#include "KZLibraries/KZRequestOperation.h"
#include "app/AppDelegate.h"
#include "app/AppDelegate_iPhone.h"
#include "app/TrafficScreen.h"
#include "app/UITabbarController_iPhone.h"
#include "app/WelcomeView_iPhone.h"
#include "common/WebViewController_iPhone.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/NSURLRequest.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/Settings.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWebView.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/ServiceStandInFixture.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UIDriver.h"

// The running app's delegate, recording every start-up step it is set to.
class StartupDelegate : public AppDelegate_iPhone {
public:
    void setPageTransitionIndex(NSInteger index) override {
        steps.push_back(index);
        AppDelegate_iPhone::setPageTransitionIndex(index);
    }
    std::vector<NSInteger> steps;
};

// The mobile-data gift page of a later feature, under its real name: it keeps the phone it was given
// and, as the real page does, moves the chain on from the gift check when it goes.
class RecordingTrafficPage : public UIViewController, public TrafficScreen {
public:
    ~RecordingTrafficPage() override {
        const auto delegate = AppDelegate::sharedAppDelegate();
        if (delegate && delegate->pageTransitionIndex() == 5) delegate->setPageTransitionIndex(6);
    }
    void setPhoneNumber(const std::string& phoneNumber) override { phone = phoneNumber; }
    std::string phone = "(not set)";
};

// A first or later launch of the app against the service stand-in: the start configuration and the
// gift check answer as the test says, the clock is manual, and the pages of the pop-up advert come from
// the stand-in too.
class StartupChainFixture : public ServiceStandInFixture {
protected:
    void SetUp() override {
        ServiceStandInFixture::SetUp();
        Settings::shared().set("server_public_key", Value(standIn.publicKeyHex()));
        Settings::shared().set("service_base_url", Value(standIn.baseURL() + "/v2.1"));
        Settings::shared().set("wifi_portal_base_url", Value(standIn.baseURL()));
        Class::registerClass<RecordingTrafficPage>("TrafficViewController_iPhone");
        app.setDelegate(delegate);
        standIn.on("/v2.1/app_init", [this](const StandInRequest&) { return Reply::json(configReply); });
        standIn.on("/v2.1/activity/flow/isSend", [this](const StandInRequest&) { return Reply::json(giftReply); });
        standIn.on("/pages/advert.html", [this](const StandInRequest&) {
            return Reply::text("<html><head><title>Advert</title></head><body>Sale <a href=\"" + specialLink("type=close") +
                                   "\">Close</a></body></html>",
                               "text/html");
        });
    }

    void TearDown() override {
        KZRequestEngine::sharedRequestQueue().cancelAllOperations();
        EXPECT_TRUE(loop.runUntil([] { return KZRequestEngine::sharedRequestQueue().operationCount() == 0; }));
        ServiceStandInFixture::TearDown();
    }

    // The pop-up advert's page on the stand-in.
    std::string advertPage() const { return standIn.url("/pages/advert.html"); }
    // A start configuration with a pop-up advert of that version and daily limit.
    std::string configWithAdvert(const std::string& version = "p1", int dayShowTimes = 1) const {
        return R"({"code":200,"popAd":{"page_version":")" + version + R"(","day_show_times":)" +
               std::to_string(dayShowTimes) + R"(,"page_url":")" + advertPage() + R"("}})";
    }

    // Launches, and waits until the start configuration has been answered (or has failed).
    void launch(const Value& options = {}) {
        app.launchWithOptions(options);
        ASSERT_TRUE(loop.runUntil([&] { return standIn.requestsTo("/v2.1/app_init").size() == 1 && idleQueue(); }));
    }
    static bool idleQueue() { return KZRequestEngine::sharedRequestQueue().operationCount() == 0; }
    // Lets requests of the chain go out and come back.
    bool settle() {
        return loop.runUntil([&] { return idleQueue(); });
    }
    // The splash ends half a second after the configuration; the shell follows.
    void passSplash() {
        clock->advance(0.5);
        settle();
    }
    // The first-launch guide, closed by a tap on its last page.
    void closeWelcome() {
        auto welcome = driver.find<WelcomeView_iPhone>();
        ASSERT_TRUE(welcome) << driver.describe();
        const CGFloat width = welcome->scrollView()->bounds().size.width;
        welcome->scrollView()->setContentOffset(CGPointMake(width * 3, 0));
        ASSERT_TRUE(driver.tap(welcome->scrollView()));
        driver.pump(0.3);
    }
    // The pop-up advert presented over the shell, once its page has loaded.
    std::shared_ptr<WebViewController_iPhone> shownAdvert() {
        const auto shell = delegate->tabBarController();
        return shell ? std::dynamic_pointer_cast<WebViewController_iPhone>(shell->presentedViewController()) : nullptr;
    }
    // A page the advert follows, as a tap on one of its links does.
    void advertFollows(const std::string& address) {
        auto page = shownAdvert();
        ASSERT_TRUE(page);
        page->webView()->loadRequest(NSURLRequest(*NSURL::URLWithString(address)));
        settle();
    }
    std::string specialLink(const std::string& query) const {
        return standIn.url("/downloadPage/view/download.html?" + query);
    }
    static std::shared_ptr<NSUserDefaults> defaults() { return NSUserDefaults::standardUserDefaults(); }
    void signIn(const std::string& phone = "13800138000") {
        defaults()->setPersistentDomain(
            Value::dictionary({{"user_id", Value(42)}, {"access_token", Value("t0k")}, {"phone", Value(phone)}}), "user");
    }
    std::shared_ptr<UINavigationController> selectedStack() const {
        const auto shell = delegate->tabBarController();
        return shell ? std::dynamic_pointer_cast<UINavigationController>(shell->selectedViewController()) : nullptr;
    }

    TestHome home;
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    UIApplication& app = *UIApplication::sharedApplication();
    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
    std::shared_ptr<StartupDelegate> delegate = make<StartupDelegate>();
    UIDriver driver;
    std::string configReply = R"({"code":200})";
    std::string giftReply = R"({"code":200,"allowed":false})";
};
