#pragma once

#include "platform/uikit/UIGestureRecognizer.h"

// Directions a swipe may take (combine with |), with the phone's bits.
using UISwipeGestureRecognizerDirection = NSUInteger;
inline constexpr UISwipeGestureRecognizerDirection UISwipeGestureRecognizerDirectionRight = 1 << 0;
inline constexpr UISwipeGestureRecognizerDirection UISwipeGestureRecognizerDirectionLeft = 1 << 1;
inline constexpr UISwipeGestureRecognizerDirection UISwipeGestureRecognizerDirectionUp = 1 << 2;
inline constexpr UISwipeGestureRecognizerDirection UISwipeGestureRecognizerDirectionDown = 1 << 3;

// A discrete gesture: recognized once the fingers have gone 50 points in one of its directions, less
// than half as far across it, within 0.5 s of the clock from touching down. Moving 10 points mostly
// in a direction it does not take, running out of time or lifting early fails it.
class UISwipeGestureRecognizer : public UIGestureRecognizer {
public:
    using UIGestureRecognizer::UIGestureRecognizer;

    UISwipeGestureRecognizerDirection direction() const { return direction_; }
    void setDirection(UISwipeGestureRecognizerDirection direction) { direction_ = direction; }
    NSUInteger numberOfTouchesRequired() const { return numberOfTouchesRequired_; }
    void setNumberOfTouchesRequired(NSUInteger touches) { numberOfTouchesRequired_ = touches; }

    static constexpr CGFloat minimumDistance = 50;
    static constexpr double maximumDuration = 0.5;

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

private:
    UISwipeGestureRecognizerDirection direction_ = UISwipeGestureRecognizerDirectionRight;
    NSUInteger numberOfTouchesRequired_ = 1;
    CGPoint start_;
    double startTime_ = 0;
};
