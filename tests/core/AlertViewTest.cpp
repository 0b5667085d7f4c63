/*
 * Tests the alert box in a simulated window: its layout, button pictures, delegate calls, touch
 * blocking, keyboard handling and finally its pixels. Most tests build an alert, show it and pump
 * the clock by 0.35 seconds, which outlasts a pop-in or pop-out; shorter pumps stop half-way on
 * purpose. During those animations the whole application ignores touches, and while the alert is
 * up its mask takes them, so touchesIgnored() and tapReachesTheScreen() check two different
 * things. A listener records each button press together with the state of the alert at that
 * moment.
 */
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/AlertView_iPhone.h"
#include "common/AlertView_iPhoneDelegate.h"
#include "common/ProgressHUD_iPhone.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TouchBlock.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UITextField.h"
#include "tests/core/SavedScreen.h"
#include "tests/core/ScreenUnderneathTest.h"

namespace {

// What a screen hears from its alerts.
struct AlertListener : AlertView_iPhoneDelegate {
    struct Heard {
        NSInteger index = -1;
        NSInteger tag = 0;
        bool stillUp = false;
    };
    void didDismissWithButtonIndex(AlertView_iPhone& alert, NSInteger index) override {
        // The state is read inside the call, because the alert may be freed once it has popped
        // out. An alpha above 0.9 tells the start of the fade from its end.
        heard.push_back({index, alert.tag(), alert.isVisible() && alert.containerView()->alpha() > 0.9});
    }
    std::vector<Heard> heard;
};

// The tolerance absorbs rounding in computed positions, and comparing the four values one by one
// makes a failure name the side that is off.
void expectFrame(CGRect actual, CGRect expected) {
    EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-6);
    EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-6);
    EXPECT_NEAR(actual.size.width, expected.size.width, 1e-6);
    EXPECT_NEAR(actual.size.height, expected.size.height, 1e-6);
}

class AlertViewTest : public ScreenUnderneathTest {
protected:
    // An alert with a title, a message and the buttons, shown and popped in.
    std::shared_ptr<AlertView_iPhone> showAlert(const std::string& message, const std::vector<std::string>& buttons,
                                                NSInteger cancelButtonIndex = NSIntegerMax) {
        auto alert = AlertView_iPhone::alertView();
        alert->setTitle("Delete address");
        alert->setMessage(message);
        for (const auto& title : buttons) alert->addButtonWithTitle(title);
        // With the default, NSIntegerMax, no button index matches and so no button gets the cancel
        // style.
        alert->setCancelButtonIndex(cancelButtonIndex);
        alert->setDelegate(listener);
        alert->show();
        // The pop-in still runs after 0.2 seconds and is over after 0.35, so the alert returned is
        // at rest and can be tapped.
        driver.pump(0.35);
        return alert;
    }
    // A button's tag is its index. The search covers the direct subviews of the box and gives null
    // when there is no such button, which the third-button test relies on.
    std::shared_ptr<UIButton> button(const std::shared_ptr<AlertView_iPhone>& alert, NSInteger index) const {
        for (const auto& view : alert->containerView()->subviews()) {
            auto found = std::dynamic_pointer_cast<UIButton>(view);
            if (found && found->tag() == index) return found;
        }
        return nullptr;
    }
    static bool touchesIgnored() { return UIApplication::sharedApplication()->isIgnoringInteractionEvents(); }

    // The fixture is the owner; an alert does not keep its delegate alive, and one test resets
    // this pointer to play a screen that has gone.
    std::shared_ptr<AlertListener> listener = std::make_shared<AlertListener>();
};

// Layout.

