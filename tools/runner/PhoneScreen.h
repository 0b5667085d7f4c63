#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/CGGeometry.h"
#include "tools/runner/ViewQuery.h"

class CGContext;
class UIResponder;
class UIView;
class UIWindow;

// The phone's screen as the application's shown windows make it up: what a person sees there, finds,
// types into and takes a picture of. Shared by the UI driver of the tests, the tours and the window.
//
// "On screen" means: in a shown window of the application, neither the view nor any superview hidden
// or nearly transparent (alpha below 0.01), and some of the view inside the window and inside every
// superview that clips. Searches go through the windows front-most first (alerts before the screen),
// each in its tree's order, a view before its subviews. Main thread only.
class PhoneScreen {
public:
    // Shown windows, front-most first.
    static std::vector<std::shared_ptr<UIWindow>> shownWindows();

    // Every view that matches, in the search order above.
    static std::vector<std::shared_ptr<UIView>> matches(const ViewQuery& query);
    // The part of the view on screen, in screen coordinates; empty when it is not on screen.
    static CGRect visibleRect(const std::shared_ptr<UIView>& view);
    static bool isOnScreen(const std::shared_ptr<UIView>& view) { return !CGRectIsEmpty(visibleRect(view)); }
    // Where a finger taps the view: the middle of its visible part, when a touch there lands on the
    // view, inside it, or on a view that holds it (a label's cell); nothing for a view off screen or
    // covered by another.
    static bool tapPoint(const std::shared_ptr<UIView>& view, CGPoint& point);

    // The first responder of the front-most window that has a text field or a text view as first
    // responder; null when none has.
    static std::shared_ptr<UIResponder> textInput();
    // The text split as a keyboard types it: a character at a time, a surrogate pair together.
    static std::vector<std::string> keystrokes(const std::string& text);
    // Types one keystroke (a character, or "\n" for the return key) into a text field or text view;
    // false for any other responder.
    static bool typeKeystroke(const std::shared_ptr<UIResponder>& input, const std::string& key);

    // Lays out what is marked for layout in the shown windows.
    static void updateLayout();
    // The shown windows composed as the screen shows them, at the screen's scale, over black where
    // no window covers the screen (as on the phone).
    static std::unique_ptr<CGContext> render();
    // render() into a PNG file; false when it cannot be written.
    static bool writePNG(const std::string& path);

    // For messages: each window's tree, one view a line: class, frame, text, tag, identifier, hidden
    // and alpha.
    static std::string describe();
    static std::string describe(const std::shared_ptr<UIView>& root);
    // A view's class, demangled.
    static std::string className(const UIView& view);
};
