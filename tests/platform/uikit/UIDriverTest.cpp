/*
 * Exercises UIDriver, the helper with which UI tests find views, tap, type, scroll, answer sheets
 * and save pictures of the screen. A test builds a small view tree, shows it through the driver,
 * performs an action and checks both the driver's answer and what views, controls and delegates
 * recorded. A touch-recording root often lies under the rest, so that a touch landing in the wrong
 * place shows up. Animations and slow-downs run on the fixture's manual clock, so such tests let
 * the driver move that clock before they look at the outcome.
 */
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "UIKitTestFixture.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIActionSheetDelegate.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIScrollViewDelegate.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextFieldDelegate.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/ui/UIDriver.h"

namespace {

using Log = std::vector<std::string>;

// Records the touches it is handed.
class RecordingView : public UIView {
public:
    // None of these overrides calls the base class: recording is all that happens to a touch that
    // arrives here.
    void touchesBegan(const UITouchSet&, UIEvent*) override { log.push_back("began"); }
    void touchesMoved(const UITouchSet&, UIEvent*) override { log.push_back("moved"); }
    void touchesEnded(const UITouchSet&, UIEvent*) override { log.push_back("ended"); }
    void touchesCancelled(const UITouchSet&, UIEvent*) override { log.push_back("cancelled"); }
    Log log;
};

class UIDriverTest : public UIKitTest {
protected:
    // A full-screen view under everything the test adds, that records any touch reaching it.
    std::shared_ptr<RecordingView> showRoot() {
        auto root = make<RecordingView>(&RecordingView::initWithFrame, CGRectMake(0, 0, 320, 568));
        driver.showView(root);
        return root;
    }
    // The button belongs to no view yet; the caller has to add it to the tree.
    std::shared_ptr<UIButton> button(const std::string& title, CGRect frame) {
        auto made = UIButton::buttonWithType(UIButtonType::Custom);
        made->setTitle(title, UIControlStateNormal);
        made->setFrame(frame);
        return made;
    }

    UIDriver driver;
};

// Finding ---------------------------------------------------------------------------------------------

using UIDriverFindTest = UIDriverTest;

TEST_F(UIDriverFindTest, FindsByTheTextAPersonSees) {
    auto root = showRoot();
    auto label = make<UILabel>(&UILabel::initWithFrame, CGRectMake(0, 0, 100, 20));
    label->setText("Hello");
    auto buy = button("Buy", CGRectMake(0, 30, 100, 44));
    // A different title per state shows that the search follows the title on display and not the
    // one that was set first.
    buy->setTitle("Bought", UIControlStateSelected);
    auto field = make<UITextField>(&UITextField::initWithFrame, CGRectMake(0, 80, 200, 30));
    field->setPlaceholder("Phone");
    auto notes = make<UITextView>(&UITextView::initWithFrame, CGRectMake(0, 120, 200, 100));
    notes->setText("Notes");
    for (const auto& view : std::vector<std::shared_ptr<UIView>>{label, buy, field, notes}) root->addSubview(view);
    // Lets pending work finish, so the search sees the tree as it is shown.
    driver.runUntilIdle();

    EXPECT_EQ(driver.findText("Hello"), label);
    EXPECT_EQ(driver.find(ViewQuery::textContaining("ell")), label);
    EXPECT_EQ(driver.findText("Notes"), notes);
    // A button's title is found once, as the button, never as its title label.
    EXPECT_EQ(driver.findAll(ViewQuery::text("Buy")), std::vector<std::shared_ptr<UIView>>{buy});
    // Selecting swaps the visible title, so the old one must no longer be found.
    buy->setSelected(true);
    EXPECT_EQ(driver.findText("Buy"), nullptr);
    EXPECT_EQ(driver.findText("Bought"), buy);
    // A field by its placeholder while empty, and by its text.
    EXPECT_EQ(driver.findText("Phone"), field);
    field->setText("13800000000");
    EXPECT_EQ(driver.findText("13800000000"), field);
    // A search without a match answers null and is not a test failure in itself.
    EXPECT_EQ(driver.findText("Nothing like it"), nullptr);
}

TEST_F(UIDriverFindTest, ByClassTagAndIdentifierWithinARoot) {
    auto root = showRoot();
    auto left = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 160, 200));
    auto right = make<UIView>(&UIView::initWithFrame, CGRectMake(160, 0, 160, 200));
    // Both buttons have the same frame within their own parents, so only the tree tells them
    // apart.
    auto first = button("1", CGRectMake(0, 0, 50, 50));
    auto second = button("2", CGRectMake(0, 0, 50, 50));
    second->setTag(7);
    second->setAccessibilityIdentifier("second");
    root->addSubview(left);
    root->addSubview(right);
    left->addSubview(first);
    right->addSubview(second);

    EXPECT_EQ(driver.find<UIButton>(), first);
    // Results come in tree order: everything under left precedes what is under right.
    EXPECT_EQ(driver.findAll<UIButton>(), (std::vector<std::shared_ptr<UIButton>>{first, second}));
    EXPECT_EQ(driver.find<UIButton>(right), second);
    EXPECT_EQ(driver.findAll<UIButton>(left), std::vector<std::shared_ptr<UIButton>>{first});
    EXPECT_EQ(driver.findTag(7), second);
    EXPECT_EQ(driver.findIdentifier("second"), second);
    // The tag matches a button, so asking for a label with that tag finds nothing.
    EXPECT_EQ(driver.find<UILabel>(ViewQuery::tag(7)), nullptr);   // the class narrows the query

    // Within a controller: its view, loaded on demand.
    auto controller = make<UIViewController>();
    auto inside = button("3", CGRectMake(0, 0, 50, 50));
    controller->view()->addSubview(inside);
    driver.showController(controller);
    EXPECT_EQ(driver.find<UIButton>(controller), inside);
}

