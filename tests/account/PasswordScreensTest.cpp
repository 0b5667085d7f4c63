#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "account/ForgotPasswordViewController_iPhone.h"
#include "account/LoginViewController_iPhone.h"
#include "account/ResetPasswordViewController_iPhone.h"
#include "account/SessionRecord.h"
#include "account/SettingPasswordViewController_iPhone.h"
#include "account/SignInViewController_iPhone.h"
#include "common/AlertView_iPhone.h"
#include "platform/graphics/UIImage.h"
#include "tests/account/SignInFixture.h"

namespace {

// Hears the password-setting screen.
class SettingListener : public SettingPasswordViewController_iPhoneDelegate {
public:
    void settingPasswordViewControllerDidDissmiss(SettingPasswordViewController_iPhone&) override { ++dismissals; }
    int dismissals = 0;
};

// Shared steps for the tests below: pushing a screen on the home stack, opening the setting and
// sign-up screens, and filling in their forms.
class PasswordScreensTest : public SignInFixture {
protected:
    template <class Screen>
    std::shared_ptr<Screen> push(std::shared_ptr<Screen> screen) {
        // Has to be set before the push, because the navigation controller looks at it while
        // pushing.
        screen->setHidesBottomBarWhenPushed(true);
        homeStack()->pushViewController(screen, false);
        settle();
        return screen;
    }
    std::shared_ptr<SettingPasswordViewController_iPhone> openSetting() {
        auto setting = make<SettingPasswordViewController_iPhone>();
        // Set by hand in place of an earlier screen; the same value is expected as captcha=246810
        // in the request.
        setting->setCaptcha("246810");
        setting->setDelegate(listener);
        return push(setting);
    }
    void typePasswords(const std::shared_ptr<SettingPasswordViewController_iPhone>& setting, const std::string& first,
                       const std::string& second) {
        // Cleared first, because one test runs several pairs through the same two fields.
        setting->passwordTextField()->setText("");
        setting->confirmTextField()->setText("");
        ASSERT_TRUE(typeInto(setting->passwordTextField(), first));
        ASSERT_TRUE(typeInto(setting->confirmTextField(), second));
    }
    // The sign-up form filled in, as the test says.
    void fillSignUp(const std::shared_ptr<SignInViewController_iPhone>& signUp, const std::string& password) {
        ASSERT_TRUE(typeInto(signUp->mobileTextField(), "13800138000"));
        ASSERT_TRUE(typeInto(signUp->passwordTextField(), password));
        ASSERT_TRUE(typeInto(signUp->codeTextField(), "135790"));
    }
    // Going through the login leaves a login screen below the sign-up, which the tests about
    // returning to it or past it rely on. ASSERT macros need a void function, so a tap that goes
    // wrong here shows only in the returned pointer.
    std::shared_ptr<SignInViewController_iPhone> openSignUpFromLogin() {
        const auto login = openLogin();
        driver.tap(login->accountLoginButton());
        driver.tap(login->signInButton());
        settle();
        return topAs<SignInViewController_iPhone>();
    }