TEST_F(AlertViewTest, ATitleAOneLineMessageAndTwoButtonsMakeA290WideBoxInTheMiddle) {
    auto alert = showAlert("Delete this address?", {"Cancel", "Delete"});
    const auto box = alert->containerView();
    const CGRect message = alert->contentLabel()->frame();
    // The height of the line depends on the font, so it is measured and the other positions are
    // derived from it.
    const double h = message.size.height;
    EXPECT_GE(h, 14);
    EXPECT_LE(h, 22) << "one line";
    // The title row is 40 high and a gap of 25 follows: 40 + 25 = 65.
    EXPECT_DOUBLE_EQ(message.origin.y, 65);
    EXPECT_DOUBLE_EQ(message.origin.x, (290 - message.size.width) / 2) << "centred";
    EXPECT_DOUBLE_EQ(message.size.width, std::ceil(sizeWithFont("Delete this address?", StyleGuide_iPhone::normalFontStyle()).width));

    // Title row, gap, message, gap and button row. With a message 18 high that makes 40 + 25 + 18
    // + 25 + 60 = 168.
    expectFrame(box->bounds(), CGRectMake(0, 0, 290, 40 + 25 + h + 25 + 60));
    // The middle of the 320 by 568 screen.
    EXPECT_EQ(box->center(), CGPointMake(160, 284));
    // The buttons keep 25 from either side: the first starts at 25, the second at 290 - 25 - 100 =
    // 165. Each is 35 high, which leaves 25 of the 60-high button row below it.
    expectFrame(button(alert, 0)->frame(), CGRectMake(25, 65 + h + 25, 100, 35));
    expectFrame(button(alert, 1)->frame(), CGRectMake(165, 65 + h + 25, 100, 35));
    EXPECT_EQ(button(alert, 0)->currentTitle(), "Cancel");
    EXPECT_EQ(button(alert, 1)->currentTitle(), "Delete");

    // The standing parts: the warning icon by default, the title right of it, the separator under it.
    EXPECT_EQ(alert->iconView()->image(), UIImage::imageNamed("icon_caveat"));
    expectFrame(alert->iconView()->frame(), CGRectMake(12, 12, 16, 16));
    // The title starts where the icon and its margins end: 12 + 16 + 12 = 40.
    expectFrame(alert->titleLabel()->frame(), CGRectMake(40, 0, 240, 40));
    EXPECT_EQ(alert->titleLabel()->text(), "Delete address");
    expectFrame(alert->separatorView()->frame(), CGRectMake(0, 40, 290, 0.5));
    EXPECT_TRUE(driver.isOnScreen(driver.findText("Delete this address?")));
    EXPECT_TRUE(driver.isOnScreen(alert->separatorView()));
}

TEST_F(AlertViewTest, ANewAlertIsAWarningTitledTipsWithoutACancelButton) {
    auto alert = AlertView_iPhone::alertView();
    // Type 1 is the one that shows icon_caveat; the icon test below goes through types 0 to 3.
    EXPECT_EQ(alert->alertViewType(), 1);
    EXPECT_EQ(alert->title(), "Tips");
    EXPECT_EQ(alert->cancelButtonIndex(), NSIntegerMax);
    EXPECT_EQ(alert->numberOfButtons(), 0);
    EXPECT_EQ(alert->frame(), CGRectMake(0, 0, 320, 568)) << "the whole screen, whatever frame it was made with";
    EXPECT_EQ(alert->maskType(), KZMaskView::kMaskTypeBlack);
}

TEST_F(AlertViewTest, OneButtonIsCentred) {
    auto alert = showAlert("Saved", {"OK"});
    // A single button of width 100 sits at (290 - 100) / 2 = 95.
    EXPECT_DOUBLE_EQ(button(alert, 0)->frame().origin.x, 95);
}

TEST_F(AlertViewTest, AThirdButtonIsRefused) {
    auto alert = AlertView_iPhone::alertView();
    EXPECT_TRUE(alert->addButtonWithTitle("Cancel"));
    EXPECT_TRUE(alert->addButtonWithTitle("OK"));
    // The refusal is reported by the return value and leaves the first two buttons as they were.
    EXPECT_FALSE(alert->addButtonWithTitle("Later"));
    EXPECT_EQ(alert->numberOfButtons(), 2);
    alert->show();
    driver.pump(0.35);
    EXPECT_TRUE(button(alert, 1));
    EXPECT_FALSE(button(alert, 2));
    EXPECT_FALSE(driver.findText("Later"));
}

TEST_F(AlertViewTest, EachTypeShowsItsIconAndAnotherTypeKeepsThePictureItHas) {
    auto alert = AlertView_iPhone::alertView();
    const char* icons[] = {"icon_prompt", "icon_caveat", "icon_wrong", "icon_determine"};
    for (int type = 0; type < 4; ++type) {
        alert->setAlertViewType(type);
        // Builds the box without showing it, so the icon can be checked for each type with no
        // window or animation.
        alert->prepareForShow();
        EXPECT_EQ(alert->iconView()->image(), UIImage::imageNamed(icons[type]));
        ASSERT_TRUE(alert->iconView()->image());
    }
    // This depends on the loop having ended with type 3: an unknown type leaves the image view
    // alone, so icon_determine remains.
    alert->setAlertViewType(9);
    alert->prepareForShow();
    EXPECT_EQ(alert->iconView()->image(), UIImage::imageNamed("icon_determine"));
}

