/*
 * Tests a text view with a delegate that ends editing on the return key, and how its content size
 * and scrolling are reported. The delegate's callbacks and the change notification write to the
 * delegate's log, so their relative order can be compared; scrolls are only counted. The fixture
 * connects view, delegate and observer in a shown window, and takeLog() empties the log between
 * steps.
 */
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "UIKitTestFixture.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/graphics/UIFont.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UITextViewDelegate.h"

using namespace control_test;

namespace {

// The refund screen's explanation: the return key ends editing instead of breaking the line.
class ExplanationDelegate : public UITextViewDelegate {
public:
    bool textViewShouldBeginEditing(UITextView&) override { return note("shouldBegin"); }
    void textViewDidBeginEditing(UITextView&) override { note("didBegin"); }
    bool textViewShouldEndEditing(UITextView&) override { return note("shouldEnd"); }
    void textViewDidEndEditing(UITextView&) override { note("didEnd"); }
    // For a newline it resigns while the view is still waiting for the answer, so "shouldEnd" and
    // "didEnd" are logged inside the question. Returning false then keeps the newline out of the
    // text; the view has to cope with losing first responder in the middle of an insertion.
    bool shouldChangeTextInRange(UITextView& view, NSRange range, const std::string& text) override {
        note("shouldChange {" + std::to_string(range.location) + "," + std::to_string(range.length) + "} '" + text + "'");
        if (text != "\n") return true;
        view.resignFirstResponder();
        return false;
    }
    void textViewDidChange(UITextView&) override { note("didChange"); }
    void textViewDidChangeSelection(UITextView&) override { note("didChangeSelection"); }
    // Counted apart from the log, so scrolling cannot disturb the expected order of editing calls.
    void scrollViewDidScroll(UIScrollView&) override { ++scrolls; }

    std::vector<std::string> log;
    int scrolls = 0;

private:
    // Always agrees, which lets the should-callbacks return its result directly.
    bool note(const std::string& what) {
        log.push_back(what);
        return true;
    }
};

class TextViewTest : public UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        window = shownWindow();
        view->setDelegate(delegate);
        view->setFont(UIFont::systemFontOfSize(14));
        window->addSubview(view);
        // Writes into the delegate's log rather than a separate one, so the notification's place
        // after "didChange" can be checked.
        token = NSNotificationCenter::defaultCenter().addObserverForName(
            UITextViewTextDidChangeNotification, view.get(), [this](const NSNotification&) { delegate->log.push_back("notification"); });
    }
    void TearDown() override {
        NSNotificationCenter::defaultCenter().removeObserverToken(token);
        UIKitTest::TearDown();
    }
    // The log is emptied in place; the delegate and the observer go on writing to the same vector.
    std::vector<std::string> takeLog() { return std::exchange(delegate->log, {}); }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UITextView> view = make<UITextView>(&UITextView::initWithFrame, CGRectMake(10, 100, 180, 60));
    std::shared_ptr<ExplanationDelegate> delegate = std::make_shared<ExplanationDelegate>();
    uint64_t token = 0;
};

TEST_F(TextViewTest, ATapBeginsEditingAndTypingAsksThenTellsInOrder) {
    // The point is inside the view's frame, 10 to 190 across and 100 to 160 down.
    tap(window, CGPointMake(50, 120));
    ASSERT_EQ(window->firstResponder(), view);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"shouldBegin", "didBegin"}));

    view->insertText("a");
    // The caret is after "a", so the mark becomes {1,2}; the word chosen next asks to replace
    // exactly that range.
    view->setMarkedText("ni", NSMakeRange(2, 0));
    EXPECT_EQ(view->markedTextRange(), NSMakeRange(1, 2));
    view->insertText("你");
    EXPECT_EQ(view->text(), "a你");
    EXPECT_EQ(view->markedTextRange(), std::nullopt);
    // Each of the three changes reports the selection first, then the text, then the notification.
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"shouldChange {0,0} 'a'", "didChangeSelection", "didChange", "notification",
                                                   "shouldChange {1,0} 'ni'", "didChangeSelection", "didChange", "notification",
                                                   "shouldChange {1,2} '你'", "didChangeSelection", "didChange", "notification"}));

    view->insertText("\n");
    EXPECT_EQ(view->text(), "a你");
    EXPECT_EQ(window->firstResponder(), nullptr);
    // "a你" is two UTF-16 units, so the newline is offered at {2,0}. No change or selection report
    // follows, because it was refused.
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"shouldChange {2,0} '\n'", "shouldEnd", "didEnd"}));
}

TEST_F(TextViewTest, TheContentSizeFollowsTheTextAndTheDelegateHearsTheScrolling) {
    const CGFloat empty = view->contentSize().height;
    // Empty text still takes the height of one line on top of the fixed 16. The four lines below
    // add three line heights to that and no more.
    EXPECT_NEAR(empty, 16 + view->font()->lineHeight(), 1);
    view->setText("one\ntwo\nthree\nfour");
    EXPECT_NEAR(view->contentSize().height, 16 + 4 * view->font()->lineHeight(), 2);
    // The width stays that of the frame; text grows the content downwards only.
    EXPECT_EQ(view->contentSize().width, 180);

    view->setContentOffset(CGPointMake(0, 10));
    // Exactly one scroll: moving the offset in code is reported, while setting the text before it
    // was not.
    EXPECT_EQ(delegate->scrolls, 1);
    EXPECT_TRUE(takeLog().empty());   // text set in code tells no one
}

}  // namespace