// Where the target ends up, and whether a person would see it there. place() puts the 40-point target
// somewhere and returns the top of the tree it is in, for the search that reaches everywhere.
struct Placement {
    const char* name;
    std::function<std::shared_ptr<UIView>(UIDriver&, const std::shared_ptr<UIView>&)> place;
    // The expected answer for isOnScreen() and for a plain search alike; the wide search must
    // succeed either way.
    bool onScreen;
};

// Lets GoogleTest print a failing parameter by name instead of as raw bytes. It is found through
// the argument's namespace, so it has to stay beside the type.
void PrintTo(const Placement& p, std::ostream* os) { *os << p.name; }

class UIDriverOnScreenTest : public UIDriverTest, public ::testing::WithParamInterface<Placement> {};

// The container is shown before a target is added; the placements then change the tree that is
// already on screen.
std::shared_ptr<UIView> shownContainer(UIDriver& driver, CGRect frame) {
    auto container = make<UIView>(&UIView::initWithFrame, frame);
    driver.showView(container);
    return container;
}

TEST_P(UIDriverOnScreenTest, OnlyViewsOnScreenAreFoundUnlessAsked) {
    // The starting frame for every placement: points 10 to 50 both ways, unless a placement moves
    // it.
    auto target = make<UIView>(&UIView::initWithFrame, CGRectMake(10, 10, 40, 40));
    target->setAccessibilityIdentifier("target");
    const auto top = GetParam().place(driver, target);
    driver.runUntilIdle();

    const auto query = ViewQuery::identifier("target");
    // The direct question and the search must agree, so a view is never found that isOnScreen()
    // would deny.
    EXPECT_EQ(driver.isOnScreen(target), GetParam().onScreen);
    EXPECT_EQ(driver.find(query), GetParam().onScreen ? target : nullptr) << driver.describe();
    // Starts from the returned top because a target outside every shown window cannot be reached
    // from the windows. It also proves that the target exists when the plain search finds nothing.
    EXPECT_EQ(driver.find(query.includingOffscreen().within(top)), target);
}

// The last argument builds test names from the name field, so these must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Placements, UIDriverOnScreenTest,
    ::testing::Values(
        Placement{"InTheWindow", [](UIDriver& d, const auto& target) {
            auto c = shownContainer(d, CGRectMake(0, 0, 320, 568));
            c->addSubview(target);
            return c;
        }, true},
        Placement{"Hidden", [](UIDriver& d, const auto& target) {
            auto c = shownContainer(d, CGRectMake(0, 0, 320, 568));
            c->addSubview(target);
            target->setHidden(true);
            return c;
        }, false},
        Placement{"InAHiddenSuperview", [](UIDriver& d, const auto& target) {
            auto c = shownContainer(d, CGRectMake(0, 0, 320, 568));
            c->addSubview(target);
            // The target's own hidden flag stays off here, so the answer has to come from looking
            // at its ancestors.
            c->setHidden(true);
            return c;
        }, false},
        Placement{"NearlyTransparent", [](UIDriver& d, const auto& target) {
            auto c = shownContainer(d, CGRectMake(0, 0, 320, 568));
            c->addSubview(target);
            // Not quite zero, so comparing the alpha with 0 would not be enough to call the view
            // invisible.
            target->setAlpha(0.005);
            return c;
        }, false},
        Placement{"BesideTheWindow", [](UIDriver& d, const auto& target) {
            auto c = shownContainer(d, CGRectMake(0, 0, 320, 568));
            c->addSubview(target);
            // Starts at 330, past the right edge of the 320-point window.
            target->setFrame(CGRectMake(330, 10, 40, 40));
            return c;
        }, false},
        Placement{"ScrolledAway", [](UIDriver& d, const auto& target) {
            auto scroll = make<UIScrollView>(&UIScrollView::initWithFrame, CGRectMake(0, 0, 320, 200));
            scroll->setContentSize(CGSizeMake(320, 1000));
            scroll->addSubview(target);
            d.showView(scroll);
            // The scroll view now shows content from 300 to 500, while the target lies at 10 to
            // 50.
            scroll->setContentOffset(CGPointMake(0, 300));
            return std::static_pointer_cast<UIView>(scroll);
        }, false},
        Placement{"ScrolledIntoView", [](UIDriver& d, const auto& target) {
            auto scroll = make<UIScrollView>(&UIScrollView::initWithFrame, CGRectMake(0, 0, 320, 200));
            scroll->setContentSize(CGSizeMake(320, 1000));
            target->setFrame(CGRectMake(10, 500, 40, 40));
            scroll->addSubview(target);
            d.showView(scroll);
            // The counterpart: content from 400 to 600 is visible, so the target at 500 appears
            // 100 points below the top.
            scroll->setContentOffset(CGPointMake(0, 400));
            return std::static_pointer_cast<UIView>(scroll);
        }, true},
        Placement{"OutsideAClippingSuperview", [](UIDriver& d, const auto& target) {
            auto c = shownContainer(d, CGRectMake(0, 0, 30, 30));
            // Clipping is what hides the target: it lies within the window but wholly outside this
            // 30-point square.
            c->setClipsToBounds(true);
            c->addSubview(target);
            target->setFrame(CGRectMake(40, 40, 40, 40));
            return c;
        }, false},
        // Hand-made layouts often leave a container at zero size: what sticks out still shows.
        Placement{"OutsideAZeroSizedContainer", [](UIDriver& d, const auto& target) {
            auto c = shownContainer(d, CGRectZero);
            c->addSubview(target);
            return c;
        }, true},
        Placement{"InAWindowNeverShown", [](UIDriver&, const auto& target) {
            // The target does have a window here, so merely having one is not enough to count as
            // on screen.
            auto window = make<UIWindow>();
            window->addSubview(target);
            return std::static_pointer_cast<UIView>(window);
        }, false},
        Placement{"InNoWindow", [](UIDriver& d, const auto& target) {
            // A container is shown as well, so there is a real screen to search while the target
            // hangs in a tree of its own.
            shownContainer(d, CGRectMake(0, 0, 320, 568));
            auto loose = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 320, 568));
            loose->addSubview(target);
            return loose;
        }, false}),
    [](const auto& info) { return std::string(info.param.name); });