// The looks of the buttons by the cancel index and the pictures a caller names.
struct ButtonLooksCase {
    std::string name;
    NSInteger cancelButtonIndex;
    // An empty name means that the caller named no picture and the built-in one is expected.
    std::string cancelBg, highlightedCancelBg, confirmBg, highlightedConfirmBg;
    // Per button: normal and pressed background, and whether it is cancel-style.
    struct Looks {
        std::string background, pressed;
        bool cancelStyle;
    };
    Looks first, second;
};
// GoogleTest finds this overload by argument type and prints the case's name in failure messages;
// without it the struct would be printed as raw bytes.
void PrintTo(const ButtonLooksCase& c, std::ostream* os) { *os << c.name; }

class AlertButtonLooksTest : public AlertViewTest, public ::testing::WithParamInterface<ButtonLooksCase> {};

TEST_P(AlertButtonLooksTest, ButtonsAreGreyForCancelAndRedOtherwiseUnlessPicturesAreNamed) {
    const ButtonLooksCase& c = GetParam();
    auto alert = AlertView_iPhone::alertView();
    alert->addButtonWithTitle("Cancel");
    alert->addButtonWithTitle("OK");
    alert->setCancelButtonIndex(c.cancelButtonIndex);
    alert->setCancelButtonBgImageNamed(c.cancelBg);
    alert->setHighlightedCancelButtonBgImageNamed(c.highlightedCancelBg);
    alert->setConfirmButtonBgImageNamed(c.confirmBg);
    alert->setHighlightedConfirmButtonBgImageNamed(c.highlightedConfirmBg);
    alert->show();
    driver.pump(0.35);

    // Compares pixels and size, so two image objects holding the same picture count as equal. Both
    // must exist: a misspelt picture name fails here and cannot pass as null equal to null.
    const auto samePicture = [](const std::shared_ptr<UIImage>& shown, const std::string& name) {
        const auto named = UIImage::imageNamed(name);
        return shown && named && shown->bgraPixels() == named->bgraPixels() && shown->size() == named->size();
    };
    const ButtonLooksCase::Looks* expected[] = {&c.first, &c.second};
    for (NSInteger i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const auto b = button(alert, i);
        ASSERT_TRUE(b);
        EXPECT_TRUE(samePicture(b->backgroundImageForState(UIControlStateNormal), expected[i]->background))
            << "normal: " << expected[i]->background;
        EXPECT_TRUE(samePicture(b->backgroundImageForState(UIControlStateHighlighted), expected[i]->pressed))
            << "pressed: " << expected[i]->pressed;
        const auto text = b->titleColorForState(UIControlStateNormal);
        const auto pressedText = b->titleColorForState(UIControlStateHighlighted);
        // The text colours follow the cancel style alone; a picture named by the caller does not
        // change them.
        if (expected[i]->cancelStyle) {
            EXPECT_TRUE(text->isEqual(*StyleGuide_iPhone::darkTextColor()));
            EXPECT_TRUE(pressedText->isEqual(*StyleGuide_iPhone::highlightedDarkTextColor()));
        } else {
            EXPECT_TRUE(text->isEqual(*StyleGuide_iPhone::lightTextColor()));
            EXPECT_TRUE(pressedText->isEqual(*StyleGuide_iPhone::highlightedLightTextColor()));
        }
    }
}

const ButtonLooksCase::Looks kRed{"bt_red_default", "bt_red_pressed", false};
const ButtonLooksCase::Looks kGrey{"bt_grey_default", "bt_grey_pressed", true};

// A normal cancel picture works without a pressed one, and the pressed state then stays
// bt_grey_pressed. A pressed picture without a normal one is ignored, so that case expects plain
// kGrey. The confirm pictures change the second button and leave the cancel button grey.
INSTANTIATE_TEST_SUITE_P(
    Pictures, AlertButtonLooksTest,
    ::testing::Values(
        ButtonLooksCase{"NoCancelButton", NSIntegerMax, "", "", "", "", kRed, kRed},
        ButtonLooksCase{"FirstIsCancel", 0, "", "", "", "", kGrey, kRed},
        ButtonLooksCase{"SecondIsCancel", 1, "", "", "", "", kRed, kGrey},
        ButtonLooksCase{"CancelPictureAlone", 0, "icon_banner_selected", "", "", "",
                        {"icon_banner_selected", "bt_grey_pressed", true}, kRed},
        ButtonLooksCase{"PressedCancelPictureAlone", 0, "", "icon_banner_selected", "", "", kGrey, kRed},
        ButtonLooksCase{"BothConfirmPictures", 0, "", "", "icon_banner_default", "icon_banner_selected", kGrey,
                        {"icon_banner_default", "icon_banner_selected", false}}),
    [](const ::testing::TestParamInfo<ButtonLooksCase>& info) { return info.param.name; });

