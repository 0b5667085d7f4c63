/*
 * Checks how a text field asks permission for editing, carries it out and reports it. Delegate
 * questions, control events and notifications append to one shared string log, so a test can
 * compare the exact order across all three channels. The fixture makes a window and one field and
 * registers the observers; tests then drive the field by calls or a tap and drain the log with
 * takeLog() between steps. The later tests cover marked text, the return key, the clear button,
 * side views and, by comparing rendered pixels, secure entry and the placeholder.
 */
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "UIKitTestFixture.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/graphics/UIFont.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextFieldDelegate.h"

using namespace control_test;

namespace {

// The expected log strings depend on this exact form without spaces: a caret after two units reads
// {2,0}.
std::string describe(NSRange range) { return "{" + std::to_string(range.location) + "," + std::to_string(range.length) + "}"; }

// Writes every question and report into one shared log, answering as told.
class EditingFieldDelegate : public UITextFieldDelegate {
public:
    EditingFieldDelegate(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
    bool textFieldShouldBeginEditing(UITextField&) override { return note("shouldBegin", allowBegin); }
    void textFieldDidBeginEditing(UITextField&) override { note("didBegin", true); }
    bool textFieldShouldEndEditing(UITextField&) override { return note("shouldEnd", allowEnd); }
    void textFieldDidEndEditing(UITextField&) override { note("didEnd", true); }
    bool shouldChangeCharactersInRange(UITextField&, NSRange range, const std::string& text) override {
        return note("shouldChange " + describe(range) + " '" + text + "'", allowChange);
    }
    bool textFieldShouldClear(UITextField&) override { return note("shouldClear", true); }
    bool textFieldShouldReturn(UITextField&) override { return note("shouldReturn", allowReturn); }

    bool allowBegin = true, allowEnd = true, allowChange = true, allowReturn = true;

private:
    // Logs before answering, so a refused question still leaves its line. An empty name drops the
    // prefix: the fixture's own field logs "didEnd" where a delegate named B logs "B didEnd".
    bool note(const std::string& what, bool answer) {
        log_.push_back(name_.empty() ? what : name_ + " " + what);
        return answer;
    }
    // A reference to the test's vector, so the delegate may be used only while the fixture that
    // owns the log is alive.
    std::vector<std::string>& log_;
    std::string name_;
};

class TextFieldTest : public UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        window = shownWindow();
        field = makeField(CGRectMake(10, 40, 200, 30), delegate);
        // The null object means any sender, so notifications from a second field made by a test
        // land in the same log.
        for (const auto* name : {&UITextFieldTextDidBeginEditingNotification, &UITextFieldTextDidChangeNotification,
                                 &UITextFieldTextDidEndEditingNotification}) {
            tokens.push_back(NSNotificationCenter::defaultCenter().addObserverForName(
                *name, nullptr, [this](const NSNotification& n) { log.push_back(n.name); }));
        }
    }
    void TearDown() override {
        // The observers capture this fixture and the center is shared, so they must be gone before
        // the fixture is.
        for (const auto token : tokens) NSNotificationCenter::defaultCenter().removeObserverToken(token);
        UIKitTest::TearDown();
    }
    std::shared_ptr<UITextField> makeField(CGRect frame, const std::shared_ptr<EditingFieldDelegate>& fieldDelegate) {
        auto made = make<UITextField>(&UITextField::initWithFrame, frame);
        made->setDelegate(fieldDelegate);
        // These entries carry no field name. With two fields in a test, only the order and the
        // delegate's prefix tell whose event it was.
        for (const auto& [event, name] : std::vector<std::pair<UIControlEvents, std::string>>{
                 {UIControlEventEditingDidBegin, "editingDidBegin"},
                 {UIControlEventEditingChanged, "editingChanged"},
                 {UIControlEventEditingDidEnd, "editingDidEnd"}}) {
            // The name is captured by copy because the pairs live in a temporary vector that is
            // gone when the loop ends, long before an event fires.
            made->addTarget({}, [this, name](UIControl&) { log.push_back(name); }, event);
        }
        window->addSubview(made);
        return made;
    }
    // Hands over the entries and leaves the same vector empty in place, so the references held by
    // delegates and observers stay valid.
    std::vector<std::string> takeLog() { return std::exchange(log, {}); }