class DriverSheetDelegate : public UIActionSheetDelegate {
public:
    void clickedButtonAtIndex(UIActionSheet&, NSInteger index) override { log.push_back("clicked " + std::to_string(index)); }
    void didDismissWithButtonIndex(UIActionSheet&, NSInteger index) override {
        log.push_back("dismissed " + std::to_string(index));
    }
    Log log;
};

TEST_F(UIDriverFindTest, SearchesTheFrontWindowFirst) {
    auto root = showRoot();
    // Has the same title as the sheet's button, so only the order of the results separates the
    // two.
    auto screenShare = button("Share", CGRectMake(0, 0, 100, 44));
    root->addSubview(screenShare);
    auto sheet = make<UIActionSheet>(&UIActionSheet::initWithTitle, "", std::weak_ptr<UIActionSheetDelegate>(),
                                     "Cancel", std::nullopt, std::vector<std::string>{"Share"});
    // The sheet appears in front of the screen, and its button must therefore come first among the
    // matches.
    sheet->showInView(root);
    driver.runUntilIdle();

    const auto both = driver.findAll<UIButton>(ViewQuery::text("Share"));
    ASSERT_EQ(both.size(), 2u);
    // With no destructive title the other buttons come before Cancel, so "Share" has index 0 here.
    EXPECT_EQ(both[0], sheet->buttonAtIndex(0));
    EXPECT_EQ(both[1], screenShare);
    // Taken down without animation, so the sheet does not need the clock to move before the test
    // ends.
    sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), false);
}

// Tapping ---------------------------------------------------------------------------------------------

using UIDriverTapTest = UIDriverTest;

TEST_F(UIDriverTapTest, ATapRunsTheButtonsActionWithTheButtonAsSender) {
    auto root = showRoot();
    auto buy = button("Buy", CGRectMake(20, 100, 120, 44));
    root->addSubview(buy);
    Log events;
    UIControl* sender = nullptr;
    // The two targets are added in the opposite order to the events, so the log's order comes from
    // the touch and not from registration.
    buy->addTarget({}, [&](UIControl& s) { sender = &s; events.push_back("up inside"); }, UIControlEventTouchUpInside);
    buy->addTarget({}, [&](UIControl&) { events.push_back("down"); }, UIControlEventTouchDown);

    EXPECT_TRUE(driver.tap(buy));
    EXPECT_EQ(events, (Log{"down", "up inside"}));
    EXPECT_EQ(sender, buy.get());
    EXPECT_TRUE(root->log.empty());   // the button took the touch
    EXPECT_TRUE(driver.tapText("Buy"));
    // The second tap, found by title, adds another "down" and "up inside" to the first two
    // entries.
    EXPECT_EQ(events.size(), 4u);
}

struct Obstacle {
    const char* name;
    // Gets the target, the root and the application, so an obstacle can change the button, cover
    // it or switch off touches altogether.
    std::function<void(UIButton& target, UIView& root, UIApplication& app)> apply;
};

