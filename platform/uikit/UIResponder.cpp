/*
 * Passes first-responder status from one responder to another through the window that holds it,
 * and hands unhandled touches up the responder chain. A responder becomes first only after the
 * present holder has agreed to resign, so a refusal leaves the window as it was. Touches are
 * dropped where nextResponder gives null.
 */
#include "platform/uikit/UIResponder.h"

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIWindow.h"

std::shared_ptr<UIWindow> UIResponder::firstResponderWindow() const {
    return UIApplication::sharedApplication()->keyWindow();
}

bool UIResponder::isFirstResponder() const {
    const auto window = firstResponderWindow();
    return window && window->firstResponder().get() == this;
}

bool UIResponder::becomeFirstResponder() {
    const auto window = firstResponderWindow();
    if (!window) return false;
    const auto current = window->firstResponder();
    // The present holder succeeds at once, without being asked to resign to itself.
    if (current.get() == this) return true;
    if (!canBecomeFirstResponder()) return false;
    if (current) {
        // One change is announced, from the old responder straight to the new one.
        window->announcesFirstResponder_ = false;
        const bool resigned = current->resignFirstResponder();
        window->announcesFirstResponder_ = true;
        if (!resigned) return false;
    }
    window->setFirstResponder(shared_from_this());
    return true;
}

bool UIResponder::resignFirstResponder() {
    // True means that nothing stands in the way, so a responder that is not first gets it too; the
    // window is cleared only when this one holds the status.
    if (!canResignFirstResponder()) return false;
    const auto window = firstResponderWindow();
    if (window && window->firstResponder().get() == this) window->setFirstResponder(nullptr);
    return true;
}

void UIResponder::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    if (auto next = nextResponder()) next->touchesBegan(touches, event);
}

void UIResponder::touchesMoved(const UITouchSet& touches, UIEvent* event) {
    if (auto next = nextResponder()) next->touchesMoved(touches, event);
}

void UIResponder::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    if (auto next = nextResponder()) next->touchesEnded(touches, event);
}

void UIResponder::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
    if (auto next = nextResponder()) next->touchesCancelled(touches, event);
}
