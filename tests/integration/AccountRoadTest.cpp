#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "account/AccountViewController_iPhone.h"
#include "account/SignInViewController_iPhone.h"
#include "platform/clients/LocalQQ.h"
#include "platform/clients/LocalWeChat.h"
#include "platform/clients/ReturnToApplication.h"
#include "platform/clients/WXApi.h"
#include "platform/clients/WeiboSDK.h"
#include "platform/uikit/UILabel.h"
#include "stores/StoreListViewController_iPhone.h"
#include "tests/integration/AccountDriving.h"

namespace {

// The account road: a new member signs up and chooses a store; a member signs in each of the five
// ways from the account tab, which then shows them.
class AccountRoadTest : public AccountDriving {
protected:
    void SetUp() override {
        AccountDriving::SetUp();
        // The social clients answer through the app's opened-address callback, as their apps do.
        WXApi::registerApp(Settings::shared().string("wechat_app_id"), "Plumora");
        WeiboSDK::registerApp(Settings::shared().string("weibo_app_key"));
        ReturnToApplication::setOpener([weakDelegate = std::weak_ptr(delegate)](const NSURL& url, const std::string& source) {
            if (const auto app = weakDelegate.lock()) app->openURL(*UIApplication::sharedApplication(), url, source, Value());
        });
        outside.on("/sns/oauth2/access_token", [](const StandInRequest&) {
            return StandInReply::json(R"({"access_token":"WX-TOKEN","openid":"WX-OPENID","unionid":"WX-UNION"})");
        });
        outside.on("/sns/userinfo", [](const StandInRequest&) {
            return StandInReply::json(R"({"nickname":"Wei","headimgurl":"","sex":1})");
        });
        answer("mall/list", R"({"code":200,"hotmalles":[{"mall_id":"S-11","name":"Riverside"},{"mall_id":"S-12","name":"Harbour"}]})");
        answer("member/bind/storecode", R"({"code":200})");
        answer("member/fetch/profile", R"({"code":200,"member":{"phone":"13800138000"},"profile":{"nickname":"Lin"}})");
    }