    // Declared ahead of the delegate that refers to it, so it is built first and destroyed after
    // the fixture's own hold on the delegate.
    std::vector<std::string> log;
    std::vector<uint64_t> tokens;
    std::shared_ptr<EditingFieldDelegate> delegate = std::make_shared<EditingFieldDelegate>(log, "");
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UITextField> field;
};

TEST_F(TextFieldTest, BeginningAndTypingAskAndTellInThePlatformsOrder) {
    // Asserted rather than expected, since the typing below does nothing unless editing has begun.
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(field->isEditing());
    EXPECT_EQ(window->firstResponder(), field);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"shouldBegin", "didBegin", "editingDidBegin", "UITextFieldTextDidBeginEditingNotification"}));

    field->insertText("ab");
    EXPECT_EQ(field->text(), "ab");
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"shouldChange {0,0} 'ab'", "editingChanged", "UITextFieldTextDidChangeNotification"}));

    // Refusal is tested for both directions. With the caret at 2, typing asks about {2,0} and
    // backspace about the unit before it, {1,1}, with an empty replacement; neither is followed by
    // a change report.
    delegate->allowChange = false;
    field->insertText("c");
    field->deleteBackward();
    EXPECT_EQ(field->text(), "ab");
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"shouldChange {2,0} 'c'", "shouldChange {1,1} ''"}));

    delegate->allowChange = true;
    field->setText("x😀");   // in code: nobody is asked or told
    EXPECT_TRUE(takeLog().empty());
    field->deleteBackward();   // the emoji's two UTF-16 units go together
    EXPECT_EQ(field->text(), "x");
    // The x is unit 0 and the emoji is units 1 and 2, hence {1,2}. Only the question is compared
    // here; the reports of the accepted change come after it.
    EXPECT_EQ(takeLog().front(), "shouldChange {1,2} ''");
}

TEST_F(TextFieldTest, ARefusedBeginningLeavesTheFieldAloneAndTypingNeedsEditing) {
    delegate->allowBegin = false;
    EXPECT_FALSE(field->becomeFirstResponder());
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(window->firstResponder(), nullptr);
    // Without editing the text is dropped before the delegate is asked, so the log holds nothing
    // but the refused beginning.
    field->insertText("a");
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"shouldBegin"}));

    // A disabled field declines by itself: the delegate would now agree, yet the log shows that it
    // was not asked.
    field->setEnabled(false);
    delegate->allowBegin = true;
    EXPECT_FALSE(field->becomeFirstResponder());
    EXPECT_TRUE(takeLog().empty());
}

TEST_F(TextFieldTest, MovingToAnotherFieldEndsTheFirstBeforeTheSecondBegins) {
    auto other = std::make_shared<EditingFieldDelegate>(log, "B");
    auto second = makeField(CGRectMake(10, 100, 200, 30), other);
    field->becomeFirstResponder();
    takeLog();

    // The new field is asked first and the old one second. When the old one refuses, it keeps
    // editing and B hears nothing after its question.
    delegate->allowEnd = false;
    EXPECT_FALSE(second->becomeFirstResponder());
    EXPECT_TRUE(field->isEditing());
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"B shouldBegin", "shouldEnd"}));

    // With both agreeing, the first field finishes all its reports, notification included, before
    // B is told that it began.
    delegate->allowEnd = true;
    EXPECT_TRUE(second->becomeFirstResponder());
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"B shouldBegin", "shouldEnd", "didEnd", "editingDidEnd",
                                                   "UITextFieldTextDidEndEditingNotification", "B didBegin", "editingDidBegin",
                                                   "UITextFieldTextDidBeginEditingNotification"}));
    EXPECT_EQ(window->firstResponder(), second);
}

