#pragma once

#include <limits>

#include "platform/uikit/UIGestureRecognizer.h"

// A continuous gesture: begins once the fingers (between the minimum and the maximum number) have
// moved 10 points, changes with every move and ends when they lift. The translation follows the
// centroid of the fingers; the velocity is the last move divided by the clock's time since the move
// before it (moves at the same instant add to the translation only), and a finger that rested for
// more than 0.1 s before lifting ends with no velocity.
class UIPanGestureRecognizer : public UIGestureRecognizer {
public:
    using UIGestureRecognizer::UIGestureRecognizer;

    NSUInteger minimumNumberOfTouches() const { return minimumNumberOfTouches_; }
    void setMinimumNumberOfTouches(NSUInteger count) { minimumNumberOfTouches_ = count; }
    NSUInteger maximumNumberOfTouches() const { return maximumNumberOfTouches_; }
    void setMaximumNumberOfTouches(NSUInteger count) { maximumNumberOfTouches_ = count; }

    // In the view's coordinates (the window's for a null view).
    CGPoint translationInView(const std::shared_ptr<UIView>& view) const;
    void setTranslation(CGPoint translation, const std::shared_ptr<UIView>& view);
    // Points per second.
    CGPoint velocityInView(const std::shared_ptr<UIView>& view) const;

    static constexpr CGFloat hysteresis = 10;
    static constexpr double restingTime = 0.1;

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

protected:
    void reset() override;

private:
    friend class UIScrollView;

    // A move of the centroid to this window point at the clock's now.
    void trackCentroid(CGPoint point);
    // A scroll view's drag made without touches moves the same numbers.
    void beginProgrammaticTracking(CGPoint windowPoint);
    void endProgrammaticTracking();

    NSUInteger minimumNumberOfTouches_ = 1;
    NSUInteger maximumNumberOfTouches_ = std::numeric_limits<NSUInteger>::max();
    CGPoint translation_;        // in the window
    CGPoint velocity_;           // in the window, points per second
    CGPoint lastCentroid_;
    double lastMoveTime_ = 0;
    bool tracking_ = false;
};