    static std::string title(const std::shared_ptr<UIButton>& button) {
        return button->titleForState(UIControlStateNormal).value_or("");
    }
};

// Sign-up: the code button counts down 60 seconds on the clock; the registration, with no store
// yet, goes to the chooser; the store chosen is bound, and the road ends where login was asked for.
TEST_F(AccountRoadTest, SignUpWithAnSMSCodeChoosesAStoreAndIsBound) {
    answer("member/sms/captcha", R"({"code":200})");
    answer("member/register", loginReply(""));
    const auto stack = showShell();
    const auto asking = stack->topViewController();
    ASSERT_TRUE(openLink("type=sign"));
    const auto login = topAs<LoginViewController_iPhone>();
    ASSERT_TRUE(login);
    ASSERT_TRUE(driver.tap(login->accountLoginButton()));
    ASSERT_TRUE(driver.tap(login->signInButton()));
    driver.pump(UIViewController::kTransitionDuration);
    const auto signUp = topAs<SignInViewController_iPhone>();
    ASSERT_TRUE(signUp) << top()->className();

    ASSERT_TRUE(typeInto(signUp->mobileTextField(), kPhone));
    ASSERT_TRUE(driver.tap(signUp->codeButton()));
    ASSERT_TRUE(driver.runUntil([&] { return !service.requestsTo("member/sms/captcha").empty(); }));
    EXPECT_EQ(service.requestsTo("member/sms/captcha").at(0).parameterText, "phone=13800138000&sms_template=1001");
    driver.runUntil([] { return KZRequestEngine::sharedRequestQueue().operationCount() == 0; });
    EXPECT_FALSE(signUp->codeButton()->isEnabled());
    driver.pump(59.0);
    EXPECT_FALSE(signUp->codeButton()->isEnabled()) << title(signUp->codeButton());
    driver.pump(1.5);
    EXPECT_TRUE(signUp->codeButton()->isEnabled()) << "the code may be asked for again after 60 seconds";

    ASSERT_TRUE(typeInto(signUp->codeTextField(), "246810"));
    ASSERT_TRUE(typeInto(signUp->passwordTextField(), "s3cret"));
    EXPECT_TRUE(signUp->agreeButton()->isSelected()) << "the terms come agreed";
    ASSERT_TRUE(driver.tap(signUp->signInButton()));
    ASSERT_TRUE(driver.runUntil([&] { return topAs<StoreListViewController_iPhone>() != nullptr; }, 10.0));
    EXPECT_EQ(service.requestsTo("member/register").at(0).parameterText,
              "phone=13800138000&password=s3cret&captcha=246810&platform=1");
    settle();
    ASSERT_TRUE(driver.tapText("Harbour"));
    ASSERT_TRUE(driver.runUntil([&] { return top() == asking; }, 10.0));
    EXPECT_EQ(service.requestsTo("member/bind/storecode").at(0).parameterText, "member_id=4711&store_code=S-12");
    EXPECT_TRUE(SessionRecord::isSignedIn());
    EXPECT_EQ(SessionRecord::userId(), kMemberId);
    EXPECT_EQ(SessionRecord::storeCode(), "S-12");
    settle();
    EXPECT_FALSE(touchesBlocked());
    EXPECT_FALSE(loadingOnScreen());
}

// Each way in, from the account tab's login button: login closes back to the account tab, which
// shows the member's nickname from the profile it asks for.
TEST_F(AccountRoadTest, EachWayOfSigningInEndsOnTheAccountTabShowingTheMember) {
    const struct {
        const char* name;
        std::function<void(LoginViewController_iPhone&)> signIn;
        const char* path;
        std::string parameters;
    } cases[] = {
        {"password",
         [this](LoginViewController_iPhone& login) {
             ASSERT_TRUE(driver.tap(login.accountLoginButton()));
             ASSERT_TRUE(typeInto(login.userNameTextField(), kPhone));
             ASSERT_TRUE(typeInto(login.passwordTextField(), "s3cret"));
             ASSERT_TRUE(driver.tap(login.loginButton()));
         },
         "member/login", "platform=1&phone=13800138000&password=s3cret"},
        {"SMS code",
         [this](LoginViewController_iPhone& login) {
             ASSERT_TRUE(typeInto(login.userNameTextField(), kPhone));
             ASSERT_TRUE(driver.tap(login.codeButton()));
             ASSERT_TRUE(driver.runUntil([&] { return !service.requestsTo("member/sms/captcha").empty(); }));
             ASSERT_TRUE(typeInto(login.codeTextField(), "135790"));
             ASSERT_TRUE(driver.tap(login.loginButton()));
         },
         "member/fast/login", "platform=6&phone=13800138000&captcha=135790"},
        {"QQ",
         [this](LoginViewController_iPhone& login) {
             LocalQQ::setAccount("QQ-TOKEN", "QQ-OPENID");
             ASSERT_TRUE(driver.tap(login.qqButton()));
         },
         "member/thirdparty/login", "platform=2&openid=QQ-OPENID"},
        {"WeChat", [this](LoginViewController_iPhone& login) { ASSERT_TRUE(driver.tap(login.wechatButton())); },
         "member/thirdparty/login", "platform=4&openid=WX-OPENID"},
        // The sandbox's own account.
        {"Weibo", [this](LoginViewController_iPhone& login) { ASSERT_TRUE(driver.tap(login.sinaButton())); },
         "member/thirdparty/login", "platform=3&openid=1000000001"},
    };
    answer("member/sms/captcha", R"({"code":200})");
    const auto stack = showShell();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NSUserDefaults::standardUserDefaults()->removePersistentDomainForName("user");
        stack->popToRootViewControllerAnimated(false);
        service.clearRequests();
        answer(c.path, loginReply());

        // With no tab of its own here, the account page opens as a screen of the tab in use.
        ASSERT_TRUE(openLink("type=my"));
        const auto account = topAs<AccountViewController_iPhone>();
        ASSERT_TRUE(account) << top()->className();
        settle();
        EXPECT_TRUE(service.requestsTo("member/fetch/profile").empty()) << "nobody's profile is asked for";
        ASSERT_TRUE(driver.isOnScreen(account->loginButton()));
        ASSERT_TRUE(driver.tap(account->loginButton()));
        driver.pump(UIViewController::kTransitionDuration);
        const auto login = topAs<LoginViewController_iPhone>();
        ASSERT_TRUE(login) << top()->className();

        c.signIn(*login);
        ASSERT_TRUE(driver.runUntil([&] { return top() == account; }, 10.0)) << top()->className();
        EXPECT_EQ(service.requestsTo(c.path).at(0).parameterText, c.parameters);
        settle();
        EXPECT_TRUE(SessionRecord::isSignedIn());
        EXPECT_EQ(SessionRecord::userId(), kMemberId);
        // Asked as the login ends and again as the tab comes back into view: each time as the member.
        const auto profile = service.requestsTo("member/fetch/profile");
        ASSERT_FALSE(profile.empty());
        for (const auto& asked : profile) EXPECT_EQ(asked.parameters["member_id"], "4711");
        EXPECT_FALSE(driver.isOnScreen(account->loginButton()));
        EXPECT_EQ(account->nickNameLabel()->text(), "Lin");
        EXPECT_FALSE(touchesBlocked());
        EXPECT_FALSE(loadingOnScreen());
    }
}

}  // namespace
