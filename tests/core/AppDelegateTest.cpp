/*
 * These tests drive the application delegate and read the outcome back from the user defaults, the
 * simulated platform objects and the requests that standIn recorded. The first fixture calls a
 * plain AppDelegate directly, mostly to see what a logout leaves behind. The second takes its
 * delegate from PipelineFixture, usually launches it, and then feeds in pushes, location fixes or
 * network states. The defaults and the application object are shared by the whole process, so
 * loops over cases reset or rewrite what the previous case left. Work that goes through the loop
 * is checked only after the loop has run.
 */
#include "app/AppDelegate.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Settings.h"

#include "KZLibraries/Additions/CLLocation+KZLibraries.h"
#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/KZDeviceHelper.h"
#include "common/TipsHUD_iPhone.h"
#include "platform/clients/LocalAnalytics.h"
#include "platform/clients/LocalPush.h"
#include "platform/device/CLLocationManager.h"
#include "platform/device/CaptiveNetwork.h"
#include "platform/device/NetworkInterfaces.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURLCache.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWebView.h"
#include "platform/uikit/UIWindow.h"
#include "quick_delivery/TavioViewController_iPhone.h"
#include "service/Sqlite3Helper.h"
#include "tests/core/PipelineFixture.h"

namespace {

// A delegate that is not an AppDelegate, so the lookup of the shared delegate has a wrong type to
// turn down.
class PlainDelegate : public UIApplicationDelegate {};

// Works on a delegate that was never launched, so whatever a test finds in the defaults was put
// there by the test itself or by the one call it makes. The helpers fetch the shared defaults anew
// on each call instead of holding them across a reset.
class AppDelegateTest : public ::testing::Test {
protected:
    static std::shared_ptr<NSUserDefaults> defaults() { return NSUserDefaults::standardUserDefaults(); }
    // Asks a new web view through script, so a test compares the agent a page would really see and
    // not just the value stored under "UserAgent".
    static std::string webAgent() {
        return make<UIWebView>()->stringByEvaluatingJavaScriptFromString("navigator.userAgent");
    }
    static void registerAgent(const std::string& agent) {
        defaults()->registerDefaults(Value::dictionary({{"UserAgent", Value(agent)}}));
    }
    // Everything a session leaves in the defaults.
    static void storeSession() {
        // The same mark that a launch looks at when it decides whether to drop the session; here a
        // logout has to take it away together with the domains.
        defaults()->setInteger(1, "should_clear_user_info");
        for (const char* domain : {"user", "tencent", "sina", "wechat"}) {
            defaults()->setPersistentDomain(Value::dictionary({{"token", Value(domain)}}), domain);
        }
    }