// Names the obstacle in failure messages; like the one for placements it must share the type's
// namespace.
void PrintTo(const Obstacle& o, std::ostream* os) { *os << o.name; }

class UIDriverBlockedTapTest : public UIDriverTest, public ::testing::WithParamInterface<Obstacle> {};

// A blocked tap answers false and sends nothing to anyone: not the button, not what lies under or over it.
TEST_P(UIDriverBlockedTapTest, TakesNoTapAndSendsNothing) {
    auto root = showRoot();
    auto target = button("Target", CGRectMake(20, 100, 120, 44));
    root->addSubview(target);
    int actions = 0;
    // Listens to all touch events, so even a touch-down without a completed tap would be counted.
    target->addTarget({}, [&](UIControl&) { ++actions; }, UIControlEventAllTouchEvents);
    GetParam().apply(*target, *root, app);
    driver.runUntilIdle();

    EXPECT_FALSE(driver.tap(target));
    EXPECT_EQ(actions, 0);
    // Looks for a covering view among the root's children: the one laid over the button must not
    // receive the tap meant for it.
    for (const auto& view : root->subviews()) {
        if (auto recording = std::dynamic_pointer_cast<RecordingView>(view)) {
            EXPECT_TRUE(recording->log.empty());
        }
    }
    EXPECT_TRUE(root->log.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Obstacles, UIDriverBlockedTapTest,
    ::testing::Values(
        Obstacle{"Hidden", [](UIButton& b, UIView&, UIApplication&) { b.setHidden(true); }},
        Obstacle{"NearlyTransparent", [](UIButton& b, UIView&, UIApplication&) { b.setAlpha(0.005); }},
        Obstacle{"TakesNoTouches", [](UIButton& b, UIView&, UIApplication&) { b.setUserInteractionEnabled(false); }},
        Obstacle{"OffTheScreen", [](UIButton& b, UIView&, UIApplication&) { b.setFrame(CGRectMake(400, 100, 120, 44)); }},
        Obstacle{"CoveredByAnotherView", [](UIButton&, UIView& root, UIApplication&) {
            root.addSubview(make<RecordingView>(&RecordingView::initWithFrame, CGRectMake(0, 90, 320, 100)));
        }},
        Obstacle{"TouchesIgnored", [](UIButton&, UIView&, UIApplication& app) { app.beginIgnoringInteractionEvents(); }},
        Obstacle{"TouchesIgnoredTwiceEndedOnce", [](UIButton&, UIView&, UIApplication& app) {
            // The calls nest: two begins and one end leave one still open, so touches remain
            // ignored.
            app.beginIgnoringInteractionEvents();
            app.beginIgnoringInteractionEvents();
            app.endIgnoringInteractionEvents();
        }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UIDriverTapTest, ContentIsTappedThroughTheViewHoldingIt) {
    auto root = showRoot();
    auto cell = make<RecordingView>(&RecordingView::initWithFrame, CGRectMake(0, 100, 320, 44));
    auto label = make<UILabel>(&UILabel::initWithFrame, CGRectMake(15, 0, 200, 44));
    label->setText("Row 5");
    cell->addSubview(label);
    root->addSubview(cell);

    // The label only shows text; the touch at its place goes to the cell that holds it, and the
    // driver must count that as a successful tap.
    EXPECT_TRUE(driver.tapText("Row 5"));
    EXPECT_EQ(cell->log, (Log{"began", "ended"}));
    // A point nothing on any window takes.
    EXPECT_FALSE(driver.tapAt(CGPointMake(-10, -10)));
    // Still the two entries of the first tap, so the refused one sent nothing.
    EXPECT_EQ(cell->log.size(), 2u);
}

TEST_F(UIDriverTapTest, TapsReachGestureRecognizers) {
    auto root = showRoot();
    auto tile = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 100, 100));
    root->addSubview(tile);
    int recognized = 0;
    tile->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>(std::shared_ptr<void>(), [&](UIGestureRecognizer& r) {
        // Counts only the recognized state, so a call for any other state would not pass as a tap.
        if (r.state() == UIGestureRecognizerState::Recognized) ++recognized;
    }));

    EXPECT_TRUE(driver.tap(tile));
    EXPECT_EQ(recognized, 1);
}

TEST_F(UIDriverTapTest, AFingerDraggedOffAButtonLiftsOutsideIt) {
    auto root = showRoot();
    auto buy = button("Buy", CGRectMake(20, 100, 120, 44));
    root->addSubview(buy);
    Log events;
    // Takes events by reference and the name by copy, because the targets outlive each call of
    // this helper.
    auto note = [&](const char* name, UIControlEvents event) {
        buy->addTarget({}, [&events, name](UIControl&) { events.push_back(name); }, event);
    };
    note("down", UIControlEventTouchDown);
    note("exit", UIControlEventTouchDragExit);
    note("up inside", UIControlEventTouchUpInside);
    note("up outside", UIControlEventTouchUpOutside);

    // The centre of the button: 20 + 60 across and 100 + 22 down. Unlike tap(), press() leaves the
    // finger down so that it can be moved.
    auto finger = driver.press(CGPointMake(80, 122));
    ASSERT_TRUE(finger->isDown());
    EXPECT_EQ(finger->view(), buy);
    EXPECT_TRUE(buy->isHighlighted());
    // The button ends at 144, so 400 is far outside it: the exit is sent during the move and the
    // lift then counts as outside.
    EXPECT_TRUE(finger->moveTo(CGPointMake(80, 400)));
    EXPECT_TRUE(finger->lift());
    // A finger lifts once. The second call answers false and, as the list below shows, sends no
    // further event.
    EXPECT_FALSE(finger->lift());
    EXPECT_EQ(events, (Log{"down", "exit", "up outside"}));
}