    // GoogleTest builds a new fixture for each test, so the dismissal count starts at 0 every
    // time.
    std::shared_ptr<SettingListener> listener = std::make_shared<SettingListener>();
};

// Password setting.

TEST_F(PasswordScreensTest, SettingAPasswordChecksLengthAndEqualityOfTheTrimmedTexts) {
    answer("member/set/pwd", R"({"code":200,"message":"Password set"})");
    // The member_id and phone expected in the request below come from this record, not from
    // anything typed.
    defaults()->setPersistentDomain(
        Value::dictionary({{"user_id", Value("4711")}, {"access_token", Value("T")}, {"phone", Value("13800138000")}}), "user");
    const auto setting = openSetting();
    EXPECT_EQ(setting->title(), localized("SetPassword"));

    typePasswords(setting, "abcde", "abcde");
    EXPECT_FALSE(setting->confirmButton()->isEnabled()) << "five characters never get further";
    // The two texts are equal, so the length of 17 is the one rule broken here. The next pair
    // turns this round: a good length, but a different last letter.
    typePasswords(setting, "abcdefghijklmnopq", "abcdefghijklmnopq");
    ASSERT_TRUE(driver.tap(setting->confirmButton()));
    EXPECT_EQ(tipText(), localized("OldPasswordLengthIsInvalid"));
    typePasswords(setting, "abcdef", "abcdeg");
    ASSERT_TRUE(driver.tap(setting->confirmButton()));
    EXPECT_EQ(tipText(), localized("ConfirmPassworfIsNotEqualsWithTheNewPassword"));
    driver.runUntilQuiet();
    EXPECT_TRUE(standIn.requestsTo("member/set/pwd").empty());

    // Spaces around count for nothing.
    typePasswords(setting, " abcdef ", "abcdef");
    ASSERT_TRUE(driver.tap(setting->confirmButton()));
    ASSERT_TRUE(waitForRequests("member/set/pwd"));
    EXPECT_EQ(standIn.requestsTo("member/set/pwd").at(0).parameterText,
              "member_id=4711&password=abcdef&phone=13800138000&captcha=246810&platform=6");
    ASSERT_TRUE(waitUntil([&] { return setting->isBlockingTouches(); }));
    EXPECT_EQ(tipText(), "Password set");
    // Success is reported in two steps. While the tip shows and touches are blocked the delegate
    // has heard nothing; 0.3 seconds later the block is gone and it has been told once.
    EXPECT_EQ(listener->dismissals, 0);
    driver.pump(0.3);
    EXPECT_FALSE(setting->isBlockingTouches());
    EXPECT_FALSE(touchesIgnored());
    EXPECT_EQ(listener->dismissals, 1);
    expectNowhereStored({"abcdef", "246810"});
}

TEST_F(PasswordScreensTest, SkippingSendsNothingAndARefusalKeepsTheScreen) {
    answer("member/set/pwd", R"({"code":500,"message":"Code expired"})");
    const auto setting = openSetting();
    typePasswords(setting, "abcdef", "abcdef");
    ASSERT_TRUE(driver.tap(setting->confirmButton()));
    ASSERT_TRUE(waitUntil([] { return tipText() == "Code expired"; }));
    settle();
    EXPECT_EQ(listener->dismissals, 0);
    EXPECT_EQ(top(), setting);
    // The refusal must leave the screen usable, so skipping still works and is what finally tells
    // the delegate.
    ASSERT_TRUE(driver.tap(setting->skipButton()));
    EXPECT_EQ(listener->dismissals, 1);
    // This one request is the refused one from the confirm button; skipping added none.
    EXPECT_EQ(standIn.requestsTo("member/set/pwd").size(), 1u);
}

TEST_F(PasswordScreensTest, TheSettingScreensBlockEndsWithTheScreenAndLeavesAnOuterBlock) {
    answer("member/set/pwd", R"({"code":200,"message":"ok"})");
    auto setting = openSetting();
    typePasswords(setting, "abcdef", "abcdef");
    ASSERT_TRUE(driver.tap(setting->confirmButton()));
    ASSERT_TRUE(waitUntil([&] { return setting->isBlockingTouches(); }));
    // Begins after the screen's own block, so two are open at this point. If the screen closed
    // more than its own, the first check below would fail; if it left its own open, the last one
    // would.
    UIApplication::sharedApplication()->beginIgnoringInteractionEvents();
    homeStack()->popViewControllerAnimated(false);
    // Popping takes the screen off the stack, but the test still holds a reference; dropping it
    // lets the screen go away while its delayed dismissal is pending.
    setting.reset();
    settle();
    EXPECT_TRUE(touchesIgnored());
    UIApplication::sharedApplication()->endIgnoringInteractionEvents();
    EXPECT_FALSE(touchesIgnored());
    // The success was already showing, yet a screen that has gone must not report a dismissal
    // afterwards.
    EXPECT_EQ(listener->dismissals, 0);
}

// Sign-up.

TEST_F(PasswordScreensTest, SignUpRefusesItsFormInOrderAndSendsNothing) {
    const auto signUp = push(make<SignInViewController_iPhone>());
    // The agreement starts out ticked, so a user who leaves it alone can sign up; the empty form
    // is what keeps the button disabled.
    EXPECT_TRUE(signUp->agreeButton()->isSelected());
    EXPECT_FALSE(signUp->signInButton()->isEnabled());
    struct Case {
        const char* password;
        bool agree;
        const char* tip;
    };
    // Unlike the setting screen, the button can be tapped with five characters here, and the tip
    // explains the refusal. The last row has a valid password, so the missing agreement is the one
    // thing left to refuse.
    const Case cases[] = {
        {"abcdefghijklmnopq", true, "PasswordLengthIsInvalid"},
        {"abcde", true, "PasswordLengthIsInvalid"},
        {"abcdef", false, "PleaseAgreeThePrivacyAndTerms"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password);
        for (const auto& field : {signUp->mobileTextField(), signUp->passwordTextField(), signUp->codeTextField()})
            field->setText("");
        fillSignUp(signUp, c.password);
        // The tick carries over from one case to the next, so it is tapped only when it differs
        // from what the case wants. That happens in the third case alone.
        if (signUp->agreeButton()->isSelected() != c.agree) {
            ASSERT_TRUE(driver.tap(signUp->agreeButton()));
        }
        ASSERT_TRUE(driver.tap(signUp->signInButton()));
        EXPECT_EQ(tipText(), localized(c.tip));
    }
    driver.runUntilQuiet();
    EXPECT_TRUE(standIn.requestsTo("member/register").empty());
}

TEST_F(PasswordScreensTest, ARegisteredNumberOffersTheLoginOrAnotherNumber) {
    // The reply is held for one second of the driven clock, which leaves time to see the touch
    // block while the request is under way.
    standIn.on("member/register", [](const StandInRequest&) {
        return Reply::json(R"({"code":40004,"message":"This number has an account"})").delayedOnClock(1);
    });
    const auto signUp = openSignUpFromLogin();
    ASSERT_TRUE(signUp);
    fillSignUp(signUp, "abcdef");
    ASSERT_TRUE(driver.tap(signUp->signInButton()));
    EXPECT_TRUE(signUp->isBlockingTouches());
    // Waits until the server holds the reply before moving the clock; pumping earlier could use up
    // the second before the delay has begun.
    ASSERT_TRUE(driver.runUntil([&] { return standIn.heldReplies() == 1; }));
    driver.pump(1);
    ASSERT_TRUE(waitUntil([&] { return !signUp->isBlockingTouches(); }));
    settle();
    EXPECT_TRUE(driver.isOnScreen(driver.findText("This number has an account")));
    EXPECT_EQ(standIn.requestsTo("member/register").at(0).parameterText,
              "phone=13800138000&password=abcdef&captcha=135790&platform=1");
    // The first way out: the question closes, the sign-up stays on top and the number field gets
    // the focus, ready for a correction.
    ASSERT_TRUE(driver.tapText(localized("ChangeMobileNumber")));
    settle();
    EXPECT_TRUE(signUp->mobileTextField()->isFirstResponder());
    EXPECT_EQ(top(), signUp);

    // The form is still filled in, so the same tap raises the question again and the second way
    // out can be tried.
    standIn.clearRequests();
    ASSERT_TRUE(driver.tap(signUp->signInButton()));
    ASSERT_TRUE(driver.runUntil([&] { return standIn.heldReplies() == 1; }));
    driver.pump(1);
    ASSERT_TRUE(waitUntil([&] { return !signUp->isBlockingTouches(); }));
    settle();
    ASSERT_TRUE(driver.tapText(localized("GoToLogin")));
    settle();
    // topAs looks at the type, so this shows that a login screen is on top, not that it is the one
    // opened at the start.
    EXPECT_TRUE(topAs<LoginViewController_iPhone>());
    expectNowhereStored({"abcdef", "135790"});
}

TEST_F(PasswordScreensTest, ACodeRequestForARegisteredNumberShowsTheSameChoice) {
    answer("member/sms/captcha", R"({"code":40004,"message":"Already signed up"})");
    const auto signUp = push(make<SignInViewController_iPhone>());
    ASSERT_TRUE(typeInto(signUp->mobileTextField(), "13800138000"));
    ASSERT_TRUE(driver.tap(signUp->codeButton()));
    // A granted code would leave the button counting down. A registered number gives it back, so
    // another number can be tried at once.
    ASSERT_TRUE(waitUntil([&] { return signUp->codeButton()->isEnabled(); }));
    settle();
    EXPECT_TRUE(driver.isOnScreen(driver.findText("Already signed up")));
    // The message belongs to the question with its two choices and must not appear as a passing
    // tip as well.
    EXPECT_NE(tipText(), "Already signed up");
    EXPECT_EQ(standIn.requestsTo("member/sms/captcha").at(0).parameterText, "phone=13800138000&sms_template=1001");
    EXPECT_TRUE(signUp->codeButton()->isEnabled());
    ASSERT_TRUE(driver.tapText(localized("ChangeMobileNumber")));
}

TEST_F(PasswordScreensTest, SignUpWithoutAStoreChoosesOneAndLeavesPastTheLogin) {
    // The empty argument stands for an account without a store, which is why a store chooser
    // follows the registration instead of the end of the flow.
    answer("member/register", loginReply(""));
    answer("member/bind/storecode", R"({"code":201,"message":"Bound to Riverside"})");
    serveStores();
    // Created before the flow starts, so the single notification expected at the end covers the
    // whole way from the login to the bound store.
    HeardNotifications heard(applicationLoginStateDidChangeNotificationName);
    const auto signUp = openSignUpFromLogin();
    fillSignUp(signUp, "abcdef");
    ASSERT_TRUE(driver.tap(signUp->signInButton()));
    ASSERT_TRUE(waitUntil([&] { return topAs<StoreListViewController_iPhone>() != nullptr; }));
    settle();
    // The session is already stored while the chooser is open, but marked to be cleared. Binding a
    // store removes the mark; the next test leaves without choosing and loses the session.
    EXPECT_EQ(SessionRecord::loginType(), 1);
    EXPECT_TRUE(SessionRecord::shouldClearUserInfo());
    ASSERT_TRUE(waitUntil([&] { return driver.isOnScreen(driver.findText("Harbour")); }));
    ASSERT_TRUE(driver.tapText("Harbour"));
    // The block belongs to the sign-up screen, although the tap was made in the chooser above it.
    ASSERT_TRUE(waitUntil([&] { return signUp->isBlockingTouches(); }));
    // The block lasts two seconds: at 1.9 it still holds, and the further 0.2 makes 2.1, when it
    // has ended.
    driver.pump(1.9);
    EXPECT_TRUE(touchesIgnored());
    driver.pump(0.2);
    settle();
    EXPECT_FALSE(touchesIgnored());
    // The chooser, the sign-up and the login are all left behind in one go, back to the screen
    // that asked for the login.
    EXPECT_EQ(top(), askingScreen);
    EXPECT_EQ(SessionRecord::storeCode(), "S-12");
    EXPECT_FALSE(SessionRecord::shouldClearUserInfo());
    EXPECT_EQ(heard.infos.size(), 1u);
    EXPECT_EQ(analyticsEvents(), std::vector<std::string>{"EVENT_SIGN_IN"});
    expectNowhereStored({"abcdef", "135790"});
}

TEST_F(PasswordScreensTest, LeavingTheChooserAfterSignUpDiscardsTheNewSession) {
    answer("member/register", loginReply(""));
    serveStores();
    const auto signUp = openSignUpFromLogin();
    fillSignUp(signUp, "abcdef");
    ASSERT_TRUE(driver.tap(signUp->signInButton()));
    ASSERT_TRUE(waitUntil([&] { return topAs<StoreListViewController_iPhone>() != nullptr; }));
    settle();
    // Planted here so that its absence below shows that leaving the chooser clears this domain
    // too, along with the user record.
    defaults()->setPersistentDomain(Value::dictionary({{"open_id", Value("q")}}), "tencent");
    ASSERT_TRUE(topAs<StoreListViewController_iPhone>()->backButtonAction(nullptr));
    settle();
    EXPECT_EQ(top(), signUp);
    EXPECT_FALSE(SessionRecord::record());
    EXPECT_FALSE(defaults()->persistentDomainForName("tencent"));
    EXPECT_FALSE(SessionRecord::shouldClearUserInfo());
}

// The forgotten password.

TEST_F(PasswordScreensTest, AResetFromTheLoginReturnsThereWithTheNumberAndNoPassword) {
    answer("member/sms/captcha", R"({"code":200})");
    answer("member/forget/pwd", R"({"code":200})");
    const auto login = openLogin();
    ASSERT_TRUE(driver.tap(login->accountLoginButton()));
    // Typed before leaving the login, so the empty field at the end shows that the old password
    // was removed and not just that nothing had been entered.
    ASSERT_TRUE(typeInto(login->passwordTextField(), "old-one"));
    ASSERT_TRUE(driver.tap(login->forgotButton()));
    settle();
    const auto forgot = topAs<ForgotPasswordViewController_iPhone>();
    ASSERT_TRUE(forgot);
    EXPECT_FALSE(forgot->codeButton()->isEnabled());
    ASSERT_TRUE(typeInto(forgot->mobileTextField(), "13900139000"));
    ASSERT_TRUE(driver.tap(forgot->codeButton()));
    ASSERT_TRUE(waitForRequests("member/sms/captcha"));
    EXPECT_EQ(standIn.requestsTo("member/sms/captcha").at(0).parameterText, "phone=13900139000&sms_template=1002");
    // The code is carried on to the reset screen and goes out together with the new password in
    // one request.
    ASSERT_TRUE(typeInto(forgot->codeTextField(), "112233"));
    ASSERT_TRUE(driver.tap(forgot->submitButton()));
    settle();
    const auto reset = topAs<ResetPasswordViewController_iPhone>();
    ASSERT_TRUE(reset);
    EXPECT_TRUE(standIn.requestsTo("member/forget/pwd").empty()) << "the code is not checked on its own";

    ASSERT_TRUE(typeInto(reset->passwordTextField(), "abcdefghijklmnopq"));
    ASSERT_TRUE(driver.tap(reset->submitButton()));
    EXPECT_EQ(tipText(), localized("NewPasswordLengthIsInvalid"));
    reset->passwordTextField()->setText("");
    ASSERT_TRUE(typeInto(reset->passwordTextField(), " n3w-pass "));
    ASSERT_TRUE(driver.tap(reset->submitButton()));
    // The block starts with the tap, before the reply is in, and still holds while the success tip
    // shows.
    EXPECT_TRUE(reset->isBlockingTouches());
    ASSERT_TRUE(waitUntil([] { return tipText() == localized("PasswordHasReset"); }));
    EXPECT_EQ(standIn.requestsTo("member/forget/pwd").at(0).parameterText,
              "phone=13900139000&password=n3w-pass&captcha=112233&platform=1");
    EXPECT_TRUE(touchesIgnored());
    driver.pump(2.0);
    settle();
    EXPECT_FALSE(touchesIgnored());
    // The very login screen from the start is on top again; both password screens above it were
    // popped.
    EXPECT_EQ(top(), login);
    EXPECT_EQ(login->userNameTextField()->text(), "13900139000");
    EXPECT_EQ(login->passwordTextField()->text(), "");
    expectNowhereStored({"n3w-pass", "112233", "old-one"});
}

TEST_F(PasswordScreensTest, AResetWithoutALoginOnTheStackReturnsToTheRoot) {
    answer("member/forget/pwd", R"({"code":200})");
    auto forgot = make<ForgotPasswordViewController_iPhone>();
    push(forgot);
    auto reset = make<ResetPasswordViewController_iPhone>();
    // Number and code are set directly, as no earlier step of this test has collected them.
    reset->setMobileString("13900139000");
    reset->setCaptchaString("112233");
    push(reset);
    EXPECT_FALSE(reset->submitButton()->isEnabled());
    ASSERT_TRUE(typeInto(reset->passwordTextField(), "abcde"));
    EXPECT_FALSE(reset->submitButton()->isEnabled());
    // Goes into the field that still has the focus and makes six characters, the fewest the button
    // accepts.
    ASSERT_TRUE(driver.type("f"));
    // The eye shows the password and hides it again.
    ASSERT_TRUE(driver.tap(reset->eyeButton()));
    EXPECT_FALSE(reset->passwordTextField()->isSecureTextEntry());
    EXPECT_EQ(reset->eyeButton()->imageForState(UIControlStateNormal), UIImage::imageNamed("icon_password_show"));
    EXPECT_TRUE(reset->passwordTextField()->isFirstResponder());
    ASSERT_TRUE(driver.tap(reset->eyeButton()));
    EXPECT_TRUE(reset->passwordTextField()->isSecureTextEntry());
    EXPECT_EQ(reset->eyeButton()->imageForState(UIControlStateNormal), UIImage::imageNamed("icon_password_hide"));
    ASSERT_TRUE(driver.tap(reset->submitButton()));
    ASSERT_TRUE(waitUntil([] { return tipText() == localized("PasswordHasReset"); }));
    driver.pump(2.0);
    settle();
    // With no login to return to, both the forgot and the reset screen are popped, and the root
    // alone remains.
    EXPECT_EQ(homeStack()->viewControllers().size(), 1u);
}

TEST_F(PasswordScreensTest, ARefusedOrFailedResetLetsTouchesThroughAndStays) {
    auto reset = make<ResetPasswordViewController_iPhone>();
    reset->setMobileString("13900139000");
    reset->setCaptchaString("112233");
    push(reset);
    ASSERT_TRUE(typeInto(reset->passwordTextField(), "abcdef"));
    // A null tip means that the text is not checked: a bare status 500 brings no message of its
    // own to compare with.
    const struct {
        StandInReply reply;
        const char* tip;
    } replies[] = {{Reply::json(R"({"code":40020,"message":"Code expired"})"), "Code expired"}, {Reply::status(500), nullptr}};
    for (const auto& r : replies) {
        // The handler captures this by value and so keeps its own copy of the reply after this
        // turn of the loop.
        const StandInReply& reply = r.reply;
        standIn.clearRequests();
        standIn.on("member/forget/pwd", [reply](const StandInRequest&) { return reply.delayedOnClock(1); });
        ASSERT_TRUE(driver.tap(reset->submitButton()));
        ASSERT_TRUE(reset->isBlockingTouches());
        // The count goes from one to two here, back to one when the reply ends the screen's block,
        // and to zero with the matching end below.
        UIApplication::sharedApplication()->beginIgnoringInteractionEvents();   // someone else's, meanwhile
        ASSERT_TRUE(driver.runUntil([&] { return standIn.heldReplies() == 1; }));
        driver.pump(1);
        ASSERT_TRUE(waitUntil([&] { return !reset->isBlockingTouches(); }));
        if (r.tip) {
            EXPECT_EQ(tipText(), r.tip);
        }
        settle();
        EXPECT_TRUE(touchesIgnored()) << "the other block stays";
        UIApplication::sharedApplication()->endIgnoringInteractionEvents();
        EXPECT_FALSE(touchesIgnored());
        EXPECT_EQ(top(), reset);
    }
}

}  // namespace
