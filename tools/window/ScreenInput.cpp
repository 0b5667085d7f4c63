#include "tools/window/ScreenInput.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/NSString.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "tools/runner/Finger.h"
#include "tools/runner/PhoneScreen.h"

namespace {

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

// How far the content can travel by the wheel's amount: within the valid offsets, on the axes that
// scroll (a scroll view's own clamping is not public). Content travel is the negative of the
// offset's change.
CGPoint possibleTravel(const UIScrollView& scrollView, CGPoint travel) {
    if (!scrollView.isScrollEnabled()) return CGPointZero;
    const UIEdgeInsets inset = scrollView.contentInset();
    const CGSize size = scrollView.bounds().size;
    const CGSize content = scrollView.contentSize();
    const CGPoint offset = scrollView.contentOffset();
    const CGPoint least{-inset.left, -inset.top};
    const CGPoint most{std::max(least.x, content.width + inset.right - size.width),
                       std::max(least.y, content.height + inset.bottom - size.height)};
    // An offset already outside the range (a pull still springing back) is not pushed further out.
    const CGFloat x = std::clamp(offset.x - travel.x, std::min(offset.x, least.x), std::max(offset.x, most.x));
    const CGFloat y = std::clamp(offset.y - travel.y, std::min(offset.y, least.y), std::max(offset.y, most.y));
    return {offset.x - x, offset.y - y};
}

}  // namespace

ScreenInput::ScreenInput() = default;

ScreenInput::~ScreenInput() = default;

// The finger ---------------------------------------------------------------------------------------

bool ScreenInput::isPointerDown() const { return finger_ && finger_->isDown(); }

bool ScreenInput::pointerDown(CGPoint screenPoint) {
    if (isPointerDown()) pointerUp(screenPoint);
    finger_ = std::make_unique<Finger>(screenPoint);
    if (!finger_->isDown()) finger_.reset();
    lastPoint_ = screenPoint;
    return finger_ != nullptr;
}

bool ScreenInput::pointerMoved(CGPoint screenPoint) {
    if (!isPointerDown() || screenPoint == lastPoint_) return false;
    lastPoint_ = screenPoint;
    return finger_->moveTo(screenPoint);
}

bool ScreenInput::pointerUp(CGPoint screenPoint) {
    if (!isPointerDown()) return false;
    pointerMoved(screenPoint);
    const bool lifted = finger_->lift();
    // A release that touch blocking dropped still ends the finger, without a cancel: the button is up
    // whatever the app listens to, so the next press starts afresh.
    if (!lifted) finger_->cancel();
    finger_.reset();
    return lifted;
}

bool ScreenInput::pointerCancelled() {
    if (!isPointerDown()) return false;
    const bool cancelled = finger_->cancel();
    finger_.reset();
    return cancelled;
}

// The wheel ----------------------------------------------------------------------------------------

std::shared_ptr<UIScrollView> ScreenInput::wheel(CGPoint screenPoint, CGPoint travel) {
    if (isPointerDown() || UIApplication::sharedApplication()->isIgnoringInteractionEvents()) return nullptr;
    for (auto view = Finger::hitTest(screenPoint).view; view; view = view->superview()) {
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

bool ScreenInput::typeText(const std::string& text) {
    return withTextInput(PhoneScreen::textInput(), [&](auto& input) { input.insertText(text); });
}

bool ScreenInput::setMarkedText(const std::string& text, int caret) {
    const auto length = static_cast<int>(NSString::utf16(text).size());
    const auto at = static_cast<NSUInteger>(std::clamp(caret, 0, length));
    return withTextInput(PhoneScreen::textInput(), [&](auto& input) {
        if (!text.empty() || input.markedTextRange()) input.setMarkedText(text, NSMakeRange(at, 0));
    });
}

bool ScreenInput::deleteBackward() {
    return withTextInput(PhoneScreen::textInput(), [](auto& input) { input.deleteBackward(); });
}

bool ScreenInput::pressReturn() { return PhoneScreen::typeKeystroke(PhoneScreen::textInput(), "\n"); }
