#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "platform/foundation/Settings.h"

#include "app/SplashViewController_iPhone.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "platform/clients/LocalWeChat.h"
#include "platform/clients/LocalWeibo.h"
#include "platform/device/CLLocationManager.h"
#include "platform/device/CaptiveNetwork.h"
#include "platform/device/NetworkInterfaces.h"
#include "platform/device/Reachability.h"
#include "platform/foundation/NSBundle.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "tests/core/StartupChainFixture.h"

namespace {

class AppDelegate_iPhoneLaunchTest : public StartupChainFixture {
protected:
    static std::string localized(const std::string& key) {
        return NSBundle::mainBundle()->localizedStringForKey(key, std::string());
    }
    // A hidden HUD reads as an empty string, so callers can wait for a tip and check for its
    // absence with the same call.
    static std::string shownTip() {
        auto hud = TipsHUD_iPhone::sharedHUD();
        return hud->isVisible() ? hud->tipsLabel()->text() : std::string();
    }
    // The network changes; the monitor's callbacks reach the main queue.
    void networkBecomes(NetworkStatus status) {
        // The old tip has to go first: if it were still visible, the wait below would end at once,
        // before the callbacks for the new status had run. The result of the wait is not checked
        // here, so a tip that fails to come shows up in the caller's assertions.
        TipsHUD_iPhone::resetForTesting();
        Reachability::setSimulatedStatus(status);
        loop.runUntil([&] { return !shownTip().empty(); });
    }
};

TEST_F(AppDelegate_iPhoneLaunchTest, TheLaunchSetsTheBarsLookRegistersTheClientsAndShowsTheSplash) {
    Reachability::setSimulatedStatus(ReachableViaWWAN);
    launch();
    // The tests spell the status as a number: 0 for NotReachable, 1 for ReachableViaWWAN, 2 for
    // ReachableViaWiFi.
    EXPECT_EQ(delegate->networkStatus(), 1);
    ASSERT_TRUE(delegate->internetReachability());
    EXPECT_TRUE(delegate->internetReachability()->isNotifying());

    // The look is read from the shared appearance object, so no navigation bar has to be on
    // screen.
    UINavigationBar& look = UINavigationBar::appearance();
    const auto background = look.backgroundImageForBarMetrics(UIBarMetrics::Default);
    ASSERT_TRUE(background);
    EXPECT_EQ(background->size(), CGSizeMake(320, 64));
    const NSTextAttributes title = look.titleTextAttributes();
    ASSERT_TRUE(title.foregroundColor);
    EXPECT_TRUE(title.foregroundColor->isEqual(*StyleGuide_iPhone::darkTextColor()));
    ASSERT_TRUE(title.font);
    EXPECT_EQ(title.font->fontName(), StyleGuide_iPhone::boldTitleFontStyle()->fontName());
    EXPECT_EQ(title.font->pointSize(), StyleGuide_iPhone::boldTitleFontStyle()->pointSize());

    EXPECT_EQ(LocalWeChat::registeredAppId(), Settings::shared().string("wechat_app_id"));
    // Two missing values would also compare equal above, so the identifier must be shown to be
    // present as well.
    EXPECT_FALSE(LocalWeChat::registeredAppId().empty());
    EXPECT_EQ(LocalWeChat::registeredDescription(), localized("AppName"));
    EXPECT_EQ(LocalWeibo::registeredAppKey(), Settings::shared().string("weibo_app_key"));
    EXPECT_FALSE(LocalWeibo::registeredAppKey().empty());

    EXPECT_TRUE(delegate->window()->isKeyWindow());
    EXPECT_FALSE(delegate->window()->isHidden());
    EXPECT_TRUE(std::dynamic_pointer_cast<SplashViewController_iPhone>(delegate->window()->rootViewController()));
    // The whole list is compared, so a further step recorded during launch would fail this too.
    EXPECT_EQ(delegate->steps, std::vector<NSInteger>{1});
    EXPECT_EQ(AppDelegate_iPhone::sharedAppDelegate(), delegate);
    EXPECT_TRUE(NSClassFromString("AppDelegate_iPhone")->makeAs<AppDelegate_iPhone>()) << "main finds it by name";
}

TEST_F(AppDelegate_iPhoneLaunchTest, OlderSystemsGetTheShorterBarBackground) {
    // The version must be in place before launch, when the background is set. The bar image is
    // then 44 high instead of 64, 20 points less.
    UIDevice::currentDevice()->setSystemVersion("6.1");
    launch();
    const auto background = UINavigationBar::appearance().backgroundImageForBarMetrics(UIBarMetrics::Default);
    ASSERT_TRUE(background);
    EXPECT_EQ(background->size(), CGSizeMake(320, 44));
}

TEST_F(AppDelegate_iPhoneLaunchTest, EveryNetworkChangeShowsItsTipAndKeepsTheStatus) {
    Reachability::setSimulatedStatus(ReachableViaWiFi);
    launch();
    EXPECT_EQ(delegate->networkStatus(), 2);

    // The statuses run 2, 0, 1, 2, so each call is a real change and each tip is met once.
    networkBecomes(NotReachable);
    EXPECT_EQ(shownTip(), localized("NetworkNotReachable"));
    EXPECT_EQ(delegate->networkStatus(), 0);

    networkBecomes(ReachableViaWWAN);
    EXPECT_EQ(shownTip(), localized("NetworkWWAN"));
    EXPECT_EQ(delegate->networkStatus(), 1);
    EXPECT_EQ(TipsHUD_iPhone::sharedHUD()->iconImageView()->image(),
              UIImage::imageNamed(TipsHUD_iPhone::iconNameForType(TipsHUD_iPhone::kTipsTypeNotice)));

    networkBecomes(ReachableViaWiFi);
    EXPECT_EQ(shownTip(), localized("NetworkWifi"));
    EXPECT_EQ(delegate->networkStatus(), 2);
    EXPECT_TRUE(standIn.requestsTo("version/update").empty()) << "no version check is held";
}

TEST_F(AppDelegate_iPhoneLaunchTest, BecomingReachableRepeatsAHeldVersionCheck) {
    // With this reply the delegate goes on holding its request, which is what a later network
    // change repeats.
    standIn.on("version/update", [](const StandInRequest&) { return Reply::json(R"({"code":503,"message":"busy"})"); });
    Reachability::setSimulatedStatus(ReachableViaWiFi);
    launch();
    delegate->checkVersions(false);
    // The count reaches 1 as soon as the request arrives, possibly before its reply is handled;
    // waiting for the idle queue too makes the next check look at the state after the reply.
    ASSERT_TRUE(loop.runUntil([&] { return standIn.requestsTo("version/update").size() == 1 && idleQueue(); }));
    ASSERT_TRUE(delegate->versionsRequest()) << "an unanswered check stays held";

    // The expected totals are 1, 2 and 3: one repeat for WWAN and one for Wi-Fi, with none counted
    // for losing the network.
    networkBecomes(NotReachable);
    networkBecomes(ReachableViaWWAN);
    EXPECT_TRUE(loop.runUntil([&] { return standIn.requestsTo("version/update").size() == 2; }));
    networkBecomes(ReachableViaWiFi);
    EXPECT_TRUE(loop.runUntil([&] { return standIn.requestsTo("version/update").size() == 3; }));
}

TEST_F(AppDelegate_iPhoneLaunchTest, WiFiLogsInAtTheStoreAndLosingWiFiAllowsTheNextLogin) {
    standIn.on("/MolVaneV2/ws/PortalAuth", [](const StandInRequest&) {
        return Reply::text(R"(<?xml version="1.0"?><Envelope><Body><return>{"errorCode":0}</return></Body></Envelope>)",
                           "text/xml");
    });
    // Network name, address and signed-in user are all prepared before the launch, which starts on
    // WWAN so that Wi-Fi arrives later as a change.
    CaptiveNetwork::setSupportedInterfaces({"en0"});
    CaptiveNetwork::setCurrentNetworkInfo("en0", Value::dictionary({{"SSID", Value("Molvane_Free_WIFI")}}));
    NetworkInterfaces::setSimulatedInterfaces(std::vector<NetworkInterfaces::Interface>{{"en0", "10.8.0.9"}});
    signIn();
    Reachability::setSimulatedStatus(ReachableViaWWAN);
    launch();
    auto logins = [&] { return standIn.requestsTo("/MolVaneV2/ws/PortalAuth").size(); };

    networkBecomes(ReachableViaWiFi);
    ASSERT_TRUE(loop.runUntil([&] { return delegate->isWifiValidated(); }));
    EXPECT_EQ(logins(), 1u);
    networkBecomes(ReachableViaWiFi);
    settle();
    EXPECT_EQ(logins(), 1u) << "one login while Wi-Fi stays up";

    // Leaving Wi-Fi clears the validated flag, and the next arrival then logs in again, taking the
    // count from 1 to 2.
    networkBecomes(ReachableViaWWAN);
    EXPECT_FALSE(delegate->isWifiValidated());
    networkBecomes(ReachableViaWiFi);
    ASSERT_TRUE(loop.runUntil([&] { return logins() == 2u && delegate->isWifiValidated(); }));

    networkBecomes(NotReachable);
    EXPECT_FALSE(delegate->isWifiValidated());
}

TEST_F(AppDelegate_iPhoneLaunchTest, AfterTheGuideTheThirdFixFindsTheNearestStore) {
    standIn.on("mall/position", [](const StandInRequest&) {
        return Reply::json(R"({"code":200,"mall":{"mall_id":"31","mall_name":"Harbour City"}})");
    });
    // A leftover store is planted so that its absence after launch proves the clearing, and so
    // that the name found later must come from the reply.
    defaults()->setPersistentDomain(Value::dictionary({{"mall_id", Value("2")}}), "nearest_store");
    defaults()->setBool(true, "welcome_v2.1.0");
    launch();
    EXPECT_FALSE(defaults()->persistentDomainForName("nearest_store")) << "last run's store goes at launch";
    passSplash();
    ASSERT_TRUE(delegate->locationEnabled()) << "switched on once the guide was seen";
    // The fixes are at latitudes 22.290, 22.291 and 22.292. The loop runs dry after each, so they
    // are delivered one by one, and location is off after the third.
    for (int fix = 0; fix < 3; ++fix) {
        CLLocationManager::simulateLocation(CLLocationCoordinate2DMake(22.29 + fix * 0.001, 114.17));
        loop.runUntilIdle();
    }
    EXPECT_FALSE(delegate->locationEnabled());
    ASSERT_TRUE(loop.runUntil([&] { return bool(defaults()->persistentDomainForName("nearest_store")); }));
    EXPECT_EQ(defaults()->persistentDomainForName("nearest_store")["mall_name"].stringValue(), "Harbour City");
    EXPECT_EQ(standIn.requestsTo("mall/position").size(), 1u);
}

// Made before any test runs, so it goes after every process-wide registry a test brings up, as the
// application object that holds the running app's delegate goes after them at exit.
std::shared_ptr<AppDelegate_iPhone> runningDelegateKeptToTheEnd;

// The window's display going away makes Xlib call exit() while the app runs: everything the delegate
// holds goes with the statics.
TEST_F(AppDelegate_iPhoneLaunchTest, AnExitWhileTheAppRunsWithLocationOnEndsCleanly) {
    // In this style the child process starts the test program afresh and runs this test from its
    // beginning, instead of continuing from a fork of a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    defaults()->setBool(true, "welcome_v2.1.0");
    // The block runs in the child alone. std::exit destroys statics but not the fixture, so the
    // delegate is moved into the static to be destroyed during exit. Code 3 tells a location
    // service that was not on from a clean end with 0.
    EXPECT_EXIT(
        {
            launch();
            passSplash();
            if (!delegate->locationEnabled()) std::exit(3);
            loop.runUntilIdle();
            runningDelegateKeptToTheEnd = std::exchange(delegate, nullptr);
            app.setDelegate(nullptr);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(AppDelegate_iPhoneLaunchTest, AFreedDelegateHearsNoMoreNetworkChanges) {
    Reachability::setSimulatedStatus(ReachableViaWiFi);
    launch();
    // A weak reference, so the test itself does not keep the monitor alive.
    std::weak_ptr<Reachability> monitor = delegate->internetReachability();
    // Both the application and the fixture hold the delegate, so both must let go before it can be
    // freed.
    app.setDelegate(nullptr);
    delegate.reset();
    driver.pump(6);   // the splash's timers go with it
    EXPECT_TRUE(monitor.expired());
    Reachability::setSimulatedStatus(NotReachable);
    // networkBecomes would wait here for a tip that must not come, so the loop is just run until
    // idle.
    loop.runUntilIdle();
    EXPECT_EQ(shownTip(), "");
}

}  // namespace
