/*
 * Checks when the shared keyboard comes and goes as text inputs gain and lose the focus, which
 * notifications it posts, and how its own window treats touches. The fixture records every
 * observed notification in heard, in order of arrival; a test moves the focus, lets the loop or
 * the clock run, and compares the record. The keyboard answers a focus change on a later turn of
 * the main queue, so nothing is heard before that. Clearing heard separates the phases of a test.
 */
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "UIKitTestFixture.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"

using namespace control_test;

namespace {

struct Heard {
    std::string name;
    CGRect begin;
    CGRect end;
    double duration;
    NSInteger curve;
};

class KeyboardTest : public UIKitTest {
protected:
    // The base set-up comes first, and the observers are added last, so the record starts empty
    // for each test.
    void SetUp() override {
        UIKitTest::SetUp();
        window = shownWindow();
        field = make<UITextField>(&UITextField::initWithFrame, CGRectMake(10, 40, 200, 30));
        other = make<UITextField>(&UITextField::initWithFrame, CGRectMake(10, 100, 200, 30));
        window->addSubview(field);
        window->addSubview(other);
        for (const auto* name : {&UIKeyboardWillChangeFrameNotification, &UIKeyboardWillShowNotification,
                                 &UIKeyboardDidShowNotification, &UIKeyboardWillHideNotification, &UIKeyboardDidHideNotification}) {
            // Null for the object means notifications from any sender. The block captures this, so
            // its token is kept for removal before the fixture goes away.
            tokens.push_back(NSNotificationCenter::defaultCenter().addObserverForName(*name, nullptr, [this](const NSNotification& n) {
                heard.push_back({n.name, UIKeyboard::CGRectValue(n.userInfo[UIKeyboardFrameBeginUserInfoKey]),
                                 UIKeyboard::CGRectValue(n.userInfo[UIKeyboardFrameEndUserInfoKey]),
                                 n.userInfo[UIKeyboardAnimationDurationUserInfoKey].doubleValue(),
                                 n.userInfo[UIKeyboardAnimationCurveUserInfoKey].integerValue()});
            }));
        }
    }
    void TearDown() override {
        for (const auto token : tokens) NSNotificationCenter::defaultCenter().removeObserverToken(token);
        UIKitTest::TearDown();
    }
    // Reading empties the record: a second call straight after returns nothing, and later checks
    // count only what came since.
    std::vector<std::string> names() {
        std::vector<std::string> result;
        for (const auto& h : heard) result.push_back(h.name);
        heard.clear();
        return result;
    }

    std::vector<Heard> heard;
    std::vector<uint64_t> tokens;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UITextField> field;
    std::shared_ptr<UITextField> other;
};

// The top edge is 568 - 216 = 352, so the keyboard ends at the screen's bottom. The hidden frame
// differs only in y: it starts where the screen ends.
const CGRect kShown = CGRectMake(0, 568 - 216, 320, 216);
const CGRect kHidden = CGRectMake(0, 568, 320, 216);

TEST_F(KeyboardTest, ShowsWhenATextFieldBeginsEditingWithTheFramesAndDidShowAfterTheAnimation) {
    field->becomeFirstResponder();
    EXPECT_TRUE(heard.empty());   // the keyboard answers on the main queue's next turn
    // Runs the pending turn while the clock stands still, so the will notifications arrive but the
    // did notification cannot.
    loop.runUntilIdle();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].name, UIKeyboardWillChangeFrameNotification);
    EXPECT_EQ(heard[1].name, UIKeyboardWillShowNotification);
    EXPECT_EQ(heard[1].begin, kHidden);
    EXPECT_EQ(heard[1].end, kShown);
    EXPECT_EQ(heard[1].duration, 0.25);
    EXPECT_EQ(heard[1].curve, 7);
    EXPECT_TRUE(UIKeyboard::sharedKeyboard()->isVisible());
    EXPECT_EQ(UIKeyboard::sharedKeyboard()->textInput(), field);
    heard.clear();

    // One step short of the 0.25 second animation; the next 0.01 completes it.
    clock->advance(0.24);
    EXPECT_TRUE(heard.empty());
    clock->advance(0.01);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].name, UIKeyboardDidShowNotification);
    EXPECT_EQ(heard[0].end, kShown);
}

TEST_F(KeyboardTest, HidesWhenEditingEndsAndLeavesItsWindowAfterTheAnimation) {
    field->becomeFirstResponder();
    // One second is well past the animation, so the keyboard is fully up before the record is
    // cleared.
    clock->advance(1);
    heard.clear();

    window->endEditing(true);
    // A zero advance runs the queued turn without letting any of the slide pass.
    clock->advance(0);
    ASSERT_EQ(names(), (std::vector<std::string>{UIKeyboardWillChangeFrameNotification, UIKeyboardWillHideNotification}));
    // Visibility ends when hiding starts, while the view stays in its window until the slide is
    // over.
    EXPECT_FALSE(UIKeyboard::sharedKeyboard()->isVisible());
    EXPECT_NE(UIKeyboard::sharedKeyboard()->superview(), nullptr);   // still sliding away
    clock->advance(0.25);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].name, UIKeyboardDidHideNotification);
    EXPECT_EQ(heard[0].begin, kShown);
    EXPECT_EQ(heard[0].end, kHidden);
    EXPECT_EQ(UIKeyboard::sharedKeyboard()->superview(), nullptr);
}

TEST_F(KeyboardTest, StaysUpWithoutAWordWhenTheFocusMovesBetweenTextInputsInOneTurn) {
    field->becomeFirstResponder();
    clock->advance(1);
    heard.clear();

    other->becomeFirstResponder();
    clock->advance(1);
    // Ending editing and beginning elsewhere in the same turn is a hand-over as well.
    window->endEditing(true);
    // The loop has not run since editing ended, so the keyboard sees only the final state, with
    // the text view focused.
    auto textView = make<UITextView>(&UITextView::initWithFrame, CGRectMake(0, 200, 200, 80));
    window->addSubview(textView);
    textView->becomeFirstResponder();
    clock->advance(1);
    // The record was not cleared between the two hand-overs, so this covers both.
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(UIKeyboard::sharedKeyboard()->textInput(), textView);
}

// The kit measures the keyboard by looking for it in a window of a class of its own.
TEST_F(KeyboardTest, LivesInAWindowOfItsOwnThatLetsOtherTouchesThrough) {
    field->becomeFirstResponder();
    clock->advance(1);
    const auto keyboard = UIKeyboard::sharedKeyboard();
    const auto keyboardWindow = keyboard->window();
    ASSERT_NE(keyboardWindow, nullptr);
    // Dereferencing makes typeid give the dynamic type; the assertion above keeps a null pointer
    // from reaching it.
    EXPECT_NE(typeid(*keyboardWindow), typeid(UIWindow));
    EXPECT_EQ(keyboard->bounds().size.height, 216);
    EXPECT_EQ(keyboard->convertRectToView(keyboard->bounds(), nullptr), kShown);
    const auto windows = app.windows();
    EXPECT_EQ(windows.back(), keyboardWindow);
    // y 50 lies above the keyboard's top at 352, so its window returns null and leaves the touch
    // to the windows below; y 500 lies on the keyboard.
    EXPECT_EQ(keyboardWindow->hitTest(CGPointMake(100, 50), nullptr), nullptr);
    EXPECT_EQ(keyboardWindow->hitTest(CGPointMake(100, 500), nullptr), keyboard);
}

}  // namespace
