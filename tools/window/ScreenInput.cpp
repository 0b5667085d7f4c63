#include "tools/window/ScreenInput.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/foundation/NSString.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIEvent.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UITouch.h"
#include "platform/uikit/UIWindow.h"

namespace {

CGPoint toWindow(const UIWindow& window, CGPoint screenPoint) {
    const CGRect frame = window.frame();
    return {screenPoint.x - frame.origin.x, screenPoint.y - frame.origin.y};
}

// Runs the call with the responder as the text field or text view it is.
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

// The offsets a scroll view may rest at (its own clamping is not public).
CGPoint mostOffset(const UIScrollView& scrollView) {
    const UIEdgeInsets inset = scrollView.contentInset();
    const CGSize size = scrollView.bounds().size;
    const CGSize content = scrollView.contentSize();
    return {std::max(-inset.left, content.width + inset.right - size.width),
            std::max(-inset.top, content.height + inset.bottom - size.height)};
}

// How far the content can travel by the wheel's amount: within the valid offsets, on the axes that
// scroll. Content travel is the negative of the offset's change.
CGPoint possibleTravel(const UIScrollView& scrollView, CGPoint travel) {
    if (!scrollView.isScrollEnabled()) return CGPointZero;
    const UIEdgeInsets inset = scrollView.contentInset();
    const CGPoint offset = scrollView.contentOffset();
    const CGPoint most = mostOffset(scrollView);
    const CGFloat x = std::clamp(offset.x - travel.x, std::min(offset.x, -inset.left), std::max(offset.x, most.x));
    const CGFloat y = std::clamp(offset.y - travel.y, std::min(offset.y, -inset.top), std::max(offset.y, most.y));
    return {offset.x - x, offset.y - y};
}

}  // namespace

ScreenInput::~ScreenInput() {
    if (touch_) pointerCancelled();
}

ScreenInput::Hit ScreenInput::hitTest(CGPoint screenPoint) {
    // windows() is lowest level first, in order of arrival within a level.
    const auto windows = UIApplication::sharedApplication()->windows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        const auto& window = *it;
        if (window->isHidden()) continue;
        const CGPoint point = toWindow(*window, screenPoint);
        auto probe = std::make_shared<UITouch>();
        probe->setWindow(window);
        probe->setLocationInWindow(point);
        const UIEvent event({probe}, Clock::current()->now());
        if (auto view = window->hitTest(point, &event)) return {window, view};
    }
    return {};
}

// The finger ---------------------------------------------------------------------------------------

bool ScreenInput::pointerDown(CGPoint screenPoint) {
    if (touch_) pointerUp(screenPoint);
    if (UIApplication::sharedApplication()->isIgnoringInteractionEvents()) return false;
    const Hit hit = hitTest(screenPoint);
    if (!hit.view) return false;
    touch_ = std::make_shared<UITouch>();
    touch_->setWindow(hit.window);
    touch_->setView(hit.view);
    touch_->setLocationInWindow(toWindow(*hit.window, screenPoint));
    if (!send(UITouchPhase::Began)) {
        touch_.reset();
        return false;
    }
    return true;
}

bool ScreenInput::pointerMoved(CGPoint screenPoint) {
    if (!touch_) return false;
    if (const auto window = touch_->window()) touch_->setLocationInWindow(toWindow(*window, screenPoint));
    return send(UITouchPhase::Moved);
}

bool ScreenInput::pointerUp(CGPoint screenPoint) {
    if (!touch_) return false;
    if (const auto window = touch_->window()) touch_->setLocationInWindow(toWindow(*window, screenPoint));
    const bool sent = send(UITouchPhase::Ended);
    // A release that touch blocking dropped still ends the finger: the button is up whatever the app
    // listens to, so the next press starts afresh.
    touch_.reset();
    return sent;
}

bool ScreenInput::pointerCancelled() {
    if (!touch_) return false;
    const bool sent = send(UITouchPhase::Cancelled);
    touch_.reset();
    return sent;
}

bool ScreenInput::send(UITouchPhase phase) {
    const double now = Clock::current()->now();
    const auto keep = touch_;
    keep->setPhase(phase);
    keep->setTimestamp(now);
    UIEvent event({keep}, now);
    return UIApplication::sharedApplication()->sendEvent(event);
}

// The wheel ----------------------------------------------------------------------------------------

std::shared_ptr<UIScrollView> ScreenInput::wheel(CGPoint screenPoint, CGPoint travel) {
    if (touch_ || UIApplication::sharedApplication()->isIgnoringInteractionEvents()) return nullptr;
    const Hit hit = hitTest(screenPoint);
    for (auto view = hit.view; view; view = view->superview()) {
        const auto scrollView = std::dynamic_pointer_cast<UIScrollView>(view);
        if (!scrollView || scrollView->isDragging()) continue;
        const CGPoint by = possibleTravel(*scrollView, travel);
        if (std::abs(by.x) < 0.5 && std::abs(by.y) < 0.5) continue;
        scrollView->beginDrag();
        scrollView->dragBy(by.x, by.y);
        scrollView->endDrag(CGPointZero);
        return scrollView;
    }
    return nullptr;
}

// Keys ---------------------------------------------------------------------------------------------

std::shared_ptr<UIResponder> ScreenInput::textInput() {
    const auto windows = UIApplication::sharedApplication()->windows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if ((*it)->isHidden()) continue;
        auto responder = (*it)->firstResponder();
        if (std::dynamic_pointer_cast<UITextField>(responder) || std::dynamic_pointer_cast<UITextView>(responder)) {
            return responder;
        }
    }
    return nullptr;
}

bool ScreenInput::typeText(const std::string& text) {
    return withTextInput(textInput(), [&](auto& input) { input.insertText(text); });
}

bool ScreenInput::setMarkedText(const std::string& text, int caret) {
    const auto length = static_cast<int>(NSString::utf16(text).size());
    const auto at = static_cast<NSUInteger>(std::clamp(caret, 0, length));
    return withTextInput(textInput(), [&](auto& input) {
        if (!text.empty() || input.markedTextRange()) input.setMarkedText(text, NSMakeRange(at, 0));
    });
}

bool ScreenInput::deleteBackward() {
    return withTextInput(textInput(), [](auto& input) { input.deleteBackward(); });
}

bool ScreenInput::pressReturn() { return typeText("\n"); }
