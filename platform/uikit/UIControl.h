#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/uikit/UIView.h"

class UIEvent;
class UITouch;

// What a control tells its targets (combine with |), with the phone's bits.
using UIControlEvents = NSUInteger;
inline constexpr UIControlEvents UIControlEventTouchDown = 1 << 0;
inline constexpr UIControlEvents UIControlEventTouchDownRepeat = 1 << 1;
inline constexpr UIControlEvents UIControlEventTouchDragInside = 1 << 2;
inline constexpr UIControlEvents UIControlEventTouchDragOutside = 1 << 3;
inline constexpr UIControlEvents UIControlEventTouchDragEnter = 1 << 4;
inline constexpr UIControlEvents UIControlEventTouchDragExit = 1 << 5;
inline constexpr UIControlEvents UIControlEventTouchUpInside = 1 << 6;
inline constexpr UIControlEvents UIControlEventTouchUpOutside = 1 << 7;
inline constexpr UIControlEvents UIControlEventTouchCancel = 1 << 8;
inline constexpr UIControlEvents UIControlEventValueChanged = 1 << 12;
inline constexpr UIControlEvents UIControlEventEditingDidBegin = 1 << 16;
inline constexpr UIControlEvents UIControlEventEditingChanged = 1 << 17;
inline constexpr UIControlEvents UIControlEventEditingDidEnd = 1 << 18;
inline constexpr UIControlEvents UIControlEventEditingDidEndOnExit = 1 << 19;
inline constexpr UIControlEvents UIControlEventAllTouchEvents = 0x00000FFF;
inline constexpr UIControlEvents UIControlEventAllEditingEvents = 0x000F0000;
inline constexpr UIControlEvents UIControlEventAllEvents = 0xFFFFFFFF;

// A control's state bits (combine with |), with the phone's values.
using UIControlState = NSUInteger;
inline constexpr UIControlState UIControlStateNormal = 0;
inline constexpr UIControlState UIControlStateHighlighted = 1 << 0;
inline constexpr UIControlState UIControlStateDisabled = 1 << 1;
inline constexpr UIControlState UIControlStateSelected = 1 << 2;

enum class UIControlContentHorizontalAlignment : int { Center = 0, Left = 1, Right = 2, Fill = 3 };
enum class UIControlContentVerticalAlignment : int { Center = 0, Top = 1, Bottom = 2, Fill = 3 };

// A view that turns touches into actions. Targets are not owned: an action whose target has gone is
// skipped; an action added without target always runs. Actions run with the control as sender, in the
// order they were added.
//
// Tracking follows the first touch that begins on the control: touch down highlights it; moving keeps it
// highlighted while the touch is inside its bounds (drag inside/outside, enter/exit); lifting the touch
// sends touch up inside or outside; a cancelled touch sends touch cancel. A disabled control sends
// nothing and passes its touches up the responder chain.
class UIControl : public UIView {
public:
    using Action = std::function<void(UIControl& sender)>;
    using EventAction = std::function<void(UIControl& sender, UIEvent* event)>;

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    UIControlState state() const;

    UIControlContentHorizontalAlignment contentHorizontalAlignment() const { return contentHorizontalAlignment_; }
    void setContentHorizontalAlignment(UIControlContentHorizontalAlignment alignment);
    UIControlContentVerticalAlignment contentVerticalAlignment() const { return contentVerticalAlignment_; }
    void setContentVerticalAlignment(UIControlContentVerticalAlignment alignment);

    // A tap on a control is the control's: tap recognizers of the views behind it (a screen's
    // "tap outside closes the keyboard") do not take it.
    bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;

    bool isTracking() const { return tracking_; }
    bool isTouchInside() const { return touchInside_; }

    // Target-action. An empty target in removeTarget means every target.
    void addTarget(const std::weak_ptr<void>& target, Action action, UIControlEvents events);
    void addTarget(const std::weak_ptr<void>& target, EventAction action, UIControlEvents events);
    void removeTarget(const std::weak_ptr<void>& target, UIControlEvents events);
    std::vector<std::shared_ptr<void>> allTargets() const;   // the live ones, each once
    UIControlEvents allControlEvents() const;
    void sendActionsForControlEvents(UIControlEvents events);

    // Tracking hooks, in the phone's order; returning NO from begin or continue stops the continue calls.
    virtual bool beginTrackingWithTouch(UITouch& touch, UIEvent* event);
    virtual bool continueTrackingWithTouch(UITouch& touch, UIEvent* event);
    virtual void endTrackingWithTouch(UITouch* touch, UIEvent* event);
    virtual void cancelTrackingWithEvent(UIEvent* event);

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

protected:
    // Subclasses refresh their looks here after enabled, selected or highlighted changed.
    virtual void stateDidChange() {}
    void sendActions(UIControlEvents events, UIEvent* event);

private:
    struct Entry {
        std::weak_ptr<void> target;
        bool targeted = false;
        EventAction action;
        UIControlEvents events = 0;
    };

    std::shared_ptr<UITouch> trackedTouchIn(const UITouchSet& touches) const;
    bool insideForTouch(const UITouch& touch, UIEvent* event);

    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    UIControlContentHorizontalAlignment contentHorizontalAlignment_ = UIControlContentHorizontalAlignment::Center;
    UIControlContentVerticalAlignment contentVerticalAlignment_ = UIControlContentVerticalAlignment::Center;
    std::vector<Entry> entries_;
    std::weak_ptr<UITouch> trackedTouch_;
    bool tracking_ = false;
    bool touchInside_ = false;
};
