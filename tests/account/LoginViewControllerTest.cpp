/*
 * Drives the login screen through typing and taps against scripted replies, then checks the
 * request that went out, the session that was written and the screen left on top. A test scripts
 * its replies first, opens the login, acts on it, waits, and only then asserts, because a reply
 * must be in place before the tap that asks for it. Login replies differ in two ways that steer
 * the flow: a store code or none, and a flag that sends the member to set a password first. The
 * session record, the user defaults, the request log and the home stack are shared state, so tests
 * that loop over cases put them back between rounds.
 */
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "KZLibraries/KZLabel.h"
#include "account/BindingMobileViewController_iPhone.h"
#include "account/ForgotPasswordViewController_iPhone.h"
#include "account/LoginViewController_iPhone.h"
#include "account/SessionRecord.h"
#include "account/SettingPasswordViewController_iPhone.h"
#include "KZLibraries/Additions/NSDate+KZLibraries.h"
#include "account/SignInViewController_iPhone.h"
#include "common/WebViewController_iPhone.h"
#include "platform/clients/LocalQQ.h"
#include "platform/clients/LocalWeChat.h"
#include "platform/foundation/NSString.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIWebView.h"
#include "tests/account/SignInFixture.h"
#include "tests/core/SavedScreen.h"

namespace {

// Both helpers act on whatever login the test opened. The test must have scripted the login reply
// before calling them.
class LoginViewControllerTest : public SignInFixture {
protected:
    // Fills the SMS-code form and logs in.
    void logInWithCode(const std::shared_ptr<LoginViewController_iPhone>& login) {
        // ASSERT_TRUE returns from this helper only. When a step fails here the calling test still
        // runs on to its own next check, so a later failure may be just a consequence of this one.
        ASSERT_TRUE(typeInto(login->userNameTextField(), "13800138000"));
        ASSERT_TRUE(typeInto(login->codeTextField(), "123456"));
        ASSERT_TRUE(driver.tap(login->loginButton()));
    }
    // The chooser opens once the answers are in, some of them after a pause on the test clock: the
    // network is waited for in real time, the pause by moving the clock.
    std::shared_ptr<StoreListViewController_iPhone> waitForChooser() {
        // EXPECT_TRUE is used because ASSERT_TRUE does not compile in a function that returns a
        // value. The result is null when another screen is on top, so callers test it or wait on
        // something the chooser shows.
        EXPECT_TRUE(driver.runUntilQuiet());
        settle();
        return topAs<StoreListViewController_iPhone>();
    }
};

// The number rules the code button, while the login button needs both the number and the secret of
// the current mode.
TEST_F(LoginViewControllerTest, OpensInSMSModeWithBothButtonsDisabledUntilANumberAndACodeAreTyped) {
    const auto login = openLogin();
    ASSERT_TRUE(login);
    EXPECT_TRUE(login->isFastLoginMode());
    EXPECT_EQ(login->title(), localized("Login"));
    EXPECT_FALSE(login->loginButton()->isEnabled());
    EXPECT_FALSE(login->codeButton()->isEnabled());
    EXPECT_TRUE(driver.isOnScreen(login->codeTextField()));
    EXPECT_FALSE(driver.isOnScreen(login->passwordTextField()));

    // Ten digits are one short. The single "0" typed next goes into the field that still has the
    // focus and makes 13800138000, eleven digits, which is the moment the code button must switch
    // on.
    ASSERT_TRUE(typeInto(login->userNameTextField(), "1380013800"));
    EXPECT_FALSE(login->codeButton()->isEnabled());
    ASSERT_TRUE(driver.type("0"));
    EXPECT_TRUE(login->codeButton()->isEnabled());
    EXPECT_FALSE(login->loginButton()->isEnabled());
    // One character is enough for the login button, as the length of the code is not judged on
    // this screen.
    ASSERT_TRUE(typeInto(login->codeTextField(), "1"));
    EXPECT_TRUE(login->loginButton()->isEnabled());

    // The password mode asks for the password instead, and offers no code.
    ASSERT_TRUE(driver.tap(login->accountLoginButton()));
    // The login button goes off again because the password is still empty. The number is not typed
    // a second time, so it has to survive the change of mode for the button to come back on below.
    EXPECT_FALSE(login->isFastLoginMode());
    EXPECT_FALSE(login->loginButton()->isEnabled());
    EXPECT_FALSE(login->codeButton()->isEnabled());
    ASSERT_TRUE(typeInto(login->passwordTextField(), "secret"));
    EXPECT_TRUE(login->loginButton()->isEnabled());
    EXPECT_TRUE(login->passwordTextField()->isSecureTextEntry());
}

TEST_F(LoginViewControllerTest, AnSMSLoginWithAStoreCompletesBackToTheAskingScreen) {
    answer("member/fast/login", loginReply("S-9"));
    // The listener has to exist before the login starts, or a notification posted on completion
    // would be missed.
    HeardNotifications heard(applicationLoginStateDidChangeNotificationName);
    const auto login = openLogin();
    logInWithCode(login);
    ASSERT_TRUE(waitUntil([&] { return top() == askingScreen; }));

    // at(0) throws when nothing was logged, which fails the test instead of reading a request that
    // is not there.
    const auto request = standIn.requestsTo("member/fast/login").at(0);
    EXPECT_EQ(request.path, "/v2.1/member/fast/login");
    // The platform sent here comes back as the login type of the session: 6 for an SMS code, as
    // checked below, and 1 for a password in the next test.
    EXPECT_EQ(request.parameterText, "platform=6&phone=13800138000&captcha=123456");
    EXPECT_TRUE(SessionRecord::isSignedIn());
    EXPECT_EQ(SessionRecord::userId(), 4711);
    EXPECT_EQ(SessionRecord::storeCode(), "S-9");
    EXPECT_EQ(SessionRecord::loginType(), 6);
    EXPECT_EQ(heard.infos.size(), 1u);
    // The whole list is compared, so an event counted twice fails as well as a missing one.
    EXPECT_EQ(analyticsEvents(), std::vector<std::string>{"EVENT_LOGIN_WITH_LUMEN"});
    // The code goes out in the request but must not be left behind in storage once the login is
    // done.
    expectNowhereStored({"123456"});
}

TEST_F(LoginViewControllerTest, APasswordLoginSendsPlatformOneAndAnotherCodeShowsTheMessage) {
    // The refusal arrives as a normal reply whose code is not 200, so its message has to be shown.
    // A broken connection is a different road, covered by the transport test at the end.
    answer("member/login", R"({"code":40001,"message":"Wrong password"})");
    const auto login = openLogin();
    ASSERT_TRUE(driver.tap(login->accountLoginButton()));
    ASSERT_TRUE(typeInto(login->userNameTextField(), "13800138000"));
    // The blanks around the password are there to be trimmed, and the "!" to be escaped: " s3cr3t!
    // " must go out as s3cr3t%21.
    ASSERT_TRUE(typeInto(login->passwordTextField(), " s3cr3t! "));
    ASSERT_TRUE(driver.tap(login->loginButton()));
    ASSERT_TRUE(waitForRequests("member/login"));
    // The request is logged before its reply has been handled, so the tip needs a wait of its own.
    ASSERT_TRUE(waitUntil([] { return tipText() == "Wrong password"; }));
    settle();
    EXPECT_EQ(standIn.requestsTo("member/login").at(0).parameterText, "platform=1&phone=13800138000&password=s3cr3t%21");
    EXPECT_EQ(top(), login);
    EXPECT_FALSE(SessionRecord::record());

    // The new answer takes the place of the refusal for the same path. The form is left as it was,
    // so a second tap on the button alone must be enough to log in.
    answer("member/login", loginReply("S-9"));
    ASSERT_TRUE(driver.tap(login->loginButton()));
    ASSERT_TRUE(waitUntil([&] { return top() == askingScreen; }));
    EXPECT_EQ(SessionRecord::loginType(), 1);
    // Two attempts were made and one event is expected, so the refused one must not have been
    // counted.
    EXPECT_EQ(analyticsEvents(), std::vector<std::string>{"EVENT_LOGIN_WITH_LUMEN"});
    expectNowhereStored({"s3cr3t!"});
}

TEST_F(LoginViewControllerTest, AMemberWithoutPasswordOrStoreSetsOneChoosesAStoreAndIsBound) {
    // An empty store code together with the flag 1 gives the longest road: set a password, choose
    // a store, bind it, and only then complete.
    answer("member/fast/login", loginReply("", 1));
    answer("member/set/pwd", R"({"code":200,"message":"Password set"})");
    answer("member/bind/storecode", R"({"code":200})");
    serveStores();
    HeardNotifications heard(applicationLoginStateDidChangeNotificationName);
    const auto login = openLogin();
    logInWithCode(login);

    ASSERT_TRUE(waitUntil([&] { return topAs<SettingPasswordViewController_iPhone>() != nullptr; }));
    settle();
    const auto setting = topAs<SettingPasswordViewController_iPhone>();
    // The code typed at the login is handed on to this screen, because the request that sets the
    // password has to send it again as its captcha.
    EXPECT_EQ(setting->captcha(), "123456");
    // The session is only provisional from here on. The mark stays until a store is bound and is
    // checked to be gone at the end of the test.
    EXPECT_TRUE(SessionRecord::shouldClearUserInfo());
    ASSERT_TRUE(typeInto(setting->passwordTextField(), "abcdef"));
    ASSERT_TRUE(typeInto(setting->confirmTextField(), "abcdef"));
    ASSERT_TRUE(driver.tap(setting->confirmButton()));
    ASSERT_TRUE(waitForRequests("member/set/pwd"));
    EXPECT_EQ(standIn.requestsTo("member/set/pwd").at(0).parameterText,
              "member_id=4711&password=abcdef&phone=13800138000&captcha=123456&platform=6");

    // The set password's 0.3 s, then the chooser in place of the setting screen.
    const auto chooser = waitForChooser();
    ASSERT_TRUE(chooser);
    const auto& stack = homeStack()->viewControllers();
    // The login sits at index 2 and the chooser at index 3. A password screen left underneath the
    // chooser would make the stack five deep.
    ASSERT_EQ(stack.size(), 4u);
    EXPECT_EQ(stack[2], login);
    // The password alone does not complete the login, so nobody may be told of it before the store
    // is bound.
    EXPECT_TRUE(heard.infos.empty());

    // The chooser is on screen before its list has arrived, so the row is waited for separately.
    ASSERT_TRUE(waitUntil([&] { return driver.isOnScreen(driver.findText("Riverside")); }));
    ASSERT_TRUE(driver.tapText("Riverside"));
    ASSERT_TRUE(waitUntil([&] { return top() == askingScreen; }));
    // Riverside is the row that carries the code S-11 in the served list. The same code must end
    // up in the request and in the session.
    EXPECT_EQ(standIn.requestsTo("member/bind/storecode").at(0).parameterText, "member_id=4711&store_code=S-11");
    EXPECT_EQ(SessionRecord::storeCode(), "S-11");
    EXPECT_FALSE(SessionRecord::shouldClearUserInfo());
    EXPECT_EQ(heard.infos.size(), 1u);
    expectNowhereStored({"123456", "abcdef"});
}

TEST_F(LoginViewControllerTest, ABindingAnsweredWith201BlocksEveryTouchForFourSecondsThenCompletes) {
    // No store and no password flag, so the chooser follows the login directly.
    answer("member/fast/login", loginReply(""));
    answer("member/bind/storecode", R"({"code":201,"message":"Your store is now Riverside"})");
    serveStores();
    const auto login = openLogin();
    logInWithCode(login);
    ASSERT_TRUE(waitForChooser());
    ASSERT_TRUE(waitUntil([&] { return driver.isOnScreen(driver.findText("Riverside")); }));

    ASSERT_TRUE(driver.tapText("Riverside"));
    // Waiting for the block to begin gives the clock steps below a known starting point, since the
    // 201 reply comes in real time.
    ASSERT_TRUE(waitUntil([&] { return login->isBlockingTouches(); }));
    // A block of someone else's, begun meanwhile, must outlive this one.
    UIApplication::sharedApplication()->beginIgnoringInteractionEvents();
    // The message stays readable during the block, which is why the login does not complete at
    // once as it does after a 200.
    EXPECT_EQ(tipText(), "Your store is now Riverside");
    EXPECT_FALSE(driver.tapText("Harbour"));
    // The steps of 3.9 s and 0.2 s lie on either side of the four seconds. At 3.9 s the store must
    // still be unwritten and touches refused; at 4.1 s the binding must be complete.
    driver.pump(3.9);
    EXPECT_TRUE(SessionRecord::storeCode().empty());
    EXPECT_FALSE(driver.tapText("Harbour"));
    driver.pump(0.2);
    settle();
    EXPECT_EQ(SessionRecord::storeCode(), "S-11");
    EXPECT_EQ(top(), askingScreen);
    // Blocks are counted in begin and end pairs. The login may end only its own, so touches stay
    // ignored until the test ends the one it began.
    EXPECT_TRUE(touchesIgnored()) << "the outer block is still held";
    UIApplication::sharedApplication()->endIgnoringInteractionEvents();
    EXPECT_FALSE(touchesIgnored());
    // Neither tap on Harbour may have got through, as each would have sent a binding of its own.
    EXPECT_EQ(standIn.requestsTo("member/bind/storecode").size(), 1u);
}

TEST_F(LoginViewControllerTest, ABindingReplyAfterTheSessionWasDiscardedWritesAndCompletesNothing) {
    answer("member/fast/login", loginReply(""));
    // The reply is held for five seconds of the test clock, which leaves room to discard the
    // session while the request is under way.
    standIn.on("member/bind/storecode",
               [](const StandInRequest&) { return Reply::json(R"({"code":200})").delayedOnClock(5); });
    serveStores();
    HeardNotifications heard(applicationLoginStateDidChangeNotificationName);
    const auto login = openLogin();
    logInWithCode(login);
    ASSERT_TRUE(waitForChooser());
    ASSERT_TRUE(waitUntil([&] { return driver.isOnScreen(driver.findText("Riverside")); }));
    ASSERT_TRUE(driver.tapText("Riverside"));
    // Without this wait the session could be gone before the request was sent, and the late reply
    // would not be tested at all.
    ASSERT_TRUE(waitUntil([&] { return standIn.heldReplies() == 1; }));
    // A forced logout meanwhile.
    SessionRecord::discardSessionWithoutStore();
    driver.pump(5);
    // The checks below expect that nothing happened, so they mean something only once the engine
    // has finished with the reply.
    ASSERT_TRUE(waitUntil([] { return KZRequestEngine::sharedRequestQueue().operationCount() == 0; }));
    settle();
    // The whole "user" domain must be absent. Writing the store code alone would create it again,
    // and it would look like a session without a user.
    EXPECT_FALSE(defaults()->persistentDomainForName("user")) << "no session holding only a store";
    EXPECT_TRUE(heard.infos.empty());
    EXPECT_TRUE(analyticsEvents().empty());
    EXPECT_TRUE(topAs<StoreListViewController_iPhone>());
}

TEST_F(LoginViewControllerTest, AStoreWithoutIdIsIgnored) {
    answer("member/fast/login", loginReply(""));
    serveStores();
    const auto login = openLogin();
    logInWithCode(login);
    const auto chooser = waitForChooser();
    ASSERT_TRUE(waitUntil([&] { return driver.isOnScreen(driver.findText(localized("LocatingFaild"))); }));
    // This row stands for no store, so tapping it must neither bind anything nor leave the
    // chooser.
    ASSERT_TRUE(driver.tapText(localized("LocatingFaild")));
    // The chooser's callback is called directly, as the served list has no such entry. The name is
    // filled in and only the id is empty, so it is the id that decides.
    login->didSelectStoreWithInfo(*chooser, Value::dictionary({{"mall_id", Value("")}, {"name", Value("x")}}));
    // A request sent by mistake gets the time to show up in the log before the log is checked to
    // be empty.
    driver.runUntilQuiet();
    EXPECT_TRUE(standIn.requestsTo("member/bind/storecode").empty());
    EXPECT_EQ(top(), chooser);
}

TEST_F(LoginViewControllerTest, APresentedLoginIsDismissedOnCompletion) {
    answer("member/fast/login", loginReply("S-9"));
    // Here the login is the root of a navigation controller of its own, so completion has no
    // screen to pop back to and must dismiss the whole presentation.
    auto login = make<LoginViewController_iPhone>();
    auto presented = make<UINavigationController>(&UINavigationController::initWithRootViewController, login);
    homeStack()->presentViewController(presented, false);
    settle();
    logInWithCode(login);
    ASSERT_TRUE(waitUntil([&] { return SessionRecord::isSignedIn(); }));
    settle();
    // UIKit may let an enclosing controller carry out a presentation, so both the home stack and
    // the shell are checked.
    EXPECT_FALSE(homeStack()->presentedViewController());
    EXPECT_FALSE(shell->presentedViewController());
}

TEST_F(LoginViewControllerTest, CompletionPutsTheSessionIntoTheFirstTokenOfTheWebAgentOnly) {
    answer("member/fast/login", loginReply("S-9"));
    // The same placeholder stands in the agent twice, so replacing every occurrence would show in
    // the result as a changed second token.
    defaults()->registerDefaults(Value::dictionary(
        {{"UserAgent", Value("Mozilla/5.0 Lumenbay(null/null/null/iOS) Lumenbay(null/null/null/iOS)")}}));
    logInWithCode(openLogin());
    ASSERT_TRUE(waitUntil([&] { return top() == askingScreen; }));
    // The three nulls become the user id, the access token and the phone number of the session, in
    // this order, while "iOS" stays.
    EXPECT_EQ(defaults()->stringForKey("UserAgent").value_or(""),
              "Mozilla/5.0 Lumenbay(4711/T0K3N/13800138000/iOS) Lumenbay(null/null/null/iOS)");
}

TEST_F(LoginViewControllerTest, ForgotPasswordIsHandedOnlyANumberOfElevenDigits) {
    struct Case {
        const char* typed;
        const char* handed;
    };
    // Eleven digits are handed over as typed. With ten digits the screen must still open, only
    // with an empty number.
    const Case cases[] = {{"13800138000", "13800138000"}, {"1380013800", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto login = openLogin();
        ASSERT_TRUE(driver.tap(login->accountLoginButton()));
        ASSERT_TRUE(typeInto(login->userNameTextField(), c.typed));
        ASSERT_TRUE(driver.tap(login->forgotButton()));
        settle();
        const auto forgot = topAs<ForgotPasswordViewController_iPhone>();
        ASSERT_TRUE(forgot);
        EXPECT_EQ(forgot->defaultMobileNumber(), c.handed);
        EXPECT_EQ(forgot->mobileTextField()->text(), c.handed);
        // The next round opens a login of its own, so the screens of this one are taken off first.
        homeStack()->popToRootViewControllerAnimated(false);
    }
    // Inside the first 20 days "12" passes the login's own rule, but is no number to hand over.
    ManualClock::installNew(KZLibraries::dateFromString("2016-05-20 12:00:00", "yyyy-MM-dd HH:mm:ss")->timeIntervalSince1970);
    const auto login = openLogin();
    ASSERT_TRUE(driver.tap(login->accountLoginButton()));
    ASSERT_TRUE(typeInto(login->userNameTextField(), "12"));
    ASSERT_TRUE(driver.tap(login->forgotButton()));
    driver.pump(1);
    ASSERT_TRUE(topAs<ForgotPasswordViewController_iPhone>());
    EXPECT_EQ(topAs<ForgotPasswordViewController_iPhone>()->defaultMobileNumber(), "");
}

TEST_F(LoginViewControllerTest, ThePrivacyLinkOpensThePolicyPageEvenWhenTheTouchEndsOffTheLink) {
    const auto login = openLogin();
    const auto label = login->privacyLabel();
    // The link is located by searching the localized tip for the localized link text, so the test
    // does not depend on a fixed character position.
    const NSRange link = NSString::rangeOfString(localized("QuicklyLoginTip"), localized("SignInPrivacyAndTerms"));
    const auto centreOf = [&](NSUInteger index) {
        // Converting to a null view gives window coordinates, which are the ones a finger is
        // pressed at.
        const CGRect box = label->convertRectToView(label->rectForCharAtIndex(static_cast<NSInteger>(index)), nullptr);
        return CGPointMake(CGRectGetMidX(box), CGRectGetMidY(box));
    };
    // Down on the link's first letter, up on the word before it (too short a move to scroll).
    auto finger = driver.press(centreOf(link.location));
    ASSERT_TRUE(finger->isDown());
    // Two characters back skips the blank before the link and lands in the previous word. The
    // index is unsigned, so the link must not begin before index 2.
    ASSERT_TRUE(finger->moveTo(centreOf(link.location - 2)));
    finger->lift();
    settle();
    const auto web = topAs<WebViewController_iPhone>();
    ASSERT_TRUE(web);
    EXPECT_EQ(web->linkUrl(), standIn.baseURL() + "/v2.1/copyright.html");
    EXPECT_TRUE(web->hidesBottomBarWhenPushed());
}

TEST_F(LoginViewControllerTest, SignInNowOpensSignUpAndBackLeavesTheLogin) {
    const auto login = openLogin();
    ASSERT_TRUE(driver.tap(login->accountLoginButton()));
    ASSERT_TRUE(driver.tap(login->signInButton()));
    settle();
    ASSERT_TRUE(topAs<SignInViewController_iPhone>());
    homeStack()->popViewControllerAnimated(false);
    settle();
    // The action is called directly and needs some view as its sender; the login button merely
    // fills that place.
    ASSERT_TRUE(login->backButtonAction(login->loginButton().get()));
    settle();
    EXPECT_EQ(top(), askingScreen);
}

TEST_F(LoginViewControllerTest, LeavingThePasswordSettingByItsBackButtonKeepsTheSessionWithoutCompletion) {
    // The member has a store already, so the password is the only step between this login and its
    // completion.
    answer("member/fast/login", loginReply("S-9", 1));
    HeardNotifications heard(applicationLoginStateDidChangeNotificationName);
    const auto login = openLogin();
    logInWithCode(login);
    ASSERT_TRUE(waitUntil([&] { return topAs<SettingPasswordViewController_iPhone>() != nullptr; }));
    settle();
    const auto setting = topAs<SettingPasswordViewController_iPhone>();
    // The bar item wraps a custom view, and that view is what takes the tap.
    ASSERT_TRUE(driver.tap(setting->navigationItem()->leftBarButtonItem()->customView()));
    settle();
    EXPECT_EQ(top(), login);
    EXPECT_TRUE(SessionRecord::isSignedIn());
    // Leaving is no logout: the session and its store stay, and only the notification and the
    // event of a completed login are held back.
    EXPECT_EQ(SessionRecord::storeCode(), "S-9");
    EXPECT_TRUE(heard.infos.empty()) << "no completion";
    EXPECT_TRUE(analyticsEvents().empty());
    EXPECT_TRUE(standIn.requestsTo("member/set/pwd").empty());
}

// A request that never answers ends the wait and leaves the screen that sent it as it was, the member
// signed out, on every road of signing in.
TEST_F(LoginViewControllerTest, ATransportFailureEndsTheWaitAndKeepsTheScreenOnEveryRoad) {
    // Each road names the path that is to fail and a function that walks there from a fresh login.
    // The function returns the screen that sends the request, which must still be on top
    // afterwards, or null when it was not reached. The lambdas spell out their return type because
    // they return pointers of different classes.
    const struct {
        const char* road;
        const char* path;
        std::function<std::shared_ptr<UIViewController>(const std::shared_ptr<LoginViewController_iPhone>&)> go;
    } cases[] = {
        {"SMS-code login", "member/fast/login",
         [this](const auto& login) -> std::shared_ptr<UIViewController> {
             logInWithCode(login);
             return login;
         }},
        {"password login", "member/login",
         [this](const auto& login) -> std::shared_ptr<UIViewController> {
             EXPECT_TRUE(driver.tap(login->accountLoginButton()));
             EXPECT_TRUE(typeInto(login->userNameTextField(), "13800138000"));
             EXPECT_TRUE(typeInto(login->passwordTextField(), "s3cr3t"));
             EXPECT_TRUE(driver.tap(login->loginButton()));
             return login;
         }},
        {"social login", "member/thirdparty/login",
         [this](const auto& login) -> std::shared_ptr<UIViewController> {
             // The stored token and id let the tap go straight on to the request of the social
             // login.
             defaults()->setPersistentDomain(
                 Value::dictionary({{"access_token", Value("WB")}, {"open_id", Value("1000000001")}}), "sina");
             EXPECT_TRUE(driver.tap(login->sinaButton()));
             return login;
         }},
        {"social registration", "member/thirdparty/register",
         [this](const auto& login) -> std::shared_ptr<UIViewController> {
             // The social login road before this one left the same path closing its connection, so
             // it has to answer again. The code 201 means the account is not bound yet and leads
             // to the binding screen, whose own request is the one that fails.
             answer("member/thirdparty/login", R"({"code":201})");
             defaults()->setPersistentDomain(
                 Value::dictionary({{"access_token", Value("WB")}, {"open_id", Value("1000000001")}}), "sina");
             EXPECT_TRUE(driver.tap(login->sinaButton()));
             // The outcome of this wait is not checked here. If the screen never came, the null
             // returned below fails the loop's assertion.
             waitUntil([&] { return topAs<BindingMobileViewController_iPhone>() != nullptr; });
             settle();
             const auto binding = topAs<BindingMobileViewController_iPhone>();
             if (!binding) return nullptr;
             EXPECT_TRUE(typeInto(binding->mobileTextField(), "13900139000"));
             EXPECT_TRUE(typeInto(binding->codeTextField(), "111111"));
             EXPECT_TRUE(driver.tap(binding->bindingButton()));
             return binding;
         }},
        {"sign-up", "member/register",
         [this](const auto& login) -> std::shared_ptr<UIViewController> {
             EXPECT_TRUE(driver.tap(login->accountLoginButton()));
             EXPECT_TRUE(driver.tap(login->signInButton()));
             settle();
             const auto signUp = topAs<SignInViewController_iPhone>();
             if (!signUp) return nullptr;
             EXPECT_TRUE(typeInto(signUp->mobileTextField(), "13800138000"));
             EXPECT_TRUE(typeInto(signUp->passwordTextField(), "abcdef"));
             EXPECT_TRUE(typeInto(signUp->codeTextField(), "135790"));
             EXPECT_TRUE(driver.tap(signUp->signInButton()));
             return signUp;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.road);
        // Requests of the previous road would otherwise satisfy the wait for this one.
        standIn.clearRequests();
        standIn.on(c.path, [](const StandInRequest&) { return Reply::closeConnection(); });
        const auto screen = c.go(openLogin());
        ASSERT_TRUE(screen);
        ASSERT_TRUE(waitForRequests(c.path));
        // An empty queue shows that the failure has been delivered, so the checks below do not run
        // too early.
        ASSERT_TRUE(waitUntil([] { return KZRequestEngine::sharedRequestQueue().operationCount() == 0; }));
        settle();
        EXPECT_EQ(top(), screen);
        EXPECT_FALSE(ProgressHUD_iPhone::sharedHUD()->superview()) << "the wait ended";
        EXPECT_FALSE(touchesIgnored());
        EXPECT_FALSE(SessionRecord::record());
        // A broken connection shows no message, unlike a refusal, which brings its own text.
        EXPECT_EQ(tipText(), "");
        homeStack()->popToRootViewControllerAnimated(false);
        settle();
        // Credentials left here would carry over into the next road.
        defaults()->removePersistentDomainForName("sina");
    }
}

}  // namespace
