#include "app/AppDelegate.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIWebView.h"
#include "tests/core/PipelineFixture.h"

namespace {

class PlainDelegate : public UIApplicationDelegate {};

class AppDelegateTest : public ::testing::Test {
protected:
    static std::shared_ptr<NSUserDefaults> defaults() { return NSUserDefaults::standardUserDefaults(); }
    static std::string webAgent() {
        return make<UIWebView>()->stringByEvaluatingJavaScriptFromString("navigator.userAgent");
    }
    static void registerAgent(const std::string& agent) {
        defaults()->registerDefaults(Value::dictionary({{"UserAgent", Value(agent)}}));
    }
    // Everything a session leaves in the defaults.
    static void storeSession() {
        defaults()->setInteger(1, "should_clear_user_info");
        for (const char* domain : {"user", "tencent", "sina", "wechat"}) {
            defaults()->setPersistentDomain(Value::dictionary({{"token", Value(domain)}}), domain);
        }
    }

    TestHome home;
    UIApplication& app = *UIApplication::sharedApplication();
    std::shared_ptr<AppDelegate> delegate = make<AppDelegate>();
};

TEST_F(AppDelegateTest, TheSharedDelegateIsTheApplicationsWhenItIsOne) {
    EXPECT_EQ(AppDelegate::sharedAppDelegate(), nullptr) << "no delegate";
    app.setDelegate(std::make_shared<PlainDelegate>());
    EXPECT_EQ(AppDelegate::sharedAppDelegate(), nullptr) << "a delegate of another kind";
    auto recording = make<PipelineAppDelegate>();
    app.setDelegate(recording);
    EXPECT_EQ(AppDelegate::sharedAppDelegate(), recording);
}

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
    EXPECT_TRUE(delegate->cartNumInfo().isIdenticalTo(counts));
    delegate->checkVersions(true);
    delegate->showLogin();
}

TEST_F(AppDelegateTest, TheVersionRecordIsKeptAsACopy) {
    Value record = Value::mutableDictionary({{"update_type", Value(1)}});
    delegate->setVersionInfo(record);
    record.setObject(Value(2), "update_type");
    record.setObject(Value("late"), "message");
    EXPECT_EQ(delegate->versionInfo(), Value::dictionary({{"update_type", Value(1)}}));
}

TEST_F(AppDelegateTest, LogoutEndsTheSessionAndTheOutsideLoginsAndSignsTheAgentOut) {
    storeSession();
    registerAgent("Mozilla/5.0 (iPhone) Lumenbay(42/t0k3n/13800138000/iOS) Mobile/13G36");
    delegate->logout();

    EXPECT_FALSE(defaults()->objectForKey("should_clear_user_info"));
    for (const char* domain : {"user", "tencent", "sina", "wechat"}) {
        EXPECT_FALSE(defaults()->persistentDomainForName(domain)) << domain;
    }
    EXPECT_EQ(webAgent(), "Mozilla/5.0 (iPhone) Lumenbay(null/null/null/iOS) Mobile/13G36");
}

TEST_F(AppDelegateTest, LogoutLeavesAnAgentWithoutAWholeToken) {
    struct Case {
        const char* name;
        std::string agent;   // empty: none registered
    };
    const Case cases[] = {
        {"no token", "Mozilla/5.0 (iPhone) Mobile/13G36"},
        {"no closing parenthesis after the token", "Mozilla/5.0 (iPhone) Lumenbay(42/t0k3n"},
        {"none registered", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NSUserDefaults::resetStandardUserDefaults();   // forgets what an earlier case registered
        if (!c.agent.empty()) registerAgent(c.agent);
        const std::string before = webAgent();
        delegate->logout();
        EXPECT_EQ(webAgent(), before);
        if (c.agent.empty()) {
            EXPECT_FALSE(defaults()->objectForKey("UserAgent")) << "nothing registered";
        }
    }
}

TEST_F(AppDelegateTest, TheSignedOutTokenReplacesOnlyUpToTheFirstClosingParenthesis) {
    registerAgent("Agent LUMENBAY(7/a/b/iOS) tail (x)");
    delegate->logout();
    EXPECT_EQ(webAgent(), "Agent Lumenbay(null/null/null/iOS) tail (x)");
}

TEST_F(AppDelegateTest, TheForcedLogoutKeepsWeChatAndTheAgent) {
    storeSession();
    const std::string agent = "Mozilla/5.0 Lumenbay(42/t0k3n/13800138000/iOS)";
    registerAgent(agent);
    delegate->logoutAndShowLogin();

    EXPECT_FALSE(defaults()->objectForKey("should_clear_user_info"));
    for (const char* domain : {"user", "tencent", "sina"}) {
        EXPECT_FALSE(defaults()->persistentDomainForName(domain)) << domain;
    }
    EXPECT_TRUE(defaults()->persistentDomainForName("wechat"));
    EXPECT_EQ(webAgent(), agent);
}

}  // namespace
