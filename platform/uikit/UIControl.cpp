/*
 * Turns the touches a view receives into state changes and calls to registered actions. Entries
 * pair an event mask with an action and an optional weakly held target; sendActions runs those
 * whose mask overlaps the events sent. The touch handlers follow one touch, held weakly in
 * trackedTouch_ from began to ended or cancelled, and update tracking, inside and highlighted
 * before they send events. Code run from these handlers may release the control, so each tracked
 * path holds a strong reference to it first.
 */
#include "platform/uikit/UIControl.h"

#include <algorithm>

#include "platform/uikit/UIEvent.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UITouch.h"

namespace {

// Neither pointer ordering before the other means both share one control block. This also works
// once the target has expired, when lock() would give null for both.
bool sameOwner(const std::weak_ptr<void>& a, const std::weak_ptr<void>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

}  // namespace

void UIControl::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    // The new value is stored before stateDidChange, so a subclass reading state() in that hook
    // sees it.
    enabled_ = enabled;
    stateDidChange();
    setNeedsDisplay();
}

void UIControl::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    stateDidChange();
    setNeedsDisplay();
}

void UIControl::setHighlighted(bool highlighted) {
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    stateDidChange();
    setNeedsDisplay();
}

// Bits add up: a control that is highlighted and selected gives 1 | 4 = 5, and one with no bit set
// is Normal, 0.
UIControlState UIControl::state() const {
    UIControlState state = UIControlStateNormal;
    if (highlighted_) state |= UIControlStateHighlighted;
    if (!enabled_) state |= UIControlStateDisabled;
    if (selected_) state |= UIControlStateSelected;
    return state;
}

void UIControl::setContentHorizontalAlignment(UIControlContentHorizontalAlignment alignment) {
    contentHorizontalAlignment_ = alignment;
    setNeedsLayout();
    setNeedsDisplay();
}

void UIControl::setContentVerticalAlignment(UIControlContentVerticalAlignment alignment) {
    contentVerticalAlignment_ = alignment;
    setNeedsLayout();
    setNeedsDisplay();
}

// Target-action

void UIControl::addTarget(const std::weak_ptr<void>& target, Action action, UIControlEvents events) {
    // Tested before wrapping, because the lambda below makes a non-empty EventAction even around
    // an empty action, and the other overload's check would let it through.
    if (!action) return;
    addTarget(target, [action = std::move(action)](UIControl& sender, UIEvent*) { action(sender); }, events);
}

void UIControl::addTarget(const std::weak_ptr<void>& target, EventAction action, UIControlEvents events) {
    if (!action || events == 0) return;
    // Remembered separately because an expired weak pointer alone cannot tell a target that died
    // later, whose action is skipped, from one that was never given, whose action runs.
    const bool targeted = !target.expired();
    entries_.push_back(Entry{targeted ? target : std::weak_ptr<void>(), targeted, std::move(action), events});
}

void UIControl::removeTarget(const std::weak_ptr<void>& target, UIControlEvents events) {
    const bool everyTarget = target.expired();
    for (auto& entry : entries_) {
        // Only the named bits go: an entry for touch down and touch up inside (1 | 64 = 65) keeps
        // 1 when 64 is removed. Entries left with no bits are erased below.
        if (everyTarget || (entry.targeted && sameOwner(entry.target, target))) entry.events &= ~events;
    }
    std::erase_if(entries_, [](const Entry& entry) { return entry.events == 0; });
}

std::vector<std::shared_ptr<void>> UIControl::allTargets() const {
    std::vector<std::shared_ptr<void>> targets;
    for (const auto& entry : entries_) {
        auto target = entry.target.lock();
        // Entries without a target lock to null and are left out.
        if (target && std::find(targets.begin(), targets.end(), target) == targets.end()) targets.push_back(target);
    }
    return targets;
}

UIControlEvents UIControl::allControlEvents() const {
    UIControlEvents events = 0;
    for (const auto& entry : entries_) events |= entry.events;
    return events;
}

void UIControl::sendActionsForControlEvents(UIControlEvents events) { sendActions(events, nullptr); }

void UIControl::sendActions(UIControlEvents events, UIEvent* event) {
    // An action may remove targets or drop the last reference to this control.
    const auto keep = weak_from_this().lock();
    // The loop runs on a copy, so actions can add or remove entries without breaking the
    // iteration; such changes take effect from the next send.
    const auto entries = entries_;
    for (const auto& entry : entries) {
        // An entry runs once per send, even if several of its bits match.
        if ((entry.events & events) == 0) continue;
        std::shared_ptr<void> target;
        // The locked pointer keeps the target alive while its action runs.
        if (entry.targeted && !(target = entry.target.lock())) continue;
        entry.action(*this, event);
    }
}

