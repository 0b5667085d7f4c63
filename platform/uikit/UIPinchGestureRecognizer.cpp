/*
 * Turns the distance between two fingers into a scale. The landing of the second finger fixes a
 * base distance and a base scale, and later moves multiply that base scale by the present distance
 * over the base one: from scale 1, 100 points growing to 150 gives 1.5. Moves count only with
 * exactly two fingers down and a base distance above zero.
 */
#include "platform/uikit/UIPinchGestureRecognizer.h"

#include <cmath>

#include "platform/foundation/Clock.h"

using State = UIGestureRecognizerState;

CGFloat UIPinchGestureRecognizer::spread() const {
    const auto& fingers = touches();
    if (fingers.size() < 2) return 0;
    const CGPoint a = fingers[0]->locationInView(nullptr), b = fingers[1]->locationInView(nullptr);
    return std::hypot(a.x - b.x, a.y - b.y);
}

void UIPinchGestureRecognizer::setScale(CGFloat scale) {
    // Taking the present distance as the new base keeps the next move from jumping: after
    // setScale(1) at 150 points, a move to 300 gives 2.
    scale_ = baseScale_ = scale;
    baseSpread_ = spread();
}

void UIPinchGestureRecognizer::touchesBegan(const UITouchSet& /*touches*/, UIEvent* /*event*/) {
    if (numberOfTouches() > 2) {
        if (state() == State::Possible) setState(State::Failed);
        return;
    }
    if (numberOfTouches() == 2) {
        baseSpread_ = spread();
        baseScale_ = scale_;
        lastMoveTime_ = Clock::current()->now();
    }
}

void UIPinchGestureRecognizer::touchesMoved(const UITouchSet& /*touches*/, UIEvent* /*event*/) {
    if (numberOfTouches() != 2 || baseSpread_ <= 0) return;
    const CGFloat now = spread();
    if (state() == State::Possible && std::abs(now - baseSpread_) < hysteresis) return;
    const CGFloat previous = scale_;
    scale_ = baseScale_ * now / baseSpread_;
    const double time = Clock::current()->now();
    // Two moves at the same clock time would divide by zero, so the earlier velocity stands.
    if (time > lastMoveTime_) {
        velocity_ = static_cast<CGFloat>((scale_ - previous) / (time - lastMoveTime_));
        lastMoveTime_ = time;
    }
    setState(state() == State::Possible ? State::Began : State::Changed);
}

void UIPinchGestureRecognizer::touchesEnded(const UITouchSet& /*touches*/, UIEvent* /*event*/) {
    if (state() == State::Possible) {
        if (numberOfTouches() <= 1) setState(State::Failed);
        return;
    }
    setState(State::Ended);
}

void UIPinchGestureRecognizer::touchesCancelled(const UITouchSet& /*touches*/, UIEvent* /*event*/) {
    setState(state() == State::Possible ? State::Failed : State::Cancelled);
}

void UIPinchGestureRecognizer::reset() {
    scale_ = baseScale_ = 1;
    velocity_ = 0;
    baseSpread_ = 0;
    UIGestureRecognizer::reset();
}
