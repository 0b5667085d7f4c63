/*
 * Drives the interface from a test as a user's hand would: it finds views, taps, types, scrolls
 * and answers alerts, relying on PhoneScreen and Finger for much of the work. Steps run the main
 * loop until it is idle before they return, so the caller looks at settled state. Steps that take
 * time go through pump, which needs a manual clock, while runUntilQuiet measures its limit on the
 * steady clock. Many steps report a missing target as false or null, so a test should check the
 * result.
 */
#include "tests/support/ui/UIDriver.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/foundation/Clock.h"
#include "platform/foundation/CurlMulti.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIWindow.h"
#include "tools/runner/PhoneScreen.h"
#include "tools/service_stand_in/ServiceStandIn.h"

#ifndef PLUMORA_SCREENSHOTS_DIR
// Used when the build names no directory. The path is relative, so the pictures go under the
// process's working directory.
#define PLUMORA_SCREENSHOTS_DIR "screenshots"
#endif

namespace {

constexpr double kFrame = 1.0 / 60;
// Longer than the longest slow-down a scroll view makes, so that settling always ends.
constexpr double kLongestSettle = 3.0;

// Runs the call with the input as the text field or text view it is.
template <class Call>
bool withTextInput(const std::shared_ptr<UIResponder>& input, Call&& call) {
    // The call is compiled for both classes, so it may use only members that both have. For null
    // or any other responder it is not run, and the result is false.
    if (auto field = std::dynamic_pointer_cast<UITextField>(input)) {
        call(*field);
        return true;
    }
    if (auto textView = std::dynamic_pointer_cast<UITextView>(input)) {
        call(*textView);
        return true;
    }
    return false;
}

// Replaces byte by byte, so a slash cannot lead into another directory and a two-byte UTF-8 letter
// gives two dashes: "cart/1 a" becomes "cart-1-a.png".
std::string fileName(const std::string& name) {
    std::string safe;
    for (const char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.';
        safe += plain ? c : '-';
    }
    return (safe.empty() ? std::string("screen") : safe) + ".png";
}

}  // namespace

UIDriver::~UIDriver() {
    // Tests the member itself, because window() would make a window just to hide it.
    if (window_) window_->setHidden(true);
}

const std::shared_ptr<UIWindow>& UIDriver::window() {
    if (!window_) window_ = make<UIWindow>();
    return window_;
}

// Showing ----------------------------------------------------------------------------------------------

void UIDriver::showController(const std::shared_ptr<UIViewController>& controller) {
    // window() has to come first: it creates the window that the next line reaches through
    // window_.
    window()->setRootViewController(controller);
    window_->makeKeyAndVisible();
    runUntilIdle();
}

void UIDriver::showView(const std::shared_ptr<UIView>& view) {
    window()->addSubview(view);
    window_->makeKeyAndVisible();
    runUntilIdle();
}

// Finding ----------------------------------------------------------------------------------------------

std::vector<std::shared_ptr<UIView>> UIDriver::matches(const ViewQuery& query) const {
    return PhoneScreen::matches(query);
}

CGRect UIDriver::visibleRect(const std::shared_ptr<UIView>& view) const { return PhoneScreen::visibleRect(view); }

bool UIDriver::isOnScreen(const std::shared_ptr<UIView>& view) const { return PhoneScreen::isOnScreen(view); }

// Tapping ----------------------------------------------------------------------------------------------

bool UIDriver::tap(const std::shared_ptr<UIView>& view) {
    CGPoint point;
    // The order matters: the point is used only once tapPoint has reported success.
    return PhoneScreen::tapPoint(view, point) && tapAt(point);
}

bool UIDriver::tap(const ViewQuery& query) {
    const auto view = find(query);
    return view && tap(view);
}

bool UIDriver::tapAt(CGPoint screenPoint) {
    Finger finger(screenPoint);
    if (!finger.isDown()) return false;
    // Work queued by the touch finishes before the finger lifts, so the lift meets the state that
    // the touch led to.
    runUntilIdle();
    finger.lift();
    runUntilIdle();
    return true;
}

