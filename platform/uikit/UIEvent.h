/*
 * Bundles touches with the time they were delivered, and lets a receiver narrow them to one view
 * or window; it has no setters, so handlers read the same set.
 */
#pragma once

#include <memory>

#include "platform/uikit/UITouch.h"

// A set of touches delivered together.
class UIEvent {
public:
    explicit UIEvent(UITouchSet touches = {}, double timestamp = 0)
        : touches_(std::move(touches)), timestamp_(timestamp) {}

    const UITouchSet& allTouches() const { return touches_; }
    double timestamp() const { return timestamp_; }
    UITouchSet touchesForView(const std::shared_ptr<UIView>& view) const;
    UITouchSet touchesForWindow(const std::shared_ptr<UIWindow>& window) const;

private:
    UITouchSet touches_;
    double timestamp_ = 0;
};
