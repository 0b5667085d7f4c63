#include "tests/support/ui/UIDriver.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <typeinfo>

#include <gtest/gtest.h>

#include "platform/foundation/Clock.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/CGContext.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIWindow.h"

#ifndef PLUMORA_SCREENSHOTS_DIR
#define PLUMORA_SCREENSHOTS_DIR "screenshots"
#endif

namespace {

constexpr double kFrame = 1.0 / 60;
// Longer than the longest slow-down a scroll view makes, so that settling always ends.
constexpr double kLongestSettle = 3.0;

// Shown windows, front-most first.
std::vector<std::shared_ptr<UIWindow>> shownWindows() {
    auto windows = UIApplication::sharedApplication()->windows();
    std::vector<std::shared_ptr<UIWindow>> shown;
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (!(*it)->isHidden()) shown.push_back(*it);
    }
    return shown;
}

void visitTree(const std::shared_ptr<UIView>& view, const std::function<void(const std::shared_ptr<UIView>&)>& visit) {
    visit(view);
    for (const auto& subview : view->subviews()) visitTree(subview, visit);
}

// Runs the call with the input as the text field or text view it is.
template <class Call>
bool withTextInput(const std::shared_ptr<UIResponder>& input, Call&& call) {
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

// The text split as a keyboard types it: a character at a time, a surrogate pair together.
std::vector<std::u16string> keystrokes(const std::u16string& text) {
    std::vector<std::u16string> keys;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool pair = text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                          text[i + 1] <= 0xDFFF;
        keys.push_back(text.substr(i, pair ? 2 : 1));
        if (pair) ++i;
    }
    return keys;
}

std::string className(const UIView& view) {
    const char* mangled = typeid(view).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    return name;
}

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

void describeInto(std::string& out, const std::shared_ptr<UIView>& view, int depth) {
    out.append(static_cast<size_t>(depth) * 2, ' ');
    out += className(*view);
    const CGRect f = view->frame();
    out += " (" + number(f.origin.x) + ", " + number(f.origin.y) + ", " + number(f.size.width) + ", " +
           number(f.size.height) + ")";
    if (const auto* window = dynamic_cast<const UIWindow*>(view.get())) {
        out += " level=" + number(window->windowLevel());
        if (window->isKeyWindow()) out += " key";
    }
    for (const auto& text : ViewQuery::textsOf(*view)) out += " \"" + text + "\"";
    if (view->tag() != 0) out += " tag=" + std::to_string(view->tag());
    if (!view->accessibilityIdentifier().empty()) out += " id=\"" + view->accessibilityIdentifier() + "\"";
    if (view->isHidden()) out += " hidden";
    if (view->alpha() < 1) out += " alpha=" + number(view->alpha());
    if (!view->isUserInteractionEnabled()) out += " no-touches";
    out += '\n';
    for (const auto& subview : view->subviews()) describeInto(out, subview, depth + 1);
}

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
    if (window_) window_->setHidden(true);
}

const std::shared_ptr<UIWindow>& UIDriver::window() {
    if (!window_) window_ = make<UIWindow>();
    return window_;
}

// Showing ----------------------------------------------------------------------------------------------

void UIDriver::showController(const std::shared_ptr<UIViewController>& controller) {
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
    std::vector<std::shared_ptr<UIView>> found;
    const auto& root = query.root();
    auto consider = [&](const std::shared_ptr<UIView>& view) {
        if (root && !view->isDescendantOfView(root)) return;
        if (query.onScreenOnly() && !isOnScreen(view)) return;
        if (query.matches(*view)) found.push_back(view);
    };
    if (root && !query.onScreenOnly()) {
        visitTree(root, consider);
        return found;
    }
    auto windows = shownWindows();
    if (!query.onScreenOnly()) {
        // Hidden windows too (a screen the driver showed and then hid, say), after the shown ones.
        for (const auto& window : UIApplication::sharedApplication()->windows()) {
            if (window->isHidden()) windows.push_back(window);
        }
    }
    for (const auto& window : windows) visitTree(window, consider);
    return found;
}

