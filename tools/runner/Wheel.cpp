#include "tools/runner/Wheel.h"

#include <algorithm>
#include <cmath>

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScrollView.h"
#include "tools/runner/Finger.h"

namespace {

// Less than half a point moves nothing a person sees.
bool isNothing(CGPoint travel) { return std::abs(travel.x) < 0.5 && std::abs(travel.y) < 0.5; }

// The valid offsets, as the scroll view keeps its content within them (its own clamping is not public).
struct ValidOffsets {
    CGPoint least;
    CGPoint most;
};
ValidOffsets validOffsets(const UIScrollView& scrollView) {
    const UIEdgeInsets inset = scrollView.contentInset();
    const CGSize size = scrollView.bounds().size;
    const CGSize content = scrollView.contentSize();
    const CGPoint least{-inset.left, -inset.top};
    return {least, {std::max(least.x, content.width + inset.right - size.width),
                    std::max(least.y, content.height + inset.bottom - size.height)}};
}

// Whether a finger would move the content that way at all: its content reaches past its bounds that
// way, or it always bounces that way.
bool scrollsAlong(const UIScrollView& scrollView, bool horizontal) {
    if (!scrollView.isScrollEnabled()) return false;
    const UIEdgeInsets inset = scrollView.contentInset();
    const CGSize size = scrollView.bounds().size;
    const CGSize content = scrollView.contentSize();
    return horizontal ? scrollView.alwaysBounceHorizontal() || content.width + inset.left + inset.right > size.width
                      : scrollView.alwaysBounceVertical() || content.height + inset.top + inset.bottom > size.height;
}

// How far the content can travel by the turn within the valid offsets. Content travel is the negative
// of the offset's change.
CGPoint possibleTravel(const UIScrollView& scrollView, CGPoint travel) {
    if (!scrollView.isScrollEnabled()) return CGPointZero;
    const ValidOffsets valid = validOffsets(scrollView);
    const CGPoint offset = scrollView.contentOffset();
    // An offset already outside the range (a pull still springing back) is not pushed further out.
    const CGFloat x = std::clamp(offset.x - travel.x, std::min(offset.x, valid.least.x), std::max(offset.x, valid.most.x));
    const CGFloat y = std::clamp(offset.y - travel.y, std::min(offset.y, valid.least.y), std::max(offset.y, valid.most.y));
    return {offset.x - x, offset.y - y};
}

void dragBy(UIScrollView& scrollView, CGPoint travel) {
    scrollView.beginDrag();
    scrollView.dragBy(travel.x, travel.y);
    scrollView.endDrag(CGPointZero);
}

}  // namespace

std::shared_ptr<UIScrollView> Wheel::turn(CGPoint screenPoint, CGPoint travel) {
    if (UIApplication::sharedApplication()->isIgnoringInteractionEvents()) return nullptr;
    const auto hit = Finger::hitTest(screenPoint).view;
    std::shared_ptr<UIScrollView> moved;
    const auto take = [&moved](const std::shared_ptr<UIScrollView>& scrollView, CGPoint by) {
        dragBy(*scrollView, by);
        if (!moved || std::abs(by.y) >= 0.5) moved = scrollView;
    };

    CGPoint left = travel;
    for (auto view = hit; view && !isNothing(left); view = view->superview()) {
        const auto scrollView = std::dynamic_pointer_cast<UIScrollView>(view);
        if (!scrollView || scrollView->isDragging()) continue;
        const CGPoint by = possibleTravel(*scrollView, left);
        if (isNothing(by)) continue;
        // Moved within its offsets (turned back from a pull, say): a pull after it starts where it is.
        if (pulled_.lock() == scrollView) pulled_.reset();
        take(scrollView, by);
        // A way taken is done with where the scroll view stopped: the rest does not run on into those
        // around it, as a finger's drag does not.
        if (std::abs(by.x) >= 0.5) left.x = 0;
        if (std::abs(by.y) >= 0.5) left.y = 0;
    }

    for (const bool horizontal : {true, false}) {
        const CGPoint way = horizontal ? CGPoint{left.x, 0} : CGPoint{0, left.y};
        if (isNothing(way)) continue;
        // The deepest that moves that way rests at its end (it would have moved otherwise): it is pulled.
        for (auto view = hit; view; view = view->superview()) {
            const auto scrollView = std::dynamic_pointer_cast<UIScrollView>(view);
            if (!scrollView || scrollView->isDragging() || !scrollsAlong(*scrollView, horizontal)) continue;
            const CGPoint by = pull(scrollView, way);
            if (!isNothing(by)) take(scrollView, by);
            break;
        }
    }
    return moved;
}

CGPoint Wheel::pull(const std::shared_ptr<UIScrollView>& scrollView, CGPoint travel) {
    const bool horizontal = travel.x != 0;
    const CGFloat turned = horizontal ? travel.x : travel.y;
    const ValidOffsets valid = validOffsets(*scrollView);
    const CGFloat at = horizontal ? scrollView->contentOffset().x : scrollView->contentOffset().y;
    // Content travelling up (or left) is pulled up past its last offset, down (or right) past its first.
    const CGFloat end = turned < 0 ? (horizontal ? valid.most.x : valid.most.y) : (horizontal ? valid.least.x : valid.least.y);
    const CGFloat out = turned < 0 ? at - end : end - at;
    const CGFloat before = horizontal ? pulledBy_.x : pulledBy_.y;
    // Still out past the end the pull before left it at, the same way: this turn pulls on from there,
    // however far it has sprung back since.
    const bool onward = pulled_.lock() == scrollView && out >= 0.5 && before * turned > 0;
    pulled_ = scrollView;
    pulledBy_ = CGPointZero;
    if (!scrollView->bounces() || out < -0.5) return CGPointZero;
    const CGFloat target = onward ? end - (before + turned) : at - turned;
    (horizontal ? pulledBy_.x : pulledBy_.y) = end - target;
    return horizontal ? CGPoint{at - target, 0} : CGPoint{0, at - target};
}