TEST_F(AlertViewTest, ATitleViewTakesTheWholeTitleRowAndAnEmptyTitleOnlyTheText) {
    auto titleView = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 200, 50));
    auto alert = AlertView_iPhone::alertView();
    alert->setTitleView(titleView);
    alert->setMessage("Scan the code at the counter");
    alert->addButtonWithTitle("OK");
    alert->show();
    driver.pump(0.35);
    EXPECT_TRUE(alert->titleLabel()->isHidden());
    EXPECT_EQ(alert->titleLabel()->text(), "");
    EXPECT_TRUE(alert->iconView()->isHidden());
    EXPECT_TRUE(alert->separatorView()->isHidden());
    EXPECT_EQ(titleView->superview(), alert->containerView());
    // The view keeps its own size and is centred in the box: (290 - 200) / 2 = 45.
    expectFrame(titleView->frame(), CGRectMake(45, 0, 200, 50));
    // The hidden separator is still placed, at the lower edge of the title view, and the content
    // follows it: 50 + 25 = 75.
    EXPECT_DOUBLE_EQ(alert->separatorView()->frame().origin.y, 50);
    EXPECT_DOUBLE_EQ(alert->contentLabel()->frame().origin.y, 75);
    alert->dismiss();
    driver.pump(0.35);

    auto untitled = AlertView_iPhone::alertView();
    // An empty title hides the label but keeps the row with its icon and separator, so the content
    // stays at 40 + 25 = 65.
    untitled->setTitle("");
    untitled->setMessage("Scan the code at the counter");
    untitled->show();
    driver.pump(0.35);
    EXPECT_TRUE(untitled->titleLabel()->isHidden());
    EXPECT_FALSE(untitled->iconView()->isHidden());
    EXPECT_FALSE(untitled->separatorView()->isHidden());
    EXPECT_DOUBLE_EQ(untitled->separatorView()->frame().origin.y, 40);
    EXPECT_DOUBLE_EQ(untitled->contentLabel()->frame().origin.y, 65);
}

TEST_F(AlertViewTest, ALongerMessageMakesTheBoxTallerAndTheButtonsFollowIt) {
    const std::string message =
        "Cancelling the order gives the coupons back to your account; the payment returns to where it came from "
        "within seven working days";
    auto alert = showAlert(message, {"Keep", "Cancel order"}, 0);
    const CGRect label = alert->contentLabel()->frame();
    EXPECT_GT(label.size.height, 45) << "three lines or more";
    // The box leaves 25 on either side of the text: 290 - 25 - 25 = 240.
    EXPECT_LE(label.size.width, 240);
    EXPECT_EQ(alert->contentLabel()->text(), message);
    EXPECT_DOUBLE_EQ(button(alert, 0)->frame().origin.y, CGRectGetMaxY(label) + 25);
    EXPECT_DOUBLE_EQ(alert->containerView()->bounds().size.height, CGRectGetMaxY(label) + 25 + 60);
    // Asks the label how high its text gets at the width it was given; a larger answer would mean
    // that the last line is cut off.
    const CGSize needed = alert->contentLabel()->sizeThatFits(CGSizeMake(label.size.width, 0));
    EXPECT_LE(needed.height, label.size.height) << "every line shows";
}

TEST_F(AlertViewTest, AContentViewTakesThePlaceOfTheMessage) {
    auto content = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 200, 80));
    auto alert = AlertView_iPhone::alertView();
    // The message is set as well, to show that the content view wins and the text does not appear.
    alert->setMessage("not shown");
    alert->setContentView(content);
    alert->addButtonWithTitle("OK");
    alert->show();
    driver.pump(0.35);
    EXPECT_TRUE(alert->contentLabel()->isHidden());
    EXPECT_FALSE(driver.findText("not shown"));
    // Centred like a title view, (290 - 200) / 2 = 45, and placed where the message would start.
    // The box then gets 65 + 80 + 25 + 60 = 230 high.
    expectFrame(content->frame(), CGRectMake(45, 65, 200, 80));
    EXPECT_DOUBLE_EQ(button(alert, 0)->frame().origin.y, 65 + 80 + 25);
    EXPECT_DOUBLE_EQ(alert->containerView()->bounds().size.height, 65 + 80 + 25 + 60);

    // Shown again, the box is built afresh: one content view, one button.
    alert->dismiss();
    driver.pump(0.35);
    alert->show();
    driver.pump(0.35);
    // Counted over the subviews of the box, so a button or content view left from the first
    // showing would give 2.
    int buttons = 0, contents = 0;
    for (const auto& view : alert->containerView()->subviews()) {
        buttons += std::dynamic_pointer_cast<UIButton>(view) ? 1 : 0;
        contents += view == content ? 1 : 0;
    }
    EXPECT_EQ(buttons, 1);
    EXPECT_EQ(contents, 1);
}

