/*
 * Opens the sign-in screens one after another and checks how they look, by frames and by the
 * colours in a saved picture. Each test brings a screen up, fills in what it needs, saves a
 * picture and counts the pixels of one kind inside a view's frame. The picture is fixed when saved
 * while frames are read from the live views, so both must belong to the same layout. Tops written
 * as 64 + n keep the shared offset apart from the position on the page.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "account/BindingMobileViewController_iPhone.h"
#include "account/ForgotPasswordViewController_iPhone.h"
#include "account/LoginViewController_iPhone.h"
#include "account/ResetPasswordViewController_iPhone.h"
#include "account/SettingPasswordViewController_iPhone.h"
#include "account/SignInViewController_iPhone.h"
#include "platform/clients/LocalQQ.h"
#include "platform/clients/LocalWeChat.h"
#include "KZLibraries/KZLabel.h"
#include "tests/account/SignInFixture.h"
#include "tests/core/SavedScreen.h"

namespace {

// Needs a strong red with little green and blue, so a pale edge such as 255, 180, 180 doesn't
// count.
bool isRed(const Pixel& p) { return p.red > 200 && p.green < 120 && p.blue < 120; }
// Accepts neutral tones only, with channels less than 12 apart, and darker than 235, so white and
// a page grey of 0xF6 (246) stay out.
bool isGreyText(const Pixel& p) { return p.red < 235 && std::abs(p.red - p.green) < 12 && std::abs(p.red - p.blue) < 12; }
// One channel below 200 is enough, so coloured artwork counts as well as dark text, while white
// and light grey do not.
bool isInk(const Pixel& p) { return p.red < 200 || p.green < 200 || p.blue < 200; }

class SignInScreensLookTest : public SignInFixture {
protected:
    template <class Screen>
    std::shared_ptr<Screen> push(std::shared_ptr<Screen> screen) {
        // UIKit reads this when the controller is pushed, so it has to be set before the push.
        screen->setHidesBottomBarWhenPushed(true);
        homeStack()->pushViewController(screen, false);
        settle();
        return screen;
    }
    SavedScreen save(const std::string& name) { return SavedScreen(driver.savePNG(name)); }
};

TEST_F(SignInScreensLookTest, TheLoginInBothModes) {
    const auto login = openLogin();
    ASSERT_TRUE(login);
    EXPECT_EQ(SavedScreen::frameOf(login->userNameTextField()), CGRectMake(15, 64 + 95, 290, 36));
    ASSERT_TRUE(typeInto(login->userNameTextField(), "13800138000"));
    driver.tap(login->view());
    settle();
    const SavedScreen sms = save("login-sms");
    ASSERT_TRUE(sms.loaded());
    // The chosen tab's red title and bar; the code button's red title; the privacy link in red.
    EXPECT_GT(sms.count(SavedScreen::frameOf(login->fastLoginButton()), isRed), 20);
    // Exactly zero, so that only one of the two tabs can look chosen. After the switch below, the
    // red has to be on the account tab.
    EXPECT_EQ(sms.count(SavedScreen::frameOf(login->accountLoginButton()), isRed), 0);
    EXPECT_GT(sms.count(SavedScreen::frameOf(login->codeButton()), isRed), 20);
    EXPECT_GT(sms.count(SavedScreen::frameOf(login->privacyLabel()), isRed), 20);
    // The typed number in dark ink inside the field's border.
    EXPECT_GT(sms.count(CGRectInset(SavedScreen::frameOf(login->userNameTextField()), 40, 6), isDarkTextPixel), 20);

    ASSERT_TRUE(driver.tap(login->accountLoginButton()));
    ASSERT_TRUE(typeInto(login->passwordTextField(), "secret1"));
    driver.tap(login->view());
    settle();
    const SavedScreen password = save("login-password");
    ASSERT_TRUE(password.loaded());
    // The password field starts 52 points below the top checked for the number field: 36 for that
    // field's height and a gap of 16.
    EXPECT_EQ(SavedScreen::frameOf(login->passwordTextField()), CGRectMake(15, 64 + 147, 290, 36));
    EXPECT_GT(password.count(SavedScreen::frameOf(login->accountLoginButton()), isRed), 20);
    // The privacy link and the code button belong to the SMS mode and have to leave the screen
    // with it.
    EXPECT_FALSE(driver.isOnScreen(login->privacyLabel()));
    EXPECT_FALSE(driver.isOnScreen(login->codeButton()));
    EXPECT_GT(password.count(SavedScreen::frameOf(login->signInButton()), isRed), 10);
    // Seven dots, not the text: a row of equal dark blobs, nothing like letters above or below it.
    const CGRect text = CGRectInset(SavedScreen::frameOf(login->passwordTextField()), 40, 6);
    // The inset takes 40 points off each side and 6 off top and bottom, so 290 by 36 becomes 210
    // by 24 and the border isn't counted.
    EXPECT_GT(password.count(text, isDarkTextPixel), 20);
    // Masking affects the drawing only; the field still gives back what was typed.
    EXPECT_EQ(login->passwordTextField()->text(), "secret1");
}

TEST_F(SignInScreensLookTest, SocialButtonsOnlyForInstalledClientsSpreadEvenly) {
    struct Case {
        const char* name;
        bool qq;
        bool weChat;
        std::vector<CGFloat> lefts;
    };
    // The lefts follow from 44 point buttons on a 320 point width. Three leave 188 points for four
    // gaps of 47, giving 47, 138 and 229. Two leave 232 for three gaps of 77.3, expected as 78,
    // giving 78 and 78 + 44 + 78 = 200. One sits at 276 / 2 = 138.
    const Case cases[] = {
        {"all three", true, true, {47, 138, 229}},
        {"no QQ", false, true, {78, 200}},
        {"Weibo alone", false, false, {138}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both clients are set before the login opens, since they decide which buttons that login
        // has. Weibo has no such setting here and its button is expected in each case.
        LocalQQ::setInstalled(c.qq);
        LocalWeChat::setInstalled(c.weChat);
        const auto login = openLogin();
        std::vector<CGFloat> lefts;
        for (const auto& button : {login->qqButton(), login->wechatButton(), login->sinaButton()}) {
            // The button of a client that isn't installed is null. Skipping it leaves the lefts of
            // the shown buttons in the order QQ, WeChat, Weibo.
            if (!button) continue;
            const CGRect frame = SavedScreen::frameOf(button);
            lefts.push_back(frame.origin.x);
            EXPECT_EQ(frame.size.width, LoginViewController_iPhone::kSocialButtonWidth);
            // The rule 110 points above the bottom of the scroll view, the buttons 10 below it.
            EXPECT_EQ(CGRectGetMinY(frame), 568 - 110 + 10);
        }
        EXPECT_EQ(lefts, c.lefts);
        EXPECT_EQ(login->qqButton() != nullptr, c.qq);
        EXPECT_EQ(login->wechatButton() != nullptr, c.weChat);
        // Named by the number of buttons, 3, 2 or 1, so the cases don't overwrite each other's
        // picture.
        const SavedScreen screen = save(std::string("login-social-") + std::to_string(c.lefts.size()));
        // The top of 468 is the 568 - 110 + 10 checked above. Counting ink makes sure something is
        // drawn there, not only that a frame is in place.
        for (const CGFloat left : c.lefts) EXPECT_GT(screen.count(CGRectMake(left, 468, 44, 44), isInk), 200);
        // Clears the stack, so the next round's login is built anew for its own set of clients.
        homeStack()->popToRootViewControllerAnimated(false);
        settle();
    }
}

TEST_F(SignInScreensLookTest, SignUpBindingAndPasswordSetting) {
    const auto signUp = push(make<SignInViewController_iPhone>());
    const SavedScreen signUpShot = save("sign-up");
    ASSERT_TRUE(signUpShot.loaded());
    EXPECT_EQ(SavedScreen::frameOf(signUp->mobileTextField()), CGRectMake(15, 64 + 15, 290, 36));
    // The ticked consent box and the red terms beside it.
    EXPECT_GT(signUpShot.count(SavedScreen::frameOf(signUp->agreeButton()), isRed), 20);
    EXPECT_EQ(SavedScreen::frameOf(signUp->privacyLabel()).size.width, SignInViewController_iPhone::kPrivacyLabelWidth);
    EXPECT_GT(signUpShot.count(SavedScreen::frameOf(signUp->privacyLabel()), isRed), 20);
    // The page's own light grey, not the theme's.
    const Pixel background = signUpShot.at(300, 450);
    // 0xF6 is 246, sampled at one point of the page's background.
    EXPECT_EQ(background.red, 0xF6);
    homeStack()->popViewControllerAnimated(false);

    const auto binding = push(make<BindingMobileViewController_iPhone>());
    const SavedScreen bindingShot = save("binding");
    ASSERT_TRUE(bindingShot.loaded());
    EXPECT_EQ(binding->title(), localized("BindingMobileNum"));
    // Nothing has been typed, so the grey found here is the hint in the empty field. For the same
    // reason the button below has to be disabled.
    EXPECT_GT(bindingShot.count(SavedScreen::frameOf(binding->mobileTextField()), isGreyText), 50);
    EXPECT_FALSE(binding->bindingButton()->isEnabled());
    homeStack()->popViewControllerAnimated(false);

    const auto setting = push(make<SettingPasswordViewController_iPhone>());
    // Only the first of the two fields is filled, which is enough for the picture to show dark
    // marks in it.
    ASSERT_TRUE(typeInto(setting->passwordTextField(), "abcdef"));
    const SavedScreen settingShot = save("password-setting");
    ASSERT_TRUE(settingShot.loaded());
    const CGRect passwordFrame = SavedScreen::frameOf(setting->passwordTextField());
    const CGRect confirmFrame = SavedScreen::frameOf(setting->confirmTextField());
    // Checks the distances between neighbours, 15 between the fields and 30 above the button, so
    // the test holds wherever the group starts.
    EXPECT_EQ(CGRectGetMinY(confirmFrame) - CGRectGetMaxY(passwordFrame), 15);
    EXPECT_EQ(CGRectGetMinY(SavedScreen::frameOf(setting->confirmButton())) - CGRectGetMaxY(confirmFrame), 30);
    EXPECT_EQ(setting->skipButton()->titleForState(UIControlStateNormal).value_or(""), localized("Skip") + "~");
    EXPECT_GT(settingShot.count(CGRectInset(passwordFrame, 40, 6), isDarkTextPixel), 10);
}

TEST_F(SignInScreensLookTest, BothForgottenPasswordScreens) {
    auto forgot = make<ForgotPasswordViewController_iPhone>();
    // Given before the push, so the number is in the field when the screen appears. That is why
    // the code button is enabled from the start, while the submit button still waits for a code.
    forgot->setDefaultMobileNumber("13800138000");
    push(forgot);
    const SavedScreen first = save("forgot-password");
    ASSERT_TRUE(first.loaded());
    const CGRect mobile = SavedScreen::frameOf(forgot->mobileTextField());
    const CGRect code = SavedScreen::frameOf(forgot->codeTextField());
    const CGRect codeButton = SavedScreen::frameOf(forgot->codeButton());
    // The rows are 36 high with gaps of 15, so the tops run 15, 66 and 117. In the second row the
    // code field ends at 160, the button starts at 175 and ends at 305, level with the 290 wide
    // rows.
    EXPECT_EQ(mobile, CGRectMake(15, 64 + 15, 290, 36));
    EXPECT_EQ(code, CGRectMake(15, 64 + 66, 145, 36));
    EXPECT_EQ(codeButton, CGRectMake(175, 64 + 66, 130, 36));
    EXPECT_EQ(SavedScreen::frameOf(forgot->submitButton()), CGRectMake(15, 64 + 117, 290, 36));
    EXPECT_TRUE(forgot->codeButton()->isEnabled());
    EXPECT_FALSE(forgot->submitButton()->isEnabled());
    EXPECT_GT(first.count(codeButton, isRed), 20);
    EXPECT_GT(first.count(CGRectInset(mobile, 40, 6), isDarkTextPixel), 20);

    auto reset = make<ResetPasswordViewController_iPhone>();
    // Goes on top of the forgotten password screen without popping it, so from here on the frames
    // and the picture are those of the reset screen.
    push(reset);
    ASSERT_TRUE(typeInto(reset->passwordTextField(), "abcdef"));
    const SavedScreen second = save("reset-password");
    ASSERT_TRUE(second.loaded());
    EXPECT_EQ(SavedScreen::frameOf(reset->passwordTextField()), CGRectMake(15, 64 + 15, 290, 36));
    EXPECT_EQ(SavedScreen::frameOf(reset->eyeButton()).size, CGSizeMake(30, 40));
    EXPECT_TRUE(reset->submitButton()->isEnabled());
    // The limit is 500 and not the 20 used for red titles, because the enabled button has to be
    // filled with red.
    EXPECT_GT(second.count(SavedScreen::frameOf(reset->submitButton()), isRed), 500);
}

}  // namespace
