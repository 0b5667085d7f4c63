/*
 * Plays one finger on the application's windows, turning each phase into a UIEvent passed to
 * UIApplication::sendEvent. The constructor hit-tests once, stores the window and view it found in
 * touch_ and sends Began; moveTo, lift and cancel reuse that touch with a new phase and time, so
 * it keeps its first view wherever the finger goes. down_ starts as the result of sending Began
 * and gates every later phase.
 */
#include "tools/runner/Finger.h"

#include "platform/foundation/Clock.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIEvent.h"
#include "platform/uikit/UIWindow.h"

namespace {

CGPoint screenToWindow(const UIWindow& window, CGPoint point) {
    const CGRect frame = window.frame();
    return {point.x - frame.origin.x, point.y - frame.origin.y};
}

}  // namespace

Finger::Hit Finger::hitTest(CGPoint screenPoint) {
    // windows() is lowest level first, in order of arrival within a level.
    const auto windows = UIApplication::sharedApplication()->windows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        const auto& window = *it;
        if (window->isHidden()) continue;
        const CGPoint point = screenToWindow(*window, screenPoint);
        // A probe of its own, so that asking what lies under a point leaves touch_ alone.
        auto probe = std::make_shared<UITouch>();
        probe->setWindow(window);
        probe->setLocationInWindow(point);
        const UIEvent event({probe}, Clock::current()->now());
        if (auto view = window->hitTest(point, &event)) return {window, view};
    }
    return {};
}

Finger::Finger(CGPoint screenPoint) {
    if (UIApplication::sharedApplication()->isIgnoringInteractionEvents()) return;
    const Hit hit = hitTest(screenPoint);
    if (!hit.view) return;
    touch_ = std::make_shared<UITouch>();
    touch_->setWindow(hit.window);
    touch_->setView(hit.view);
    touch_->setLocationInWindow(screenToWindow(*hit.window, screenPoint));
    down_ = send(UITouchPhase::Began);
}

Finger::~Finger() {
    if (down_) cancel();
}

bool Finger::moveTo(CGPoint screenPoint) {
    if (!down_) return false;
    touch_->setLocationInWindow(toWindow(screenPoint));
    return send(UITouchPhase::Moved);
}

bool Finger::lift() {
    // down_ is cleared once Ended is delivered; when sendEvent returns false the finger stays
    // down, and a later lift, cancel or the destructor can still end the touch.
    if (!down_ || !send(UITouchPhase::Ended)) return false;
    down_ = false;
    return true;
}

bool Finger::cancel() {
    if (!down_ || !send(UITouchPhase::Cancelled)) return false;
    down_ = false;
    return true;
}

bool Finger::send(UITouchPhase phase) {
    const double now = Clock::current()->now();
    touch_->setPhase(phase);
    touch_->setTimestamp(now);
    UIEvent event({touch_}, now);
    return UIApplication::sharedApplication()->sendEvent(event);
}

CGPoint Finger::toWindow(CGPoint screenPoint) const {
    const auto window = touch_->window();
    return window ? screenToWindow(*window, screenPoint) : screenPoint;
}
