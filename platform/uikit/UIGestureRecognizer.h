#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/NSObjCRuntime.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/uikit/UITouch.h"

class UIEvent;
class UIGestureRecognizerDelegate;
class UIView;

// Discrete gestures (a tap, a swipe) go from possible straight to recognized; continuous ones (a pan,
// a pinch) go began, changed…, then ended or cancelled. Failed: the touches were not this gesture.
enum class UIGestureRecognizerState : int {
    Possible = 0,
    Began = 1,
    Changed = 2,
    Ended = 3,
    Cancelled = 4,
    Failed = 5,
    Recognized = Ended,
};

// Watches the touches of its view and of the view's subviews, which it sees before the views do, and
// reports a gesture to its targets. Added to a view with UIView::addGestureRecognizer (the view owns
// it); the view is not owned.
//
// Competition: when a recognizer is recognized (or begins), every other recognizer still possible on
// the same touches fails unless a delegate lets the two go together, and, with cancelsTouchesInView,
// the views lose those touches (touchesCancelled, then nothing more of them). A recognizer that must
// wait for another to fail holds its recognition until then, and fails when the other succeeds.
// Once all its touches are up and it has ended, failed or been cancelled, a recognizer resets to
// possible.
//
// Subclasses read the touches in the four touch methods and move the state with setState.
class UIGestureRecognizer : public std::enable_shared_from_this<UIGestureRecognizer> {
public:
    using Action = std::function<void(UIGestureRecognizer&)>;

    UIGestureRecognizer() = default;
    // The target is not owned; an action whose target has been freed no longer runs. An empty target
    // makes an action that runs for as long as the recognizer lives.
    UIGestureRecognizer(const std::weak_ptr<void>& target, Action action);
    virtual ~UIGestureRecognizer();
    UIGestureRecognizer(const UIGestureRecognizer&) = delete;
    UIGestureRecognizer& operator=(const UIGestureRecognizer&) = delete;

    void addTarget(const std::weak_ptr<void>& target, Action action);
    // Every action of that target; an empty target removes them all.
    void removeTarget(const std::weak_ptr<void>& target);

    UIGestureRecognizerState state() const { return state_; }
    bool isEnabled() const { return enabled_; }
    // Switching a recognizer off cancels a gesture in progress and lets go of its touches.
    void setEnabled(bool enabled);
    std::shared_ptr<UIView> view() const { return view_.lock(); }
    std::shared_ptr<UIGestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<UIGestureRecognizerDelegate>& delegate) { delegate_ = delegate; }
    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool cancels) { cancelsTouchesInView_ = cancels; }

    // This recognizer is recognized only once the other has failed (not owned).
    void requireGestureRecognizerToFail(const std::shared_ptr<UIGestureRecognizer>& other);

    // The centroid of the touches, or of the last ones seen once they are up; in the view's coordinates
    // (the window's for a null view).
    virtual CGPoint locationInView(const std::shared_ptr<UIView>& view) const;
    NSUInteger numberOfTouches() const { return touches_.size(); }
    CGPoint locationOfTouch(NSUInteger index, const std::shared_ptr<UIView>& view) const;

    // Called by touch delivery with this recognizer's touches of an event.
    virtual void touchesBegan(const UITouchSet& /*touches*/, UIEvent* /*event*/) {}
    virtual void touchesMoved(const UITouchSet& /*touches*/, UIEvent* /*event*/) {}
    virtual void touchesEnded(const UITouchSet& /*touches*/, UIEvent* /*event*/) {}
    virtual void touchesCancelled(const UITouchSet& /*touches*/, UIEvent* /*event*/) {}

protected:
    void setState(UIGestureRecognizerState state);
    // Back to possible with nothing tracked; subclasses clear their own tracking and call this.
    virtual void reset();
    // Whether a recognizer with no touches down still expects more (a double tap between its taps):
    // those waiting for it to fail keep waiting.
    virtual bool isAwaitingTouches() const { return false; }
    const UITouchSet& touches() const { return touches_; }
    // The centroid of the tracked touches in the window.
    CGPoint touchCentroidInWindow() const;
    // Convert between the window and a view (null: the window), for subclasses' own points and vectors.
    CGPoint windowPointToView(CGPoint point, const std::shared_ptr<UIView>& view) const;
    CGPoint windowVectorToView(CGPoint vector, const std::shared_ptr<UIView>& view) const;
    CGPoint viewVectorToWindow(CGPoint vector, const std::shared_ptr<UIView>& view) const;

private:
    friend class UIGestureEnvironment;
    friend class UIView;

    struct Target {
        std::weak_ptr<void> target;
        bool hasTarget = false;
        Action action;
    };

    bool isFinished() const;
    bool isRecognizing() const;
    void recognize(UIGestureRecognizerState state);
    void sendActions();
    void settleIfDone();
    // Cancels a gesture in progress (fails one still possible) and lets go of the touches.
    void abandon();

    std::vector<Target> targets_;
    UIGestureRecognizerState state_ = UIGestureRecognizerState::Possible;
    std::optional<UIGestureRecognizerState> waitingState_;   // recognized, held until requirements fail
    std::vector<std::weak_ptr<UIGestureRecognizer>> waitingFor_;
    bool enabled_ = true;
    bool cancelsTouchesInView_ = true;
    std::weak_ptr<UIView> view_;
    std::weak_ptr<UIGestureRecognizerDelegate> delegate_;
    std::vector<std::weak_ptr<UIGestureRecognizer>> failureRequirements_;
    UITouchSet touches_;
    std::weak_ptr<UIWindow> window_;   // of the last touches, for locations once they are up
    CGPoint lastCentroid_;
    std::vector<CGPoint> lastTouchLocations_;
};