CGRect UIDriver::visibleRect(const std::shared_ptr<UIView>& view) const {
    if (!view) return CGRectNull;
    const auto window = view->window();
    const auto shown = shownWindows();
    if (!window || std::find(shown.begin(), shown.end(), window) == shown.end()) return CGRectNull;

    std::vector<std::shared_ptr<UIView>> chain;   // the window down to the view
    for (auto up = view; up; up = up->superview()) chain.insert(chain.begin(), up);
    CGRect clip = window->bounds();
    CGRect visible = CGRectNull;
    for (const auto& link : chain) {
        if (link->isHidden() || link->alpha() < 0.01) return CGRectNull;
        visible = CGRectIntersection(link->convertRectToView(link->bounds(), window), clip);
        if (link->clipsToBounds()) {
            if (CGRectIsEmpty(visible)) return CGRectNull;
            clip = visible;
        }
    }
    if (CGRectIsEmpty(visible)) return CGRectNull;
    const CGPoint origin = window->frame().origin;
    return CGRectOffset(visible, origin.x, origin.y);
}

bool UIDriver::isOnScreen(const std::shared_ptr<UIView>& view) const { return !CGRectIsEmpty(visibleRect(view)); }

// Tapping ----------------------------------------------------------------------------------------------

bool UIDriver::tap(const std::shared_ptr<UIView>& view) {
    const CGRect visible = visibleRect(view);
    if (CGRectIsEmpty(visible)) return false;
    const CGPoint point{CGRectGetMidX(visible), CGRectGetMidY(visible)};
    const auto hit = Finger::hitTest(point).view;
    if (!hit) return false;
    // Content that takes no touches (a label, an image) is tapped through the view holding it; anything
    // else must get the touch itself.
    const bool content = !view->isUserInteractionEnabled() && !std::dynamic_pointer_cast<UIControl>(view);
    if (!hit->isDescendantOfView(view) && !(content && view->isDescendantOfView(hit))) return false;
    return tapAt(point);
}

bool UIDriver::tap(const ViewQuery& query) {
    const auto view = find(query);
    return view && tap(view);
}

bool UIDriver::tapAt(CGPoint screenPoint) {
    Finger finger(screenPoint);
    if (!finger.isDown()) return false;
    runUntilIdle();
    finger.lift();
    runUntilIdle();
    return true;
}

std::unique_ptr<Finger> UIDriver::press(CGPoint screenPoint) {
    auto finger = std::make_unique<Finger>(screenPoint);
    runUntilIdle();
    return finger;
}

// Typing -----------------------------------------------------------------------------------------------

std::shared_ptr<UIResponder> UIDriver::textInput() const {
    for (const auto& window : shownWindows()) {
        auto responder = window->firstResponder();
        if (std::dynamic_pointer_cast<UITextField>(responder) || std::dynamic_pointer_cast<UITextView>(responder)) {
            return responder;
        }
    }
    return nullptr;
}