// Typing ----------------------------------------------------------------------------------------------

class FieldDelegate : public UITextFieldDelegate {
public:
    // Logs location, length and quoted text, so typing "a" into an empty field gives 0,0 "a".
    bool shouldChangeCharactersInRange(UITextField&, NSRange range, const std::string& text) override {
        log.push_back(std::to_string(range.location) + "," + std::to_string(range.length) + " \"" + text + "\"");
        return true;
    }
    // Kept apart from the change question, so a return key sent as ordinary text would show in the
    // log.
    bool textFieldShouldReturn(UITextField&) override {
        log.push_back("return");
        return true;
    }
    Log log;
};

class UIDriverTypeTest : public UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        auto root = showRoot();
        field = make<UITextField>(&UITextField::initWithFrame, CGRectMake(10, 100, 300, 30));
        field->setDelegate(delegate);
        root->addSubview(field);
    }
    std::shared_ptr<UITextField> field;
    std::shared_ptr<FieldDelegate> delegate = std::make_shared<FieldDelegate>();
};

TEST_F(UIDriverTypeTest, TypesOneCharacterAtATimeIntoTheTappedField) {
    EXPECT_FALSE(driver.type("x"));   // nothing takes the keys yet
    // Tapping is what makes the field first responder; the driver types into that and takes no
    // field as an argument.
    ASSERT_TRUE(driver.tap(field));
    ASSERT_TRUE(field->isFirstResponder());
    EXPECT_EQ(driver.textInput(), field);

    EXPECT_TRUE(driver.type("a中😀"));
    EXPECT_EQ(field->text(), "a中😀");
    EXPECT_TRUE(driver.deleteBackward());   // the emoji, both halves of its pair
    EXPECT_EQ(field->text(), "a中");
    EXPECT_TRUE(driver.pressReturn());
    // Each character is its own question. The emoji starts at 2 and fills two units, so deleting
    // it asks about 2,2; the return key then asks its own question.
    EXPECT_EQ(delegate->log, (Log{"0,0 \"a\"", "1,0 \"中\"", "2,0 \"😀\"", "2,2 \"\"", "return"}));
}

TEST_F(UIDriverTypeTest, AComposingRangeGoesInMarkedThenCommitted) {
    ASSERT_TRUE(driver.tap(field));
    Log changes;
    // Notes the text and its mark at the moment of each change, since the final text alone would
    // not show the composing steps.
    field->addTarget({}, [&](UIControl&) {
        changes.push_back(field->text() + (field->markedTextRange() ? " (marked)" : ""));
    }, UIControlEventEditingChanged);

    // The range counts within the typed string: after "x", the two characters from 1 are composed.
    EXPECT_TRUE(driver.type("x你好!", NSMakeRange(1, 2)));
    // The mark grows one character at a time, then the commit is reported once more with the same
    // text unmarked, and only then is "!" typed.
    EXPECT_EQ(changes, (Log{"x", "x你 (marked)", "x你好 (marked)", "x你好", "x你好!"}));
    EXPECT_FALSE(field->markedTextRange());
}

TEST_F(UIDriverTypeTest, TypesIntoWhicheverTextInputIsFirstResponder) {
    auto notes = make<UITextView>(&UITextView::initWithFrame, CGRectMake(10, 200, 300, 100));
    // Both inputs share one parent, so the second tap moves first responder from the field to the
    // text view.
    field->superview()->addSubview(notes);
    ASSERT_TRUE(driver.tap(field));
    ASSERT_TRUE(driver.tap(notes));
    EXPECT_TRUE(driver.type("hi"));
    EXPECT_TRUE(driver.pressReturn());
    // In a text view without a delegate the return key breaks the line, where in a field it does
    // not change the text.
    EXPECT_EQ(notes->text(), "hi\n");
    EXPECT_EQ(field->text(), "");
}

// Scrolling -------------------------------------------------------------------------------------------

