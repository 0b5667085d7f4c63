/*
 * Opens the sign-on screen against prepared service replies and checks its button, message, total,
 * notice and layout. Each test sets its replies with answer() and then calls open(), which stores
 * a signed-in member, pushes the screen and returns once the history reply shows. The order
 * matters because the screen asks for the history as it opens. One test starts from an ended
 * activity; the other signs on and then has a repeat refused.
 */
#include "account/SignOnViewController_iPhone.h"

#include <memory>
#include <string>

#include <algorithm>

#include "KZLibraries/KZLabel.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIScreen.h"
#include "tests/account/SignInFixture.h"
#include "tests/core/SavedScreen.h"

namespace {

class SignOnTest : public SignInFixture {
protected:
    // The member goes into the defaults before the screen is made, so the screen starts with an
    // account. The total label doubles as the signal that the reply has arrived, since the wait
    // ends when it stops being null.
    std::shared_ptr<SignOnViewController_iPhone> open() {
        defaults()->setPersistentDomain(
            Value::dictionary({{"user_id", Value("4711")}, {"access_token", Value("T")}, {"login_type", Value(1)}}), "user");
        screen = make<SignOnViewController_iPhone>();
        homeStack()->pushViewController(screen, false);
        EXPECT_TRUE(waitForRequests("customer/signin/history/today"));
        EXPECT_TRUE(waitUntil([&] { return screen->totalLabel() != nullptr; })) << "the status reply is shown";
        settle();
        return screen;
    }
    static std::string disabledTitle(const std::shared_ptr<UIButton>& button) {
        return button->titleForState(UIControlStateDisabled).value_or("");
    }

    std::shared_ptr<SignOnViewController_iPhone> screen;
};

TEST_F(SignOnTest, AnEndedActivityShowsItsTitleOrTheDefaultAndNoStatusLine) {
    answer("customer/signin/history/today",
           R"({"code":200,"status":1,"title":"","signed":1,"score":5,"score_total":1234,"tips":""})");
    open();
    EXPECT_FALSE(screen->signOnButton()->isEnabled());
    EXPECT_EQ(disabledTitle(screen->signOnButton()), localized("SignOver"));
    EXPECT_TRUE(screen->messageLabel()->isHidden());
    EXPECT_FALSE(screen->tipView()) << "an empty notice shows no panel";

    // The total alone is red, right after the prefix.
    const std::string prefix = localized("TotalIntegral") + ":";
    ASSERT_TRUE(screen->totalLabel());
    EXPECT_EQ(screen->totalLabel()->text(), prefix + "1234");
    ASSERT_EQ(screen->totalLabel()->otherTextColorInRanges().size(), 1u);
    const NSRange red = screen->totalLabel()->otherTextColorInRanges()[0].range;
    // NSRange counts in NSString units, so the prefix is measured with NSString::length; the byte
    // size of the std::string would differ for a localized prefix with non-ASCII letters. The
    // length 4 is that of "1234".
    EXPECT_EQ(red.location, NSString::length(prefix));
    EXPECT_EQ(red.length, 4u);

    const auto& main = UIScreen::mainScreen();
    // The points below hold for a 568-point-high screen at scale 2; other screens skip them. On a
    // width of 320 the panel is centred: 58 + 204 + 58 = 320.
    if (main->bounds().size.height == 568 && main->scale() == 2) {
        const CGRect panel = screen->panel()->frame();
        EXPECT_DOUBLE_EQ(panel.origin.x, 58);
        EXPECT_DOUBLE_EQ(panel.origin.y, 130);
        EXPECT_DOUBLE_EQ(panel.size.width, 204);
        EXPECT_DOUBLE_EQ(panel.size.height, 64);
        EXPECT_DOUBLE_EQ(CGRectGetMaxY(screen->backgroundView()->frame()), screen->view()->bounds().size.height);
        // The tall phone's own picture (504 points high), not the shorter default one.
        ASSERT_TRUE(screen->backgroundView()->image());
        EXPECT_EQ(screen->backgroundView()->image()->size(), UIImage::imageNamed("sign_bg-568")->size());
        EXPECT_NE(screen->backgroundView()->image()->size(), UIImage::imageNamed("sign_bg")->size());
    }
}

TEST_F(SignOnTest, SigningOnShowsThePointsOnceAndARepeatShowsTheRefusal) {
    answer("customer/signin/history/today",
           R"({"code":200,"status":0,"signed":0,"score_total":"20","tips":"Sign on seven days in a row for a bonus"})");
    answer("customer/signin", R"({"code":200,"score":5,"score_total":25})");
    open();
    EXPECT_TRUE(screen->signOnButton()->isEnabled());
    EXPECT_EQ(screen->messageLabel()->text(), localized("YourHasNotSignedToday"));
    ASSERT_TRUE(screen->tipView());
    EXPECT_FALSE(screen->tipView()->isHidden());
    EXPECT_DOUBLE_EQ(screen->tipView()->frame().origin.y, 0);
    // The sky's sparkles keep clear of the texts: none shows through the notice, none sits on the panel
    // around the yellow button.
    const SavedScreen shot(driver.savePNG("account_sign_on"));
    ASSERT_TRUE(shot.loaded());
    // White and grey have equal red and blue and so give 0, while a yellow pixel has far more red
    // than blue.
    const auto sparkle = [](const Pixel& p) { return p.red - p.blue > 60; };
    EXPECT_EQ(shot.count(SavedScreen::frameOf(screen->tipView()), sparkle), 0);
    // The yellow button counts as sparkle too, so its pixels are taken off the panel's count; a
    // sparkle elsewhere on the panel would leave a remainder above 0.
    EXPECT_EQ(shot.count(SavedScreen::frameOf(screen->panel()), sparkle) -
                  shot.count(SavedScreen::frameOf(screen->signOnButton()), sparkle),
              0);

    ASSERT_TRUE(driver.tap(screen->signOnButton()));
    ASSERT_TRUE(waitUntil([&] { return !screen->signOnButton()->isEnabled(); }));
    EXPECT_EQ(screen->messageLabel()->text(), NSString::stringWithFormat(localized("HasSignedAndGotIntegral"), Value(5)));
    EXPECT_EQ(screen->totalIntegral(), "25");
    const auto events = analyticsEvents();
    EXPECT_NE(std::find(events.begin(), events.end(), "EVENT_SIGN_ON"), events.end());

    answer("customer/signin", R"({"code":409,"message":"Already signed on today"})");
    // The button is disabled after the first success and a tap would not get through, so the
    // action is called directly to send the repeat.
    screen->signOnButtonAction(*screen->signOnButton());
    ASSERT_TRUE(waitUntil([] { return tipText() == "Already signed on today"; }));
    EXPECT_EQ(screen->totalIntegral(), "25");
}

}  // namespace