TEST_F(AlertViewTest, ANamedBackgroundReplacesTheBorder) {
    auto alert = AlertView_iPhone::alertView();
    alert->setContainerBgImageNamed("bt_grey_default");
    alert->setMessage("Saved");
    alert->show();
    driver.pump(0.35);
    EXPECT_DOUBLE_EQ(alert->containerView()->layer()->borderWidth(), 0);
    // Subviews are ordered from back to front, so the first one lies behind everything else in the
    // box.
    const auto background = std::dynamic_pointer_cast<UIImageView>(alert->containerView()->subviews().front());
    ASSERT_TRUE(background) << "at the back of the box";
    EXPECT_EQ(background->frame(), alert->containerView()->bounds());
    ASSERT_TRUE(background->image());
}

// Buttons and the delegate.

TEST_F(AlertViewTest, APressedButtonTellsTheDelegateItsIndexAndTheAlertsTagAsTheAlertBeginsToGo) {
    // A weak pointer lets the test watch the alert's life without prolonging it; with a strong one
    // the expiry at the end could not be seen.
    std::weak_ptr<AlertView_iPhone> weakAlert;
    {
        auto alert = showAlert("Delete this address?", {"Cancel", "Delete"}, 0);
        alert->setTag(12999);
        alert->setUserInfo(Value("address-7"));
        weakAlert = alert;
    }   // the creator lets it go: the alert keeps itself up
    ASSERT_FALSE(weakAlert.expired());
    EXPECT_FALSE(tapReachesTheScreen()) << "the mask takes every touch";
    // This point lies outside the box, so it is the mask around it that takes the touch.
    EXPECT_FALSE(tapReachesTheScreen(CGPointMake(10, 10)));

    ASSERT_TRUE(driver.tapText("Delete"));
    ASSERT_EQ(listener->heard.size(), 1u);
    EXPECT_EQ(listener->heard[0].index, 1);
    EXPECT_EQ(listener->heard[0].tag, 12999);
    EXPECT_TRUE(listener->heard[0].stillUp) << "heard at the start of the dismissal";
    EXPECT_TRUE(touchesIgnored()) << "while it pops out";
    // Pressed and reported, the alert still lives while it pops out, so the delegate can read its
    // user info.
    ASSERT_FALSE(weakAlert.expired());
    EXPECT_EQ(weakAlert.lock()->userInfo().description(), "address-7");

    driver.pump(0.35);
    EXPECT_TRUE(weakAlert.expired()) << "gone with its overlay";
    EXPECT_FALSE(touchesIgnored());
    EXPECT_TRUE(tapReachesTheScreen());
    // Still one report: the end of the pop-out does not tell the delegate a second time.
    EXPECT_EQ(listener->heard.size(), 1u);
}

TEST_F(AlertViewTest, TheCancelButtonReportsIndexZeroAndAGoneDelegateIsNotAsked) {
    auto alert = showAlert("Log out?", {"Cancel", "Log out"}, 0);
    ASSERT_TRUE(driver.tapText("Cancel"));
    EXPECT_EQ(listener->heard.at(0).index, 0);
    driver.pump(0.35);

    auto second = showAlert("Log out?", {"Cancel", "Log out"}, 0);
    // The fixture held the last strong reference, so the alert's delegate is gone before the
    // press. The alert has to close and lift its block all the same.
    listener.reset();   // the screen has gone
    ASSERT_TRUE(driver.tapText("Log out"));
    driver.pump(0.35);
    EXPECT_FALSE(second->isVisible());
    EXPECT_FALSE(touchesIgnored());
}

// Touch blocking.