bool UIDriver::typeCharacters(const std::shared_ptr<UIResponder>& input, const std::string& text) {
    for (const auto& key : keystrokes(NSString::utf16(text))) {
        withTextInput(input, [&](auto& field) { field.insertText(NSString::fromUTF16(key)); });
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
    const size_t start = std::min<size_t>(composing.location, units.size());
    const size_t end = std::min<size_t>(start + composing.length, units.size());
    typeCharacters(input, NSString::fromUTF16(units.substr(0, start)));
    std::u16string marked;
    for (const auto& key : keystrokes(units.substr(start, end - start))) {
        marked += key;
        const auto length = static_cast<NSUInteger>(marked.size());
        withTextInput(input, [&](auto& field) { field.setMarkedText(NSString::fromUTF16(marked), NSMakeRange(length, 0)); });
        runUntilIdle();
    }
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
    for (int i = 0; i < times; ++i) {
        withTextInput(input, [](auto& field) { field.deleteBackward(); });
        runUntilIdle();
    }
    return true;
}

// Scrolling --------------------------------------------------------------------------------------------

void UIDriver::drag(const std::shared_ptr<UIScrollView>& scrollView, CGPoint by, int steps) {
    if (!scrollView) return;
    steps = std::max(steps, 1);
    scrollView->beginDrag();
    runUntilIdle();
    for (int i = 0; i < steps; ++i) {
        scrollView->dragBy(by.x / steps, by.y / steps);
        runUntilIdle();
    }
    scrollView->endDrag(CGPointZero);
    runUntilIdle();
}

void UIDriver::flick(const std::shared_ptr<UIScrollView>& scrollView, CGPoint by, CGPoint velocity) {
    if (!scrollView) return;
    scrollView->beginDrag();
    runUntilIdle();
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
        pump(duration / steps);
        const double t = static_cast<double>(i) / steps;
        finger.moveTo({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
        runUntilIdle();
    }
    finger.lift();
    runUntilIdle();
    return true;
}

void UIDriver::settle(const std::shared_ptr<UIScrollView>& scrollView) {
    if (!scrollView) return;
    for (double waited = 0; waited < kLongestSettle && (scrollView->isDecelerating() || scrollView->isDragging());
         waited += kFrame) {
        pump(kFrame);
    }
}

std::shared_ptr<UIScrollView> UIDriver::tapStatusBar() {
    auto& app = *UIApplication::sharedApplication();
    if (app.isIgnoringInteractionEvents() || app.isStatusBarHidden()) return nullptr;
    auto scrolled = UIScrollView::scrollToTopForStatusBarTap(app.keyWindow());
    runUntilIdle();
    return scrolled;
}

// Alerts -----------------------------------------------------------------------------------------------

bool UIDriver::pressAlertButton(const std::string& title) {
    for (const auto& window : shownWindows()) {
        if (window->windowLevel() < UIWindowLevelAlert) continue;
        if (auto button = find<UIButton>(ViewQuery::text(title).within(window))) return tap(button);
    }
    return false;
}

bool UIDriver::pressAlertButton(NSInteger index) {
    const auto sheet = find<UIActionSheet>();
    const auto button = sheet ? sheet->buttonAtIndex(index) : nullptr;
    return button && tap(button);
}

// Time -------------------------------------------------------------------------------------------------

void UIDriver::pump(double seconds) {
    const auto clock = std::dynamic_pointer_cast<ManualClock>(Clock::current());
    if (!clock) {
        ADD_FAILURE() << "UIDriver::pump needs a manual clock (ManualClock::installNew)";
        return;
    }
    runUntilIdle();
    clock->advance(seconds);
    runUntilIdle();
}

void UIDriver::runUntilIdle() {
    auto& loop = NSRunLoop::mainRunLoop();
    loop.runUntilIdle();
    // Layout marked without a pass on the queue (a view added before its window was shown) still
    // settles before anyone looks.
    for (const auto& window : shownWindows()) window->updateIfNeeded();
    loop.runUntilIdle();
}

bool UIDriver::runUntil(const std::function<bool()>& done, double timeout) {
    const bool reached = NSRunLoop::mainRunLoop().runUntil(done, timeout);
    runUntilIdle();
    return reached;
}

// Output -----------------------------------------------------------------------------------------------

std::string UIDriver::describe() const {
    std::string out;
    for (const auto& window : UIApplication::sharedApplication()->windows()) describeInto(out, window, 0);
    return out;
}

std::string UIDriver::describe(const std::shared_ptr<UIView>& root) {
    std::string out;
    if (root) describeInto(out, root, 0);
    return out;
}

std::string UIDriver::screenshotDirectory() {
    const char* chosen = std::getenv("PLUMORA_SCREENSHOTS");
    return chosen && *chosen ? chosen : PLUMORA_SCREENSHOTS_DIR;
}

std::string UIDriver::savePNG(const std::string& name) {
    runUntilIdle();
    const auto screen = UIScreen::mainScreen();
    const CGRect bounds = screen->bounds();
    // Opaque: black where no window covers the screen, as on the phone.
    CGContext context(bounds.size, true, screen->scale());
    auto windows = shownWindows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        const auto& window = *it;
        if (window->alpha() < 0.01) continue;
        const CGRect frame = window->frame();
        context.saveGState();
        context.translateCTM(frame.origin.x - bounds.origin.x, frame.origin.y - bounds.origin.y);
        window->renderInContext(context);
        context.restoreGState();
    }
    std::error_code error;
    const std::filesystem::path directory = screenshotDirectory();
    std::filesystem::create_directories(directory, error);
    const auto path = (directory / fileName(name)).string();
    return context.writePNG(path) ? path : std::string();
}
