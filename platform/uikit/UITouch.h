#pragma once

#include <memory>
#include <vector>

#include "platform/graphics/CGGeometry.h"

class UIView;
class UIWindow;

enum class UITouchPhase : int { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Cancelled = 4 };

// One finger on the screen. Whoever delivers touches (the UI driver, gesture code) makes them, hit-tests
// to find their view and keeps their window location up to date; views read them.
class UITouch {
public:
    UITouchPhase phase() const { return phase_; }
    void setPhase(UITouchPhase phase) { phase_ = phase; }
    std::shared_ptr<UIView> view() const { return view_.lock(); }
    void setView(const std::shared_ptr<UIView>& view) { view_ = view; }
    std::shared_ptr<UIWindow> window() const { return window_.lock(); }
    void setWindow(const std::shared_ptr<UIWindow>& window) { window_ = window; }
    double timestamp() const { return timestamp_; }
    void setTimestamp(double timestamp) { timestamp_ = timestamp; }
    int tapCount() const { return tapCount_; }
    void setTapCount(int tapCount) { tapCount_ = tapCount; }

    // Moves the touch: the old location becomes the previous one.
    void setLocationInWindow(CGPoint point);
    // In the view's coordinates; in the window's when view is null.
    CGPoint locationInView(const std::shared_ptr<UIView>& view) const;
    CGPoint previousLocationInView(const std::shared_ptr<UIView>& view) const;

private:
    CGPoint convert(CGPoint windowPoint, const std::shared_ptr<UIView>& view) const;

    UITouchPhase phase_ = UITouchPhase::Began;
    std::weak_ptr<UIView> view_;
    std::weak_ptr<UIWindow> window_;
    double timestamp_ = 0;
    int tapCount_ = 1;
    CGPoint location_;
    CGPoint previousLocation_;
    bool placed_ = false;
};

// The touches handed to a responder, in the order they were made.
using UITouchSet = std::vector<std::shared_ptr<UITouch>>;