TEST_F(AlertViewTest, ThePopInAndPopOutBlockTheApplicationAndLiftOnlyTheirOwnBlock) {
    auto alert = AlertView_iPhone::alertView();
    alert->addButtonWithTitle("OK");
    alert->show();
    EXPECT_TRUE(touchesIgnored());
    // After 0.2 seconds the block is still there; the next 0.15 bring the total to the 0.35 within
    // which the pop-in ends.
    driver.pump(0.2);
    EXPECT_TRUE(touchesIgnored()) << "still popping in";
    driver.pump(0.15);
    EXPECT_FALSE(touchesIgnored());

    // Someone else blocks the application while the alert pops out: the alert's end leaves that block.
    TouchBlock other;
    alert->dismiss();
    // Begun after the alert's own block and before that ends, so the two overlap. An alert that
    // simply switched touches back on would lift this one too.
    other.begin();
    driver.pump(0.35);
    EXPECT_FALSE(alert->isVisible());
    EXPECT_TRUE(touchesIgnored());
    other.end();
    EXPECT_FALSE(touchesIgnored());

    // And one that began before the alert showed outlasts both of its tweens.
    other.begin();
    alert->show();
    driver.pump(0.35);
    EXPECT_TRUE(touchesIgnored());
    alert->dismiss();
    driver.pump(0.35);
    EXPECT_TRUE(touchesIgnored());
    other.end();
    EXPECT_FALSE(touchesIgnored());
}

TEST_F(AlertViewTest, OverlappingBlockersEachLiftTheirOwn) {
    // The wait box under the alert: the alert going leaves the wait box blocking.
    ProgressHUD_iPhone::showWithTips("Paying");
    auto alert = showAlert("Pay with the card ending 6621?", {"Cancel", "Pay"}, 0);
    ASSERT_TRUE(driver.tapText("Pay"));
    driver.pump(0.35);
    EXPECT_FALSE(tapReachesTheScreen());
    ProgressHUD_iPhone::dismissSharedHUD();
    driver.pump(0.2);
    EXPECT_TRUE(tapReachesTheScreen());

    // Two alerts: the one in front goes, the one behind still takes every touch and its buttons work.
    auto behind = showAlert("Delete this address?", {"Keep", "Delete"}, 0);
    // Both alerts report to the same listener, so the tags tell which one was pressed.
    behind->setTag(1);
    auto front = showAlert("Really?", {"No", "Yes"}, 0);
    front->setTag(2);
    ASSERT_TRUE(driver.tapText("Yes"));
    driver.pump(0.35);
    EXPECT_FALSE(front->isVisible());
    EXPECT_TRUE(behind->isVisible());
    EXPECT_FALSE(tapReachesTheScreen());
    ASSERT_TRUE(driver.tapText("Delete"));
    driver.pump(0.35);
    // The listener has also heard "Pay" from the first alert, so the front alert is entry 1 and
    // the one behind it entry 2.
    ASSERT_EQ(listener->heard.size(), 3u);
    EXPECT_EQ(listener->heard[1].tag, 2);
    EXPECT_EQ(listener->heard[2].tag, 1);
    EXPECT_EQ(listener->heard[2].index, 1);
    EXPECT_TRUE(tapReachesTheScreen());
}

TEST_F(AlertViewTest, EveryWayAnAlertEndsLiftsItsBlock) {
    // Dismissed while it pops in: the pop-in's end never comes, the pop-out's does.
    auto alert = showAlert("Saved", {"OK"});
    // One complete round first, so that the interrupted pop-in below happens on an alert that has
    // been shown before.
    alert->dismiss();
    driver.pump(0.35);
    alert->show();
    // Stops inside the pop-in, so the dismissal has to take over the block that the pop-in would
    // otherwise have lifted at its end.
    driver.pump(0.1);
    alert->dismiss();
    driver.pump(0.35);
    EXPECT_FALSE(alert->isVisible());
    EXPECT_FALSE(touchesIgnored());

    // Taken out of its window half-way through the pop-in (the window is torn down, say).
    alert->show();
    driver.pump(0.1);
    ASSERT_TRUE(touchesIgnored());
    alert->overlayView()->removeFromSuperview();
    EXPECT_FALSE(touchesIgnored());
    // Pumping past the time when the pop-in would have ended shows that nothing left over from it
    // blocks again.
    driver.pump(0.35);
    EXPECT_FALSE(touchesIgnored());

    // Freed half-way through a pop-out that never had a window to show in.
    auto loose = AlertView_iPhone::alertView();
    // Dismissing blocks touches even though this alert was never shown. Freeing it is then what
    // has to end the block, or the application would stay deaf to touches.
    loose->dismiss();
    ASSERT_TRUE(touchesIgnored());
    loose.reset();
    EXPECT_FALSE(touchesIgnored());
    driver.pump(0.35);
    EXPECT_FALSE(touchesIgnored());
}

