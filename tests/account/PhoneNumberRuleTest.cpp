/*
 * Checks the rule that decides whether a phone number is accepted, the limit on what a phone field
 * keeps, and the code button that depends on both. The plain tests call PhoneNumberRule directly,
 * setting the clock first where the date matters. The fixture tests type into real screens, tap
 * the code button and follow its title and state: a granted request counts down from sixty, while
 * a refused or failed one gives the button back. The countdown and the number check both switch
 * the button, so the order of edits and elapsed time matters.
 */
#include <functional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/NSDate+KZLibraries.h"
#include "account/BindingMobileViewController_iPhone.h"
#include "account/ForgotPasswordViewController_iPhone.h"
#include "account/PhoneNumberRule.h"
#include "account/SignInViewController_iPhone.h"
#include "account/VerifyCodeCountdown.h"
#include "platform/foundation/NSString.h"
#include "tests/account/SignInFixture.h"

namespace {

// The text has to fit the pattern exactly, as the result is dereferenced without a check.
double localTime(const char* text) { return KZLibraries::dateFromString(text, "yyyy-MM-dd HH:mm:ss")->timeIntervalSince1970; }

TEST(PhoneNumberRuleTest, AnyNumberPassesForTwentyDaysAfterTheStartAndOnlyElevenDigitsLater) {
    struct Case {
        const char* now;
        const char* number;
        bool passes;
    };
    // Twenty days ending with the last second of May 22 put the start at May 3, 00:00. Inside that
    // time one character is enough, but an empty number still fails. Later rows break one
    // condition at a time: too short, a letter, too long, or digits outside ASCII.
    const Case cases[] = {
        {"2016-04-01 09:00:00", "12", true},     // before the start counts as inside
        {"2016-05-20 12:00:00", "12", true},
        {"2016-05-20 12:00:00", "", false},
        {"2016-05-22 23:59:59", "x", true},      // the last second of the 20 days
        {"2016-05-23 00:00:01", "x", false},
        {"2016-05-24 12:00:00", "12", false},
        {"2016-05-24 12:00:00", "1380013800a", false},
        {"2016-05-24 12:00:00", "13800138000", true},
        {"2016-05-24 12:00:00", "138001380001", false},
        {"2016-05-24 12:00:00", "１３８００１３８０００", false},   // full-width digits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.now) + " " + c.number);
        // passes() takes no date, so the clock has to be installed before the call.
        ManualClock::installNew(localTime(c.now));
        EXPECT_EQ(PhoneNumberRule::passes(c.number), c.passes);
    }
}

TEST(PhoneNumberRuleTest, APhoneFieldKeepsItsFirstElevenUnitsWithoutSplittingACharacter) {
    struct Case {
        const char* typed;
        const char* kept;
    };
    // Length is counted in UTF-16 units, where the emoji takes two. After ten digits it would
    // reach 12, so it is dropped whole and ten units remain; after nine it ends exactly at 11 and
    // stays. In the first row the two inner spaces use up places, which leaves nine digits.
    const Case cases[] = {
        {"1380 0138 000 1234", "1380 0138 0"},     // a paste of 16 characters, inner spaces counted
        {"  13800138000  ", "13800138000"},        // trimmed once it reaches 11
        {"  1380013 ", "  1380013 "},              // shorter ones are left as typed
        {"1380013800\xF0\x9F\x98\x80", "1380013800"},   // an emoji would be cut in half at 11
        {"138001380\xF0\x9F\x98\x80", "138001380\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::string kept = PhoneNumberRule::limitedText(c.typed);
        EXPECT_EQ(kept, c.kept);
        // Half a surrogate pair has no valid UTF-8 form, so a text cut in the middle of a
        // character would not survive this round trip unchanged.
        EXPECT_EQ(NSString::fromUTF16(NSString::utf16(kept)), kept) << "no lone surrogate";
    }
}

// The countdown of the code button, on the binding screen.
class CodeCountdownTest : public SignInFixture {
protected:
    std::shared_ptr<BindingMobileViewController_iPhone> openBinding() {
        auto binding = make<BindingMobileViewController_iPhone>();
        homeStack()->pushViewController(binding, false);
        settle();
        return binding;
    }
};

TEST_F(CodeCountdownTest, TheTitleCountsFromSixtyToOneThenOffersTheCodeAgain) {
    answer("member/sms/captcha", R"({"code":200})");
    const auto binding = openBinding();
    ASSERT_TRUE(typeInto(binding->mobileTextField(), "13800138000"));
    ASSERT_TRUE(binding->codeButton()->isEnabled());
    ASSERT_TRUE(driver.tap(binding->codeButton()));
    // The double parameter also converts the loop's int, so the format call gets the same argument
    // type each time.
    const auto counting = [](double seconds) {
        return NSString::stringWithFormat(localized("WaitingForSecondsAndResend"), seconds);
    };
    EXPECT_EQ(title(binding->codeButton()), counting(60));
    EXPECT_FALSE(binding->codeButton()->isEnabled());
    EXPECT_TRUE(binding->codeTextField()->isFirstResponder());
    // The title shows 60 right after the tap, but the timer may start later. Moving the clock
    // before it exists would put the loop below out of step.
    ASSERT_TRUE(waitUntil([&] { return binding->countdown()->timer() != nullptr; }));
    const auto request = standIn.requestsTo("member/sms/captcha").at(0);
    EXPECT_EQ(request.parameterText, "phone=13800138000&sms_template=1005");

    // The loop takes 59 seconds, down to a title of 1; the sixtieth, after it, brings back the
    // normal title and drops the timer.
    for (int left = 59; left >= 1; --left) {
        driver.pump(1.0);
        ASSERT_EQ(title(binding->codeButton()), counting(left));
        ASSERT_FALSE(binding->codeButton()->isEnabled());
    }
    driver.pump(1.0);
    EXPECT_EQ(title(binding->codeButton()), localized("FetchVerifyCode"));
    EXPECT_TRUE(binding->codeButton()->isEnabled());
    EXPECT_EQ(binding->countdown()->timer(), nullptr);
}

// Each screen's code button asks for the code with its own SMS template, and starts counting.
TEST_F(CodeCountdownTest, EachScreensCodeButtonAsksWithItsOwnTemplate) {
    using FieldAndButton = std::pair<std::shared_ptr<UITextField>, std::shared_ptr<UIButton>>;
    // Each entry opens its own screen and hands back the number field and the code button, so one
    // loop can serve screens that name their fields differently.
    const struct {
        const char* screen;
        std::function<FieldAndButton()> open;
        const char* templateNumber;
    } cases[] = {
        {"login",
         [this] {
             const auto login = openLogin();
             return FieldAndButton{login->userNameTextField(), login->codeButton()};
         },
         "1009"},
        {"mobile binding",
         [this] {
             const auto binding = openBinding();
             return FieldAndButton{binding->mobileTextField(), binding->codeButton()};
         },
         "1005"},
        {"sign-up",
         [this] {
             const auto signUp = make<SignInViewController_iPhone>();
             homeStack()->pushViewController(signUp, false);
             settle();
             return FieldAndButton{signUp->mobileTextField(), signUp->codeButton()};
         },
         "1001"},
    };
    answer("member/sms/captcha", R"({"code":200})");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        standIn.clearRequests();
        const auto [field, button] = c.open();
        ASSERT_TRUE(field && button);
        ASSERT_TRUE(typeInto(field, "13800138000"));
        ASSERT_TRUE(button->isEnabled());
        ASSERT_TRUE(driver.tap(button));
        ASSERT_TRUE(waitForRequests("member/sms/captcha"));
        EXPECT_EQ(standIn.requestsTo("member/sms/captcha").at(0).parameterText,
                  std::string("phone=13800138000&sms_template=") + c.templateNumber);
        // Once the successful reply has been handled the button must still be disabled; a refusal
        // would have enabled it again.
        settle();
        EXPECT_FALSE(button->isEnabled()) << "counting down";
        // Back to the root, so that the next screen opens from the same place as this one did.
        homeStack()->popToRootViewControllerAnimated(false);
        settle();
    }
}

TEST_F(CodeCountdownTest, ARefusedOrFailedRequestGivesTheButtonBackAtOnce) {
    struct Case {
        const char* name;
        StandInReply reply;
        const char* tip;
    };
    const Case cases[] = {
        {"refused", Reply::json(R"({"code":500,"message":"Too many codes today"})"), "Too many codes today"},
        {"failed", Reply::status(503), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the tip of the refused case could still be there when the failed case
        // expects an empty one.
        TipsHUD_iPhone::resetForTesting();
        standIn.clearRequests();
        standIn.on("member/sms/captcha", [reply = c.reply](const StandInRequest&) { return reply; });
        const auto binding = openBinding();
        ASSERT_TRUE(typeInto(binding->mobileTextField(), "13800138000"));
        ASSERT_TRUE(driver.tap(binding->codeButton()));
        ASSERT_TRUE(waitUntil([&] { return binding->codeButton()->isEnabled(); }));
        EXPECT_EQ(title(binding->codeButton()), localized("FetchVerifyCode"));
        // The title alone could be put back while the count ran on; a duration of 0 shows that the
        // countdown itself was stopped.
        EXPECT_EQ(binding->countdown()->countDownDuration(), 0);
        EXPECT_EQ(tipText(), c.tip);
        homeStack()->popViewControllerAnimated(false);
    }
}

TEST_F(CodeCountdownTest, ACountdownEndingOnAFailingNumberLeavesTheButtonEnabledUntilTheNextEdit) {
    answer("member/sms/captcha", R"({"code":200})");
    const auto binding = openBinding();
    ASSERT_TRUE(typeInto(binding->mobileTextField(), "13800138000"));
    ASSERT_TRUE(driver.tap(binding->codeButton()));
    ASSERT_TRUE(waitUntil([&] { return binding->countdown()->timer() != nullptr; }));
    // Asking for the code moved the focus to the code field, so the number field has to be tapped
    // before anything can be deleted from it.
    ASSERT_TRUE(driver.tap(binding->mobileTextField()));
    ASSERT_TRUE(driver.deleteBackward(3));
    EXPECT_FALSE(binding->codeButton()->isEnabled());
    // Eight digits are left and would fail the check, but the end of the countdown enables the
    // button without looking at them. The next deletion, down to seven, runs the check and
    // disables it.
    driver.pump(60.0);
    EXPECT_TRUE(binding->codeButton()->isEnabled());
    ASSERT_TRUE(driver.deleteBackward());
    EXPECT_FALSE(binding->codeButton()->isEnabled());
}

TEST_F(CodeCountdownTest, ATapOnAFailingNumberFocusesTheNumberAndSendsNothing) {
    auto forgot = make<ForgotPasswordViewController_iPhone>();
    homeStack()->pushViewController(forgot, false);
    settle();
    // Opened with a number of 11 characters the button starts enabled, whatever they are.
    forgot->mobileTextField()->setText("1380013800a");
    // Forces the state described above, so the tap reaches the button and the number check made on
    // the tap itself is what stops the request.
    forgot->codeButton()->setEnabled(true);
    ASSERT_TRUE(driver.tap(forgot->codeButton()));
    EXPECT_EQ(tipText(), localized("PleaseFillOutAValidMobileNumber"));
    EXPECT_TRUE(forgot->mobileTextField()->isFirstResponder());
    driver.runUntilQuiet();
    EXPECT_TRUE(standIn.requestsTo("member/sms/captcha").empty());
}

TEST_F(CodeCountdownTest, APastedNumberIsCutToElevenInTheField) {
    const auto binding = openBinding();
    // Sixteen characters are pasted at once. The first eleven are a complete number, so the button
    // is enabled with no further edit.
    paste(binding->mobileTextField(), "13800138000 1234");
    EXPECT_EQ(binding->mobileTextField()->text(), "13800138000");
    EXPECT_TRUE(binding->codeButton()->isEnabled());
}

}  // namespace
