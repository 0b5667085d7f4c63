#pragma once

#include <memory>

#include "platform/graphics/CGGeometry.h"

class UIScrollView;

// A mouse's wheel (or a trackpad's scrolling) over the phone's screen, as a window's pointer or a UI
// driver turns it. A turn is a short drag of the scroll view under the point, with a drag's calls
// (begin, scroll, end without speed), in points the content should travel (positive y: toward the
// content's top, as a wheel turned away from the person scrolls up). Each way of a turn goes to its own
// scroll view, the first under the point, from the deepest out, that can still move that way within its
// valid offsets: a page that moves sideways inside a list takes the sideways part, the list the rest.
//
// A way no scroll view can move along within its offsets pulls the deepest that rests at its end that
// way past it, as a finger pulls, if that scroll view bounces: pulled as far as the turn travels and let
// go, it springs back. Turns that come while it is still out past that end pull it on from where the
// turn before left it, so that a wheel turned on at the end of a list pulls it as far as a finger would
// (however fast it springs back between two turns).
// Points are in screen coordinates. Main thread only.
class Wheel {
public:
    // Answers the scroll view that moved (the one that took the upright way when two did), or null.
    std::shared_ptr<UIScrollView> turn(CGPoint screenPoint, CGPoint travel);

private:
    // The content travel that pulls the scroll view past its end along the way of `travel` (one axis),
    // none when it does not rest at that end or does not bounce.
    CGPoint pull(const std::shared_ptr<UIScrollView>& scrollView, CGPoint travel);

    // The last pull: how far past its end, and which way, it left that scroll view.
    std::weak_ptr<UIScrollView> pulled_;
    CGPoint pulledBy_;
};