class ScrollLog : public UIScrollViewDelegate {
public:
    void scrollViewDidScroll(UIScrollView& s) override {
        // A slow-down's steps are many: one line for a run of them.
        const std::string line = "didScroll";
        // Only a repeat directly after another scroll is dropped, so scrolling before and after
        // the release still gives two lines. Without collapse each line carries the offset, cut to
        // whole points.
        if (collapse && !log.empty() && log.back() == line) return;
        log.push_back(line + (collapse ? "" : " " + std::to_string(static_cast<int>(s.contentOffset().y))));
    }
    void scrollViewWillBeginDragging(UIScrollView&) override { log.push_back("willBeginDragging"); }
    void scrollViewWillEndDragging(UIScrollView&, CGPoint v, CGPoint&) override {
        // Kept for the test to compare; the proposed target offset is left as it is.
        velocity = v;
        log.push_back("willEndDragging");
    }
    void scrollViewDidEndDragging(UIScrollView&, bool decelerate) override {
        log.push_back(std::string("didEndDragging ") + (decelerate ? "1" : "0"));
    }
    void scrollViewWillBeginDecelerating(UIScrollView&) override { log.push_back("willBeginDecelerating"); }
    void scrollViewDidEndDecelerating(UIScrollView&) override { log.push_back("didEndDecelerating"); }
    void scrollViewDidEndScrollingAnimation(UIScrollView&) override { log.push_back("didEndScrollingAnimation"); }
    void scrollViewDidScrollToTop(UIScrollView&) override { log.push_back("didScrollToTop"); }

    Log log;
    // Off unless a test asks for it; tests with a slow-down turn it on because they do not fix the
    // number of steps.
    bool collapse = false;
    CGPoint velocity;
};

class UIDriverScrollTest : public UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        scroll = make<UIScrollView>(&UIScrollView::initWithFrame, CGRectMake(0, 0, 320, 400));
        // Leaves 2000 - 400 = 1600 points to scroll, so the distances used below do not reach the
        // bottom edge.
        scroll->setContentSize(CGSizeMake(320, 2000));
        scroll->setDelegate(delegate);
        driver.showView(scroll);
    }
    std::shared_ptr<UIScrollView> scroll;
    std::shared_ptr<ScrollLog> delegate = std::make_shared<ScrollLog>();
};

TEST_F(UIDriverScrollTest, ADragCallsTheDelegateInOrderAndComesToRest) {
    // Two steps of 50 points upwards move the offset to 50 and then 100. The release has no speed,
    // so the list ends with "didEndDragging 0" and nothing slides on.
    driver.drag(scroll, CGPointMake(0, -100), 2);
    EXPECT_EQ(delegate->log, (Log{"willBeginDragging", "didScroll 50", "didScroll 100", "willEndDragging",
                                  "didEndDragging 0"}));
    EXPECT_EQ(scroll->contentOffset().y, 100);
    EXPECT_FALSE(scroll->isDragging());
}

TEST_F(UIDriverScrollTest, AFlickDeceleratesOnTheClockToWhereItsSpeedCarriesIt) {
    delegate->collapse = true;
    const double start = clock->now();
    // The finger moves 50 points and lets go at 1000 points a second. The call returns after the
    // slow-down, as the closing "didEndDecelerating" shows.
    driver.flick(scroll, CGPointMake(0, -50), CGPointMake(0, -1000));

    EXPECT_EQ(delegate->log, (Log{"willBeginDragging", "didScroll", "willEndDragging", "didEndDragging 1",
                                  "willBeginDecelerating", "didScroll", "didEndDecelerating"}));
    // 1 point a millisecond carries 0.998 / 0.002 points further.
    EXPECT_NEAR(scroll->contentOffset().y, 50 + 499, 0.5);
    EXPECT_FALSE(scroll->isDecelerating());
    // The slow-down has to take time on the test clock; a jump straight to the final offset would
    // fail here.
    EXPECT_GT(clock->now(), start + 0.1);
}

TEST_F(UIDriverScrollTest, ADragByTouchesMovesTheContentAndReleasesWithTheFingersSpeed) {
    delegate->collapse = true;
    // Ten moves of 20 points, 20 ms apart.
    EXPECT_TRUE(driver.dragTouch(CGPointMake(160, 300), CGPointMake(160, 100), 0.2, 10));
    // Guards the iterator arithmetic below, which would run past the end of a shorter log.
    ASSERT_GE(delegate->log.size(), 5u);
    // Compares only the beginning, because the slow-down need not be over when the finger lifts;
    // settle() finishes it further down.
    EXPECT_EQ(Log(delegate->log.begin(), delegate->log.begin() + 5),
              (Log{"willBeginDragging", "didScroll", "willEndDragging", "didEndDragging 1", "willBeginDecelerating"}));
    // The content moves the other way from the finger: 1000 points a second is 1 a millisecond.
    EXPECT_NEAR(delegate->velocity.y, 1.0, 1e-6);
    EXPECT_GT(scroll->contentOffset().y, 100);
    driver.settle(scroll);
    EXPECT_EQ(delegate->log.back(), "didEndDecelerating");
}

