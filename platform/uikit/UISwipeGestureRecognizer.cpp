/*
 * Judges a swipe by how far the centroid of the touches has gone from its starting point, not by
 * the path between. A move either settles the gesture or leaves it open for the next one.
 */
#include "platform/uikit/UISwipeGestureRecognizer.h"

#include <cmath>

#include "platform/foundation/Clock.h"

using State = UIGestureRecognizerState;

void UISwipeGestureRecognizer::touchesBegan(const UITouchSet& /*touches*/, UIEvent* /*event*/) {
    if (numberOfTouches() > numberOfTouchesRequired_) return setState(State::Failed);
    // Each further finger moves the centroid, so the start point and the clock are taken again.
    start_ = touchCentroidInWindow();
    startTime_ = Clock::current()->now();
}

void UISwipeGestureRecognizer::touchesMoved(const UITouchSet& /*touches*/, UIEvent* /*event*/) {
    if (numberOfTouches() != numberOfTouchesRequired_) return;
    if (Clock::current()->now() - startTime_ > maximumDuration) return setState(State::Failed);
    const CGPoint now = touchCentroidInWindow();
    const CGFloat dx = now.x - start_.x, dy = now.y - start_.y;
    const bool horizontal = std::abs(dx) >= std::abs(dy);
    const CGFloat along = horizontal ? std::abs(dx) : std::abs(dy);
    const CGFloat across = horizontal ? std::abs(dy) : std::abs(dx);
    const UISwipeGestureRecognizerDirection heading =
        horizontal ? (dx > 0 ? UISwipeGestureRecognizerDirectionRight : UISwipeGestureRecognizerDirectionLeft)
                   : (dy > 0 ? UISwipeGestureRecognizerDirectionDown : UISwipeGestureRecognizerDirectionUp);
    // Small jitter the wrong way is forgiven: with only right allowed, dx = −6 waits, while dx =
    // −12 fails.
    if (!(direction_ & heading)) {
        if (along >= 10) setState(State::Failed);
        return;
    }
    // A move of (60, 20) passes, as 20 < 30; (60, 30) stays undecided.
    if (along >= minimumDistance && across < along / 2) setState(State::Recognized);
}

void UISwipeGestureRecognizer::touchesEnded(const UITouchSet& /*touches*/, UIEvent* /*event*/) {
    setState(State::Failed);
}

void UISwipeGestureRecognizer::touchesCancelled(const UITouchSet& /*touches*/, UIEvent* /*event*/) {
    setState(State::Failed);
}
