/*
 * Remembers a touch's current and previous window locations and converts either for a view.
 */
#include "platform/uikit/UITouch.h"

#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"

void UITouch::setLocationInWindow(CGPoint point) {
    // The first placement has no earlier location, so both are the same point.
    previousLocation_ = placed_ ? location_ : point;
    location_ = point;
    placed_ = true;
}

CGPoint UITouch::locationInView(const std::shared_ptr<UIView>& view) const { return convert(location_, view); }

CGPoint UITouch::previousLocationInView(const std::shared_ptr<UIView>& view) const {
    return convert(previousLocation_, view);
}

CGPoint UITouch::convert(CGPoint windowPoint, const std::shared_ptr<UIView>& view) const {
    const auto window = window_.lock();
    // A window that is gone also leaves the point unconverted.
    if (!view || !window) return windowPoint;
    return view->convertPointFromView(windowPoint, window);
}