TEST_F(UIDriverScrollTest, AStatusBarTapScrollsBackToTheTop) {
    // Moves away from the top first, so that there is something to scroll back.
    driver.drag(scroll, CGPointMake(0, -300));
    // While touches are ignored the status bar tap is too, and the driver answers null instead of
    // a scroll view.
    app.beginIgnoringInteractionEvents();
    EXPECT_EQ(driver.tapStatusBar(), nullptr);
    app.endIgnoringInteractionEvents();

    delegate->log.clear();
    delegate->collapse = true;
    // Answers with the view that takes the tap, though the animation still has to run.
    EXPECT_EQ(driver.tapStatusBar(), scroll);
    // Gives the animation time on the manual clock; the delegate hears "didScrollToTop" only once
    // the scrolling is done.
    driver.pump(0.3);
    EXPECT_EQ(scroll->contentOffset().y, 0);
    EXPECT_EQ(delegate->log.back(), "didScrollToTop");
}

// Alerts ----------------------------------------------------------------------------------------------

class UIDriverAlertTest : public UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        root = showRoot();
        // Shares its title with a button of the sheet, so pressing the wrong one would show in
        // screenTaps.
        screenShare = button("Share", CGRectMake(0, 200, 320, 44));
        screenShare->addTarget({}, [this](UIControl&) { ++screenTaps; }, UIControlEventTouchUpInside);
        root->addSubview(screenShare);
    }
    void showSheet() {
        // "Delete" comes first with index 0 and "Share" follows with 1, which the logged indexes
        // rely on.
        sheet = make<UIActionSheet>(&UIActionSheet::initWithTitle, "", delegate, "Cancel", "Delete",
                                    std::vector<std::string>{"Share"});
        sheet->showInView(root);
        driver.runUntilIdle();
    }

    std::shared_ptr<RecordingView> root;
    std::shared_ptr<UIButton> screenShare;
    int screenTaps = 0;
    std::shared_ptr<DriverSheetDelegate> delegate = std::make_shared<DriverSheetDelegate>();
    std::shared_ptr<UIActionSheet> sheet;
};

TEST_F(UIDriverAlertTest, PressesASheetsButtonByTitleOrIndex) {
    showSheet();
    EXPECT_TRUE(driver.pressAlertButton("Share"));
    // The click is reported at once, but the dismissal only after the sheet's animation, which
    // needs the clock to move.
    EXPECT_EQ(delegate->log, Log{"clicked 1"});
    driver.pump(0.25);
    EXPECT_EQ(delegate->log, (Log{"clicked 1", "dismissed 1"}));

    // A fresh sheet is needed because the first has been dismissed.
    showSheet();
    EXPECT_TRUE(driver.pressAlertButton(0));
    // An unknown title answers false and presses nothing: the last entry is still the click on
    // index 0.
    EXPECT_FALSE(driver.pressAlertButton("No such button"));
    EXPECT_EQ(delegate->log.back(), "clicked 0");
    EXPECT_EQ(screenTaps, 0);
    driver.pump(0.25);
    EXPECT_EQ(delegate->log.back(), "dismissed 0");
}

TEST_F(UIDriverAlertTest, TheScreenUnderneathIsNeitherPressedNorTapped) {
    EXPECT_FALSE(driver.pressAlertButton("Share"));   // no alert: the screen's button is not one
    // An index finds nothing either while no sheet is up.
    EXPECT_FALSE(driver.pressAlertButton(0));
    showSheet();
    EXPECT_FALSE(driver.tap(screenShare));            // the sheet's window covers it
    EXPECT_EQ(screenTaps, 0);
    EXPECT_TRUE(root->log.empty());
    // The refused tap did not reach the sheet either: it neither clicked nor dismissed anything.
    EXPECT_TRUE(delegate->log.empty());
}

// Time ------------------------------------------------------------------------------------------------

using UIDriverTimeTest = UIDriverTest;

TEST_F(UIDriverTimeTest, PumpNeedsTheManualClock) {
    // Takes away the manual clock the fixture relies on, leaving pump() nothing it could move.
    Clock::install(nullptr);
    static UIDriver* pumped;   // the failure check's statement sees no locals
    pumped = &driver;
    // Passes only if pump() records exactly one non-fatal failure whose message contains these
    // words.
    EXPECT_NONFATAL_FAILURE(pumped->pump(1), "manual clock");
}

TEST_F(UIDriverTimeTest, RunUntilWaitsForWorkOfAnotherThread) {
    bool done = false;
    // The worker only queues the block; the main run loop runs it on this thread inside
    // runUntil(), so the plain bool is not shared between threads.
    std::thread worker([&done] { NSRunLoop::mainRunLoop().enqueue([&done] { done = true; }); });
    // Expected and not asserted, so join() is reached even on failure; destroying a thread that
    // was not joined would end the process.
    EXPECT_TRUE(driver.runUntil([&] { return done; }));
    worker.join();
    const double before = clock->now();
    // A condition that never holds gives up after 0.05 seconds and answers false, though the test
    // clock stands still.
    EXPECT_FALSE(driver.runUntil([] { return false; }, 0.05));
    EXPECT_EQ(clock->now(), before);   // waiting never moves the test clock
}

// Output ----------------------------------------------------------------------------------------------

using UIDriverOutputTest = UIDriverTest;

