/*
 * Picks an event's touches by view or window, keeping their order; with no match the result is
 * empty.
 */
#include "platform/uikit/UIEvent.h"

UITouchSet UIEvent::touchesForView(const std::shared_ptr<UIView>& view) const {
    UITouchSet result;
    for (const auto& touch : touches_) {
        if (touch->view() == view) result.push_back(touch);
    }
    return result;
}

UITouchSet UIEvent::touchesForWindow(const std::shared_ptr<UIWindow>& window) const {
    UITouchSet result;
    for (const auto& touch : touches_) {
        if (touch->window() == window) result.push_back(touch);
    }
    return result;
}
