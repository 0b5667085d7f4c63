#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/NSRange.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/uikit/UIViewController.h"
#include "tools/runner/Finger.h"
#include "tools/runner/ViewQuery.h"
#include "tools/runner/Wheel.h"

class UIResponder;
class UIScrollView;
class UIView;
class UIWindow;

// Drives the app's screens as a person would, for screen tests: show a screen, find what it shows,
// tap, type, drag and scroll, press alert buttons, and move the clock on.
//
// The driver's window is made on first use, at the main screen's bounds, and is made key when
// something is shown in it. "On screen" means: in a shown window of the application, neither the view
// nor any superview hidden or nearly transparent (alpha below 0.01), and some of the view inside the
// window and inside every superview that clips. Searches go through the windows front-most first
// (alerts before the screen), each in its tree's order, a view before its subviews.
//
// Every interaction is followed by a turn of the main queue (runUntilIdle), as the phone's run loop
// turns after each event; the clock moves only when asked (pump), or when a drag by touches or a flick
// needs time to pass.
class UIDriver {
public:
    UIDriver() = default;
    ~UIDriver();
    UIDriver(const UIDriver&) = delete;
    UIDriver& operator=(const UIDriver&) = delete;

    const std::shared_ptr<UIWindow>& window();

    // Showing. A controller becomes the window's root (with its appearance calls); a view goes on top
    // of whatever the window holds, at its own frame.
    template <class T, class... Args>
    std::shared_ptr<T> show(Args&&... args) {
        auto controller = make<T>(std::forward<Args>(args)...);
        showController(controller);
        return controller;
    }
    void showController(const std::shared_ptr<UIViewController>& controller);
    void showView(const std::shared_ptr<UIView>& view);

    // Finding: the first match, or every match, that is a T.
    template <class T = UIView>
    std::shared_ptr<T> find(const ViewQuery& query = {}) const {
        for (const auto& view : matches(query)) {
            if (auto match = std::dynamic_pointer_cast<T>(view)) return match;
        }
        return nullptr;
    }
    template <class T = UIView>
    std::vector<std::shared_ptr<T>> findAll(const ViewQuery& query = {}) const {
        std::vector<std::shared_ptr<T>> found;
        for (const auto& view : matches(query)) {
            if (auto match = std::dynamic_pointer_cast<T>(view)) found.push_back(std::move(match));
        }
        return found;
    }
    // Within a view or a controller's view.
    template <class T, class Root>
    std::shared_ptr<T> find(const std::shared_ptr<Root>& root) const {
        return find<T>(ViewQuery().within(root));
    }
    template <class T, class Root>
    std::vector<std::shared_ptr<T>> findAll(const std::shared_ptr<Root>& root) const {
        return findAll<T>(ViewQuery().within(root));
    }
    std::shared_ptr<UIView> findText(const std::string& text) const { return find(ViewQuery::text(text)); }
    std::shared_ptr<UIView> findTag(NSInteger tag) const { return find(ViewQuery::tag(tag)); }
    std::shared_ptr<UIView> findIdentifier(const std::string& identifier) const {
        return find(ViewQuery::identifier(identifier));
    }
    // Whether the view is on screen as defined above.
    bool isOnScreen(const std::shared_ptr<UIView>& view) const;
    // The part of the view on screen, in screen coordinates; empty when it is not on screen.
    CGRect visibleRect(const std::shared_ptr<UIView>& view) const;

    // Tapping: a finger down and up through real hit-testing. A view is tapped at the middle of its
    // visible part, and only when the touch lands on it, inside it, or on a view that holds it (a
    // label's cell): a view off screen or covered by another takes no tap. A tap that hits nothing, or
    // that comes while touches are ignored, sends nothing and answers false.
    bool tap(const std::shared_ptr<UIView>& view);
    bool tap(const ViewQuery& query);
    bool tapText(const std::string& text) { return tap(ViewQuery::text(text)); }
    bool tapAt(CGPoint screenPoint);
    // A finger held down, to move and lift by hand (a press that drags out of a button, say).
    std::unique_ptr<Finger> press(CGPoint screenPoint);