    // Members are built in this order and destroyed in reverse, so home is there before the
    // delegate is made and goes only after it.
    TestHome home;
    UIApplication& app = *UIApplication::sharedApplication();
    std::shared_ptr<AppDelegate> delegate = make<AppDelegate>();
};

TEST_F(AppDelegateTest, TheSharedDelegateIsTheApplicationsWhenItIsOne) {
    // The order counts: the empty state can only be seen before the first setDelegate call on the
    // application.
    EXPECT_EQ(AppDelegate::sharedAppDelegate(), nullptr) << "no delegate";
    app.setDelegate(std::make_shared<PlainDelegate>());
    EXPECT_EQ(AppDelegate::sharedAppDelegate(), nullptr) << "a delegate of another kind";
    auto recording = make<PipelineAppDelegate>();
    app.setDelegate(recording);
    EXPECT_EQ(AppDelegate::sharedAppDelegate(), recording);
}

// The last two calls, checkVersions and showLogin, have no expectation after them; it is enough
// that the base versions return.
TEST_F(AppDelegateTest, TheBaseAnswersSignedOutAndOnlyStores) {
    EXPECT_FALSE(delegate->checkIsLoginAndShowLogin(true));
    EXPECT_FALSE(delegate->checkIsLoginAndShowLogin(false));
    EXPECT_EQ(delegate->currentCoordinate(), CLLocationCoordinate2DMake(0, 0));
    EXPECT_EQ(delegate->timeInterval(), 0);
    EXPECT_EQ(delegate->goodsSourceType(), 0);
    EXPECT_EQ(delegate->pageTransitionIndex(), 0);

    delegate->setPageTransitionIndex(6);
    EXPECT_EQ(delegate->pageTransitionIndex(), 6);
    const Value counts = Value::mutableDictionary({{"cart_num_mall", Value(3)}});
    delegate->setCartNumInfo(counts);
    // Identity is compared and not equality, so the setter has to keep the very object it was
    // given. The version record in the next test follows the opposite rule.
    EXPECT_TRUE(delegate->cartNumInfo().isIdenticalTo(counts));
    delegate->checkVersions(true);
    delegate->showLogin();
}

TEST_F(AppDelegateTest, TheVersionRecordIsKeptAsACopy) {
    Value record = Value::mutableDictionary({{"update_type", Value(1)}});
    delegate->setVersionInfo(record);
    // One key is changed and another added after the record was handed over. A delegate that
    // shared the mutable dictionary would show update_type 2 and a message; the copy still holds
    // only update_type 1.
    record.setObject(Value(2), "update_type");
    record.setObject(Value("late"), "message");
    EXPECT_EQ(delegate->versionInfo(), Value::dictionary({{"update_type", Value(1)}}));
}

TEST_F(AppDelegateTest, LogoutEndsTheSessionAndTheOutsideLoginsAndSignsTheAgentOut) {
    storeSession();
    // The member's token sits between other parts of the agent, so the check at the end also shows
    // that the text before and after it survives: only "42/t0k3n/13800138000" turns into
    // "null/null/null".
    registerAgent("Mozilla/5.0 (iPhone) Lumenbay(42/t0k3n/13800138000/iOS) Mobile/13G36");
    delegate->logout();

    EXPECT_FALSE(defaults()->objectForKey("should_clear_user_info"));
    for (const char* domain : {"user", "tencent", "sina", "wechat"}) {
        EXPECT_FALSE(defaults()->persistentDomainForName(domain)) << domain;
    }
    EXPECT_EQ(webAgent(), "Mozilla/5.0 (iPhone) Lumenbay(null/null/null/iOS) Mobile/13G36");
}

// A token counts as whole only when a closing parenthesis follows its opening part. Without one
// there is no telling where it ends, so the agent has to stay exactly as it was.
TEST_F(AppDelegateTest, LogoutLeavesAnAgentWithoutAWholeToken) {
    struct Case {
        const char* name;
        std::string agent;   // empty: none registered
    };
    // In the second case "(iPhone)" does contain a closing parenthesis, but it stands before the
    // token. A search from the start of the string instead of from the token would pick the wrong
    // one.
    const Case cases[] = {
        {"no token", "Mozilla/5.0 (iPhone) Mobile/13G36"},
        {"no closing parenthesis after the token", "Mozilla/5.0 (iPhone) Lumenbay(42/t0k3n"},
        {"none registered", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NSUserDefaults::resetStandardUserDefaults();   // forgets what an earlier case registered
        if (!c.agent.empty()) registerAgent(c.agent);
        // Read after the case is set up and before the logout, so the case with nothing registered
        // is compared with whatever agent the web view reports on its own.
        const std::string before = webAgent();
        delegate->logout();
        EXPECT_EQ(webAgent(), before);
        if (c.agent.empty()) {
            // An unchanged agent is not proof enough here: the logout must not register a value of
            // its own where there was none.
            EXPECT_FALSE(defaults()->objectForKey("UserAgent")) << "nothing registered";
        }
    }
}

// The token is found whatever its letter case and written back as "Lumenbay". The replacement
// stops at the first closing parenthesis after it, so "LUMENBAY(7/a/b/iOS)" goes while " tail (x)"
// stays, although it ends in another one.
TEST_F(AppDelegateTest, TheSignedOutTokenReplacesOnlyUpToTheFirstClosingParenthesis) {
    registerAgent("Agent LUMENBAY(7/a/b/iOS) tail (x)");
    delegate->logout();
    EXPECT_EQ(webAgent(), "Agent Lumenbay(null/null/null/iOS) tail (x)");
}

// Whoever takes the phone after a forced logout meets what a logout leaves: pages whose agent names no
// member, and no quick-delivery address of the member's own. Only WeChat's login stays after the
// forced one.
TEST_F(AppDelegateTest, AForcedLogoutLeavesTheAgentAndTheChosenAddressAsALogoutDoes) {
    // A complete address as a member would have chosen it, with the parts that point to a person
    // next to the parts that only name an area and its store.
    const Value saved = Value::dictionary({{"member_address_id", Value(505)}, {"name", Value("王小明")},
                                           {"phone", Value("13800138000")}, {"detail", Value("301 室")},
                                           {"area", Value("浦东新区")}, {"store_code", Value("2001")}});
    // What may remain of the address: the area and the store code. The address id, name, phone and
    // detail have to be gone.
    const Value kept = Value::dictionary({{"area", Value("浦东新区")}, {"store_code", Value("2001")}});
    // Holding the method as a member pointer puts both kinds of logout through the same setup and
    // the same expectations, so they can differ only in keepsWeChat.
    const struct {
        const char* name;
        void (AppDelegate::*logout)();
        bool keepsWeChat;
    } cases[] = {
        {"logout", &AppDelegate::logout, false},
        {"forced logout", &AppDelegate::logoutAndShowLogin, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NSUserDefaults::resetStandardUserDefaults();
        storeSession();
        // Registered again for each case, because the logout of the previous one has already
        // replaced the token.
        registerAgent("Mozilla/5.0 (iPhone) Lumenbay(42/t0k3n/13800138000/iOS) Mobile/13G36");
        defaults()->setObject(saved, TavioViewController_iPhone::kLastChooseAddressKey);
        ((*delegate).*c.logout)();

        EXPECT_EQ(webAgent(), "Mozilla/5.0 (iPhone) Lumenbay(null/null/null/iOS) Mobile/13G36");
        EXPECT_EQ(defaults()->objectForKey(TavioViewController_iPhone::kLastChooseAddressKey), kept);
        EXPECT_FALSE(defaults()->objectForKey("should_clear_user_info"));
        for (const char* domain : {"user", "tencent", "sina"}) {
            EXPECT_FALSE(defaults()->persistentDomainForName(domain)) << domain;
        }
        // The one difference between the two: logout removes the "wechat" domain,
        // logoutAndShowLogin leaves it. The check is exact in both directions, so removing it in
        // the forced case would fail too.
        EXPECT_EQ(static_cast<bool>(defaults()->persistentDomainForName("wechat")), c.keepsWeChat);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The launch work, pushes, location and the store's Wi-Fi, against the service stand-in

namespace {

// Adds to PipelineFixture what the launch tests share: starting the app, putting the device on the
// store's Wi-Fi, scripting the portal's answer and waiting for requests. Tests switch the login
// state through the delegate's signedIn field and the "user" domain.
class DelegateLaunchTest : public PipelineFixture {
protected:
    // ASSERT_TRUE leaves only this helper when it fails. The test is marked as failed but goes on
    // with its next line.
    void launch(const Value& options = {}) { ASSERT_TRUE(delegate->didFinishLaunchingWithOptions(app, options)); }
    static std::string webAgent() {
        return make<UIWebView>()->stringByEvaluatingJavaScriptFromString("navigator.userAgent");
    }
    // The text and picture of the shared tip, once it shows.
    static std::pair<std::string, std::shared_ptr<UIImage>> shownTip() {
        auto hud = TipsHUD_iPhone::sharedHUD();
        // A hidden tip gives an empty text and a null picture, so text left over from an earlier
        // tip is not mistaken for a new one.
        if (!hud->isVisible()) return {};
        return {hud->tipsLabel()->text(), hud->iconImageView() ? hud->iconImageView()->image() : nullptr};
    }
    // Tips are compared through their key, so the tests hold for whichever language the bundle
    // picks.
    static std::string localized(const std::string& key) {
        return NSBundle::mainBundle()->localizedStringForKey(key, std::string());
    }
    // The device on the store's free Wi-Fi with an address on "en0".
    void joinStoreWiFi(const std::string& name = "Molvane_Free_WIFI", const std::string& address = "10.8.0.23") {
        // The Wi-Fi login depends on several things at once: an interface, its network name, an
        // address on it and the network status. This sets them all, and a test then spoils the one
        // it is about.
        CaptiveNetwork::setSupportedInterfaces({"en0"});
        CaptiveNetwork::setCurrentNetworkInfo("en0", Value::dictionary({{"SSID", Value(name)}}));
        NetworkInterfaces::setSimulatedInterfaces(std::vector<NetworkInterfaces::Interface>{{"en0", address}});
        delegate->setNetworkStatus(2);
    }
    // The handler keeps its own copy of inner, because it runs long after this call has returned.
    // The text lands inside the portalAuthResponse element, so a caller supplies the return
    // element itself, with JSON as its content. A later call replaces the answer for the same
    // path.
    void portalAnswers(const std::string& inner) {
        standIn.on("/MolVaneV2/ws/PortalAuth", [inner](const StandInRequest&) {
            return Reply::text(
                R"(<?xml version="1.0" encoding="UTF-8"?><S:Envelope xmlns:S="http://schemas.xmlsoap.org/soap/envelope/">)"
                R"(<S:Body><ns2:portalAuthResponse xmlns:ns2="http://portal.ws.example/">)" +
                    inner + "</ns2:portalAuthResponse></S:Body></S:Envelope>",
                "text/xml");
        });
    }
    // Counts by path, so requests to other services do not disturb the Wi-Fi tests.
    size_t portalRequests() const { return standIn.requestsTo("/MolVaneV2/ws/PortalAuth").size(); }
    // Lets the count of requests that were sent come back; false when fewer were sent.
    bool waitForAnswers(size_t count) {
        // Both conditions are needed. The queue is also empty before anything has been sent, and a
        // request is already counted while its answer is still on the way. The count covers
        // everything recorded since the last clearRequests, so a test with several rounds has to
        // clear the requests or wait for a growing total.
        return loop.runUntil([&] {
            return standIn.requestCount() >= count && KZRequestEngine::sharedRequestQueue().operationCount() == 0;
        });
    }
};

TEST_F(DelegateLaunchTest, TheLaunchSetsUpCachesClientsDatabaseAndWindow) {
    // Left over from an earlier run on purpose, as is the coupon mark below, so the launch has
    // something to remove.
    defaults()->setPersistentDomain(Value::dictionary({{"mall_id", Value(7)}}), "nearest_store");
    defaults()->setBool(true, "has_coupon_in_my_coupons");
    launch();

    const auto cache = NSURLCache::sharedURLCache();
    // 20 MB in memory (20 * 1024 * 1024) and 50 MB on disk (50 * 1024 * 1024).
    EXPECT_EQ(cache->memoryCapacity(), 20971520u);
    EXPECT_EQ(cache->diskCapacity(), 52428800u);
    EXPECT_FALSE(defaults()->persistentDomainForName("nearest_store")) << "last run's store goes";
    EXPECT_EQ(delegate->currentCoordinate(), CLLocationCoordinate2DMake(0, 0));
    EXPECT_FALSE(defaults()->objectForKey("has_coupon_in_my_coupons"));

    // The client is started with the settings' access pair.
    EXPECT_TRUE(LocalPush::wasStartedWith(std::stoull(Settings::shared().string("push_access_id")),
                                          Settings::shared().string("push_access_key")));
    EXPECT_EQ(LocalPush::launchOptions().size(), 1u);
    const auto device = defaults()->stringForKey("device_uuid");
    ASSERT_TRUE(device);
    EXPECT_EQ(*device, KZDeviceHelper::deviceIdentifier());
    EXPECT_EQ(device->size(), 32u);

    ASSERT_TRUE(delegate->sqlite3Helper());
    // SQLite can prepare this query only when the table exists, so success shows that the database
    // was opened with its contents and not created empty.
    EXPECT_TRUE(delegate->sqlite3Helper()->prepare("SELECT count(*) FROM t_search_history"))
        << "the seed database is open";
    // The helper is left without a pending statement, as an open one could keep the database from
    // closing.
    delegate->sqlite3Helper()->finalizeStmt();

    const auto log = LocalAnalytics::entries();
    // Stops the test before front() would be called on an empty list.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front()["kind"].stringValue(), "start");
    EXPECT_EQ(log.front()["version"].stringValue(), "2.1.0");
    EXPECT_EQ(log.front()["policy"].integerValue(), 1);
    EXPECT_EQ(log.front()["channel"].stringValue(), "");

    ASSERT_TRUE(delegate->window());
    EXPECT_EQ(delegate->window()->frame(), UIScreen::mainScreen()->bounds());
    EXPECT_TRUE(delegate->window()->backgroundColor()->isEqual(*UIColor::whiteColor()));
    // This launch had no push among its options, so nothing waits to be routed.
    EXPECT_FALSE(delegate->pageTransitionInfo());
}

TEST_F(DelegateLaunchTest, TheWebAgentCarriesTheSessionOrTheSignedOutToken) {
    // Taken from the web view and not written out, so the expectations check only what the launch
    // appends.
    const std::string platformAgent = UIWebView::defaultUserAgent();
    struct Case {
        const char* name;
        Value session;        // nil: nobody signed in
        std::string agent;    // registered before the launch; empty for none
        std::string expected;
    };
    // There are two kinds of null here. With nobody signed in, each field reads "null"; for a
    // member whose phone or token is not known, the gap reads "(null)". A user id of 0 selects the
    // first kind even though an access token is present, and an id stored as text works like a
    // number.
    const Case cases[] = {
        {"signed out", {}, "", platformAgent + " Lumenbay(null/null/null/iOS)"},
        {"signed in", Value::dictionary({{"user_id", Value(42)}, {"access_token", Value("t0k")}, {"phone", Value("13800138000")}}),
         "", platformAgent + " Lumenbay(42/t0k/13800138000/iOS)"},
        {"signed in without phone or token", Value::dictionary({{"user_id", Value("42")}}), "",
         platformAgent + " Lumenbay(42/(null)/(null)/iOS)"},
        {"a user id of 0 counts as nobody", Value::dictionary({{"user_id", Value(0)}, {"access_token", Value("t")}}), "",
         platformAgent + " Lumenbay(null/null/null/iOS)"},
        {"a token already there is kept", Value::dictionary({{"user_id", Value(42)}}), "Agent Lumenbay(7/a/b/iOS)",
         "Agent Lumenbay(7/a/b/iOS)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without the reset, the agent that the previous launch set up would count as a token
        // already there and be kept, which is the rule the last case checks.
        NSUserDefaults::resetStandardUserDefaults();
        if (c.session) defaults()->setPersistentDomain(c.session, "user");
        if (!c.agent.empty()) defaults()->registerDefaults(Value::dictionary({{"UserAgent", Value(c.agent)}}));
        launch();
        EXPECT_EQ(webAgent(), c.expected);
    }
}

// The launch has to build the agent before it clears the session. The domains are gone afterwards,
// yet the agent still carries user 42 and token "t"; in the opposite order it would read
// "null/null/null".
TEST_F(DelegateLaunchTest, APendingCleanUpRemovesTheSessionAfterTheAgentTookIt) {
    defaults()->setInteger(1, "should_clear_user_info");
    for (const char* domain : {"user", "tencent", "sina", "wechat"}) {
        defaults()->setPersistentDomain(Value::dictionary({{"user_id", Value(42)}, {"access_token", Value("t")}}), domain);
    }
    launch();
    EXPECT_FALSE(defaults()->objectForKey("should_clear_user_info"));
    for (const char* domain : {"user", "tencent", "sina"}) EXPECT_FALSE(defaults()->persistentDomainForName(domain)) << domain;
    EXPECT_TRUE(defaults()->persistentDomainForName("wechat"));
    EXPECT_TRUE(NSString::containsString(webAgent(), " Lumenbay(42/t/(null)/iOS)")) << "this run's pages still see the member";

    // The first launch removed the mark and the "user" domain, so both are put back. With the mark
    // at 2 the domain has to survive.
    defaults()->setInteger(2, "should_clear_user_info");
    defaults()->setPersistentDomain(Value::dictionary({{"user_id", Value(42)}}), "user");
    launch();
    EXPECT_TRUE(defaults()->persistentDomainForName("user")) << "only the mark 1 clears";
}

TEST_F(DelegateLaunchTest, APushThatLaunchedTheAppIsKeptShaped) {
    const Value push = Value::dictionary({{"aps", Value::dictionary({{"alert", Value("Your order shipped")}})},
                                          {"lumen", Value(R"({"type":1,"order_id":77})")}});
    // Set before the launch, because the shaped push records the state in which it arrived;
    // Inactive is stored as 1.
    app.setApplicationState(UIApplicationState::Inactive);
    launch(Value::dictionary({{"UIApplicationLaunchOptionsRemoteNotificationKey", push}}));

    const Value pending = delegate->pageTransitionInfo();
    EXPECT_EQ(pending["type"].stringValue(), "apns");
    EXPECT_EQ(pending["applicationState"].integerValue(), 1);
    // The alert text has moved into the lumen object as "message". The text is parsed before
    // comparing, so the order of its keys does not matter.
    EXPECT_EQ(KZLibraries::jsonObject(pending["lumen"].stringValue()),
              Value::dictionary({{"type", Value(1)}, {"order_id", Value(77)}, {"message", Value("Your order shipped")}}));
    EXPECT_TRUE(LocalPush::receivedNotifications().empty()) << "not handed over as a received push";
    EXPECT_EQ(delegate->pageTransitionIndex(), 0) << "the chain, not the launch, routes it";
}

TEST_F(DelegateLaunchTest, PushShapingMergesOnlyARealAlertIntoAnObjectPayload) {
    const std::string lumen = R"({"t":2,"u":"http://m.example/a"})";
    struct Case {
        const char* name;
        Value aps;
        Value lumen;
        Value expectedLumen;   // nil: as it came
    };
    // Only the first case changes lumen. In the others the alert is absent, empty, the text
    // "(null)" or out of reach, or lumen is not a JSON object that could take a message; lumen
    // then has to come through untouched.
    const Case cases[] = {
        {"alert merged", Value::dictionary({{"alert", Value("Hi")}}), Value(lumen),
         Value(R"({"t":2,"u":"http://m.example/a","message":"Hi"})")},
        {"no alert", Value::dictionary({{"badge", Value(1)}}), Value(lumen), {}},
        {"empty alert", Value::dictionary({{"alert", Value("")}}), Value(lumen), {}},
        {"alert (null)", Value::dictionary({{"alert", Value("(null)")}}), Value(lumen), {}},
        {"aps not a dictionary", Value("Hi"), Value(lumen), {}},
        {"no lumen", Value::dictionary({{"alert", Value("Hi")}}), {}, {}},
        {"lumen not JSON", Value::dictionary({{"alert", Value("Hi")}}), Value("{oops"), {}},
        {"lumen a JSON array", Value::dictionary({{"alert", Value("Hi")}}), Value("[1,2]"), {}},
        {"lumen a number", Value::dictionary({{"alert", Value("Hi")}}), Value(12), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Value payload = Value::mutableDictionary({{"aps", c.aps}, {"extra", Value("x")}});
        // Left out entirely when the case has none, so "no lumen" means an absent key and not a
        // key with a nil value.
        if (c.lumen) payload.setObject(c.lumen, "lumen");
        const Value shaped = AppDelegate::shapedRemoteNotification(payload, UIApplicationState::Background);
        EXPECT_EQ(shaped["type"].stringValue(), "apns");
        // The type is checked separately, since a text "2" could also read as the integer 2.
        EXPECT_TRUE(shaped["applicationState"].isNumber());
        EXPECT_EQ(shaped["applicationState"].integerValue(), 2);
        EXPECT_EQ(shaped["extra"].stringValue(), "x");
        EXPECT_EQ(shaped["aps"], c.aps);
        if (c.expectedLumen) {
            EXPECT_EQ(KZLibraries::jsonObject(shaped["lumen"].stringValue()), KZLibraries::jsonObject(c.expectedLumen.stringValue()));
        } else {
            EXPECT_EQ(shaped["lumen"], c.lumen);
        }
        // The payload is mutable, so shaping in place would show up here as an added "type" key.
        EXPECT_FALSE(payload["type"]) << "the payload itself is left alone";
    }
    // Something that is not a dictionary is dropped, and the result holds just the two added keys.
    // Active is stored as 0.
    EXPECT_EQ(AppDelegate::shapedRemoteNotification(Value("junk"), UIApplicationState::Active),
              Value::dictionary({{"type", Value("apns")}, {"applicationState", Value(0)}}));
}

TEST_F(DelegateLaunchTest, AReceivedPushIsHandedOverAndRoutedAtOnceOnlyWhenIdle) {
    launch();
    // The badge and the scheduled notification are there so that their removal by the incoming
    // push can be seen.
    app.setApplicationIconBadgeNumber(5);
    app.scheduleLocalNotification(Value::dictionary({{"alertBody", Value("later")}}));
    const Value first = Value::dictionary({{"lumen", Value(R"({"type":6})")}, {"n", Value(1)}});
    // Any index other than 0 stands for a start-up in progress here. The push is then only stored,
    // and the index must stay at 3.
    delegate->setPageTransitionIndex(3);
    app.deliverRemoteNotification(first);
    // The push client gets the payload as it came, without the type and applicationState keys that
    // shaping adds for the delegate's own record.
    EXPECT_EQ(LocalPush::receivedNotifications(), std::vector<Value>{first});
    EXPECT_EQ(app.applicationIconBadgeNumber(), 0);
    EXPECT_TRUE(app.scheduledLocalNotifications().empty());
    EXPECT_EQ(delegate->pageTransitionIndex(), 3) << "start-up runs: the push waits";
    EXPECT_EQ(delegate->pageTransitionInfo()["n"].integerValue(), 1);

    app.deliverRemoteNotification(Value::dictionary({{"n", Value(2)}}));
    EXPECT_EQ(delegate->pageTransitionInfo()["n"].integerValue(), 2) << "a later push replaces it";
    EXPECT_EQ(delegate->pageTransitionIndex(), 3);

    // Back to idle. The next push is stored as before, but this time the index also jumps from 0
    // to 6.
    delegate->setPageTransitionIndex(0);
    app.deliverRemoteNotification(Value::dictionary({{"n", Value(3)}}));
    EXPECT_EQ(delegate->pageTransitionIndex(), 6) << "idle: routed at once";
    EXPECT_EQ(delegate->pageTransitionInfo()["n"].integerValue(), 3);
}

TEST_F(DelegateLaunchTest, ThePushClientRegistersTheDeviceUnderTheAccount) {
    launch();
    // Has to be in place before the loop runs, because the token is delivered while the loop works
    // through the registration.
    app.setRemoteNotificationsDeviceToken(NSData{0xde, 0xad, 0xbe, 0xef, 0x01, 0x02});
    loop.runUntilIdle();   // the push client asks for a registration; the token comes back

    const auto settings = app.currentUserNotificationSettings();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->types, 7u);
    ASSERT_EQ(settings->categories.size(), 1u);
    const UIUserNotificationCategory& category = settings->categories.front();
    EXPECT_EQ(category.identifier, "INVITE_CATEGORY");
    for (auto context : {UIUserNotificationActionContext::Default, UIUserNotificationActionContext::Minimal}) {
        const auto actions = category.actionsForContext(context);
        ASSERT_EQ(actions.size(), 1u);
        EXPECT_EQ(actions.front(), (UIUserNotificationAction{"ACCEPT_IDENTIFIER", "Accept",
                                                             UIUserNotificationActivationMode::Foreground, false, false}));
    }
    // Each byte becomes two lower-case hex digits with its leading zero kept, so 0x01 gives "01"
    // and the six bytes give twelve characters.
    EXPECT_EQ(defaults()->stringForKey("push_token"), std::optional<std::string>("deadbeef0102"));
    const auto registrations = LocalPush::registrations();
    ASSERT_EQ(registrations.size(), 1u);
    EXPECT_EQ(registrations.front().account, "*") << "nobody signed in";
}

TEST_F(DelegateLaunchTest, OlderSystemsRegisterTheRemoteNotificationTypesAlone) {
    // Set before the launch, since the way to register is chosen by system version. On 7.1 there
    // is no settings object, only the enabled types, and the device token still leads to one
    // registration.
    UIDevice::currentDevice()->setSystemVersion("7.1");
    launch();
    app.setRemoteNotificationsDeviceToken(NSData{0x01});
    loop.runUntilIdle();
    EXPECT_FALSE(app.currentUserNotificationSettings());
    EXPECT_EQ(app.enabledRemoteNotificationTypes(), 7u);
    EXPECT_EQ(LocalPush::registrations().size(), 1u);
}

TEST_F(DelegateLaunchTest, TheDeviceTokenIsStoredAndRegisteredForTheSignedInPhone) {
    launch();
    struct Case {
        const char* name;
        Value session;
        std::string account;   // the push client's account afterwards
    };
    // The cases build on each other and must stay in this order: the second has no phone and
    // expects the account that the first one set. Signing out then returns the account to "*".
    const Case cases[] = {
        {"signed in", Value::dictionary({{"user_id", Value(9)}, {"access_token", Value("t")}, {"phone", Value("13900001111")}}),
         "13900001111"},
        {"signed in without a phone keeps the account", Value::dictionary({{"user_id", Value(9)}, {"access_token", Value("t")}}),
         "13900001111"},
        {"signed out", {}, "*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The delegate's login state and the stored session are changed together, so they never
        // contradict each other within a case.
        delegate->signedIn = bool(c.session);
        if (c.session) defaults()->setPersistentDomain(c.session, "user");
        else defaults()->removePersistentDomainForName("user");
        delegate->didRegisterForRemoteNotificationsWithDeviceToken(app, NSData{0xab, 0xcd, 0x00, 0x11, 0x22});
        // The zero byte in the middle has to appear as "00"; dropping it would shorten the token.
        EXPECT_EQ(defaults()->stringForKey("push_token"), std::optional<std::string>("abcd001122"));
        EXPECT_EQ(LocalPush::account(), c.account);
        // Registrations add up over the cases, so only the latest belongs to this one.
        EXPECT_EQ(LocalPush::registrations().back().account, c.account);
    }
    const size_t registered = LocalPush::registrations().size();
    // Removed first, as the token stored by the last case would otherwise hide whether the empty
    // one was written.
    defaults()->removeObjectForKey("push_token");
    delegate->didRegisterForRemoteNotificationsWithDeviceToken(app, NSData{});
    EXPECT_FALSE(defaults()->objectForKey("push_token")) << "an empty token is neither stored";
    EXPECT_EQ(LocalPush::registrations().size(), registered) << "nor registered";
}

TEST_F(DelegateLaunchTest, GoingToTheBackgroundEndsEveryTouchBlock) {
    launch();
    // These calls nest, and each needs its own end call. With two of them, a delegate that ended
    // the block only once would leave touches ignored.
    app.beginIgnoringInteractionEvents();
    app.beginIgnoringInteractionEvents();
    app.setApplicationState(UIApplicationState::Background);
    EXPECT_FALSE(app.isIgnoringInteractionEvents());
}

TEST_F(DelegateLaunchTest, ThirdFixStopsLocationAndKeepsTheNearestStore) {
    standIn.on("mall/position", [](const StandInRequest&) {
        return Reply::json(R"({"code":200,"mall":{"mall_id":"12","mall_name":"Riverside"}})");
    });
    launch();
    delegate->setLocationEnabled(true);
    ASSERT_TRUE(delegate->locationManager());
    EXPECT_TRUE(delegate->locationManager()->isUpdatingLocation());
    EXPECT_EQ(CLLocationManager::authorizationStatus(), kCLAuthorizationStatusAuthorizedWhenInUse);

    // Three different points, so the final coordinate shows which fix was used: the third.
    const CLLocationCoordinate2D fixes[] = {{31.20, 121.40}, {31.21, 121.41}, {31.2304, 121.4737}};
    // The first two fixes neither stop the updates nor send a request; the loop is run after each
    // so that a request sent too early would be noticed.
    for (int i = 0; i < 2; ++i) {
        CLLocationManager::simulateLocation(fixes[i]);
        loop.runUntilIdle();
        EXPECT_TRUE(delegate->locationEnabled()) << "fix " << i + 1;
    }
    EXPECT_EQ(standIn.requestCount(), 0u);
    CLLocationManager::simulateLocation(fixes[2]);
    loop.runUntilIdle();
    EXPECT_FALSE(delegate->locationEnabled());
    EXPECT_FALSE(delegate->locationManager()->isUpdatingLocation());
    // The stored coordinate is not the raw fix but its conversion from WGS84 to BD09, and the
    // request below has to carry the converted values, longitude first and with six decimals.
    const CLLocationCoordinate2D bd09 = KZLibraries::WGS84ToBD09(CLLocation(fixes[2]));
    EXPECT_EQ(delegate->currentCoordinate(), bd09);

    ASSERT_TRUE(waitForAnswers(1));
    EXPECT_EQ(standIn.lastRequest().parameterText,
              NSString::stringWithFormat("longitude=%f&latitude=%f", bd09.longitude, bd09.latitude));
    // Waited for separately, because the request can be finished a little before its answer has
    // been written to the defaults.
    ASSERT_TRUE(loop.runUntil([&] { return bool(defaults()->persistentDomainForName("nearest_store")); }));
    EXPECT_EQ(defaults()->persistentDomainForName("nearest_store")["mall_name"].stringValue(), "Riverside");
}

TEST_F(DelegateLaunchTest, AnAnswerWithoutAStoreKeepsTheStoredOne) {
    launch();
    const Value kept = Value::dictionary({{"mall_id", Value("3")}});
    // An empty store, one that is not a dictionary, none at all, a proper store under an error
    // code, and text that is not JSON. The fourth shows that the code is checked and not just the
    // presence of a store.
    const char* replies[] = {R"({"code":200,"mall":{}})", R"({"code":200,"mall":"Riverside"})", R"({"code":200})",
                             R"({"code":500,"mall":{"mall_id":"9"}})", "not json"};
    for (const char* reply : replies) {
        SCOPED_TRACE(reply);
        defaults()->setPersistentDomain(kept, "nearest_store");
        // Starts the count again, so waiting for one answer below means the answer of this round.
        standIn.clearRequests();
        standIn.on("mall/position", [reply](const StandInRequest&) { return Reply::json(reply); });
        // Needed in every round, because the third fix of the round before switched location off.
        delegate->setLocationEnabled(true);
        for (int i = 0; i < 3; ++i) {
            CLLocationManager::simulateLocation(CLLocationCoordinate2DMake(31.2, 121.4));
            loop.runUntilIdle();
        }
        ASSERT_TRUE(waitForAnswers(1));
        EXPECT_EQ(defaults()->persistentDomainForName("nearest_store"), kept);
    }
}

TEST_F(DelegateLaunchTest, NoNearestStoreIsAskedForBeforeAFix) {
    launch();
    // A coordinate of 0, 0, as the launch leaves it, counts as no position, so the call has to
    // return without creating an operation.
    delegate->fetchNearestStore();
    loop.runUntilIdle();
    EXPECT_FALSE(delegate->storeOperation());
    EXPECT_EQ(standIn.requestCount(), 0u);
}

TEST_F(DelegateLaunchTest, RefusalOrAnErrorSwitchesLocationOff) {
    launch();
    // Arranged before location is switched on, since switching it on is what asks for permission.
    CLLocationManager::setAuthorizationRequestAnswer(false);
    delegate->setLocationEnabled(true);
    loop.runUntilIdle();
    EXPECT_FALSE(delegate->locationEnabled()) << "refused";

    // Permission is granted directly this time, so the second half starts from a working location
    // service and only the reported failure can switch it off.
    CLLocationManager::setAuthorizationStatus(kCLAuthorizationStatusAuthorizedWhenInUse);
    delegate->setLocationEnabled(true);
    loop.runUntilIdle();
    ASSERT_TRUE(delegate->locationEnabled());
    CLLocationManager::simulateFailure(NSError("kCLErrorDomain", 0));
    loop.runUntilIdle();
    EXPECT_FALSE(delegate->locationEnabled()) << "failed";
}

// Made before any test runs, so it goes after every process-wide registry a test brings up, as the
// application object that holds the app's own delegate goes after them at exit.
std::shared_ptr<AppDelegate> delegateKeptToTheEnd;

// The window's display going away makes Xlib call exit(): the delegate goes with the statics and lets
// its location manager go then.
TEST_F(DelegateLaunchTest, AnExitWithLocationRegisteredEndsCleanly) {
    // In this style the child process runs the test binary again up to this point instead of
    // continuing from a bare fork, which is unreliable once other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child process only, so giving away the delegate and ending the process
    // do not touch the parent. The delegate is then destroyed among the statics, after the shared
    // objects its location manager may still deal with; a crash there would change the exit code
    // from 0.
    EXPECT_EXIT(
        {
            launch();
            delegate->setLocationEnabled(true);
            loop.runUntilIdle();
            // From here on only it keeps the delegate.
            delegateKeptToTheEnd = std::exchange(delegate, nullptr);
            app.setDelegate(nullptr);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(DelegateLaunchTest, BecomingActiveStartsLocationAndTheWiFiLoginOnlyWhenIdle) {
    launch();
    // Becoming active is a change of state, so each half goes to the background first.
    app.setApplicationState(UIApplicationState::Background);
    delegate->setPageTransitionIndex(3);
    app.setApplicationState(UIApplicationState::Active);
    EXPECT_FALSE(delegate->locationEnabled()) << "start-up runs";

    app.setApplicationState(UIApplicationState::Background);
    delegate->setPageTransitionIndex(0);
    app.setApplicationState(UIApplicationState::Active);
    EXPECT_TRUE(delegate->locationEnabled());
}

TEST_F(DelegateLaunchTest, TheWiFiLoginRunsOnlyForAMemberOnTheStoresNetwork) {
    portalAnswers(R"(<return>{"errorCode":0}</return>)");
    launch();
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    // Each entry spoils one condition of a login that would otherwise go ahead. The portal is set
    // to answer with success, so a login sent by mistake would also raise the validated flag.
    const Case cases[] = {
        {"nobody signed in", [&] { delegate->signedIn = false; }},
        {"mobile data", [&] { delegate->setNetworkStatus(1); }},
        {"another network", [&] { joinStoreWiFi("CoffeeShop"); }},
        {"no Wi-Fi interface", [&] { CaptiveNetwork::reset(); }},
        {"no address on en0", [&] { NetworkInterfaces::setSimulatedInterfaces(std::vector<NetworkInterfaces::Interface>{{"en0", ""}}); }},
        {"no interface list", [&] { NetworkInterfaces::setSimulatedFailure(true); }},
        {"no phone in the session",
         [&] { defaults()->setPersistentDomain(Value::dictionary({{"user_id", Value(42)}, {"access_token", Value("t")}}), "user"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        signIn(42, "token");
        joinStoreWiFi();
        // Runs after the member and the network have been set up, as the setup would otherwise
        // overwrite the spoiled condition.
        c.arrange();
        delegate->verifyMolvaneWiFi();
        loop.runUntilIdle();
        EXPECT_FALSE(delegate->isWifiValidated());
    }
    EXPECT_EQ(portalRequests(), 0u) << "the address lookup's \"error\" is no address either";
}

TEST_F(DelegateLaunchTest, OneSuccessfulWiFiLoginLastsWhileWiFiStaysUp) {
    portalAnswers(R"(<return>{"errorCode":0}</return>)");
    launch();
    signIn(42, "token");
    // A second network name that is accepted besides the helper's default.
    joinStoreWiFi("Parlowind");
    delegate->verifyMolvaneWiFi();
    ASSERT_TRUE(waitForAnswers(1));
    // The answer is in before the delegate has necessarily acted on it, so the flag gets a wait of
    // its own.
    ASSERT_TRUE(loop.runUntil([&] { return delegate->isWifiValidated(); }));
    const StandInRequest login = standIn.requestsTo("/MolVaneV2/ws/PortalAuth").front();
    // The portal is told the address found on "en0" and the member's phone as the user name, not
    // the user id.
    EXPECT_TRUE(NSString::containsString(login.body, "<userIp>10.8.0.23</userIp>"));
    EXPECT_TRUE(NSString::containsString(login.body, "<userName>13800138000</userName>"));
    EXPECT_TRUE(NSString::containsString(login.body, "<key>" + Settings::shared().string("wifi_portal_access_key") + "</key>"));
    EXPECT_EQ(shownTip().first, localized("MolvaneWiFiConnected"));
    EXPECT_EQ(shownTip().second, UIImage::imageNamed(TipsHUD_iPhone::iconNameForType(TipsHUD_iPhone::kTipsTypeSuccess)));

    // Signing out and in again, becoming active: no second login.
    delegate->logout();
    signIn(42, "token");
    NSNotificationCenter::defaultCenter().postNotificationName(applicationLoginStateDidChangeNotificationName);
    delegate->verifyMolvaneWiFi();
    loop.runUntilIdle();
    // Neither the login notification nor the direct call has sent another request. The flag
    // belongs to the Wi-Fi connection and not to the session, so the logout in between did not
    // clear it.
    EXPECT_EQ(portalRequests(), 1u);
    EXPECT_TRUE(delegate->isWifiValidated());
}

TEST_F(DelegateLaunchTest, ARefusedOrFailedWiFiLoginLeavesTheFlagClear) {
    launch();
    // A refusal code, a reply without any code, a response without the return element, and a
    // dropped connection. The second matters because a missing errorCode could easily read as 0,
    // which is the value for success.
    const std::vector<std::function<void()>> answers = {
        [&] { portalAnswers(R"(<return>{"errorCode":3}</return>)"); },
        [&] { portalAnswers(R"(<return>{"message":"no code"}</return>)"); },
        [&] { portalAnswers(R"(<other/>)"); },
        [&] { standIn.on("/MolVaneV2/ws/PortalAuth", [](const StandInRequest&) { return Reply::closeConnection(); }); },
    };
    // Requests are not cleared between the rounds, so each one waits for a total that is one
    // higher.
    size_t sent = 0;
    for (size_t i = 0; i < answers.size(); ++i) {
        SCOPED_TRACE(i);
        answers[i]();
        signIn(42, "token");
        joinStoreWiFi();
        delegate->verifyMolvaneWiFi();
        ASSERT_TRUE(waitForAnswers(++sent));
        EXPECT_FALSE(delegate->isWifiValidated());
        EXPECT_FALSE(TipsHUD_iPhone::sharedHUD()->isVisible());
    }
}

TEST_F(DelegateLaunchTest, SigningInStartsTheWiFiLogin) {
    portalAnswers(R"(<return>{"errorCode":0}</return>)");
    launch();
    joinStoreWiFi();
    // The notification alone is not enough: it is first posted while signed out on the right
    // network and must send nothing. Posted again after signIn, it starts the login without any
    // direct call to verifyMolvaneWiFi.
    NSNotificationCenter::defaultCenter().postNotificationName(applicationLoginStateDidChangeNotificationName);
    loop.runUntilIdle();
    EXPECT_EQ(standIn.requestCount(), 0u) << "signed out";
    signIn(42, "token");
    NSNotificationCenter::defaultCenter().postNotificationName(applicationLoginStateDidChangeNotificationName);
    ASSERT_TRUE(waitForAnswers(1));
}

}  // namespace
