/*
 * Follows the centroid of the fingers and turns its movement into a translation, a velocity and
 * the states of a pan. Both vectors are kept in window coordinates and converted when asked for,
 * so different views can read the same gesture. Scroll views can drive the same numbers without
 * touches, through beginProgrammaticTracking and trackCentroid.
 */
#include "platform/uikit/UIPanGestureRecognizer.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Clock.h"

using State = UIGestureRecognizerState;

CGPoint UIPanGestureRecognizer::translationInView(const std::shared_ptr<UIView>& view) const {
    return windowVectorToView(translation_, view);
}

void UIPanGestureRecognizer::setTranslation(CGPoint translation, const std::shared_ptr<UIView>& view) {
    // Later moves add to this value, so setting zero after each read yields increments. The
    // velocity is unaffected.
    translation_ = viewVectorToWindow(translation, view);
}

CGPoint UIPanGestureRecognizer::velocityInView(const std::shared_ptr<UIView>& view) const {
    return windowVectorToView(velocity_, view);
}

void UIPanGestureRecognizer::trackCentroid(CGPoint point) {
    const double now = Clock::current()->now();
    const CGPoint delta{point.x - lastCentroid_.x, point.y - lastCentroid_.y};
    translation_.x += delta.x;
    translation_.y += delta.y;
    // Guards the division when two moves share a time. 6 points in 0.02 s give 300 points per
    // second.
    if (now > lastMoveTime_) {
        velocity_ = {delta.x / (now - lastMoveTime_), delta.y / (now - lastMoveTime_)};
        lastMoveTime_ = now;
    }
    lastCentroid_ = point;
}

void UIPanGestureRecognizer::touchesBegan(const UITouchSet& /*touches*/, UIEvent* /*event*/) {
    // A finger joining or leaving shifts the centroid without moving anything.
    lastCentroid_ = touchCentroidInWindow();
    // Only the first finger starts the clock; one that joins later leaves the time of the last
    // move alone.
    if (!tracking_) {
        tracking_ = true;
        lastMoveTime_ = Clock::current()->now();
    }
}

void UIPanGestureRecognizer::touchesMoved(const UITouchSet& /*touches*/, UIEvent* /*event*/) {
    trackCentroid(touchCentroidInWindow());
    const NSUInteger fingers = numberOfTouches();
    if (state() == State::Possible) {
        // The distance was already added above, so it counts once the number of fingers fits.
        // After the pan has begun the number is no longer checked.
        if (fingers < minimumNumberOfTouches_ || fingers > maximumNumberOfTouches_) return;
        // 6 points across and 8 down make exactly 10 and begin the pan. The translation is not
        // zeroed then, so it starts with that distance.
        if (std::hypot(translation_.x, translation_.y) >= hysteresis) setState(State::Began);
    } else {
        setState(State::Changed);
    }
}

void UIPanGestureRecognizer::touchesEnded(const UITouchSet& touches, UIEvent* /*event*/) {
    const NSUInteger remaining = numberOfTouches() - touches.size();
    if (remaining > 0 && remaining >= minimumNumberOfTouches_) {
        UITouchSet left;
        for (const auto& touch : this->touches()) {
            if (std::find(touches.begin(), touches.end(), touch) == touches.end()) left.push_back(touch);
        }
        CGPoint sum;
        for (const auto& touch : left) {
            const CGPoint p = touch->locationInView(nullptr);
            sum.x += p.x;
            sum.y += p.y;
        }
        // Restarts from the fingers that stay. With fingers at x 100 and 200 and the second one
        // lifting, the centroid goes from 150 to 100; without this the next move would add that
        // jump to the translation.
        lastCentroid_ = {sum.x / static_cast<CGFloat>(left.size()), sum.y / static_cast<CGFloat>(left.size())};
        return;
    }
    // Done before the state changes, so the velocity read at the end is already zero after a rest.
    if (Clock::current()->now() - lastMoveTime_ > restingTime) velocity_ = CGPointZero;
    setState(state() == State::Possible ? State::Failed : State::Ended);
}

void UIPanGestureRecognizer::touchesCancelled(const UITouchSet& /*touches*/, UIEvent* /*event*/) {
    setState(state() == State::Possible ? State::Failed : State::Cancelled);
}

void UIPanGestureRecognizer::beginProgrammaticTracking(CGPoint windowPoint) {
    translation_ = velocity_ = CGPointZero;
    lastCentroid_ = windowPoint;
    lastMoveTime_ = Clock::current()->now();
    tracking_ = true;
}

// The translation and velocity stay readable until the next start or reset.
void UIPanGestureRecognizer::endProgrammaticTracking() { tracking_ = false; }

void UIPanGestureRecognizer::reset() {
    translation_ = velocity_ = CGPointZero;
    tracking_ = false;
    UIGestureRecognizer::reset();
}
