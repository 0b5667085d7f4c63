#pragma once

#include "platform/uikit/UIGestureRecognizer.h"

// A discrete gesture: numberOfTapsRequired taps, each made with numberOfTouchesRequired fingers that
// lift without moving more than 10 points. Between taps of a multiple tap the next must start within
// 0.35 s of the clock, or the recognizer fails.
class UITapGestureRecognizer : public UIGestureRecognizer {
public:
    using UIGestureRecognizer::UIGestureRecognizer;
    ~UITapGestureRecognizer() override;

    NSUInteger numberOfTapsRequired() const { return numberOfTapsRequired_; }
    void setNumberOfTapsRequired(NSUInteger taps) { numberOfTapsRequired_ = taps; }
    NSUInteger numberOfTouchesRequired() const { return numberOfTouchesRequired_; }
    void setNumberOfTouchesRequired(NSUInteger touches) { numberOfTouchesRequired_ = touches; }

    static constexpr CGFloat allowableMovement = 10;
    static constexpr double maximumTapInterval = 0.35;

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

protected:
    void reset() override;
    bool isAwaitingTouches() const override { return tapsMade_ > 0; }

private:
    void cancelIntervalTimeout();

    NSUInteger numberOfTapsRequired_ = 1;
    NSUInteger numberOfTouchesRequired_ = 1;
    NSUInteger tapsMade_ = 0;
    NSUInteger touchesInThisTap_ = 0;
    CGPoint tapStart_;
};
