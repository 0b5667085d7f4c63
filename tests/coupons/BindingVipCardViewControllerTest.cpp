#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/NSDate+KZLibraries.h"
#include "account/VerifyCodeCountdown.h"
#include "coupons/BindingVipCardViewController_iPhone.h"
#include "coupons/VipCardsViewController_iPhone.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITextField.h"
#include "tests/coupons/CouponScreenFixture.h"
#include "tests/core/SavedScreen.h"

namespace {

// Gives ManualClock its seconds since 1970. The parsed date is dereferenced at once, so the text
// has to fit the pattern, as 2016-06-01 10:00:00 does.
double localTime(const char* text) { return KZLibraries::dateFromString(text, "yyyy-MM-dd HH:mm:ss")->timeIntervalSince1970; }

class BindingVipCardTest : public CouponScreenFixture {
protected:
    // The same constants serve to set an answer and to look up the requests made, so the two
    // cannot drift apart.
    static constexpr const char* kCaptcha = "/v2.1/member/sms/captcha";
    static constexpr const char* kBind = "/v2.1/member/bind/card";
    static constexpr const char* kCardInfo = "/v2.1/member/fetch/cardinfo";

    void SetUp() override {
        CouponScreenFixture::SetUp();
        // Makes the form available under its class name as a string. This follows the base set-up,
        // which has to be complete first.
        Class::registerClass<BindingVipCardViewController_iPhone>("BindingVipCardViewController_iPhone");
    }
    std::shared_ptr<BindingVipCardViewController_iPhone> showForm() {
        // The member is signed in before the form exists, so the form never appears here without a
        // member id to send.
        signInMember();
        return pushInNavigation(make<BindingVipCardViewController_iPhone>());
    }
    static void fill(const std::shared_ptr<BindingVipCardViewController_iPhone>& form, const std::string& name,
                     const std::string& card, const std::string& mobile, const std::string& code) {
        // Texts go in untrimmed, which lets a test pass padded values such as " 880011 " and see
        // what the form makes of them.
        form->userNameTextField()->setText(name);
        form->vipCardTextField()->setText(card);
        form->mobileTextField()->setText(mobile);
        form->codeTextField()->setText(code);
    }
    std::string codeTitle(const std::shared_ptr<BindingVipCardViewController_iPhone>& form) const {
        // A missing title reads as an empty string, so a comparison fails with a readable message
        // instead of throwing.
        return form->codeButton()->titleForState(UIControlStateNormal).value_or("");
    }
};

// Each row spoils one field and leaves the other three good, so the tip and the focus can come
// from that field's check alone.
TEST_F(BindingVipCardTest, EachCheckFocusesItsFieldAndSendsNothing) {
    // A date in June keeps the strict number rule in force; on 10 May, as the next test shows,
    // even "5" would pass and the mobile rows would fail.
    ManualClock::installNew(localTime("2016-06-01 10:00:00"));
    const auto form = showForm();
    struct Case {
        const char* name;
        const char* card;
        const char* mobile;
        const char* code;
        const char* tipKey;
        int field;
    };
    // The three bad mobile numbers fail in different ways: ten digits, eleven characters with a
    // letter at the end, and ten digits plus one non-ASCII character. The last is eleven
    // characters but twelve bytes, so neither way of counting may let it through.
    for (const Case& c : std::vector<Case>{
             {"", "880011", "13800138000", "1234", "BindingCardUserNamePlaceholder", 0},
             {"  ", "880011", "13800138000", "1234", "BindingCardUserNamePlaceholder", 0},
             {"Li Lei", "", "13800138000", "1234", "BindingVIPCardPlaceholder", 1},
             {"Li Lei", "880011", "1380013800", "1234", "PleaseFillOutAValidMobileNumber", 2},
             {"Li Lei", "880011", "1380013800x", "1234", "PleaseFillOutAValidMobileNumber", 2},
             {"Li Lei", "880011", "1380013800\xC4\xB0", "1234", "PleaseFillOutAValidMobileNumber", 2},
             {"Li Lei", "880011", "13800138000", " ", "BindingVIPCardCodePlaceholder", 3},
         }) {
        SCOPED_TRACE(c.mobile);
        fill(form, c.name, c.card, c.mobile, c.code);
        ASSERT_TRUE(driver.tap(form->bindingButton()));
        driver.runUntilIdle();
        EXPECT_EQ(tipText(), localized(c.tipKey));
        const std::vector<std::shared_ptr<UITextField>> fields = {form->userNameTextField(), form->vipCardTextField(),
                                                                   form->mobileTextField(), form->codeTextField()};
        // The field number in a row is an index into this list, so the order has to stay name,
        // card, mobile, code.
        EXPECT_TRUE(fields[c.field]->isFirstResponder());
        // Clears the tip between rows. Several rows in a row expect the same text, and a tip left
        // standing would let the next one pass without a check having run.
        TipsHUD_iPhone::resetForTesting();
    }
    // The code button obeys the same number rule.
    form->mobileTextField()->setText("1380013800");
    ASSERT_TRUE(driver.tap(form->codeButton()));
    driver.runUntilIdle();
    EXPECT_EQ(tipText(), localized("PleaseFillOutAValidMobileNumber"));
    // Gives a request sent by mistake the time to arrive before the two lists are expected to be
    // empty.
    waitForRequests();
    EXPECT_TRUE(standIn.requestsTo(kBind).empty());
    EXPECT_TRUE(standIn.requestsTo(kCaptcha).empty());
}

TEST_F(BindingVipCardTest, WithinTheOpeningDaysAnyNumberPasses) {
    ManualClock::installNew(localTime("2016-05-10 10:00:00"));
    answerJSON(kBind, R"({"code":200,"message":"Bound"})");
    const auto form = showForm();
    // One digit is far too short for the strict rule, yet it has to reach the service unchanged
    // while the clock stands at 10 May 2016.
    fill(form, "Li Lei", "880011", "5", "1234");
    ASSERT_TRUE(driver.tap(form->bindingButton()));
    waitForRequests();
    ASSERT_EQ(standIn.requestsTo(kBind).size(), 1u);
    EXPECT_EQ(standIn.requestsTo(kBind)[0].parameters["phone"], "5");
}

// Refusal and success run on one form in that order, which also shows that a refused request
// leaves the button fit for a second tap.
TEST_F(BindingVipCardTest, TheCodeButtonCountsDownAfterASentCodeAndComesBackAtOnceOnARefusal) {
    answerJSON(kCaptcha, R"({"code":40001,"message":"Too many codes today"})");
    auto form = showForm();
    form->mobileTextField()->setText(" 13800138000 ");
    ASSERT_TRUE(driver.tap(form->codeButton()));
    waitForRequests();
    ASSERT_EQ(standIn.requestsTo(kCaptcha).size(), 1u);
    // The padding typed around the number is trimmed before it is sent.
    EXPECT_EQ(standIn.requestsTo(kCaptcha)[0].parameters["phone"], "13800138000");
    EXPECT_EQ(standIn.requestsTo(kCaptcha)[0].parameters["sms_template"], "1003");
    EXPECT_EQ(tipText(), "Too many codes today");
    EXPECT_EQ(codeTitle(form), localized("FetchVerifyCode"));
    EXPECT_TRUE(form->codeButton()->isEnabled());

    answerJSON(kCaptcha, R"({"code":200})");
    ASSERT_TRUE(driver.tap(form->codeButton()));
    // Checked before waitForRequests, so the focus has to move on the tap and not on the reply.
    EXPECT_TRUE(form->codeTextField()->isFirstResponder());
    waitForRequests();
    EXPECT_FALSE(form->codeButton()->isEnabled());
    // The text takes the remaining seconds as a floating-point value, hence 60.0 and not 60.
    EXPECT_EQ(codeTitle(form), NSString::stringWithFormat(localized("WaitingForSecondsAndResend"), 60.0));
    driver.pump(1.0);
    EXPECT_EQ(codeTitle(form), NSString::stringWithFormat(localized("WaitingForSecondsAndResend"), 59.0));
    // One second has gone already, so 58 more leave 60 - 59 = 1. The button must still be disabled
    // here; the next second brings the count to zero and the plain title back.
    driver.pump(58.0);
    EXPECT_EQ(codeTitle(form), NSString::stringWithFormat(localized("WaitingForSecondsAndResend"), 1.0));
    EXPECT_FALSE(form->codeButton()->isEnabled());
    driver.pump(1.0);
    EXPECT_EQ(codeTitle(form), localized("FetchVerifyCode"));
    EXPECT_TRUE(form->codeButton()->isEnabled());

    // Leaving mid-countdown stops the timer with the form.
    ASSERT_TRUE(driver.tap(form->codeButton()));
    waitForRequests();
    // Holding the timer here keeps it readable after the form has gone, so its state can be
    // checked at the end.
    const std::shared_ptr<NSTimer> timer = form->countdown()->timer();
    ASSERT_TRUE(timer && timer->isValid());
    const std::weak_ptr<BindingVipCardViewController_iPhone> weakForm = form;
    navigation->popViewControllerAnimated(false);
    driver.pump(1);
    // Drops the test's own reference, which is why form is not const. If the timer or the
    // navigation still held the form, the weak pointer would not expire.
    form.reset();
    driver.runUntilIdle();
    EXPECT_TRUE(weakForm.expired()) << "the running countdown keeps no form alive";
    EXPECT_FALSE(timer->isValid());
}

TEST_F(BindingVipCardTest, ABindingSendsNoNameThenPopsAndTheCardPageReloads) {
    NSUserDefaults::standardUserDefaults()->setBool(true, "hasGuideShowed");
    ManualClock::installNew(localTime("2016-06-01 10:00:00"));
    // With card_isbind 1 the page offers the binding text tapped below; with 2, set later, it
    // offers unbinding instead.
    answerJSON(kCardInfo, R"({"code":200,"card":{"card_status":1,"card_level":1,"card_isbind":1}})");
    signInMember();
    const auto page = pushInNavigation(make<VipCardsViewController_iPhone>());
    settle();
    ASSERT_TRUE(driver.tapText(localized("BindingVIPCard")));
    driver.pump(1);
    const auto form = topAs<BindingVipCardViewController_iPhone>();
    ASSERT_TRUE(form);
    {
        // White fields edged in 0xDADADA, the red bind button under them.
        const SavedScreen shot(driver.savePNG("vip-card-binding-form"));
        ASSERT_TRUE(shot.loaded());
        const CGRect name = SavedScreen::frameOf(form->userNameTextField());
        // A quarter point below the top edge falls on the thin border. The other two samples sit
        // near a side, away from the text in the middle.
        EXPECT_TRUE(isColourNear(shot.at(CGRectGetMidX(name), CGRectGetMinY(name) + 0.25), 0xDADADA, 24));
        EXPECT_TRUE(isColourNear(shot.at(CGRectGetMaxX(name) - 4, CGRectGetMidY(name)), 0xFFFFFF, 8));
        const CGRect bind = SavedScreen::frameOf(form->bindingButton());
        EXPECT_TRUE(isColourNear(shot.at(CGRectGetMinX(bind) + 6, CGRectGetMidY(bind)), 0xFE2C22, 24));
    }

    answerJSON(kBind, R"({"code":500,"message":"Card not found"})");
    fill(form, "Li Lei", " 880011 ", " 13800138000 ", " 4321 ");
    ASSERT_TRUE(driver.tap(form->bindingButton()));
    waitForRequests();
    EXPECT_EQ(tipText(), "Card not found");
    EXPECT_EQ(topScreen(), form);
    // Trimming happens on the way out: the field keeps what was typed, spaces included, so the
    // user can correct it after a refusal.
    EXPECT_EQ(form->vipCardTextField()->text(), " 880011 ");
    driver.pump(3);

    answerJSON(kBind, R"({"code":200,"message":"Your card is bound"})");
    // The new card answer has to be in place before the tap, since a successful binding sends the
    // user back to a page that fetches its card again.
    answerJSON(kCardInfo, R"({"code":200,"card":{"card_status":1,"card_level":2,"card_isbind":2,"card_no":"880011"}})");
    ASSERT_TRUE(driver.tap(form->bindingButton()));
    waitForRequests();
    EXPECT_EQ(tipText(), "Your card is bound");
    driver.pump(1);
    settle();
    const auto requests = standIn.requestsTo(kBind);
    // The refused attempt counts too, so index 1 is the accepted one.
    ASSERT_EQ(requests.size(), 2u);
    const auto& sent = requests[1].parameters;
    EXPECT_EQ(sent["member_id"], "42");
    EXPECT_EQ(sent["phone"], "13800138000");
    EXPECT_EQ(sent["cardno"], "880011");
    EXPECT_EQ(sent["captcha"], "4321");
    // The name is searched for in every value sent, and the count of four below rules out a
    // further parameter.
    for (const std::string& key : sent.names()) EXPECT_EQ(sent[key].find("Li Lei"), std::string::npos) << key;
    EXPECT_EQ(sent.size(), 4u);
    EXPECT_EQ(topScreen(), page);
    EXPECT_EQ(page->cardImageNameShown(), "image_card_yin");
    EXPECT_TRUE(driver.find<UIView>(ViewQuery::text(localized("UnbindingVIPCard"))));
}

TEST_F(BindingVipCardTest, ReturnMovesDownTheFormAndTheKeyboardShortensIt) {
    const auto form = showForm();
    form->userNameTextField()->becomeFirstResponder();
    // False tells the field not to act on Return itself; the form has already moved the focus on.
    // The last field has no successor and gives the focus up.
    EXPECT_FALSE(form->textFieldShouldReturn(*form->userNameTextField()));
    EXPECT_TRUE(form->vipCardTextField()->isFirstResponder());
    form->textFieldShouldReturn(*form->vipCardTextField());
    EXPECT_TRUE(form->mobileTextField()->isFirstResponder());
    form->textFieldShouldReturn(*form->mobileTextField());
    EXPECT_TRUE(form->codeTextField()->isFirstResponder());
    form->textFieldShouldReturn(*form->codeTextField());
    EXPECT_FALSE(form->codeTextField()->isFirstResponder());

    const CGFloat full = form->view()->bounds().size.height;
    const CGRect keyboard = CGRectMake(0, 568 - 216, 320, 216);
    // The keyboard starts 216 points lower, at y 568 just below the screen, and ends at 568 - 216
    // = 352. The pump of 0.5 outlasts the 0.25 second animation.
    form->keyboardWillShowFromRect(CGRectOffset(keyboard, 0, 216), keyboard, 0.25, 7);
    driver.pump(0.5);
    // A null view means window coordinates, so the keyboard's top is brought into the form's own
    // space before it is compared with the bottom of the scroll view.
    const CGFloat keyboardTop = form->view()->convertPointFromView(keyboard.origin, nullptr).y;
    EXPECT_DOUBLE_EQ(form->scrollView()->frame().size.height, keyboardTop - form->scrollView()->frame().origin.y);
    form->keyboardWillHideFromRect(keyboard, CGRectOffset(keyboard, 0, 216), 0.25, 7);
    driver.pump(0.5);
    EXPECT_DOUBLE_EQ(form->scrollView()->frame().size.height, full);
}

}  // namespace
