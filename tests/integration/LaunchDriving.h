#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/KZButton.h"
#include "account/SessionRecord.h"
#include "app/AppDelegate_iPhone.h"
#include "app/UITabbarController_iPhone.h"
#include "app/WelcomeView_iPhone.h"
#include "common/WebViewController_iPhone.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIWindow.h"
#include "tests/integration/WholeAppFixture.h"
#include "tests/support/StandInReply.h"

// The running app's delegate, recording every start-up step it is set to.
class StepsDelegate : public AppDelegate_iPhone {
public:
    void setPageTransitionIndex(NSInteger index) override {
        steps.push_back(index);
        AppDelegate_iPhone::setPageTransitionIndex(index);
    }
    std::vector<NSInteger> steps;
};

// The app launched as the phone launches it: its own window, the splash, the tab shell built from
// the built-in layout, its real screens on every tab. The start configuration and the gift check
// answer as the test says; every other service request gets a plain success, every page off the
// service's hosts an empty page.
class LaunchedAppFixture : public WholeAppFixture {
protected:
    using Steps = std::vector<NSInteger>;

    void SetUp() override {
        WholeAppFixture::SetUp();
        delegate = steps;
        UIApplication::sharedApplication()->setDelegate(delegate);
        service.setFallback([](const StandInRequest&) { return StandInReply::json(R"({"code":200})"); });
        service.on("app_init", [this](const StandInRequest&) { return StandInReply::json(configReply); });
        service.on("activity/flow/isSend", [this](const StandInRequest&) { return StandInReply::json(giftReply); });
        // The goods screen takes its goods id from the record that comes back.
        service.on("goods/detail", [](const StandInRequest& r) {
            const std::string id = r.parameters["goods_id"];
            return StandInReply::json(R"({"code":200,"goods":{"goods_id":)" + (id.empty() ? "0" : id) + "}}");
        });
        outside.setFallback([](const StandInRequest&) {
            return StandInReply::text("<html><head><title>Page</title></head><body></body></html>", "text/html");
        });
    }

    void launch(const Value& options = {}) {
        UIApplication::sharedApplication()->launchWithOptions(options);
        // The configuration comes back with the clock held, so the splash is still up.
        ASSERT_TRUE(driver.runUntil([this] {
            return service.requestsTo("app_init").size() == 1 && KZRequestEngine::sharedRequestQueue().operationCount() == 0;
        }));
    }
    // The splash goes half a second after the configuration came; the shell follows.
    void passSplash() {
        driver.pump(0.5);
        settle();
    }
    // A launch after the first: no guide, no advert, no gift; the chain ends idle with the shell shown.
    void launchToIdle() {
        NSUserDefaults::standardUserDefaults()->setBool(true, "welcome_v2.1.0");
        launch();
        passSplash();
        ASSERT_EQ(steps->pageTransitionIndex(), 0);
        ASSERT_TRUE(steps->tabBarController());
        steps->steps.clear();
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

    static std::string localized(const std::string& key) { return NSBundle::mainBundle()->localizedStringForKey(key, std::string()); }
    static Value store() { return Value::dictionary({{"mall_id", Value("88")}, {"name", Value("Riverside")}}); }
    // A member signed in with a store bound, who chose that store for the coupons and an address for
    // quick delivery: the screens of every tab open straight to their content.
    void memberWithStore() {
        signIn();
        ASSERT_TRUE(SessionRecord::bindStore("88"));
        const auto defaults = NSUserDefaults::standardUserDefaults();
        defaults->setObject(store(), "lastChooseStoreForCoupon");
        defaults->setObject(Value::dictionary({{"title", Value("Riverside Rd")}, {"store_code", Value("88")}, {"mall_id", Value("88")}}),
                            "lastChooseAddressInfoForTavio");
        // The card page's one-time guide was seen: it stays in the window until tapped, over any screen.
        defaults->setBool(true, "hasGuideShowed");
    }

    std::shared_ptr<UITabbarController_iPhone> appShell() const { return steps->tabBarController(); }
    std::shared_ptr<UINavigationController> selectedStack() const {
        const auto shell = appShell();
        return shell ? std::dynamic_pointer_cast<UINavigationController>(shell->selectedViewController()) : nullptr;
    }
    std::shared_ptr<UIViewController> topScreen() const {
        const auto stack = selectedStack();
        return stack ? stack->topViewController() : nullptr;
    }
    // Every tab back at its root, the home tab selected, as a person leaves the app between roads.
    void backHome() {
        steps->backToIndexPage();
        appShell()->setSelectedIndex(static_cast<NSUInteger>(appShell()->tabbarIndexHome()));
        settle();
    }

    // A special link behind the service's address, as the home modules and web pages carry them.
    std::string serviceLink(const std::string& query) const {
        return service.baseURL() + "/v2.1/downloadPage/view/download.html?" + query;
    }
    // A URL by which another application opens this one.
    bool openAppURL(const std::string& query) {
        return UIApplication::sharedApplication()->deliverOpenURL(*NSURL::URLWithString("molvane-plumora://" + query));
    }
    // A push the phone hands over in that application state; its alert text is the payload's message.
    void receivePush(const std::string& lumen, UIApplicationState state) {
        UIApplication::sharedApplication()->setApplicationState(state);
        const std::string alert = KZLibraries::jsonObject(lumen)["message"].stringValue();
        UIApplication::sharedApplication()->deliverRemoteNotification(Value::dictionary(
            {{"aps", Value::dictionary({{"alert", Value(alert)}})}, {"lumen", Value(lumen)}}));
        UIApplication::sharedApplication()->setApplicationState(UIApplicationState::Active);
    }

    std::shared_ptr<StepsDelegate> steps = make<StepsDelegate>();
    std::string configReply = R"({"code":200})";
    std::string giftReply = R"({"code":200,"allowed":false})";
};
