/*
 * Signs in through QQ, WeChat and Weibo with local clients and a local service, and checks the
 * requests, the stored sessions and the screen each path ends on. A tap on the login screen takes
 * a stored session or asks the client for one, reads the profile and sends
 * member/thirdparty/login. A linked member returns to the asking screen, code 201 leads to the
 * mobile binding and member/thirdparty/register, and a refusal shows its message. Client accounts
 * and replies have to be set before the tap that uses them. The client sessions live in the
 * defaults domains "tencent", "wechat" and "sina", apart from SessionRecord.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "account/BindingMobileViewController_iPhone.h"
#include "account/LoginViewController_iPhone.h"
#include "account/SessionRecord.h"
#include "platform/clients/LocalQQ.h"
#include "platform/clients/LocalWeChat.h"
#include "platform/clients/LocalWeibo.h"
#include "platform/clients/TencentOAuth.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURLCache.h"
#include "platform/foundation/NSURLRequest.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UINavigationItem.h"
#include "tests/account/SignInFixture.h"

namespace {

// The openid goes into both the login and the registration request, the unionid into the
// registration and the "wechat" defaults.
constexpr const char* kWeChatTokenReply = R"({"access_token":"WX-TOKEN","openid":"WX-OPENID","unionid":"WX-UNION"})";

class SocialLoginTest : public SignInFixture {
protected:
    void SetUp() override {
        // The base fixture is set up first, then the two WeChat handlers are added as defaults. A
        // test that needs another answer registers the same path again, and the later handler is
        // the one used.
        SignInFixture::SetUp();
        standIn.on("/sns/oauth2/access_token", [](const StandInRequest&) { return Reply::json(kWeChatTokenReply); });
        standIn.on("/sns/userinfo", [](const StandInRequest&) {
            return Reply::json(R"({"nickname":"","headimgurl":"http://img.example/a.png","sex":2,"birthday":"1990-01-02"})");
        });
    }
    // Waits for the social login request and answers it as set with answer().
    StandInRequest socialLoginRequest() {
        EXPECT_TRUE(waitForRequests("member/thirdparty/login"));
        const auto requests = standIn.requestsTo("member/thirdparty/login");
        // The newest request is returned, so a repeated login is judged by its own parameters.
        // After a timeout the list may be empty, and an empty request then fails the caller's
        // comparison where back() would be undefined.
        return requests.empty() ? StandInRequest{} : requests.back();
    }
    // The result of the wait is not checked here: if the screen never comes, the final lookup
    // gives null and the caller's ASSERT_TRUE stops the test.
    std::shared_ptr<BindingMobileViewController_iPhone> waitForBinding() {
        waitUntil([&] { return topAs<BindingMobileViewController_iPhone>() != nullptr; });
        settle();
        return topAs<BindingMobileViewController_iPhone>();
    }
    // Hands the address straight to the application delegate, the way the system delivers a
    // client's answer, and returns whether the delegate accepted it.
    bool openAddress(const std::string& address) {
        return delegate->openURL(*UIApplication::sharedApplication(), *NSURL::URLWithString(address), "", Value());
    }
};

TEST_F(SocialLoginTest, QQAuthorisesKeepsItsSessionAndSignsTheLinkedMemberIn) {
    LocalQQ::setAccount("QQ-TOKEN", "QQ-OPENID");
    LocalQQ::setUserInfo(Value::dictionary({{"nickname", Value("Lin")}, {"figureurl_qq_2", Value("http://q/1.png")},
                                            {"gender", Value("女")}, {"birthday", Value("1991")}}));
    answer("member/thirdparty/login", loginReply("S-9"));
    const auto login = openLogin();
    ASSERT_TRUE(driver.tap(login->qqButton()));
    const auto request = socialLoginRequest();
    // The platform number is 2 for QQ, 3 for Weibo and 4 for WeChat, and the same number comes
    // back from SessionRecord::loginType() after the sign-in.
    EXPECT_EQ(request.parameterText, "platform=2&openid=QQ-OPENID");
    ASSERT_EQ(LocalQQ::authorizations().size(), 1u);
    EXPECT_FALSE(LocalQQ::authorizations()[0].inSafari);
    EXPECT_EQ(LocalQQ::authorizations()[0].permissions,
              (std::vector<std::string>{"get_info", "get_user_info", "get_simple_userinfo", "add_share", "upload_pic"}));

    const Value tencent = defaults()->persistentDomainForName("tencent");
    EXPECT_EQ(tencent["access_token"].stringValue(), "QQ-TOKEN");
    EXPECT_EQ(tencent["open_id"].stringValue(), "QQ-OPENID");
    // The date is kept as seconds since 1970, so it can be compared with the present as a plain
    // number; a fresh authorisation has to lie ahead of it.
    EXPECT_GT(tencent["expiration_date"].doubleValue(), NSDate::date().timeIntervalSince1970);
    // The client's own keys are mapped on the way in: nickname becomes nick_name and
    // figureurl_qq_2 becomes avatar.
    EXPECT_EQ(login->thirdPartyRegisterInfo()["nick_name"].stringValue(), "Lin");
    EXPECT_EQ(login->thirdPartyRegisterInfo()["avatar"].stringValue(), "http://q/1.png");

    ASSERT_TRUE(waitUntil([&] { return top() == askingScreen; }));
    EXPECT_EQ(SessionRecord::loginType(), 2);
    EXPECT_EQ(SessionRecord::openId(), "QQ-OPENID");
    // Comparing the whole list proves that the event was logged exactly once and that no other
    // event went with it.
    EXPECT_EQ(analyticsEvents(), std::vector<std::string>{"EVENT_LOGIN_WITH_QQ"});
}

TEST_F(SocialLoginTest, AStillValidQQSessionSkipsTheAuthorisation) {
    // The session is written before the login screen opens and expires 3600 seconds from now, so
    // it is still valid at both taps. Its openid differs from any the test gives the client, which
    // shows that the request took the stored one.
    defaults()->setPersistentDomain(
        Value::dictionary({{"access_token", Value("OLD-TOKEN")},
                           {"open_id", Value("OLD-OPENID")},
                           {"expiration_date", Value(NSString::stringWithFormat("%f", NSDate::date().timeIntervalSince1970 + 3600))}}),
        "tencent");
    // A refusal leaves the login screen up, which the second tap further down depends on.
    answer("member/thirdparty/login", R"({"code":500,"message":"Try later"})");
    const auto login = openLogin();
    ASSERT_TRUE(driver.tap(login->qqButton()));
    EXPECT_EQ(socialLoginRequest().parameterText, "platform=2&openid=OLD-OPENID");
    EXPECT_TRUE(LocalQQ::authorizations().empty());
    ASSERT_TRUE(waitUntil([] { return tipText() == "Try later"; }));

    // A second tap in the same screen still needs no authorisation.
    settle();
    ASSERT_TRUE(driver.tap(login->qqButton()));
    // The first request is still in the list, so the wait is for a total of two.
    ASSERT_TRUE(waitForRequests("member/thirdparty/login", 2));
    EXPECT_TRUE(LocalQQ::authorizations().empty());
}

TEST_F(SocialLoginTest, EachClientsGenderBecomesOneTwoOrZero) {
    // The refusal keeps the login screen in place after the request, so its register info can
    // still be read for each case.
    answer("member/thirdparty/login", R"({"code":500,"message":"no"})");
    struct Case {
        const char* client;
        std::function<void()> arrange;
        NSInteger gender;
    };
    // The returned lambda runs later, from the case table. It may keep the bare pointer because
    // the callers pass string literals, which last for the whole program.
    const auto qq = [](const char* gender) {
        return [gender] { LocalQQ::setUserInfo(Value::dictionary({{"gender", Value(gender)}})); };
    };
    // Both captures are needed: `this` to replace the profile handler on the service, and `sex` by
    // value because the parameter is gone by the time the handler runs.
    const auto weChat = [this](int sex) {
        return [this, sex] {
            standIn.on("/sns/userinfo", [sex](const StandInRequest&) {
                return Reply::json(R"({"nickname":"n","sex":)" + std::to_string(sex) + "}");
            });
        };
    };
    const auto weibo = [](const char* gender) {
        return [gender] {
            auto user = std::make_shared<WeiboUser>();
            user->setUserID("2000000002");
            user->setGender(gender);
            LocalWeibo::setUserProfile(user);
        };
    };
    const std::vector<Case> cases = {
        {"qq", qq("男"), 1},   {"qq", qq("女"), 2},     {"qq", qq("未知"), 0},
        {"wechat", weChat(1), 1}, {"wechat", weChat(2), 2}, {"wechat", weChat(0), 0},
        {"weibo", weibo("m"), 1}, {"weibo", weibo("f"), 2}, {"weibo", weibo("n"), 0},
    };
    // Requests pile up over the cases, so the expected total grows with them: the first case waits
    // for 1 request, the ninth for 9. Waiting for 1 each time would be met at once by an older
    // request.
    size_t sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.client) + " " + std::to_string(c.gender));
        c.arrange();
        const auto login = openLogin();
        const auto button = std::string(c.client) == "qq"       ? login->qqButton()
                            : std::string(c.client) == "wechat" ? login->wechatButton()
                                                                : login->sinaButton();
        ASSERT_TRUE(driver.tap(button));
        ASSERT_TRUE(waitForRequests("member/thirdparty/login", ++sent));
        EXPECT_EQ(login->thirdPartyRegisterInfo()["gender"].integerValue(), c.gender);
        // The refusal has to be dealt with before the screen is popped; otherwise a late reply or
        // animation could run into the next case, which opens a login screen of its own.
        ASSERT_TRUE(driver.runUntilQuiet());
        settle();
        homeStack()->popToRootViewControllerAnimated(false);
        settle();
    }
}

TEST_F(SocialLoginTest, WeChatExchangesItsCodeOnTheOpenPlatformAndRegistersABoundMobile) {
    // The code is made of characters that a query must escape: / becomes %2F, + %2B, & %26 and =
    // %3D, while é becomes its two UTF-8 bytes, %C3%A9. A bare & would end the parameter early.
    LocalWeChat::setAuthCode("c0de/+&=é");
    answer("member/thirdparty/login", R"({"code":201})");
    answer("member/thirdparty/register", loginReply("S-9"));
    answer("member/sms/captcha", R"({"code":200})");
    const auto login = openLogin();
    ASSERT_TRUE(driver.tap(login->wechatButton()));
    EXPECT_EQ(socialLoginRequest().parameterText, "platform=4&openid=WX-OPENID");

    const auto tokenRequest = standIn.requestsTo("/sns/oauth2/access_token").at(0);
    const std::string& secret = Settings::shared().string("wechat_app_secret");
    EXPECT_EQ(tokenRequest.method, "GET");
    EXPECT_EQ(tokenRequest.query, "appid=" + Settings::shared().string("wechat_app_id") + "&secret=" + secret +
                                      "&code=c0de%2F%2B%26%3D%C3%A9&grant_type=authorization_code");
    const auto userRequest = standIn.requestsTo("/sns/userinfo").at(0);
    EXPECT_EQ(userRequest.query, "access_token=WX-TOKEN&openid=WX-OPENID");
    // Neither call to the open platform may carry one of the x-http- headers, nor may its answer
    // stay in the shared cache, where the token or the secret in the address would outlive the
    // sign-in.
    for (const auto& request : {tokenRequest, userRequest}) {
        // The name is lowercased first because HTTP header names ignore case. rfind with position
        // 0 looks at the start alone, so it gives 0 exactly when the name begins with the prefix.
        for (const auto& [name, value] : request.headers)
            EXPECT_NE(NSString::lowercaseString(name).rfind("x-http-", 0), 0u) << name;
        const auto url = NSURL::URLWithString(outsideBaseURL() + request.target);
        EXPECT_FALSE(NSURLCache::sharedURLCache()->cachedResponseForRequest(NSURLRequest(url)));
    }
    const Value wechat = defaults()->persistentDomainForName("wechat");
    EXPECT_EQ(wechat["token"].stringValue(), "WX-TOKEN");
    EXPECT_EQ(wechat["union_id"].stringValue(), "WX-UNION");

    // No member yet: the mobile binding, then the registration with the profile.
    const auto binding = waitForBinding();
    ASSERT_TRUE(binding);
    // The binding screen reports back to the login screen, which holds the profile that the
    // registration needs.
    EXPECT_EQ(binding->delegate().get(), login.get());
    ASSERT_TRUE(typeInto(binding->mobileTextField(), "13900139000"));
    ASSERT_TRUE(typeInto(binding->codeTextField(), "654321"));
    ASSERT_TRUE(driver.tap(binding->bindingButton()));
    ASSERT_TRUE(waitForRequests("member/thirdparty/register"));
    // The request joins three sources: the ids from the token reply, the profile from the user
    // info, and the number and code typed on the binding screen. The empty nickname is still sent,
    // as a parameter without a value, and sex 2 arrives as gender 2.
    EXPECT_EQ(standIn.requestsTo("member/thirdparty/register").at(0).parameterText,
              "platform=4&openid=WX-OPENID&unionid=WX-UNION&nickname=&headimgurl=http%3A%2F%2Fimg.example%2Fa.png"
              "&gender=2&birthday=1990-01-02&phone=13900139000&captcha=654321");
    ASSERT_TRUE(waitUntil([&] { return top() == askingScreen; }));
    EXPECT_EQ(SessionRecord::loginType(), 4);
    EXPECT_EQ(analyticsEvents(), std::vector<std::string>{"EVENT_LOGIN_WITH_WECHAT"});
    // "c0de" is the start of the authorisation code before its first special character, so the
    // search finds it whether the rest was stored escaped or not.
    expectNowhereStored({secret, "654321", "c0de"});
}

TEST_F(SocialLoginTest, AWeChatAnswerNobodyAskedForSignsNobodyIn) {
    // The address has the form of a successful answer, with the application's id as its scheme, so
    // the missing request is what has to stop it.
    const std::string forged = Settings::shared().string("wechat_app_id") + "://oauth?code=stolen&state=WeChat_Success&ret=0";
    const auto login = openLogin();
    // The delegate accepts the address even though nothing comes of it; being handled does not
    // mean that somebody is signed in.
    EXPECT_TRUE(openAddress(forged));
    // Letting the application go quiet first gives the absence below its meaning: checked at once,
    // the list would be empty simply because nothing had been sent yet.
    driver.runUntilQuiet();
    EXPECT_TRUE(standIn.requestsTo("/sns/oauth2/access_token").empty());

    // The screen's own request takes the first answer; a second one finds nothing pending.
    answer("member/thirdparty/login", R"({"code":500,"message":"no"})");
    ASSERT_TRUE(driver.tap(login->wechatButton()));
    ASSERT_TRUE(waitForRequests("member/thirdparty/login"));
    EXPECT_FALSE(login->isWeChatAuthorizationPending());
    EXPECT_TRUE(openAddress(forged));
    driver.runUntilQuiet();
    // The one token request belongs to the login screen's own authorisation, and its code shows
    // that: it is the local client's, not "stolen".
    EXPECT_EQ(standIn.requestsTo("/sns/oauth2/access_token").size(), 1u);
    EXPECT_EQ(standIn.requestsTo("/sns/oauth2/access_token").at(0).queryParameters["code"], "local-wechat-code");
}

TEST_F(SocialLoginTest, AFailedWeChatAuthorisationOrTokenReadEndsQuietly) {
    LocalWeChat::setErrCode(-2);
    const auto login = openLogin();
    ASSERT_TRUE(driver.tap(login->wechatButton()));
    driver.runUntilQuiet();
    // A failed answer also ends the pending state, so the next tap on the same screen can start a
    // new authorisation.
    EXPECT_FALSE(login->isWeChatAuthorizationPending());
    EXPECT_TRUE(standIn.requestsTo("/sns/oauth2/access_token").empty());

    LocalWeChat::setErrCode(0);
    // Replaces the handler from SetUp(). Without a token there is nothing to ask the profile with,
    // so the chain has to stop before both /sns/userinfo and the member service.
    standIn.on("/sns/oauth2/access_token", [](const StandInRequest&) { return Reply::closeConnection(); });
    ASSERT_TRUE(driver.tap(login->wechatButton()));
    ASSERT_TRUE(waitForRequests("/sns/oauth2/access_token"));
    driver.runUntilQuiet();
    EXPECT_TRUE(standIn.requestsTo("/sns/userinfo").empty());
    EXPECT_TRUE(standIn.requestsTo("member/thirdparty/login").empty());
}

TEST_F(SocialLoginTest, AStoredWeiboSessionIsUsedWithoutAuthorisation) {
    // This session is stored without an expiration date and is still used as it stands.
    defaults()->setPersistentDomain(Value::dictionary({{"access_token", Value("WB-OLD")}, {"open_id", Value("1000000001")}}),
                                    "sina");
    answer("member/thirdparty/login", loginReply("S-9"));
    const auto login = openLogin();
    ASSERT_TRUE(driver.tap(login->sinaButton()));
    EXPECT_EQ(socialLoginRequest().parameterText, "platform=3&openid=1000000001");
    EXPECT_TRUE(LocalWeibo::sentRequests().empty());
    // No authorisation was sent, yet one HTTP request is expected: the profile is read again with
    // the stored token.
    ASSERT_EQ(LocalWeibo::httpRequests().size(), 1u);
    EXPECT_EQ(LocalWeibo::httpRequests()[0]->params()["access_token"].stringValue(), "WB-OLD");
    ASSERT_TRUE(waitUntil([&] { return top() == askingScreen; }));
    EXPECT_EQ(analyticsEvents(), std::vector<std::string>{"EVENT_LOGIN_WITH_SINA"});
}

TEST_F(SocialLoginTest, WeiboAuthorisesWhenNothingIsStoredAndAFailedProfileKeepsTheSession) {
    LocalWeibo::setAccount("3000000003", "WB-TOKEN");
    // The authorisation succeeds and only the profile read after it fails, which separates keeping
    // the session from using it.
    LocalWeibo::setUserProfileError(NSError("WeiboSDKErrorDomain", 500));
    const auto login = openLogin();
    ASSERT_TRUE(driver.tap(login->sinaButton()));
    ASSERT_TRUE(waitUntil([] { return tipText() == localized("FailedToFetchUserInfo"); }));
    EXPECT_EQ(LocalWeibo::sentRequests().size(), 1u);
    // The session is written before the profile is known, so it outlives the failure. The login
    // request does depend on the profile and is not sent.
    const Value sina = defaults()->persistentDomainForName("sina");
    EXPECT_EQ(sina["open_id"].stringValue(), "3000000003");
    EXPECT_EQ(sina["access_token"].stringValue(), "WB-TOKEN");
    EXPECT_TRUE(standIn.requestsTo("member/thirdparty/login").empty());
}

TEST_F(SocialLoginTest, TheBindingScreenChecksItsFieldsAndBackingOutKeepsTheSocialSessions) {
    answer("member/thirdparty/login", R"({"code":201})");
    answer("member/thirdparty/register", R"({"code":40010,"message":"Wrong code"})");
    const auto login = openLogin();
    ASSERT_TRUE(driver.tap(login->qqButton()));
    const auto binding = waitForBinding();
    ASSERT_TRUE(binding);

    // A passing number without a code: the code field and its tip; nothing reaches the service.
    ASSERT_TRUE(typeInto(binding->mobileTextField(), "13900139000"));
    // Enabled by hand so that the tap reaches the field check whatever state the button is in
    // while the code is missing.
    binding->bindingButton()->setEnabled(true);
    ASSERT_TRUE(driver.tap(binding->bindingButton()));
    EXPECT_EQ(tipText(), localized("SignInCodePlaceholder"));
    EXPECT_TRUE(binding->codeTextField()->isFirstResponder());
    // The typed number is not taken over until both fields pass.
    EXPECT_TRUE(binding->mobileString().empty());

    // A refused registration leaves the screen for another try, which goes out again.
    ASSERT_TRUE(typeInto(binding->codeTextField(), "111111"));
    ASSERT_TRUE(driver.tap(binding->bindingButton()));
    ASSERT_TRUE(waitUntil([] { return tipText() == "Wrong code"; }));
    settle();
    EXPECT_EQ(top(), binding);
    ASSERT_TRUE(driver.tap(binding->bindingButton()));
    // Two in total: the refused registration and the retry. The second tap goes out with the
    // fields as they were left.
    ASSERT_TRUE(waitForRequests("member/thirdparty/register", 2));
    settle();

    // No session was written, so leaving the binding has nothing to clear and the QQ authorisation
    // stays for a later try. The next test covers the opposite case.
    ASSERT_TRUE(binding->backButtonAction(nullptr));
    settle();
    EXPECT_EQ(top(), login);
    EXPECT_TRUE(defaults()->persistentDomainForName("tencent").isDictionary());
    EXPECT_FALSE(SessionRecord::record());
    expectNowhereStored({"111111"});
}

TEST_F(SocialLoginTest, LeavingTheBindingAfterAStorelessSessionDiscardsIt) {
    answer("member/thirdparty/login", R"({"code":201})");
    const auto login = openLogin();
    ASSERT_TRUE(driver.tap(login->sinaButton()));
    const auto binding = waitForBinding();
    ASSERT_TRUE(binding);
    // A session without its store, as a registration that went on to the chooser leaves it.
    SessionRecord::writeLoginReply(Value::JSONObjectWithData(loginReply("")), 3);
    // Leaving the screen clears things on the strength of this flag, so the test makes sure that
    // the hand-written record has raised it.
    ASSERT_TRUE(SessionRecord::shouldClearUserInfo());
    // The tap goes to the custom view inside the bar item, which is the button on screen, so the
    // whole way back is exercised.
    ASSERT_TRUE(driver.tap(binding->navigationItem()->leftBarButtonItem()->customView()));
    settle();
    EXPECT_EQ(top(), login);
    EXPECT_FALSE(SessionRecord::record());
    // The member record and the Weibo session go together; keeping the Weibo domain would let the
    // next tap sign in without authorisation.
    EXPECT_FALSE(defaults()->persistentDomainForName("sina"));
    EXPECT_FALSE(SessionRecord::shouldClearUserInfo());
}

// An account that no member is linked to and whose registration brings no store: the chooser goes over
// the binding screen, and completion takes both away with the login.
TEST_F(SocialLoginTest, ARegistrationWithoutAStoreChoosesOneOverTheBindingAndCompletionTakesBothAway) {
    defaults()->setPersistentDomain(Value::dictionary({{"access_token", Value("WB")}, {"open_id", Value("1000000001")}}),
                                    "sina");
    answer("member/thirdparty/login", R"({"code":201})");
    answer("member/thirdparty/register", loginReply(""));
    answer("member/bind/storecode", R"({"code":200})");
    serveStores();
    // Listening starts before the login opens, so a notification sent too early, before the store
    // is chosen, would be counted.
    HeardNotifications heard(applicationLoginStateDidChangeNotificationName);
    const auto login = openLogin();
    ASSERT_TRUE(driver.tap(login->sinaButton()));
    const auto binding = waitForBinding();
    ASSERT_TRUE(binding);
    ASSERT_TRUE(typeInto(binding->mobileTextField(), "13900139000"));
    ASSERT_TRUE(typeInto(binding->codeTextField(), "111111"));
    ASSERT_TRUE(driver.tap(binding->bindingButton()));

    ASSERT_TRUE(waitUntil([&] { return topAs<StoreListViewController_iPhone>() != nullptr; }));
    settle();
    const auto& stack = homeStack()->viewControllers();
    // The stack holds two screens below the login, then login, binding and chooser: 2 + 3 = 5.
    // Completion takes off the upper three and leaves 2.
    ASSERT_EQ(stack.size(), 5u);
    EXPECT_EQ(stack[2], login);
    EXPECT_EQ(stack[3], binding) << "the chooser lies over the binding screen";
    EXPECT_EQ(SessionRecord::loginType(), 3);
    // Until a store is bound the session counts as unfinished: it is marked for clearing and the
    // login change is not announced.
    EXPECT_TRUE(SessionRecord::shouldClearUserInfo());
    EXPECT_TRUE(heard.infos.empty());

    // The row has to be on screen before the tap, since the store list is filled by a reply of its
    // own.
    ASSERT_TRUE(waitUntil([&] { return driver.isOnScreen(driver.findText("Riverside")); }));
    ASSERT_TRUE(driver.tapText("Riverside"));
    ASSERT_TRUE(waitUntil([&] { return top() == askingScreen; }));
    settle();
    EXPECT_EQ(homeStack()->viewControllers().size(), 2u) << "login, binding and chooser gone";
    EXPECT_EQ(standIn.requestsTo("member/bind/storecode").at(0).parameterText, "member_id=4711&store_code=S-11");
    EXPECT_EQ(SessionRecord::storeCode(), "S-11");
    EXPECT_FALSE(SessionRecord::shouldClearUserInfo());
    // Announced once, after the binding of the store, and not a second time for the registration
    // before it.
    EXPECT_EQ(heard.infos.size(), 1u);
    EXPECT_EQ(analyticsEvents(), std::vector<std::string>{"EVENT_LOGIN_WITH_SINA"});
}

}  // namespace
