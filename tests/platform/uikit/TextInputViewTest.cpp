/*
 * Runs one set of editing tests against both the text field and the text view. For each class
 * InputKind supplies a logging delegate, the default font size and the name of the change
 * notification, and the typed fixture is built on those. The fixture puts the input in a shown
 * window, counts its change notifications and hands out the delegate's log through takeLog(). The
 * tests compare text, ranges, log and count, so a behaviour that drifts apart between the two
 * classes fails for one of them.
 */
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "UIKitTestFixture.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextFieldDelegate.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UITextViewDelegate.h"

using namespace control_test;

namespace {

// The field and the text view share their typing and editing steps; what differs is whom each tells,
// so each case below runs against both through these two small adapters.
template <class Input>
struct InputKind;

// Both specialisations must offer the same names, down to the delegate's log and allowChange,
// because the tests are written once against them.
template <>
struct InputKind<UITextField> {
    static constexpr CGFloat defaultFontSize = 17;
    // Returned by reference when asked, so the string is first read in SetUp and not while globals
    // are still being initialised.
    static const std::string& changeNotification() { return UITextFieldTextDidChangeNotification; }

    class Delegate : public UITextFieldDelegate {
    public:
        bool shouldChangeCharactersInRange(UITextField&, NSRange, const std::string& text) override {
            log.push_back("shouldChange '" + text + "'");
            return allowChange;
        }
        void textFieldDidEndEditing(UITextField&) override { log.push_back("didEnd"); }
        bool allowChange = true;
        std::vector<std::string> log;
    };
};

template <>
struct InputKind<UITextView> {
    static constexpr CGFloat defaultFontSize = 12;
    static const std::string& changeNotification() { return UITextViewTextDidChangeNotification; }

    // The callbacks have other names than the field's but log the same words, which lets one
    // expected list serve both classes.
    class Delegate : public UITextViewDelegate {
    public:
        bool shouldChangeTextInRange(UITextView&, NSRange, const std::string& text) override {
            log.push_back("shouldChange '" + text + "'");
            return allowChange;
        }
        void textViewDidEndEditing(UITextView&) override { log.push_back("didEnd"); }
        bool allowChange = true;
        std::vector<std::string> log;
    };
};

template <class Input>
class TextInputViewTest : public UIKitTest {
protected:
    using Kind = InputKind<Input>;

    void SetUp() override {
        UIKitTest::SetUp();
        window = shownWindow();
        input->setDelegate(delegate);
        window->addSubview(input);
        // Observes this input alone, so the count cannot pick up changes made by another one.
        token = NSNotificationCenter::defaultCenter().addObserverForName(
            Kind::changeNotification(), input.get(), [this](const NSNotification&) { ++changes; });
    }
    void TearDown() override {
        // The observer captures this fixture, so it has to be removed before the fixture is
        // destroyed.
        NSNotificationCenter::defaultCenter().removeObserverToken(token);
        UIKitTest::TearDown();
    }
    std::vector<std::string> takeLog() { return std::exchange(delegate->log, {}); }