    // Typing into the first responder of the front-most window that has a text field or a text view
    // as first responder, one character at a time as the keyboard types. With a composing range (in
    // UTF-16 units of the text), the characters of the range go in as marked text that grows one
    // character at a time and is then committed, as an input method does; those around it are typed.
    // False when no text input is first responder.
    bool type(const std::string& text);
    bool type(const std::string& text, NSRange composing);
    bool pressReturn();
    bool deleteBackward(int times = 1);
    std::shared_ptr<UIResponder> textInput() const;

    // Scrolling through the scroll view's own drag (the delegate calls in the platform's order): the
    // finger moves by `by` in the scroll view's coordinates, in steps, and lifts at rest; the content
    // follows the finger, so a finger moving up (negative y) scrolls down.
    void drag(const std::shared_ptr<UIScrollView>& scrollView, CGPoint by, int steps = 1);
    // The same, lifting with a velocity in points per second; the clock then runs until the content
    // has come to rest.
    void flick(const std::shared_ptr<UIScrollView>& scrollView, CGPoint by, CGPoint velocity);
    // A drag by touches between two screen points, moving in steps over the duration on the clock:
    // pan recognizers and scroll views see real touch moves (and a release speed). False when the
    // first touch was not taken.
    bool dragTouch(CGPoint from, CGPoint to, double duration = 0.2, int steps = 10);
    // A turn of the wheel at a screen point, as the window's pointer turns it (tools/runner/Wheel): the
    // content travels by `travel` (positive y: toward its top), pulled past an end it rests at. The
    // scroll view that moved, or null.
    std::shared_ptr<UIScrollView> wheel(CGPoint screenPoint, CGPoint travel);
    // Runs the clock, a frame at a time, until the scroll view is neither decelerating nor dragged (or
    // the longest slow-down has passed).
    void settle(const std::shared_ptr<UIScrollView>& scrollView);
    // A tap on the status bar: the key window's one scroll-to-top scroll view scrolls to its top. The
    // scroll view that did, or null (also while touches are ignored).
    std::shared_ptr<UIScrollView> tapStatusBar();

    // Alerts and action sheets: taps the button of that title in the front-most window of alert
    // level (never one of the screen underneath), or of that index in the front-most action sheet.
    bool pressAlertButton(const std::string& title);
    bool pressAlertButton(NSInteger index);

    // Time. pump advances the manual clock (firing every timer and delayed call on the way, in order)
    // and turns the main queue; it fails the test when the clock is not manual.
    void pump(double seconds = 0);
    void runUntilIdle();
    // Runs the loop, network I/O included, until done() or timeout seconds of real time; the manual
    // clock does not move meanwhile. Returns done(). The time limit only ends a hang: what a test
    // checks never depends on it.
    bool runUntil(const std::function<bool()>& done, double timeout = kSafetyTimeout);
    // Runs the loop until nothing is on its way: every transfer has its answer in or is held back by
    // a stand-in (on the clock or in real time) or by the app, no answer held on the clock is due, and no work is
    // left on the background queues. What a test waits for before it looks at what the answers did,
    // or at what did not happen; the clock does not move. False only when the time limit ended it.
    bool runUntilQuiet(double timeout = kSafetyTimeout);
    static constexpr double kSafetyTimeout = 60.0;

    // For failure messages: each window's tree, one view a line: class, frame, text, tag, identifier,
    // hidden and alpha.
    std::string describe() const;
    static std::string describe(const std::shared_ptr<UIView>& root);
    // For a person to look at: the shown windows, composed as the screen shows them, at the screen's
    // scale, into NAME.png in screenshotDirectory(). The path written, or empty on failure.
    std::string savePNG(const std::string& name);
    // $PLUMORA_SCREENSHOTS, else the build tree's screenshots folder.
    static std::string screenshotDirectory();

private:
    std::vector<std::shared_ptr<UIView>> matches(const ViewQuery& query) const;
    std::shared_ptr<UIWindow> frontWindowWith(const std::function<bool(const UIWindow&)>& test) const;
    bool typeCharacters(const std::shared_ptr<UIResponder>& input, const std::string& text);

    std::shared_ptr<UIWindow> window_;
    Wheel wheel_;
};