std::unique_ptr<Finger> UIDriver::press(CGPoint screenPoint) {
    // The finger is handed over without a lift, for the caller to move or lift. Unlike tapAt, this
    // does not report a touch that failed to go down, so the caller has to ask isDown.
    auto finger = std::make_unique<Finger>(screenPoint);
    runUntilIdle();
    return finger;
}

// Typing -----------------------------------------------------------------------------------------------

std::shared_ptr<UIResponder> UIDriver::textInput() const { return PhoneScreen::textInput(); }

bool UIDriver::typeCharacters(const std::shared_ptr<UIResponder>& input, const std::string& text) {
    // All the keystrokes go to the input the caller looked up, even if one of them moves the
    // focus. The true returned below means that they were sent, not that the text accepted them.
    for (const auto& key : PhoneScreen::keystrokes(text)) {
        PhoneScreen::typeKeystroke(input, key);
        runUntilIdle();
    }
    return true;
}

bool UIDriver::type(const std::string& text) {
    const auto input = textInput();
    return input && typeCharacters(input, text);
}

bool UIDriver::type(const std::string& text, NSRange composing) {
    const auto input = textInput();
    if (!input) return false;
    const std::u16string units = NSString::utf16(text);
    // The range counts UTF-16 units, and both ends are clamped to the text: with 5 units, location
    // 3 and length 10 give start 3 and end 5, leaving nothing to type after the composition.
    const size_t start = std::min<size_t>(composing.location, units.size());
    const size_t end = std::min<size_t>(start + composing.length, units.size());
    typeCharacters(input, NSString::fromUTF16(units.substr(0, start)));
    std::u16string marked;
    for (const auto& key : PhoneScreen::keystrokes(NSString::fromUTF16(units.substr(start, end - start)))) {
        marked += NSString::utf16(key);
        const auto length = static_cast<NSUInteger>(marked.size());
        // Each key passes the whole composition so far, with the caret at its end: composing "ni"
        // sets "n" with the caret at 1, then "ni" with the caret at 2.
        withTextInput(input, [&](auto& field) { field.setMarkedText(NSString::fromUTF16(marked), NSMakeRange(length, 0)); });
        runUntilIdle();
    }
    // Ends the composition before the rest is typed, so that the rest goes in as ordinary text. An
    // empty composing range marked nothing and has nothing to end.
    if (!marked.empty()) {
        withTextInput(input, [](auto& field) { field.unmarkText(); });
        runUntilIdle();
    }
    return typeCharacters(input, NSString::fromUTF16(units.substr(end)));
}

bool UIDriver::pressReturn() {
    const auto input = textInput();
    return input && typeCharacters(input, "\n");
}

bool UIDriver::deleteBackward(int times) {
    const auto input = textInput();
    if (!input) return false;
    // The loop runs between deletions, so each one meets the text as the previous one left it. A
    // count of zero or less deletes nothing and still returns true.
    for (int i = 0; i < times; ++i) {
        withTextInput(input, [](auto& field) { field.deleteBackward(); });
        runUntilIdle();
    }
    return true;
}

// Scrolling --------------------------------------------------------------------------------------------

void UIDriver::drag(const std::shared_ptr<UIScrollView>& scrollView, CGPoint by, int steps) {
    if (!scrollView) return;
    // At least one step, since the distance is divided by this number: 90 points in 3 steps are
    // three moves of 30.
    steps = std::max(steps, 1);
    scrollView->beginDrag();
    runUntilIdle();
    for (int i = 0; i < steps; ++i) {
        scrollView->dragBy(by.x / steps, by.y / steps);
        runUntilIdle();
    }
    // Released with no velocity, where flick passes one and then waits for the scroll view to
    // settle.
    scrollView->endDrag(CGPointZero);
    runUntilIdle();
}

