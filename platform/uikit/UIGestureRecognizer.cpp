/*
 * Runs the state machine behind the gesture subclasses, which ask for moves through setState; a
 * request that does not fit the current state is ignored. Leaving Possible for Began or Ended goes
 * through recognize, which asks the delegate and the touched views, then checks the failure
 * requirements and may hold the result in waitingState_. UIGestureEnvironment hears of a
 * recognition before the targets' actions run. Remembered touch locations are in window
 * coordinates and are converted to a view on request.
 */
#include "platform/uikit/UIGestureRecognizer.h"

#include <algorithm>

#include "platform/uikit/UIGestureEnvironment.h"
#include "platform/uikit/UIGestureRecognizerDelegate.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"

using State = UIGestureRecognizerState;

UIGestureRecognizer::UIGestureRecognizer(const std::weak_ptr<void>& target, Action action) {
    addTarget(target, std::move(action));
}

UIGestureRecognizer::~UIGestureRecognizer() = default;

void UIGestureRecognizer::addTarget(const std::weak_ptr<void>& target, Action action) {
    if (!action) return;
    // Remembered separately because lock() gives null both for a target freed later and for no
    // target at all; sendActions skips the first and runs the second.
    const bool hasTarget = !target.expired();
    targets_.push_back({hasTarget ? target : std::weak_ptr<void>(), hasTarget, std::move(action)});
}

void UIGestureRecognizer::removeTarget(const std::weak_ptr<void>& target) {
    // Two weak pointers match when neither orders before the other. This compares owners, so it
    // still works once the target is freed, and a freed target is not taken for an empty one.
    const bool everyTarget = !target.owner_before(std::weak_ptr<void>()) && !std::weak_ptr<void>().owner_before(target);
    std::erase_if(targets_, [&](const Target& t) {
        return everyTarget || (t.hasTarget && !t.target.owner_before(target) && !target.owner_before(t.target));
    });
}

void UIGestureRecognizer::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (!enabled) abandon();
}

void UIGestureRecognizer::abandon() {
    // An action may drop the last owner; this keeps the recognizer alive until the method returns.
    const auto keep = weak_from_this().lock();
    // Others may be waiting on a recognizer that is still undecided, so it has to report a
    // failure. An idle or already finished one is only reset.
    const bool hadStake = state_ == State::Possible && (!touches_.empty() || waitingState_ || isAwaitingTouches());
    if (state_ == State::Began || state_ == State::Changed) {
        state_ = State::Cancelled;
        sendActions();
    } else if (hadStake) {
        state_ = State::Failed;
        UIGestureEnvironment::recognizerDidFail(*this);
    }
    UIGestureEnvironment::removeTouches(*this);
    reset();
}

void UIGestureRecognizer::requireGestureRecognizerToFail(const std::shared_ptr<UIGestureRecognizer>& other) {
    if (other && other.get() != this) failureRequirements_.push_back(other);
}

bool UIGestureRecognizer::isFinished() const {
    return state_ == State::Ended || state_ == State::Cancelled || state_ == State::Failed;
}

bool UIGestureRecognizer::isRecognizing() const { return state_ == State::Began || state_ == State::Changed; }

void UIGestureRecognizer::setState(UIGestureRecognizerState state) {
    const auto keep = weak_from_this().lock();
    switch (state) {
        case State::Possible: return;
        case State::Failed:
            if (state_ != State::Possible) return;
            waitingState_.reset();
            waitingFor_.clear();
            state_ = State::Failed;
            UIGestureEnvironment::recognizerDidFail(*this);
            settleIfDone();
            return;
        case State::Began:
            // While a recognition is held the state is still Possible, so waitingState_ is what
            // stops a repeated request from asking the delegate again.
            if (state_ == State::Possible && !waitingState_) recognize(State::Began);
            return;
        case State::Changed:
            if (!isRecognizing()) return;
            state_ = State::Changed;
            sendActions();
            return;
        case State::Ended:
            if (state_ == State::Possible) {
                if (!waitingState_) recognize(State::Ended);
                return;
            }
            if (!isRecognizing()) return;
            state_ = State::Ended;
            sendActions();
            settleIfDone();
            return;
        case State::Cancelled:
            // A gesture that has not begun has nothing to cancel, so it fails and sends no action.
            if (state_ == State::Possible) return setState(State::Failed);
            if (!isRecognizing()) return;
            state_ = State::Cancelled;
            sendActions();
            settleIfDone();
            return;
    }
}