// The keyboard.

class AlertKeyboardTest : public AlertViewTest {
protected:
    // An alert asking for a text in a content view that holds a field.
    std::shared_ptr<AlertView_iPhone> showFieldAlert() {
        auto content = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 240, 44));
        content->addSubview(field);
        auto alert = AlertView_iPhone::alertView();
        alert->setTitle("Invoice title");
        alert->setContentView(content);
        alert->addButtonWithTitle("Cancel");
        alert->addButtonWithTitle("Save");
        alert->setCancelButtonIndex(0);
        alert->setDelegate(listener);
        alert->show();
        driver.pump(0.35);
        return alert;
    }
    // The shift is kept in the transform and not in the frame; a negative value means that the box
    // has moved up.
    static double raise(const std::shared_ptr<AlertView_iPhone>& alert) { return alert->containerView()->transform().ty; }

    std::shared_ptr<UITextField> field = make<UITextField>(&UITextField::initWithFrame, CGRectMake(10, 7, 220, 30));
};

TEST_F(AlertKeyboardTest, TheBoxMovesUpByHalfTheKeyboardWhileItIsUp) {
    auto alert = showFieldAlert();
    EXPECT_DOUBLE_EQ(raise(alert), 0);
    field->becomeFirstResponder();
    driver.pump(0.3);
    // Half the keyboard keeps the box centred in what remains visible. With a keyboard of height k
    // the free part is 568 - k high and its middle is 284 - k / 2, which is the usual centre less
    // k / 2.
    EXPECT_DOUBLE_EQ(raise(alert), -UIKeyboard::kHeight / 2);
    field->resignFirstResponder();
    driver.pump(0.3);
    EXPECT_DOUBLE_EQ(raise(alert), 0);
}

TEST_F(AlertKeyboardTest, APressWhileTypingLowersTheKeyboardFirstAndClosesTheAlertAFractionLater) {
    auto alert = showFieldAlert();
    field->becomeFirstResponder();
    driver.pump(0.3);
    ASSERT_TRUE(driver.type("Plumora Ltd"));

    ASSERT_TRUE(driver.tapText("Save"));
    EXPECT_FALSE(field->isFirstResponder()) << "the keyboard goes down first";
    EXPECT_TRUE(listener->heard.empty());
    EXPECT_TRUE(alert->isVisible());
    EXPECT_TRUE(touchesIgnored()) << "nothing may be touched meanwhile";
    // The press is held back while the keyboard goes down: nothing is heard after 0.28 seconds,
    // and the report has come by 0.28 + 0.04 = 0.32.
    driver.pump(0.28);
    EXPECT_TRUE(listener->heard.empty());
    driver.pump(0.04);
    ASSERT_EQ(listener->heard.size(), 1u);
    EXPECT_EQ(listener->heard[0].index, 1);
    // The block for the keyboard wait passes into the one for the pop-out, with no gap in which a
    // second press could get through.
    EXPECT_TRUE(touchesIgnored()) << "popping out";
    driver.pump(0.35);
    EXPECT_FALSE(alert->isVisible());
    EXPECT_FALSE(touchesIgnored());
    EXPECT_EQ(field->text(), "Plumora Ltd");
}

TEST_F(AlertKeyboardTest, AnAlertTakenOutOfItsWindowWhileItWaitsForTheKeyboardLiftsItsBlockAtOnce) {
    auto alert = showFieldAlert();
    field->becomeFirstResponder();
    driver.pump(0.3);
    ASSERT_TRUE(driver.tapText("Cancel"));
    ASSERT_TRUE(touchesIgnored());
    // This removal falls inside the wait for the keyboard, before the pop-out has begun, so it is
    // the waiting block that must be lifted.
    alert->overlayView()->removeFromSuperview();   // the window is torn down, say
    EXPECT_FALSE(touchesIgnored());
    // The press still counts once the wait is over, and the pop-out that follows ends its own block.
    driver.pump(0.32);
    ASSERT_EQ(listener->heard.size(), 1u);
    EXPECT_EQ(listener->heard[0].index, 0);
    driver.pump(0.35);
    EXPECT_FALSE(touchesIgnored());
    EXPECT_FALSE(alert->isVisible());
}

