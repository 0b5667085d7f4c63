/*
 * Drives a base screen through its screen-wide behaviour: the swipe back over a snapshot of the
 * screen before, the scroll-to-top button, the keyboard hooks, alerts that lose their screen, the
 * loading view and the list footer. Most tests build a shell with `first` and `second` on one
 * stack, act through a simulated finger or a direct call, then pump the driver's time before they
 * look at the result. That order matters, because views are hidden or removed when an animation
 * ends, so a check made before the pump sees the state in between. `HookedScreen` records what the
 * base calls on it, and the tests read those records afterwards.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/UIImage+KZLibraries.h"
#include "common/AlertView_iPhone.h"
#include "common/AlertView_iPhoneDelegate.h"
#include "common/BaseViewController_iPhone.h"
#include "common/PointerLoadingView.h"
#include "common/PopoverView.h"
#include "common/StyleGuide_iPhone.h"
#include "common/UIBarButtonItem+Addition.h"
#include "platform/clients/LocalAnalytics.h"
#include "platform/graphics/CompressedImage.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UITextField.h"
#include "tests/core/BaseScreenFixture.h"
#include "tests/core/SavedScreen.h"

namespace {

// A screen that records its keyboard hooks and, when asked to, goes back its own way.
class HookedScreen : public BaseViewController_iPhone {
public:
    // The hook is recorded without a call to the base, so whatever the base does around the
    // keyboard, such as adding its tap recognizer, has to work with this method overridden.
    void keyboardWillShowFromRect(CGRect fromRect, CGRect toRect, double duration, NSInteger curve) override {
        shows.push_back({fromRect, toRect, duration, curve});
    }
    void keyboardWillHideFromRect(CGRect fromRect, CGRect toRect, double duration, NSInteger curve) override {
        hides.push_back({fromRect, toRect, duration, curve});
    }
    // Returning false leaves the going back to the base, which then pops the screen; returning
    // true says the screen has dealt with it. The sender is recorded either way, so a test can
    // count the calls.
    bool backButtonAction(UIControl* sender) override {
        backActions.push_back(sender);
        return goesBackItself;
    }
    // Counts the answer and then passes it on, so the base still handles it as it would in a plain
    // screen.
    void didDismissWithButtonIndex(AlertView_iPhone& alert, NSInteger index) override {
        ++alertAnswers;
        BaseViewController_iPhone::didDismissWithButtonIndex(alert, index);
    }

    // Filled by position from the hook's arguments. The two rectangles share a type, so swapping
    // these fields would still compile and would quietly exchange the start and the end of the
    // keyboard's move.
    struct Hook {
        CGRect from;
        CGRect to;
        double duration;
        NSInteger curve;
    };
    std::vector<Hook> shows;
    std::vector<Hook> hides;
    // Borrowed pointers, kept for comparing. A swipe has no control behind it and records nullptr.
    std::vector<UIControl*> backActions;
    bool goesBackItself = false;
    int alertAnswers = 0;
};

// A screen that offers the popover's fifth row.
class FiveRowBaseScreen : public BaseViewController_iPhone {
public:
    NSInteger numberOfRowsInPopoverView(PopoverView&) override { return 5; }
};

class BaseViewControllerTest : public BaseScreenFixture {
protected:
    // Two screens on one stack of the shell, the second with the snapshot of the first.
    void showTwoScreens() {
        shell = showShell({first});
        stack = stackOf(shell, 0);
        // `second` has to be on the stack above `first`, or there would be nothing to go back to.
        push(stack, second);
        // The picture needs no likeness to `first`: snapshotView() finds the snapshot by which
        // image it holds, not by what it shows. Without an image there would be no swipe at all.
        second->setPreviousControllerImage(UIImage::imageNamed("icon_more_home"));
    }
    // The swipe moves the shell's whole view rather than the view of `second`, so the `tx` of this
    // transform is the distance the screen has travelled.
    CGAffineTransform containerTransform() const { return shell->view()->transform(); }
    // Looks among the direct subviews of the shell's view for an image view holding the very image
    // `second` has as its previous one. Two missing images would also match, so a test that
    // depends on the picture checks for an image as well.
    std::shared_ptr<UIImageView> snapshotView() const {
        for (const auto& view : shell->view()->subviews()) {
            auto image = std::dynamic_pointer_cast<UIImageView>(view);
            if (image && image->image() == second->previousControllerImage()) return image;
        }
        return nullptr;
    }

    // A finger laid at x 60 that moves right by `distance`, its last step of `lastStep` points taking
    // `lastStepTime`, and lifts at once: it lifts at the speed lastStep / lastStepTime.
    void swipe(CGFloat distance, CGFloat lastStep, double lastStepTime, bool lift = true) {
        // The finger first jumps to within `lastStep` of its goal, then takes the last step after
        // `lastStepTime`. For 128 and 18.75 it goes from x 60 to 169.25 and then to 188. A
        // negative step overshoots and comes back: 192 and -18.75 go to 270.75 and then to 252.
        finger = driver.press(CGPointMake(60, 300));
        driver.pump(0.05);
        finger->moveTo(CGPointMake(60 + distance - lastStep, 300));
        driver.pump(lastStepTime);
        finger->moveTo(CGPointMake(60 + distance, 300));
        // With `lift` false the finger stays down in the `finger` member, and the test can go on
        // moving it from where it stands.
        if (lift) finger->lift();
        // Delivers the touches but leaves the closing animation to the caller, who pumps
        // kAnimationDuration before reading where the screen ended.
        driver.runUntilIdle();
    }

    // GoogleTest makes a new fixture object for each test, so both screens start with empty
    // records. A test that loops over cases has to replace them itself.
    std::shared_ptr<HookedScreen> first = make<HookedScreen>();
    std::shared_ptr<HookedScreen> second = make<HookedScreen>();
    std::shared_ptr<UITabBarController> shell;
    std::shared_ptr<UINavigationController> stack;
    std::unique_ptr<Finger> finger;
};

TEST_F(BaseViewControllerTest, ShowsTheThemeWithoutThePlatformsBackButtonAndReportsPageViews) {
    // Has to come before the shell is shown, since the first entry expected below is the one
    // written when `first` appears.
    LocalAnalytics::reset();
    showTwoScreens();
    // Two heights of the 568-point screen, 1136 points; the scroll-to-top test checks both sides
    // of that number.
    EXPECT_EQ(second->distanceForScrollingToTop(), 2 * 568);
    EXPECT_TRUE(second->navigationItem()->hidesBackButton());
    EXPECT_TRUE(second->view()->backgroundColor()->isEqual(*StyleGuide_iPhone::themeBackgroundColor()));
    EXPECT_EQ(second->edgesForExtendedLayout(), UIRectEdgeNone);
    EXPECT_FALSE(second->extendedLayoutIncludesOpaqueBars());

    // Uncovers `first` again, which ends the page of `second` and begins a page for `first` a
    // second time.
    stack->popViewControllerAnimated(false);
    driver.runUntilIdle();
    std::vector<std::string> pages;
    for (const auto& entry : LocalAnalytics::entries()) {
        const std::string kind = entry["kind"].stringValue();
        // Other kinds of entries may lie between the page entries and are left out, so only the
        // order of the pages is compared.
        if (kind == "page_begin" || kind == "page_end") pages.push_back(kind + " " + entry["page"].stringValue());
    }
    // Both screens are of one class and so report one name. Read in order: `first` begins, the
    // push ends it and begins `second`, the pop ends `second` and begins `first` again.
    EXPECT_EQ(pages, (std::vector<std::string>{"page_begin HookedScreen", "page_end HookedScreen",
                                               "page_begin HookedScreen", "page_end HookedScreen",
                                               "page_begin HookedScreen"}));
}

TEST_F(BaseViewControllerTest, ASwipeBackIsDecidedBySpeedFirstAndThenByDistance) {
    struct Case {
        const char* name;
        CGFloat distance;
        CGFloat lastStep;   // over 0.0625 s: 18.75 is 300 points a second
        bool goesBack;
    };
    // On a screen 320 wide, 128 points are 40%, 192 are 60% and 156 are just under 49%. A last
    // step of 18.6875 in 0.0625 s is 299 points a second and 0.5 is 8, too slow to decide, which
    // leaves it to the distance. These values are exact in binary, so the limit of 300 is met
    // without rounding. At -300 the screen stays although 60% alone would take it back.
    for (const Case c : {Case{"40% at 299", 128, 18.6875, false}, Case{"40% at 300", 128, 18.75, true},
                         Case{"60% at -300", 192, -18.75, false}, Case{"60% slowly", 192, 0.5, true},
                         Case{"49% slowly", 156, 0.5, false}}) {
        SCOPED_TRACE(c.name);
        // New screens for each round: the old `second` keeps its recorded back actions, and the
        // old pair already belongs to the previous shell's stack.
        first = make<HookedScreen>();
        second = make<HookedScreen>();
        showTwoScreens();
        swipe(c.distance, c.lastStep, 0.0625);
        driver.pump(BaseViewController_iPhone::kAnimationDuration);
        EXPECT_EQ(stack->topViewController(), c.goesBack ? std::shared_ptr<UIViewController>(first)
                                                         : std::shared_ptr<UIViewController>(second));
        // The back action is asked for once when the swipe goes through and not at all when it
        // springs back.
        EXPECT_EQ(second->backActions.size(), c.goesBack ? 1u : 0u);
        // Whichever way the swipe ends, the shell's view must return to its place, or the next
        // screen would be drawn shifted.
        EXPECT_TRUE(CGAffineTransformIsIdentity(containerTransform()));
        EXPECT_EQ(snapshotView(), nullptr) << "the snapshot leaves with the animation";
    }
}

TEST_F(BaseViewControllerTest, TheScreenFollowsTheFingerOverTheSnapshotUpToTheRightEdge) {
    showTwoScreens();
    // Held down at 100 points, so the positions halfway through the swipe can be read.
    swipe(100, 20, 0.1, false);
    EXPECT_EQ(containerTransform().tx, 100);
    ASSERT_NE(snapshotView(), nullptr);
    // The snapshot is a subview of the view being moved, so its own translation must also undo
    // that move. It starts half a screen to the left, at -160, and travels at half the finger's
    // speed: after 100 points it stands at -160 + 50 = -110 on the screen, and -110 - 100 = -210
    // within the moved view.
    EXPECT_EQ(snapshotView()->transform().tx, -50 - 160);
    EXPECT_EQ(shell->view()->subviews().front(), snapshotView()) << "under everything";

    // 500 points from the start is more than the screen's width, so the move is held at 320. The
    // snapshot's own translation is then -160 - 160 = -320, which cancels it exactly.
    finger->moveTo(CGPointMake(60 + 500, 300));
    driver.runUntilIdle();
    EXPECT_EQ(containerTransform().tx, 320);
    EXPECT_EQ(containerTransform().tx + snapshotView()->transform().tx, 0) << "the snapshot stands at the screen's left edge";
    finger->lift();
    driver.pump(BaseViewController_iPhone::kAnimationDuration);
    EXPECT_EQ(stack->topViewController(), first);
}

TEST_F(BaseViewControllerTest, TheSnapshotIsABitmapOnlyWhileASwipeShowsIt) {
    showTwoScreens();
    auto blue = KZLibraries::imageWithSolidColor(UIColor::blueColor(), CGSizeMake(320, 568), 1);
    // Copied now, because the bitmap itself is about to be let go and the picture shown later is
    // compared with these bytes.
    const NSData bluePixels = blue->bgraPixels();
    second->setPreviousControllerImage(blue);
    // A weak pointer watches the bitmap without keeping it. The test's own reference has to go as
    // well, or the check below could not succeed.
    std::weak_ptr<UIImage> whole = blue;
    blue.reset();
    // The check that follows has no pump before it, so the bitmap must already have been released
    // when this call returns.
    second->previousControllerSnapshot()->compressedByteCount();   // deflated off the main thread
    EXPECT_TRUE(whole.expired()) << "nothing holds the bitmap between swipes";

    swipe(100, 20, 0.1, false);
    ASSERT_NE(snapshotView(), nullptr);
    ASSERT_NE(snapshotView()->image(), nullptr);
    // Equal byte for byte: the picture comes back from its compressed form without loss.
    EXPECT_EQ(snapshotView()->image()->bgraPixels(), bluePixels);
    // Now watches the bitmap made for this swipe, which is a different object from the one that
    // expired above.
    whole = snapshotView()->image();
    // Back at the starting point the distance is zero, so lifting here cancels the swipe and
    // `second` stays.
    finger->moveTo(CGPointMake(60, 300));
    finger->lift();
    driver.pump(BaseViewController_iPhone::kAnimationDuration);
    EXPECT_EQ(stack->topViewController(), second);
    EXPECT_TRUE(whole.expired()) << "the swipe over, its bitmap goes";
}

TEST_F(BaseViewControllerTest, AVerticalStartCancelsTheSwipeAndNothingMoves) {
    showTwoScreens();
    finger = driver.press(CGPointMake(60, 300));
    driver.pump(0.05);
    // Five points across and thirty down: the first move is mostly vertical, and that settles the
    // gesture. The 200 points to the right that follow would be far enough to go back, but come
    // too late.
    finger->moveTo(CGPointMake(65, 330));
    driver.pump(0.05);
    finger->moveTo(CGPointMake(260, 330));
    finger->lift();
    driver.pump(BaseViewController_iPhone::kAnimationDuration);
    EXPECT_TRUE(CGAffineTransformIsIdentity(containerTransform()));
    EXPECT_EQ(snapshotView(), nullptr);
    EXPECT_EQ(stack->topViewController(), second);
}

TEST_F(BaseViewControllerTest, AScreenWithItsOwnBackActionGoesBackItsWay) {
    showTwoScreens();
    second->goesBackItself = true;
    // 62% of the width at 20 / 0.0625 = 320 points a second, enough by speed and by distance, so
    // the screen staying is due to its own back action.
    swipe(200, 20, 0.0625);
    driver.pump(BaseViewController_iPhone::kAnimationDuration);
    // Asked exactly once, with no sender, since no button was tapped.
    EXPECT_EQ(second->backActions, std::vector<UIControl*>{nullptr});
    EXPECT_EQ(stack->topViewController(), second) << "the base leaves the popping to the screen";
}

TEST_F(BaseViewControllerTest, TheBaseBackActionGoesBackAScreenOnlyFromTheTopOfAStack) {
    auto plain = make<BaseViewController_iPhone>();
    shell = showShell({first});
    stack = stackOf(shell, 0);
    // A screen outside a navigation stack has nothing to pop and must answer false instead of
    // failing.
    EXPECT_FALSE(plain->backButtonAction(nullptr)) << "on no stack";
    push(stack, plain);
    push(stack, second);
    // `plain` now lies under `second`. Popping here would remove a screen that is not the one
    // asking, so the stack must keep its three screens.
    EXPECT_FALSE(plain->backButtonAction(nullptr)) << "not the top";
    EXPECT_EQ(stack->viewControllers().size(), 3u);

    stack->popViewControllerAnimated(false);
    driver.runUntilIdle();
    // Any control will do as the sender; the base action works with one just as it does with
    // nullptr.
    auto item = make<UIControl>(&UIControl::initWithFrame, CGRectZero);
    EXPECT_TRUE(plain->backButtonAction(item.get()));
    driver.pump(BaseViewController_iPhone::kAnimationDuration);
    EXPECT_EQ(stack->topViewController(), first);
    // The qualified name bypasses the override in HookedScreen, which would merely record the call
    // and return its flag, and so reaches the base's own answer for the root of a stack.
    EXPECT_FALSE(first->BaseViewController_iPhone::backButtonAction(nullptr)) << "a root stays";
    EXPECT_EQ(stack->topViewController(), first);
}

TEST_F(BaseViewControllerTest, WithoutASnapshotThereIsNoSwipe) {
    showTwoScreens();
    // Taking the snapshot away also takes away the pan recognizer. The swipe below would be fast
    // and long enough to go back if one were still there.
    second->setPreviousControllerImage(nullptr);
    EXPECT_EQ(second->panGestureRecognizer(), nullptr);
    swipe(200, 20, 0.0625);
    driver.pump(BaseViewController_iPhone::kAnimationDuration);
    EXPECT_EQ(stack->topViewController(), second);
}

TEST_F(BaseViewControllerTest, TheScrollToTopButtonShowsFromItsDistanceAndScrollsToTheTop) {
    const auto screen = driver.show<HookedScreen>();
    auto list = make<UIScrollView>(&UIScrollView::initWithFrame, screen->view()->bounds());
    // The content is much taller than the screen, which leaves room to scroll past the 1136 points
    // at which the button appears.
    list->setContentSize(CGSizeMake(320, 5000));
    screen->view()->addSubview(list);
    screen->setViewForScrollingToTop(list);
    const auto button = screen->scrollToTopButton();
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isHidden());
    // The button's right and bottom edges lie 25 points inside those of the list.
    EXPECT_EQ(CGRectGetMaxX(button->frame()), list->frame().size.width - 25);
    EXPECT_EQ(CGRectGetMaxY(button->frame()), CGRectGetMaxY(list->frame()) - 25);

    // One point short of the distance and then exactly at it: the limit itself counts as far
    // enough.
    list->setContentOffset(CGPointMake(0, 1135));
    EXPECT_TRUE(button->isHidden());
    list->setContentOffset(CGPointMake(0, 1136));
    EXPECT_FALSE(button->isHidden()) << "visible at exactly the distance";
    driver.pump(BaseViewController_iPhone::kAnimationDuration);
    EXPECT_EQ(button->alpha(), 1);
    // The last subview is drawn in front, so the list cannot cover the button.
    EXPECT_EQ(screen->view()->subviews().back(), button);

    // The hidden flag is set when the fade ends, not when it begins, so the button still counts as
    // shown until the pump below.
    list->setContentOffset(CGPointMake(0, 1000));
    EXPECT_FALSE(button->isHidden()) << "fading out";
    driver.pump(BaseViewController_iPhone::kAnimationDuration);
    EXPECT_TRUE(button->isHidden());

    list->setContentOffset(CGPointMake(0, 3000));
    driver.pump(BaseViewController_iPhone::kAnimationDuration);
    ASSERT_TRUE(driver.tap(button));
    // Long enough both for the list to scroll to the top and for the button to fade out after it.
    driver.pump(1);
    EXPECT_EQ(list->contentOffset(), CGPointZero);
    EXPECT_TRUE(button->isHidden());

    // Without a list the screen lets its button go and takes it out of the view. The local pointer
    // still holds the button, so its missing superview can be checked.
    screen->setViewForScrollingToTop(nullptr);
    EXPECT_EQ(screen->scrollToTopButton(), nullptr);
    EXPECT_EQ(button->superview(), nullptr);
}

TEST_F(BaseViewControllerTest, AButtonBroughtBackWhileFadingOutStaysShown) {
    const auto screen = driver.show<HookedScreen>();
    auto list = make<UIScrollView>(&UIScrollView::initWithFrame, screen->view()->bounds());
    list->setContentSize(CGSizeMake(320, 5000));
    screen->view()->addSubview(list);
    // Scrolled before the screen is given the list: the button must take its first state from the
    // offset it finds, not wait for the next scroll.
    list->setContentOffset(CGPointMake(0, 2000));
    screen->setViewForScrollingToTop(list);
    ASSERT_FALSE(screen->scrollToTopButton()->isHidden()) << "starts shown past the distance";
    list->setContentOffset(CGPointMake(0, 100));
    driver.pump(0.1);
    // The list returns past the distance while the fade-out is under way. The end of that fade
    // falls within the next pump and must not hide a button that is wanted again.
    list->setContentOffset(CGPointMake(0, 2000));
    driver.pump(BaseViewController_iPhone::kAnimationDuration);
    EXPECT_FALSE(screen->scrollToTopButton()->isHidden());
    EXPECT_EQ(screen->scrollToTopButton()->alpha(), 1);
}

// A table of three selectable rows beside a text field, for the keyboard's tap.
class Rows : public UITableViewDataSource, public UITableViewDelegate {
public:
    NSInteger numberOfRowsInSection(UITableView&, NSInteger) override { return 3; }
    // Each call makes a new cell. The content is of no interest here, just that there is a row to
    // tap.
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView&, const NSIndexPath&) override {
        return make<UITableViewCell>(&UITableViewCell::initWithStyle, UITableViewCellStyle::Default, std::string("row"));
    }
};

TEST_F(BaseViewControllerTest, KeyboardHooksAreHeardOnlyWhileTheScreenIsOnScreen) {
    showTwoScreens();
    auto field = make<UITextField>(&UITextField::initWithFrame, CGRectMake(10, 10, 200, 30));
    // The field belongs to `first`, which is still covered by `second`; the pop below brings it on
    // screen before it is asked to take the keyboard.
    first->view()->addSubview(field);
    stack->popViewControllerAnimated(false);
    driver.runUntilIdle();
    first->setKeyboardEventListenersEnabled(true);

    field->becomeFirstResponder();
    driver.pump(UIKeyboard::kAnimationDuration);
    ASSERT_EQ(first->shows.size(), 1u);
    EXPECT_EQ(first->shows[0].to, UIKeyboard::sharedKeyboard()->shownFrame());
    EXPECT_EQ(first->shows[0].duration, UIKeyboard::kAnimationDuration);
    EXPECT_EQ(first->shows[0].curve, UIKeyboard::kAnimationCurve);
    // The recognizer that closes the keyboard on a tap exists while the keyboard is up and goes
    // with it, so at other times it cannot take touches from the screen.
    EXPECT_NE(first->tapGestureRecognizer(), nullptr);
    field->resignFirstResponder();
    driver.pump(UIKeyboard::kAnimationDuration);
    EXPECT_EQ(first->hides.size(), 1u);
    EXPECT_EQ(first->tapGestureRecognizer(), nullptr);

    // Covered by another screen, it hears nothing; back on screen, it hears again.
    auto covering = make<HookedScreen>();
    push(stack, covering);
    // Being covered switches the listeners off without a call from the test, and line by line the
    // counts below stay at one while the other screen uses the keyboard.
    EXPECT_FALSE(first->keyboardEventListenersEnabled());
    auto otherField = make<UITextField>(&UITextField::initWithFrame, CGRectMake(10, 10, 200, 30));
    covering->view()->addSubview(otherField);
    otherField->becomeFirstResponder();
    driver.pump(UIKeyboard::kAnimationDuration);
    otherField->resignFirstResponder();
    driver.pump(UIKeyboard::kAnimationDuration);
    EXPECT_EQ(first->shows.size(), 1u);
    EXPECT_EQ(first->hides.size(), 1u);

    stack->popViewControllerAnimated(false);
    driver.runUntilIdle();
    // The screen remembers that it was listening and resumes by itself on its return.
    EXPECT_TRUE(first->keyboardEventListenersEnabled());
    field->becomeFirstResponder();
    driver.pump(UIKeyboard::kAnimationDuration);
    EXPECT_EQ(first->shows.size(), 2u);
}

TEST_F(BaseViewControllerTest, ATapClosesTheKeyboardUnlessItSelectsARow) {
    const auto screen = driver.show<HookedScreen>();
    const auto rows = std::make_shared<Rows>();
    auto table = make<UITableView>(&UITableView::initWithFrameStyle, CGRectMake(0, 100, 320, 200), UITableViewStyle::Plain);
    table->setDataSource(rows);
    table->setDelegate(rows);
    screen->view()->addSubview(table);
    auto field = make<UITextField>(&UITextField::initWithFrame, CGRectMake(10, 10, 200, 30));
    screen->view()->addSubview(field);
    screen->setKeyboardEventListenersEnabled(true);
    field->becomeFirstResponder();
    driver.pump(UIKeyboard::kAnimationDuration);
    driver.pump(0.5);

    // With the platform's default rows of 44 points, the table's first row covers y 100 to 144, so
    // 122 is its middle. Rows can be selected, and the tap goes to the row.
    ASSERT_TRUE(driver.tapAt(CGPointMake(160, 122)));
    driver.pump(0.5);
    ASSERT_TRUE(table->indexPathForSelectedRow().has_value());
    EXPECT_EQ(table->indexPathForSelectedRow()->row(), 0);
    EXPECT_TRUE(field->isFirstResponder()) << "a row of a selecting table takes the tap";

    table->setAllowsSelection(false);
    // This point is in the second row, y 144 to 188. With selection off the row has no use for the
    // tap, so the keyboard gets it and closes.
    ASSERT_TRUE(driver.tapAt(CGPointMake(160, 170)));
    driver.pump(UIKeyboard::kAnimationDuration);
    EXPECT_FALSE(field->isFirstResponder()) << "a row that cannot be selected does not";
    // One hide in total proves that the earlier tap on the selectable row did not close the
    // keyboard.
    EXPECT_EQ(screen->hides.size(), 1u);
    EXPECT_EQ(screen->tapGestureRecognizer(), nullptr);

    table->setAllowsSelection(true);
    field->becomeFirstResponder();
    driver.pump(UIKeyboard::kAnimationDuration);
    // Between the field, which ends at y 40, and the table, which begins at 100. Selection is on
    // again, so here it is the place of the tap that decides.
    ASSERT_TRUE(driver.tapAt(CGPointMake(160, 70)));
    driver.pump(UIKeyboard::kAnimationDuration);
    EXPECT_FALSE(field->isFirstResponder()) << "a tap elsewhere closes it";
}

// An alert over a screen goes, unanswered, when another screen covers it, pushed over it or shown on
// another tab: over that screen it would still ask for the one out of sight. The application's own
// alerts (a push's, an update's: their delegate is the application's, neither a view nor a screen)
// stay whatever screen comes.
TEST_F(BaseViewControllerTest, AnAlertOverAScreenGoesUnansweredWhenAnotherScreenCoversIt) {
    // Stands for a delegate that is neither a view nor a screen, which is what keeps its alert up
    // when screens change.
    struct Heard : AlertView_iPhoneDelegate {
        void didDismissWithButtonIndex(AlertView_iPhone&, NSInteger) override { ++answers; }
        int answers = 0;
    };
    // The same delegate, but also a view. That is the one difference from the struct above, and it
    // makes its alert go with the screen.
    struct ViewThatAsks : UIView, AlertView_iPhoneDelegate {
        void didDismissWithButtonIndex(AlertView_iPhone&, NSInteger) override { ++answers; }
        int answers = 0;
    };
    const auto application = std::make_shared<Heard>();
    const auto bar = make<ViewThatAsks>(&UIView::initWithFrame, CGRectMake(0, 0, 320, 50));
    shell = showShell({first, make<BaseViewController_iPhone>()});
    stack = stackOf(shell, 0);
    const struct {
        const char* alert;
        // The table does not keep the delegates alive; the locals above and the fixture do. An
        // empty pointer is the case of an alert without a delegate.
        std::weak_ptr<AlertView_iPhoneDelegate> asks;
        bool otherTab;   // covered by the other tab rather than by a screen pushed over it
        bool goes;
    } cases[] = {
        {"the screen's, a screen pushed over it", first, false, true},
        {"a view's of the screen, the other tab shown", bar, true, true},
        {"one that asks nobody, a screen pushed over it", {}, false, true},
        {"the application's, a screen pushed over it", application, false, false},
        {"the application's, the other tab shown", application, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alert);
        const auto alert = AlertView_iPhone::alertView();
        alert->setMessage("Delete the goods chosen?");
        alert->addButtonWithTitle("Cancel");
        alert->addButtonWithTitle("Confirm");
        alert->setDelegate(c.asks);
        alert->show();
        driver.pump(0.35);
        ASSERT_TRUE(alert->window());

        if (c.otherTab) {
            shell->setSelectedIndex(1);
        } else {
            stack->pushViewController(make<BaseViewController_iPhone>(), false);
        }
        driver.pump(0.35);
        EXPECT_EQ(alert->window() == nullptr, c.goes);
        // The counters are not reset between rounds, so a zero here covers the earlier cases too.
        EXPECT_EQ(first->alertAnswers + bar->answers + application->answers, 0) << "nobody is told of a button";

        // Puts things back for the next round. The delegate is cleared first, so that dismissing
        // an alert still up is not heard by anyone and the counters stay at zero; then the first
        // tab and its root screen are shown again.
        alert->setDelegate({});
        alert->dismiss();
        shell->setSelectedIndex(0);
        stack->popToRootViewControllerAnimated(false);
        driver.pump(0.35);
    }
}

TEST_F(BaseViewControllerTest, OneLoadingViewAtATime) {
    const auto screen = driver.show<HookedScreen>();
    screen->showLoading();
    const auto firstLoading = screen->loadingView();
    // A second request replaces the view rather than being ignored: the first one stops and
    // leaves, and a different one is up.
    screen->showLoading();
    driver.pump(BaseViewController_iPhone::kAnimationDuration);
    EXPECT_EQ(driver.findAll<PointerLoadingView>(screen).size(), 1u);
    ASSERT_NE(screen->loadingView(), nullptr);
    EXPECT_NE(screen->loadingView(), firstLoading);
    EXPECT_EQ(firstLoading->superview(), nullptr);
    EXPECT_FALSE(firstLoading->isAnimating());
    EXPECT_TRUE(screen->loadingView()->isAnimating());
    // 40 points square in the middle of 320 by 568: (320 - 40) / 2 = 140 and (568 - 40) / 2 = 264.
    EXPECT_EQ(screen->loadingView()->frame(), CGRectMake(140, 264, 40, 40));

    // Kept by the test because the screen forgets its loading view at once, while its removal is
    // checked after the animation.
    const auto shown = screen->loadingView();
    screen->hideLoading();
    EXPECT_EQ(screen->loadingView(), nullptr);
    driver.pump(BaseViewController_iPhone::kAnimationDuration);
    EXPECT_EQ(shown->superview(), nullptr);
    EXPECT_FALSE(shown->isAnimating());
    // Hiding with nothing shown must do no harm, since callers may hide more often than they show.
    screen->hideLoading();
}

TEST_F(BaseViewControllerTest, TheListFooterSaysThereIsNothingMore) {
    const auto screen = driver.show<HookedScreen>();
    const auto footer = screen->noMoreView();
    EXPECT_EQ(footer->frame(), CGRectMake(0, 0, 320, 44));
    ASSERT_EQ(footer->subviews().size(), 1u);
    const auto label = std::dynamic_pointer_cast<UILabel>(footer->subviews()[0]);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "No more");
    EXPECT_EQ(label->frame(), footer->bounds());
    EXPECT_EQ(label->textAlignment(), NSTextAlignment::Center);
    EXPECT_EQ(label->font()->pointSize(), StyleGuide_iPhone::summaryFontStyle()->pointSize());
    EXPECT_TRUE(label->textColor()->isEqual(*StyleGuide_iPhone::darkTextColor()));
    // A view can have just one superview, so a shared footer would vanish from one list as soon as
    // another took it.
    EXPECT_NE(screen->noMoreView(), footer) << "a new one for each list";
}

}  // namespace