// Tracking

bool UIControl::beginTrackingWithTouch(UITouch& /*touch*/, UIEvent* /*event*/) { return true; }
bool UIControl::continueTrackingWithTouch(UITouch& /*touch*/, UIEvent* /*event*/) { return true; }
void UIControl::endTrackingWithTouch(UITouch* /*touch*/, UIEvent* /*event*/) {}
void UIControl::cancelTrackingWithEvent(UIEvent* /*event*/) {}

// Null when no touch is tracked, or when the tracked one is not in this set; the handlers then
// leave the set alone or, if disabled, pass it on.
std::shared_ptr<UITouch> UIControl::trackedTouchIn(const UITouchSet& touches) const {
    const auto tracked = trackedTouch_.lock();
    if (!tracked) return nullptr;
    return std::find(touches.begin(), touches.end(), tracked) != touches.end() ? tracked : nullptr;
}

bool UIControl::insideForTouch(const UITouch& touch, UIEvent* event) {
    // The touch is located through a shared pointer to this view; without one, the touch counts as
    // outside.
    const auto me = std::static_pointer_cast<UIView>(weak_from_this().lock());
    return me && pointInside(touch.locationInView(me), event);
}

void UIControl::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    if (!enabled_) return UIView::touchesBegan(touches, event);
    // While one touch is tracked, further fingers are ignored.
    if (touches.empty() || trackedTouch_.lock()) return;
    const auto keep = weak_from_this().lock();
    const auto& touch = touches.front();
    trackedTouch_ = touch;
    touchInside_ = true;
    tracking_ = beginTrackingWithTouch(*touch, event);
    setHighlighted(true);
    // A second tap in a row has tapCount 2 and sends both bits in one mask, 1 | 2 = 3.
    sendActions(touch->tapCount() > 1 ? UIControlEventTouchDown | UIControlEventTouchDownRepeat : UIControlEventTouchDown,
                event);
}

void UIControl::touchesMoved(const UITouchSet& touches, UIEvent* event) {
    const auto touch = trackedTouchIn(touches);
    if (!touch) {
        if (!enabled_) UIView::touchesMoved(touches, event);
        return;
    }
    const auto keep = weak_from_this().lock();
    const bool wasInside = touchInside_;
    touchInside_ = insideForTouch(*touch, event);
    setHighlighted(touchInside_);
    // Once a hook has answered false, it is not asked again for this touch; highlighting and drag
    // events go on regardless.
    if (tracking_) tracking_ = continueTrackingWithTouch(*touch, event);
    UIControlEvents events = touchInside_ ? UIControlEventTouchDragInside : UIControlEventTouchDragOutside;
    // Crossing the edge adds to the drag event: leaving the bounds sends DragOutside | DragExit, 8
    // | 32 = 40.
    if (touchInside_ != wasInside) events |= touchInside_ ? UIControlEventTouchDragEnter : UIControlEventTouchDragExit;
    sendActions(events, event);
}

void UIControl::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    const auto touch = trackedTouchIn(touches);
    if (!touch) {
        if (!enabled_) UIView::touchesEnded(touches, event);
        return;
    }
    const auto keep = weak_from_this().lock();
    // Tracking state is cleared before the hook and the actions, so they find the control no
    // longer tracking or highlighted. The local pointer still keeps the touch alive for them.
    trackedTouch_.reset();
    touchInside_ = insideForTouch(*touch, event);
    tracking_ = false;
    setHighlighted(false);
    endTrackingWithTouch(touch.get(), event);
    sendActions(touchInside_ ? UIControlEventTouchUpInside : UIControlEventTouchUpOutside, event);
}

void UIControl::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
    if (!trackedTouchIn(touches)) {
        if (!enabled_) UIView::touchesCancelled(touches, event);
        return;
    }
    const auto keep = weak_from_this().lock();
    trackedTouch_.reset();
    tracking_ = false;
    touchInside_ = false;
    setHighlighted(false);
    cancelTrackingWithEvent(event);
    sendActions(UIControlEventTouchCancel, event);
}

bool UIControl::gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) {
    if (!dynamic_cast<UITapGestureRecognizer*>(&recognizer)) return true;
    // A tap recognizer may begin only if it is attached to this very control.
    return recognizer.view().get() == this;
}