TEST_F(TextFieldTest, EndEditingAsksUnlessForcedAndLeavingTheWindowEndsEditingToo) {
    field->becomeFirstResponder();
    delegate->allowEnd = false;
    takeLog();
    // An unforced end can be vetoed, and the veto leaves both the editing state and the first
    // responder as they were.
    EXPECT_FALSE(window->endEditing(false));
    EXPECT_TRUE(field->isEditing());
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"shouldEnd"}));

    // Forcing skips the question altogether: the log starts at "didEnd" although the delegate
    // still refuses.
    EXPECT_TRUE(window->endEditing(true));
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(window->firstResponder(), nullptr);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"didEnd", "editingDidEnd", "UITextFieldTextDidEndEditingNotification"}));

    field->becomeFirstResponder();
    takeLog();
    field->removeFromSuperview();   // its delegate still refuses
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(window->firstResponder(), nullptr);
    // Removal differs from a forced end: the delegate is still asked, but its refusal cannot keep
    // a field editing once it has left the window.
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"shouldEnd", "didEnd", "editingDidEnd", "UITextFieldTextDidEndEditingNotification"}));
}

TEST_F(TextFieldTest, AComposedTextIsMarkedUntilCommitted) {
    // Samples the marked range inside each change event, which shows that the range is already up
    // to date when listeners are told.
    std::vector<std::optional<NSRange>> markedWhenChanged;
    field->addTarget({}, [&](UIControl&) { markedWhenChanged.push_back(field->markedTextRange()); }, UIControlEventEditingChanged);
    field->becomeFirstResponder();
    field->insertText("a");
    EXPECT_EQ(field->markedTextRange(), std::nullopt);

    // The selection is relative to the marked text, not to the whole. "zh" goes in at 1, so the
    // mark is {1,2} and the caret lands at 1 + 2 = 3.
    field->setMarkedText("zh", NSMakeRange(2, 0));
    EXPECT_EQ(field->text(), "azh");
    EXPECT_EQ(field->markedTextRange(), NSMakeRange(1, 2));
    EXPECT_EQ(field->selectedRange(), NSMakeRange(3, 0));
    field->setMarkedText("zhong", NSMakeRange(5, 0));   // the composition grows in place
    EXPECT_EQ(field->text(), "azhong");
    EXPECT_EQ(field->markedTextRange(), NSMakeRange(1, 5));

    field->insertText("中");   // the chosen word replaces the composition
    EXPECT_EQ(field->text(), "a中");
    EXPECT_EQ(field->markedTextRange(), std::nullopt);
    // One entry for each change: the plain "a", the two composing steps, and the chosen word, by
    // which time the mark is gone.
    EXPECT_EQ(markedWhenChanged, (std::vector<std::optional<NSRange>>{std::nullopt, NSMakeRange(1, 2), NSMakeRange(1, 5), std::nullopt}));

    field->setMarkedText("b", NSMakeRange(1, 0));
    EXPECT_TRUE(field->markedTextRange().has_value());
    // Committing keeps the composed text and drops only its mark. The last sample had a range
    // while "b" was marked, so a null one at the back means that unmarking sent a change event of
    // its own.
    field->unmarkText();
    EXPECT_EQ(field->text(), "a中b");
    EXPECT_EQ(field->markedTextRange(), std::nullopt);
    EXPECT_EQ(markedWhenChanged.back(), std::nullopt);
    // The question about the longer composition names the range it replaces, the old mark {1,2},
    // and is asked once.
    const auto askedFor = std::count_if(log.begin(), log.end(), [](const auto& e) { return e.starts_with("shouldChange {1,2} 'zhong'"); });
    EXPECT_EQ(askedFor, 1);
}

TEST_F(TextFieldTest, TheReturnKeyAsksTheDelegateAndEndsOnExitWhenSomeoneListens) {
    int exits = 0;
    field->becomeFirstResponder();
    // A newline counts as the return key: it asks the delegate and is not inserted into the text.
    field->insertText("\n");
    EXPECT_EQ(field->text(), "");
    EXPECT_TRUE(field->isEditing());   // nobody listens for the exit

    field->addTarget({}, [&](UIControl&) { ++exits; }, UIControlEventEditingDidEndOnExit);
    // A listener alone is not enough. The delegate's refusal stops both the exit event and the end
    // of editing.
    delegate->allowReturn = false;
    field->insertText("\n");
    EXPECT_EQ(exits, 0);
    EXPECT_TRUE(field->isEditing());

    delegate->allowReturn = true;
    takeLog();
    field->insertText("\n");
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(field->isEditing());
    // The exit itself is missing from this list because its target only counts; the entries show
    // that ending this way still asks "shouldEnd" and makes the usual reports.
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"shouldReturn", "shouldEnd", "didEnd", "editingDidEnd",
                                                   "UITextFieldTextDidEndEditingNotification"}));
}