TEST_F(AlertKeyboardTest, AnAlertShownWhileTheKeyboardIsUpStartsRaised) {
    // The field stands on the screen underneath, so the keyboard is already up before the alert
    // exists and no keyboard change will follow to move the box.
    auto onScreen = make<UITextField>(&UITextField::initWithFrame, CGRectMake(20, 100, 280, 30));
    root->addSubview(onScreen);
    onScreen->becomeFirstResponder();
    driver.pump(0.3);
    auto alert = AlertView_iPhone::alertView();
    alert->setMessage("Saved");
    alert->show();
    // Read before the clock is pumped, so the box is raised from its first moment and does not
    // slide up afterwards; the alpha of 0 confirms that the pop-in has not advanced.
    EXPECT_DOUBLE_EQ(raise(alert), -UIKeyboard::kHeight / 2);
    EXPECT_DOUBLE_EQ(alert->containerView()->alpha(), 0);
    driver.pump(0.35);
    EXPECT_DOUBLE_EQ(raise(alert), -UIKeyboard::kHeight / 2);
    // The scale and the raise share one transform. The pop-in has to end at scale 1 with the shift
    // kept; ending on a plain identity transform would drop the box behind the keyboard.
    EXPECT_NEAR(alert->containerView()->transform().a, 1, 1e-6);
    EXPECT_DOUBLE_EQ(alert->containerView()->alpha(), 1);
}

// The picture.

TEST_F(AlertViewTest, OverAPlainScreenTheAlertDimsItAndShowsAWhiteBoxWithAGreyAndARedButton) {
    auto alert = showAlert("Delete this address?", {"Cancel", "Delete"}, 0);
    const SavedScreen screen(driver.savePNG("core-alert"));
    ASSERT_TRUE(screen.loaded());
    const CGRect box = SavedScreen::frameOf(alert->containerView());
    // The left edge is (320 - 290) / 2 = 15, and the top lies half the box's height above the
    // middle at 284.
    EXPECT_EQ(box, CGRectMake(15, 284 - box.size.height / 2, 290, box.size.height));

    // The screen behind, white under black at half: mid grey.
    EXPECT_TRUE(near(screen.at(8, 100), {127, 127, 127, 255}, 3)) << screen.at(8, 100);
    EXPECT_TRUE(near(screen.at(160, CGRectGetMinY(box) - 5), {127, 127, 127, 255}, 3));
    // The box: white, the warning icon orange at its top left, the title and the message dark.
    EXPECT_TRUE(isWhitePixel(screen.at(CGRectGetMaxX(box) - 6, CGRectGetMinY(box) + 55)));
    // The icon starts 12 in from both edges and is 16 wide, so this point is 3 inside its left
    // edge and half-way down, 16 / 2 = 8.
    const Pixel icon = screen.at(box.origin.x + 12 + 3, box.origin.y + 12 + 8);
    EXPECT_TRUE(icon.red > 230 && icon.green > 120 && icon.green < 180 && icon.blue < 60) << icon;
    EXPECT_GT(screen.count(SavedScreen::frameOf(alert->titleLabel()), isDarkTextPixel), 100);
    EXPECT_GT(screen.count(SavedScreen::frameOf(alert->contentLabel()), isDarkTextPixel), 100);
    // The separator under the title, light grey across the box.
    const Pixel separator = screen.at(box.origin.x + 150, box.origin.y + 40.25);
    EXPECT_TRUE(separator.red < 240 && separator.red > 200) << separator;

    // The grey cancel button with dark text, the red confirm button with white text.
    const CGRect cancel = SavedScreen::frameOf(button(alert, 0));
    const CGRect confirm = SavedScreen::frameOf(button(alert, 1));
    // Six points in from the left edge at mid height, which is clear of both the round corners and
    // the centred title.
    const Pixel grey = screen.at(cancel.origin.x + 6, CGRectGetMidY(cancel));
    EXPECT_TRUE(near(grey, {237, 237, 237, 255}, 4)) << grey;
    const Pixel red = screen.at(confirm.origin.x + 6, CGRectGetMidY(confirm));
    EXPECT_TRUE(red.red > 240 && red.green < 60 && red.blue < 50) << red;
    EXPECT_GT(screen.count(cancel, isDarkTextPixel), 60);
    EXPECT_GT(screen.count(confirm, isWhitePixel), 60);
    // Corners of the buttons are round: the box shows there.
    EXPECT_TRUE(isWhitePixel(screen.at(confirm.origin.x + 0.5, confirm.origin.y + 0.5)));
}

}  // namespace