TEST_F(UIDriverOutputTest, DescribeShowsEachViewOnALine) {
    auto root = showRoot();
    auto buy = button("Buy", CGRectMake(10, 20, 100, 44));
    buy->setTag(7);
    buy->setAccessibilityIdentifier("buy");
    // The fractional width checks that 50.5 is printed as such while whole numbers have no
    // decimals.
    auto label = make<UILabel>(&UILabel::initWithFrame, CGRectMake(0, 70, 50.5, 20));
    label->setText("Gone");
    // Hidden views belong in the description as well, since it is meant to explain why a view was
    // not found.
    label->setHidden(true);
    label->setAlpha(0.5);
    root->addSubview(buy);
    root->addSubview(label);

    const std::string tree = driver.describe();
    // Each pattern ends with a line break, so an unexpected extra attribute at the end of a line
    // fails too.
    EXPECT_NE(tree.find("UIWindow (0, 0, 320, 568) level=0 key\n"), std::string::npos) << tree;
    EXPECT_NE(tree.find("\n  (anonymous namespace)::RecordingView (0, 0, 320, 568)\n"), std::string::npos) << tree;
    // Every level down the tree is indented by two more spaces: window none, root two, its
    // children four.
    EXPECT_NE(tree.find("\n    UIButton (10, 20, 100, 44) \"Buy\" tag=7 id=\"buy\"\n"), std::string::npos) << tree;
    EXPECT_NE(tree.find("\n    UILabel (0, 70, 50.5, 20) \"Gone\" hidden alpha=0.5 no-touches\n"), std::string::npos)
        << tree;
}

class UIDriverScreenshotTest : public UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        // The process id keeps test processes running at the same time out of each other's folder.
        directory = std::filesystem::temp_directory_path() / ("uidriver-" + std::to_string(getpid()));
        // Names the folder for savePNG(), so it has to be set before a test takes its picture.
        setenv("PLUMORA_SCREENSHOTS", directory.c_str(), 1);
    }
    void TearDown() override {
        // Environment variables last beyond a test, so it is unset for the ones that follow in
        // this process.
        unsetenv("PLUMORA_SCREENSHOTS");
        std::filesystem::remove_all(directory);
        UIDriverTest::TearDown();
    }
    std::filesystem::path directory;
};

TEST_F(UIDriverScreenshotTest, SavesTheShownWindowsAsTheScreenShowsThem) {
    auto root = showRoot();
    root->setBackgroundColor(UIColor::whiteColor());
    auto red = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 100, 100));
    red->setBackgroundColor(UIColor::redColor());
    root->addSubview(red);
    auto sheet = make<UIActionSheet>(&UIActionSheet::initWithTitle, "", std::weak_ptr<UIActionSheetDelegate>(),
                                     "Cancel", std::nullopt, std::vector<std::string>{});
    sheet->showInView(root);

    // Measured while the sheet is still up, in window coordinates, because the pixels are checked
    // after it is gone.
    const CGRect cancel = sheet->convertRectToView(sheet->buttonAtIndex(0)->frame(), nullptr);
    const std::string path = driver.savePNG("home/badge state");
    // Dismissed before the assertions, since a failing one leaves the test early and the sheet
    // would stay up.
    sheet->dismissWithClickedButtonIndex(0, false);
    // The slash and the space both become hyphens, so the name stays one file in the folder
    // instead of opening a subfolder.
    ASSERT_EQ(path, (directory / "home-badge-state.png").string());
    const auto image = UIImage::imageWithContentsOfFile(path);
    ASSERT_TRUE(image);
    // The picture has two pixels to the point: 320 by 568 points give 640 by 1136.
    ASSERT_EQ(image->pixelWidth(), 640u);
    ASSERT_EQ(image->pixelHeight(), 1136u);
    const NSData pixels = image->bgraPixels();
    auto rgb = [&](int x, int y) {
        // Four bytes a pixel and 640 pixels a row, stored as blue, green, red, alpha; the indexes
        // 2, 1, 0 put them back in red, green, blue order.
        const uint8_t* p = pixels.data() + (static_cast<size_t>(y) * 640 + static_cast<size_t>(x)) * 4;
        return std::vector<int>{p[2], p[1], p[0]};
    };
    // The red view and the white screen under the sheet's 40 % black.
    const auto dimmedRed = rgb(100, 100), dimmedWhite = rgb(400, 400);
    // Black at 40 % leaves 60 % of full brightness: 255 × 0.6 = 153. Pixel (100, 100) is point
    // (50, 50) in the red view, and (400, 400) is point (200, 200) on the white root.
    EXPECT_NEAR(dimmedRed[0], 153, 3);
    EXPECT_NEAR(dimmedRed[1], 0, 3);
    EXPECT_NEAR(dimmedWhite[0], 153, 3);
    EXPECT_NEAR(dimmedWhite[2], 153, 3);
    // The sheet's white cancel button, beside its title.
    EXPECT_EQ(rgb(static_cast<int>(CGRectGetMinX(cancel) + 4) * 2, static_cast<int>(CGRectGetMidY(cancel)) * 2),
              (std::vector<int>{255, 255, 255}));
}

}  // namespace
