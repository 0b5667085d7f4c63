#pragma once

#include <memory>
#include <vector>

#include "platform/uikit/UITouch.h"

class UIEvent;
class UIGestureRecognizer;

// Touch delivery of the windows: each new touch is given to the recognizers of its view and of the
// view's superviews (the deepest first) that are enabled and whose delegates take it; the recognizers
// see every phase of an event before the views do, and the views then get the touches that no
// recognizer has taken from them. Main thread only.
class UIGestureEnvironment {
public:
    // The touches of one window from an event (what UIWindow::sendEvent hands on).
    static void sendTouches(const UITouchSet& touches, UIEvent& event);
    // Between tests: no touch tracked (a test may end with a finger still down), none waiting.
    static void resetForTesting();

private:
    friend class UIGestureRecognizer;

    // A recognizer has begun or been recognized: the others on its touches fail unless they may go
    // along, its touches leave their views when it cancels them, and those waiting for it to fail fail.
    static void recognizerDidRecognize(UIGestureRecognizer& recognizer);
    // Those that were waiting only for this one are recognized now.
    static void recognizerDidFail(UIGestureRecognizer& recognizer);
    static void addWaiting(UIGestureRecognizer& recognizer);
    // The recognizers of the touch's view and its superviews that take a new touch; they track it.
    static std::vector<std::weak_ptr<UIGestureRecognizer>> attach(const std::shared_ptr<UITouch>& touch);
    static void noteLocations(UIGestureRecognizer& recognizer);
    static void removeTouches(UIGestureRecognizer& recognizer);
};
