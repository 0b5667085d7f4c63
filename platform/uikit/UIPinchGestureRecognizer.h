#pragma once

#include "platform/uikit/UIGestureRecognizer.h"

// A continuous gesture of two fingers: begins once their distance has changed by 4 points; the scale
// is the distance over the distance when the second finger came down, the velocity the change of
// scale per second of the clock. It ends when a finger lifts.
class UIPinchGestureRecognizer : public UIGestureRecognizer {
public:
    using UIGestureRecognizer::UIGestureRecognizer;

    CGFloat scale() const { return scale_; }
    // The scale from now on grows from this value.
    void setScale(CGFloat scale);
    CGFloat velocity() const { return velocity_; }

    static constexpr CGFloat hysteresis = 4;

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

protected:
    void reset() override;

private:
    CGFloat spread() const;

    CGFloat scale_ = 1;
    CGFloat velocity_ = 0;
    CGFloat baseScale_ = 1;
    CGFloat baseSpread_ = 0;
    double lastMoveTime_ = 0;
};
