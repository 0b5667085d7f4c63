/*
 * Turns pointer, wheel and key input into calls on a Finger, a Wheel and the text input
 * PhoneScreen names. A press makes a Finger, which takes the moves that follow until a release or
 * a cancel drops it; while it is down the wheel does nothing. Key methods hold no text target:
 * each asks PhoneScreen again, so a change of first responder counts from the next key.
 */
#include "tools/window/ScreenInput.h"

#include <algorithm>

#include "platform/foundation/NSString.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "tools/runner/Finger.h"
#include "tools/runner/PhoneScreen.h"

namespace {

// Runs the call with the responder as the text field or text view it is.
template <class Call>
bool withTextInput(const std::shared_ptr<UIResponder>& input, Call&& call) {
    // A null responder fails both casts, so no text input ends in false without the call being
    // run.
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

}  // namespace

ScreenInput::ScreenInput() = default;

// Defined here because the header only declares Finger, and destroying finger_ needs the complete
// type.
ScreenInput::~ScreenInput() = default;

// The finger ---------------------------------------------------------------------------------------

bool ScreenInput::isPointerDown() const { return finger_ && finger_->isDown(); }

bool ScreenInput::pointerDown(CGPoint screenPoint) {
    // The earlier finger is dragged to the new point and lifted there, since pointerUp moves
    // before it lifts.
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
    // The release may come at a point no move reported; an unchanged point sends no extra move.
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
    if (isPointerDown()) return nullptr;
    return wheel_.turn(screenPoint, travel);
}

// Keys ---------------------------------------------------------------------------------------------

bool ScreenInput::typeText(const std::string& text) {
    return withTextInput(PhoneScreen::textInput(), [&](auto& input) { input.insertText(text); });
}

bool ScreenInput::setMarkedText(const std::string& text, int caret) {
    // The caret counts UTF-16 units, not bytes: "añ" has length 2, so a caret of 5 becomes 2 and
    // -1 becomes 0.
    const auto length = static_cast<int>(NSString::utf16(text).size());
    const auto at = static_cast<NSUInteger>(std::clamp(caret, 0, length));
    return withTextInput(PhoneScreen::textInput(), [&](auto& input) {
        // Empty text goes through only to end a composition; with none in progress nothing is
        // sent, yet the result is still true.
        if (!text.empty() || input.markedTextRange()) input.setMarkedText(text, NSMakeRange(at, 0));
    });
}

bool ScreenInput::deleteBackward() {
    return withTextInput(PhoneScreen::textInput(), [](auto& input) { input.deleteBackward(); });
}

bool ScreenInput::pressReturn() { return PhoneScreen::typeKeystroke(PhoneScreen::textInput(), "\n"); }