void UIDriver::flick(const std::shared_ptr<UIScrollView>& scrollView, CGPoint by, CGPoint velocity) {
    if (!scrollView) return;
    scrollView->beginDrag();
    runUntilIdle();
    // The whole distance goes in one move, because the release speed comes from the velocity
    // argument and not from the timing of the moves.
    scrollView->dragBy(by.x, by.y);
    runUntilIdle();
    scrollView->endDrag(velocity);
    runUntilIdle();
    settle(scrollView);
}

bool UIDriver::dragTouch(CGPoint from, CGPoint to, double duration, int steps) {
    Finger finger(from);
    if (!finger.isDown()) return false;
    runUntilIdle();
    steps = std::max(steps, 1);
    for (int i = 1; i <= steps; ++i) {
        // Time passes before each move, so the moves are spread over the duration: 0.3 s in 3
        // steps puts them 0.1 s apart. This is why the method needs a manual clock.
        pump(duration / steps);
        // Counting from 1 makes the last fraction exactly 1, so the finger ends on the target: 4
        // steps from 0 to 100 stop at 25, 50, 75 and 100.
        const double t = static_cast<double>(i) / steps;
        finger.moveTo({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
        runUntilIdle();
    }
    finger.lift();
    runUntilIdle();
    return true;
}

std::shared_ptr<UIScrollView> UIDriver::wheel(CGPoint screenPoint, CGPoint travel) {
    auto moved = wheel_.turn(screenPoint, travel);
    runUntilIdle();
    return moved;
}

void UIDriver::settle(const std::shared_ptr<UIScrollView>& scrollView) {
    if (!scrollView) return;
    // The limit counts frames pumped, about 180 of them, not real time. A drag that nobody ends
    // also keeps the loop going, and it then returns at the limit with the view still dragging.
    for (double waited = 0; waited < kLongestSettle && (scrollView->isDecelerating() || scrollView->isDragging());
         waited += kFrame) {
        pump(kFrame);
    }
}

std::shared_ptr<UIScrollView> UIDriver::tapStatusBar() {
    auto& app = *UIApplication::sharedApplication();
    // A tap cannot reach a hidden status bar, or an application that is ignoring touches, so
    // neither case scrolls anything.
    if (app.isIgnoringInteractionEvents() || app.isStatusBarHidden()) return nullptr;
    auto scrolled = UIScrollView::scrollToTopForStatusBarTap(app.keyWindow());
    runUntilIdle();
    return scrolled;
}

// Alerts -----------------------------------------------------------------------------------------------

bool UIDriver::pressAlertButton(const std::string& title) {
    for (const auto& window : PhoneScreen::shownWindows()) {
        // Skipping the lower windows keeps a button with the same title on the page beneath from
        // being pressed in the alert's place.
        if (window->windowLevel() < UIWindowLevelAlert) continue;
        if (auto button = find<UIButton>(ViewQuery::text(title).within(window))) return tap(button);
    }
    return false;
}

bool UIDriver::pressAlertButton(NSInteger index) {
    const auto sheet = find<UIActionSheet>();
    // With no sheet found the button is null too, so the method returns false without a tap.
    const auto button = sheet ? sheet->buttonAtIndex(index) : nullptr;
    return button && tap(button);
}

// Time -------------------------------------------------------------------------------------------------

void UIDriver::pump(double seconds) {
    const auto clock = std::dynamic_pointer_cast<ManualClock>(Clock::current());
    // Under any other clock the test is marked as failed but carries on, and no time passes.
    if (!clock) {
        ADD_FAILURE() << "UIDriver::pump needs a manual clock (ManualClock::installNew)";
        return;
    }
    // Work already queued runs at the old time, before the advance. The advance itself is a single
    // jump, so a caller that needs the frames in between pumps once for each, as settle does.
    runUntilIdle();
    clock->advance(seconds);
    runUntilIdle();
}

namespace {

// PLUMORA_TEST_ANSWERS_AT_ONCE=1 (scripts/stress --answers at-once): after every step the driver also
// lets in every answer the stand-ins are not holding back, as the fastest machine would; a test that
// looks at a state between a request and an answer it did not hold then fails every time.
bool answersAtOnce() {
    // Read once per process, so changing the variable later has no effect.
    static const bool atOnce = [] {
        const char* text = std::getenv("PLUMORA_TEST_ANSWERS_AT_ONCE");
        return text && std::string_view(text) == "1";
    }();
    return atOnce;
}

bool quiet() {
    // A transfer the app holds (a picture's load waiting for room) waits for the app, not an answer.
    const CurlMulti& curl = CurlMulti::main();
    // Replies held back on purpose do not count as unfinished: with 3 transfers, 1 held by the app
    // and 2 awaiting held replies, 3 - 1 <= 2 passes. A held reply that is due, or any background
    // work, still means not quiet.
    return curl.transferCount() - curl.transfersHeld() <= ServiceStandIn::awaitedHeldRepliesEverywhere() &&
           ServiceStandIn::dueHeldRepliesEverywhere() == 0 && DispatchQueue::backgroundWorkCount() == 0;
}

}  // namespace

void UIDriver::runUntilIdle() {
    auto& loop = NSRunLoop::mainRunLoop();
    loop.runUntilIdle();
    // Layout marked without a pass on the queue (a view added before its window was shown) still
    // settles before anyone looks.
    for (const auto& window : PhoneScreen::shownWindows()) window->updateIfNeeded();
    // The layout pass above may queue work of its own, so the loop is emptied once more.
    loop.runUntilIdle();
    // No recursion follows, since runUntilQuiet empties the loop directly and does not call this
    // method. Its result is dropped: after 2 s the step goes on even if answers are still
    // outstanding.
    if (answersAtOnce() && !quiet()) runUntilQuiet(2.0);
}

bool UIDriver::runUntilQuiet(double timeout) {
    auto& loop = NSRunLoop::mainRunLoop();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    // An answer may start the next request, or hand work to a background queue that comes back to
    // the main queue: quiet counts only once a turn of the loop after it starts nothing new.
    for (;;) {
        // The rounds share one deadline, so a chain of requests cannot stretch the wait: with a
        // timeout of 2 s and 1.5 s spent, the next round gets 0.5 s. A timeout of zero returns
        // false without looking.
        const double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0 || !loop.runUntil(quiet, left)) return false;
        loop.runUntilIdle();
        for (const auto& window : PhoneScreen::shownWindows()) window->updateIfNeeded();
        loop.runUntilIdle();
        if (quiet()) return true;
    }
}

bool UIDriver::runUntil(const std::function<bool()>& done, double timeout) {
    // The result is taken before the settling that follows, which may change the condition again.
    const bool reached = NSRunLoop::mainRunLoop().runUntil(done, timeout);
    runUntilIdle();
    return reached;
}

// Output -----------------------------------------------------------------------------------------------

std::string UIDriver::describe() const { return PhoneScreen::describe(); }

std::string UIDriver::describe(const std::shared_ptr<UIView>& root) { return PhoneScreen::describe(root); }

std::string UIDriver::screenshotDirectory() {
    const char* chosen = std::getenv("PLUMORA_SCREENSHOTS");
    // A variable set to nothing counts as unset.
    return chosen && *chosen ? chosen : PLUMORA_SCREENSHOTS_DIR;
}

std::string UIDriver::savePNG(const std::string& name) {
    runUntilIdle();
    std::error_code error;
    const std::filesystem::path directory = screenshotDirectory();
    std::filesystem::create_directories(directory, error);
    const auto path = (directory / fileName(name)).string();
    // Written aside and moved into place: another test process saving and reading the same name at
    // the same time only ever reads a whole picture.
    const std::string aside = path + "." + std::to_string(::getpid()) + ".part";
    if (!PhoneScreen::writePNG(aside)) return std::string();
    std::filesystem::rename(aside, path, error);
    // An empty string tells the caller that no picture was put in place, here as after a failed
    // write.
    return error ? std::string() : path;
}