TEST_F(TextFieldTest, ATapBeginsEditingAndTheClearButtonShowsWithTextWhileEditing) {
    field->setClearButtonMode(UITextFieldViewMode::WhileEditing);
    field->setText("abc");
    // The point lies inside the field's frame, which spans 10 to 210 across and 40 to 70 down.
    tap(window, CGPointMake(30, 55));
    ASSERT_TRUE(field->isEditing());
    // Beginning to edit changes which subviews show, so they are laid out before the hit test
    // looks for the button.
    window->layoutIfNeeded();
    const CGRect clear = field->clearButtonRectForBounds(field->bounds());
    // Converting to a null view gives window coordinates, which both the hit test and the tap
    // need.
    const CGPoint inWindow = field->convertPointToView(CGPointMake(CGRectGetMidX(clear), CGRectGetMidY(clear)), nullptr);
    EXPECT_NE(window->hitTest(inWindow, nullptr), field);   // its own button
    // The text must stop where the button starts; one point of overlap is tolerated.
    EXPECT_LT(CGRectGetMaxX(field->textRectForBounds(field->bounds())), clear.origin.x + 1);

    takeLog();
    tap(window, inWindow);
    EXPECT_EQ(field->text(), "");
    // Clearing asks its own question instead of "shouldChange", then reports the change as typing
    // does.
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"shouldClear", "editingChanged", "UITextFieldTextDidChangeNotification"}));
    window->layoutIfNeeded();
    EXPECT_EQ(window->hitTest(inWindow, nullptr), field);   // gone with the text
}

TEST_F(TextFieldTest, SideViewsShowByTheirModes) {
    auto left = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 5, 36));
    field->setLeftView(left);
    field->setLeftViewMode(UITextFieldViewMode::UnlessEditing);
    EXPECT_EQ(left->superview(), field);
    EXPECT_EQ(field->textRectForBounds(field->bounds()).origin.x, 5);
    field->becomeFirstResponder();
    // In this mode the view is taken out of the field as editing begins, without waiting for a
    // layout pass.
    EXPECT_EQ(left->superview(), nullptr);
    field->setLeftViewMode(UITextFieldViewMode::Always);
    window->layoutIfNeeded();
    // A side view keeps its size and is centred vertically even when taller than the field: (30 -
    // 36) / 2 = -3.
    EXPECT_EQ(left->frame(), CGRectMake(0, -3, 5, 36));
}

// Rendering: the field on white, 200 × 30.
TEST_F(TextFieldTest, SecureEntryDrawsADotForEachCharacterAndThePlaceholderShowsOnlyWhenEmpty) {
    // Renders the whole field after setting both properties, so two calls give equal pixels only
    // if everything drawn matches.
    auto drawn = [&](const std::string& text, bool secure) {
        field->setText(text);
        field->setSecureTextEntry(secure);
        return Picture(*field).pixels();
    };
    const auto secret = drawn("WWW", true);
    // Matching three typed bullets checks the glyph, the number of dots and their spacing at once.
    EXPECT_EQ(secret, drawn("\u2022\u2022\u2022", false));
    EXPECT_NE(secret, drawn("WWW", false));

    // Taken before a placeholder is set, as the blank picture that the placeholder must change.
    const auto empty = drawn("", false);
    field->setPlaceholder("Search");
    EXPECT_NE(drawn("", false), empty);
    field->setText("W");
    // Drawn while the placeholder is still set, then compared with the same text after it is
    // removed.
    const auto typed = Picture(*field).pixels();
    field->setPlaceholder("");
    EXPECT_EQ(Picture(*field).pixels(), typed);   // the placeholder was not drawn under the text
}

}  // namespace
