/*
 * Counts taps from touch events. touchesBegan opens a tap and notes its start, touchesMoved fails
 * it when the fingers stray, and touchesEnded closes it, then recognizes or waits for the next
 * one. A delayed request on the main run loop limits that wait; touchesBegan, reset and the
 * destructor cancel it.
 */
#include "platform/uikit/UITapGestureRecognizer.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/NSRunLoop.h"

UITapGestureRecognizer::~UITapGestureRecognizer() { cancelIntervalTimeout(); }

void UITapGestureRecognizer::touchesBegan(const UITouchSet& /*touches*/, UIEvent* /*event*/) {
    cancelIntervalTimeout();
    if (touchesInThisTap_ == 0) tapStart_ = touchCentroidInWindow();
    // Keeps the most fingers seen in this tap, since they may land in separate events.
    touchesInThisTap_ = std::max<NSUInteger>(touchesInThisTap_, numberOfTouches());
    if (touchesInThisTap_ > numberOfTouchesRequired_) setState(UIGestureRecognizerState::Failed);
}

void UITapGestureRecognizer::touchesMoved(const UITouchSet& /*touches*/, UIEvent* /*event*/) {
    const CGPoint now = touchCentroidInWindow();
    // The centroid only means something while the tap's fingers are all down.
    if (numberOfTouches() != touchesInThisTap_) return;
    if (std::hypot(now.x - tapStart_.x, now.y - tapStart_.y) > allowableMovement) {
        setState(UIGestureRecognizerState::Failed);
    }
}

void UITapGestureRecognizer::touchesEnded(const UITouchSet& touches, UIEvent* /*event*/) {
    if (numberOfTouches() > touches.size()) return;   // fingers still down
    // touchesBegan has already failed a tap with too many fingers, so this catches too few, such
    // as one where two are required.
    if (touchesInThisTap_ != numberOfTouchesRequired_) return setState(UIGestureRecognizerState::Failed);
    touchesInThisTap_ = 0;
    if (++tapsMade_ >= numberOfTapsRequired_) return setState(UIGestureRecognizerState::Recognized);
    // With two taps required, the first lift makes tapsMade_ 1 and starts the wait. The block
    // holds a weak pointer, so waiting doesn't keep the recognizer alive.
    std::weak_ptr<UIGestureRecognizer> weak = weak_from_this();
    NSRunLoop::mainRunLoop().performAfterDelay(
        this, maximumTapInterval,
        [weak] {
            if (auto self = std::static_pointer_cast<UITapGestureRecognizer>(weak.lock())) {
                self->setState(UIGestureRecognizerState::Failed);
            }
        },
        {NSRunLoopCommonModes});
}

void UITapGestureRecognizer::touchesCancelled(const UITouchSet& /*touches*/, UIEvent* /*event*/) {
    setState(UIGestureRecognizerState::Failed);
}

void UITapGestureRecognizer::reset() {
    cancelIntervalTimeout();
    tapsMade_ = 0;
    touchesInThisTap_ = 0;
    UIGestureRecognizer::reset();
}

void UITapGestureRecognizer::cancelIntervalTimeout() {
    NSRunLoop::mainRunLoop().cancelPreviousPerformRequestsWithTarget(this);
}