void UIGestureRecognizer::recognize(UIGestureRecognizerState state) {
    auto fail = [this] { setState(State::Failed); };
    if (waitingState_) {   // the last requirement has just failed
        waitingState_.reset();
        waitingFor_.clear();
    } else {
        // Asked for a fresh request only; a held recognition has already passed these questions.
        // One refusal, from the delegate or from the view of one touch, is enough to fail.
        if (auto d = delegate(); d && !d->gestureRecognizerShouldBegin(*this)) return fail();
        for (const auto& touch : touches_) {
            if (auto hit = touch->view(); hit && !hit->gestureRecognizerShouldBegin(*this)) return fail();
        }
        std::vector<std::weak_ptr<UIGestureRecognizer>> outstanding;
        for (const auto& entry : failureRequirements_) {
            const auto other = entry.lock();
            if (!other) continue;
            // The other has already won. A tap that requires a double tap to fail gives up here if
            // the double tap is in Ended; a double tap that is Failed, or Possible with no touches
            // and nothing awaited, does not hold the tap back.
            if (other->isRecognizing() || (other->state_ == State::Ended)) return fail();
            const bool undecided = other->state_ == State::Possible &&
                                   (!other->touches_.empty() || other->waitingState_ || other->isAwaitingTouches());
            if (undecided) outstanding.push_back(other);
        }
        if (!outstanding.empty()) {
            // state_ stays Possible and no action is sent while the recognition is held.
            waitingState_ = state;
            waitingFor_ = std::move(outstanding);
            UIGestureEnvironment::addWaiting(*this);
            return;
        }
    }
    state_ = state;
    UIGestureEnvironment::recognizerDidRecognize(*this);
    sendActions();
    if (state == State::Ended) settleIfDone();
}

void UIGestureRecognizer::sendActions() {
    const auto keep = weak_from_this().lock();
    // A copy, since an action may add or remove targets and so invalidate the loop. A target
    // removed by an earlier action still gets this call if it is alive.
    const auto targets = targets_;
    for (const auto& t : targets) {
        if (t.hasTarget) {
            const auto alive = t.target.lock();
            if (!alive) continue;
            t.action(*this);
        } else {
            t.action(*this);
        }
    }
}

void UIGestureRecognizer::settleIfDone() {
    // With touches still down the finished state stays, which makes setState ignore further
    // requests for the same touches.
    if (isFinished() && touches_.empty()) reset();
}

void UIGestureRecognizer::reset() {
    state_ = State::Possible;
    waitingState_.reset();
    waitingFor_.clear();
}

CGPoint UIGestureRecognizer::touchCentroidInWindow() const {
    if (touches_.empty()) return lastCentroid_;
    // The average of the positions: touches at (10, 20) and (30, 40) give (20, 30).
    CGPoint sum;
    for (const auto& touch : touches_) {
        const CGPoint p = touch->locationInView(nullptr);
        sum.x += p.x;
        sum.y += p.y;
    }
    const auto n = static_cast<CGFloat>(touches_.size());
    return {sum.x / n, sum.y / n};
}

CGPoint UIGestureRecognizer::locationInView(const std::shared_ptr<UIView>& view) const {
    return windowPointToView(touchCentroidInWindow(), view);
}

CGPoint UIGestureRecognizer::locationOfTouch(NSUInteger index, const std::shared_ptr<UIView>& view) const {
    if (index < touches_.size()) return touches_[index]->locationInView(view);
    if (index < lastTouchLocations_.size()) return windowPointToView(lastTouchLocations_[index], view);
    return CGPointZero;
}

CGPoint UIGestureRecognizer::windowPointToView(CGPoint point, const std::shared_ptr<UIView>& view) const {
    if (!view) return point;
    return view->convertPointFromView(point, window_.lock());
}

CGPoint UIGestureRecognizer::windowVectorToView(CGPoint vector, const std::shared_ptr<UIView>& view) const {
    // Converting both ends and subtracting cancels the view's offset. For an unscaled view at (50,
    // 80), the vector (10, 0) has its ends at (-50, -80) and (-40, -80), which gives (10, 0)
    // again; scaling or rotation would remain in the result.
    const CGPoint origin = windowPointToView(CGPointZero, view);
    const CGPoint tip = windowPointToView(vector, view);
    return {tip.x - origin.x, tip.y - origin.y};
}

CGPoint UIGestureRecognizer::viewVectorToWindow(CGPoint vector, const std::shared_ptr<UIView>& view) const {
    if (!view) return vector;
    const auto window = window_.lock();
    const CGPoint origin = view->convertPointToView(CGPointZero, window);
    const CGPoint tip = view->convertPointToView(vector, window);
    return {tip.x - origin.x, tip.y - origin.y};
}
