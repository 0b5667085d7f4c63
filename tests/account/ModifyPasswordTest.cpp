#include "account/ModifyPasswordViewController_iPhone.h"

#include <memory>
#include <string>
#include <vector>

#include "account/ForgotPasswordViewController_iPhone.h"
#include "account/SessionRecord.h"
#include "common/TouchBlock.h"
#include "tests/account/SignInFixture.h"

namespace {

class ModifyPasswordTest : public SignInFixture {
protected:
    std::shared_ptr<ModifyPasswordViewController_iPhone> open(const std::string& phone = "13800138000") {
        // The record is stored before the screen is made: its user_id comes back as member_id=4711
        // in the request, and its phone decides what the forgot button hands on.
        defaults()->setPersistentDomain(Value::dictionary({{"user_id", Value("4711")},
                                                           {"access_token", Value("T")},
                                                           {"phone", Value(phone)},
                                                           {"login_type", Value(1)}}),
                                        "user");
        profile = make<LinkTarget<"ProfileViewController_iPhone">>();
        homeStack()->pushViewController(profile, false);
        screen = make<ModifyPasswordViewController_iPhone>();
        homeStack()->pushViewController(screen, false);
        settle();
        return screen;
    }
    // Both fields are emptied first, so a second pair in one test does not build on the first. A
    // failing ASSERT ends this helper, not the calling test.
    void typePasswords(const std::string& current, const std::string& next) {
        screen->passwordTextField()->setText("");
        screen->newPasswordTextField()->setText("");
        ASSERT_TRUE(typeInto(screen->passwordTextField(), current));
        ASSERT_TRUE(typeInto(screen->newPasswordTextField(), next));
    }

    std::shared_ptr<UIViewController> profile;
    std::shared_ptr<ModifyPasswordViewController_iPhone> screen;
};

TEST_F(ModifyPasswordTest, TheButtonWaitsForSixTrimmedCharactersInEachField) {
    open();
    EXPECT_EQ(screen->title(), localized("ModifyPassword"));
    struct Case {
        const char* current;
        const char* next;
        bool enabled;
    };
    // The count is taken after trimming: six spaces leave nothing, and " abcde " is seven
    // characters typed but five that count.
    const std::vector<Case> cases = {
        {"abcde", "abcde", false}, {"abcdef", "abcdef", true}, {"      ", "abcdef", false}, {"abcdef", " abcde ", false}};
    for (const auto& c : cases) {
        typePasswords(c.current, c.next);
        EXPECT_EQ(screen->confirmButton()->isEnabled(), c.enabled) << "'" << c.current << "' and '" << c.next << "'";
    }
    driver.savePNG("account_modify_password");
}

TEST_F(ModifyPasswordTest, RulesAreCheckedInOrderAndOnlyTheFirstFailureShows) {
    open();
    // Seventeen characters do enable the button, so the upper limit is checked on the tap and
    // reported by a tip.
    typePasswords("abcdefghijklmnopq", "abcdef");
    ASSERT_TRUE(driver.tap(screen->confirmButton()));
    EXPECT_EQ(tipText(), localized("OldPasswordLengthIsInvalid"));
    typePasswords("abcdef", "abcdefghijklmnopq");
    ASSERT_TRUE(driver.tap(screen->confirmButton()));
    EXPECT_EQ(tipText(), localized("NewPasswordLengthIsInvalid"));
    // Lets pending work finish, so a request sent late would still be caught by the next check.
    driver.runUntilQuiet();
    EXPECT_TRUE(standIn.requestsTo("member/modify/pwd").empty());
}

TEST_F(ModifyPasswordTest, ASuccessBlocksTouchesForTwoSecondsThenReturnsToTheProfile) {
    answer("member/modify/pwd", R"({"code":200,"message":"Password changed"})");
    open();
    typePasswords(" old-pass ", "new-pass1");
    // Someone else's block outlives ours.
    TouchBlock outer;
    outer.begin();
    // The outer block is already in force, so the action is called directly and does not depend on
    // a tap getting through.
    screen->confirmButtonAction(*screen->confirmButton());
    ASSERT_TRUE(waitForRequests("member/modify/pwd"));
    EXPECT_EQ(standIn.requestsTo("member/modify/pwd").at(0).parameterText,
              "member_id=4711&new_pwd=new-pass1&old_pwd=old-pass&platform=1");
    ASSERT_TRUE(waitUntil([&] { return screen->isBlockingTouches(); }));
    EXPECT_EQ(tipText(), "Password changed");
    // 1.5 seconds lie inside the two-second block; the further 1.0 brings the total to 2.5, past
    // its end.
    driver.pump(1.5);
    EXPECT_EQ(top(), screen) << "still under the tip";
    driver.pump(1.0);
    EXPECT_FALSE(screen->isBlockingTouches());
    EXPECT_TRUE(touchesIgnored()) << "the other block is kept";
    outer.endAll();
    EXPECT_FALSE(touchesIgnored());
    settle();
    EXPECT_EQ(top(), profile);
    EXPECT_TRUE(SessionRecord::isSignedIn());
    expectNowhereStored({"old-pass", "new-pass1"});
    for (const auto& event : analyticsEvents()) {
        EXPECT_EQ(event.find("old-pass"), std::string::npos);
        EXPECT_EQ(event.find("new-pass1"), std::string::npos);
    }
}

TEST_F(ModifyPasswordTest, ARefusalKeepsTheFieldsAndOnlyAMobileNumberIsHandedOn) {
    answer("member/modify/pwd", R"({"code":500,"message":"Wrong password"})");
    open("1380013800");
    typePasswords("abcdef", "abcdefg");
    ASSERT_TRUE(driver.tap(screen->confirmButton()));
    ASSERT_TRUE(waitUntil([] { return tipText() == "Wrong password"; }));
    EXPECT_EQ(screen->passwordTextField()->text(), "abcdef");
    EXPECT_FALSE(screen->isBlockingTouches());

    screen->forgotButtonAction(*screen->forgotButton());
    settle();
    const auto forgot = topAs<ForgotPasswordViewController_iPhone>();
    ASSERT_TRUE(forgot);
    EXPECT_EQ(forgot->defaultMobileNumber(), "") << "ten digits are no mobile number";
}

}  // namespace