    std::shared_ptr<UIWindow> window;
    // Created with the fixture, so it exists before SetUp() attaches the delegate and the observer
    // to it.
    std::shared_ptr<Input> input = make<Input>(&UIView::initWithFrame, CGRectMake(10, 100, 200, 60));
    std::shared_ptr<typename Kind::Delegate> delegate = std::make_shared<typename Kind::Delegate>();
    uint64_t token = 0;
    int changes = 0;
};

using Inputs = ::testing::Types<UITextField, UITextView>;
// Each case below is compiled and run once per listed class.
TYPED_TEST_SUITE(TextInputViewTest, Inputs);

TYPED_TEST(TextInputViewTest, FontAndColourFallBackToTheInputsOwnDefaults) {
    // The fixture is a template base here, so its members are reachable only through this->.
    auto& input = *this->input;
    const CGFloat size = TestFixture::Kind::defaultFontSize;
    EXPECT_EQ(input.font()->pointSize(), size);
    input.setFont(UIFont::boldSystemFontOfSize(20));
    EXPECT_EQ(input.font()->pointSize(), 20);
    // A null font does not leave the input without one: the getter answers with the class's
    // default again.
    input.setFont(nullptr);
    EXPECT_EQ(input.font()->pointSize(), size);

    input.setTextColor(UIColor::redColor());
    input.setTextColor(nullptr);
    // Every component starts at the opposite of what opaque black needs, so one that getRed() left
    // unwritten would fail the comparison.
    CGFloat red = 1, green = 1, blue = 1, alpha = 0;
    ASSERT_TRUE(input.textColor()->getRed(&red, &green, &blue, &alpha));
    EXPECT_EQ(std::vector<CGFloat>({red, green, blue, alpha}), std::vector<CGFloat>({0, 0, 0, 1}));
}

TYPED_TEST(TextInputViewTest, AttributesSetInCodeLieOverTheInputsUntilTyping) {
    auto& input = *this->input;
    input.setFont(UIFont::systemFontOfSize(14));
    NSTextAttributes large;
    large.font = UIFont::systemFontOfSize(30);
    input.setAttributedText(NSAttributedString("ab", large));
    EXPECT_EQ(input.text(), "ab");
    EXPECT_EQ(input.attributedText().attributesAtIndex(0).font->pointSize(), 30);

    ASSERT_TRUE(input.becomeFirstResponder());
    // Typing replaces the attributes of the whole text, not just of the new character: index 0
    // falls from 30 points back to the input's 14.
    input.insertText("c");
    EXPECT_EQ(input.text(), "abc");
    EXPECT_EQ(input.attributedText().attributesAtIndex(0).font->pointSize(), 14);

    input.setAttributedText(NSAttributedString("x", large));
    input.setText("y");   // plain text in code drops them too
    EXPECT_EQ(input.attributedText().attributesAtIndex(0).font->pointSize(), 14);
    EXPECT_EQ(this->changes, 1);   // only the typing was told
}

TYPED_TEST(TextInputViewTest, EditingStartsAtTheEndAndBackspaceTakesWholeCharacters) {
    auto& input = *this->input;
    input.setText("a\xF0\x9F\x98\x80");   // "a" and an emoji: three UTF-16 units
    input.insertText("x");                 // not editing yet: ignored
    input.deleteBackward();
    EXPECT_EQ(input.text(), "a\xF0\x9F\x98\x80");
    EXPECT_TRUE(this->takeLog().empty());

    // Puts the caret at the front so that the move to the end can be seen: beginning to edit takes
    // it to 3, after the emoji's two units.
    input.setSelectedRange(NSMakeRange(0, 0));
    ASSERT_TRUE(input.becomeFirstResponder());
    EXPECT_EQ(input.selectedRange(), NSMakeRange(3, 0));
    input.deleteBackward();
    EXPECT_EQ(input.text(), "a");
    input.deleteBackward();
    input.deleteBackward();   // nothing before the caret: nobody is asked
    EXPECT_EQ(input.text(), "");
    // Three backspaces but two questions: one for the emoji, one for "a" and none for the empty
    // text.
    EXPECT_EQ(this->takeLog(), (std::vector<std::string>{"shouldChange ''", "shouldChange ''"}));
    EXPECT_EQ(this->changes, 2);
}

TYPED_TEST(TextInputViewTest, ARefusedChangeLeavesTheTextAndEndingCommitsTheComposition) {
    auto& input = *this->input;
    ASSERT_TRUE(input.becomeFirstResponder());
    // Composing goes through the same question as typing and counts as a change, which is the
    // single one expected below.
    input.setMarkedText("ni", NSMakeRange(2, 0));
    EXPECT_EQ(input.markedTextRange(), NSMakeRange(0, 2));

    // The composition is in progress when refusal starts. Neither the final word nor a longer
    // composition gets in, and the old text keeps its mark.
    this->delegate->allowChange = false;
    input.insertText("你");
    input.setMarkedText("nih", NSMakeRange(3, 0));
    EXPECT_EQ(input.text(), "ni");
    EXPECT_EQ(input.markedTextRange(), NSMakeRange(0, 2));
    EXPECT_EQ(this->changes, 1);

    input.removeFromSuperview();   // leaving the window ends editing as resigning does
    EXPECT_EQ(input.text(), "ni");
    EXPECT_EQ(input.markedTextRange(), std::nullopt);
    EXPECT_EQ(this->window->firstResponder(), nullptr);
    // Refused attempts still appear as questions, and the commit on leaving asks nothing: only
    // "didEnd" follows.
    EXPECT_EQ(this->takeLog(), (std::vector<std::string>{"shouldChange 'ni'", "shouldChange '你'", "shouldChange 'nih'", "didEnd"}));
}

}  // namespace
