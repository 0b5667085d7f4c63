#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIEvent.h"
#include "platform/uikit/UITouch.h"
#include "platform/uikit/UIWindow.h"

// Fingers on a window, delivered through the application as the phone delivers them: a finger hit-tests
// where it touches down and keeps that view until it lifts.
class SimulatedFinger {
public:
    SimulatedFinger(const std::shared_ptr<UIWindow>& window, CGPoint at, bool send = true) : touch_(std::make_shared<UITouch>()) {
        touch_->setWindow(window);
        touch_->setLocationInWindow(at);
        touch_->setView(window->hitTest(at, nullptr));
        touch_->setPhase(UITouchPhase::Began);
        if (send) deliver({touch_});
    }

    void moveTo(CGPoint at, bool send = true) {
        touch_->setLocationInWindow(at);
        touch_->setPhase(UITouchPhase::Moved);
        if (send) deliver({touch_});
    }
    void moveBy(CGFloat dx, CGFloat dy, bool send = true) {
        const CGPoint at = touch_->locationInView(nullptr);
        moveTo({at.x + dx, at.y + dy}, send);
    }
    void lift(bool send = true) {
        touch_->setPhase(UITouchPhase::Ended);
        if (send) deliver({touch_});
    }
    void cancel() {
        touch_->setPhase(UITouchPhase::Cancelled);
        deliver({touch_});
    }

    const std::shared_ptr<UITouch>& touch() const { return touch_; }

    // Several fingers whose phases were set without sending, in one event.
    static void deliver(const UITouchSet& touches) {
        UIEvent event(touches);
        UIApplication::sharedApplication()->sendEvent(event);
    }

private:
    std::shared_ptr<UITouch> touch_;
};

inline void tapAt(const std::shared_ptr<UIWindow>& window, CGPoint at) {
    SimulatedFinger finger(window, at);
    finger.lift();
}

inline std::ostream& operator<<(std::ostream& os, const NSIndexPath& path) {
    return os << "[" << path.section() << ", " << path.row() << "]";
}
