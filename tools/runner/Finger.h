#pragma once

#include <memory>

#include "platform/graphics/CGGeometry.h"
#include "platform/uikit/UITouch.h"

class UIView;
class UIWindow;

// One finger on the screen, as a UI driver, a tour or a window's mouse moves it. Each phase is one
// event through UIApplication::sendEvent, so touch blocking drops it, to the window whose hit-testing
// found the view; timestamps come from the clock. Points are in screen coordinates.
class Finger {
public:
    struct Hit {
        std::shared_ptr<UIWindow> window;
        std::shared_ptr<UIView> view;
    };
    // What a touch at the point would land on: the windows are hit-tested front-most first (highest
    // level, then latest shown), hidden ones skipped. Empty when nothing takes the point.
    static Hit hitTest(CGPoint screenPoint);

    // Touches down. When touches are ignored or nothing takes the point, nothing is sent and the
    // finger is not down.
    explicit Finger(CGPoint screenPoint);
    // A finger still down is cancelled, so that no control or recognizer keeps tracking it.
    ~Finger();
    Finger(const Finger&) = delete;
    Finger& operator=(const Finger&) = delete;

    bool isDown() const { return down_; }
    // The view the touch went to (null when it went nowhere).
    std::shared_ptr<UIView> view() const { return touch_ ? touch_->view() : nullptr; }
    const std::shared_ptr<UITouch>& touch() const { return touch_; }

    // Whether the event was delivered: never once the finger is up, nor while touches are ignored.
    bool moveTo(CGPoint screenPoint);
    bool lift();
    bool cancel();

private:
    bool send(UITouchPhase phase);
    CGPoint toWindow(CGPoint screenPoint) const;

    std::shared_ptr<UITouch> touch_;
    bool down_ = false;
};
