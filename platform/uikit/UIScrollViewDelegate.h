#pragma once

#include <memory>

#include "platform/graphics/CGGeometry.h"

class UIScrollView;
class UIView;

// What a scroll view tells its delegate. A drag: willBeginDragging, didScroll for each move,
// willEndDragging, didEndDragging, then, when it goes on moving, willBeginDecelerating, didScroll for
// each step and didEndDecelerating. An animated scroll made in code: didScroll for each step, then
// didEndScrollingAnimation. A tap on the status bar: shouldScrollToTop, didScroll for each step, then
// didScrollToTop.
class UIScrollViewDelegate {
public:
    virtual ~UIScrollViewDelegate() = default;

    virtual void scrollViewDidScroll(UIScrollView&) {}
    virtual void scrollViewWillBeginDragging(UIScrollView&) {}
    // velocity: of the content, in points per millisecond; the delegate may move where the content
    // comes to rest.
    virtual void scrollViewWillEndDragging(UIScrollView&, CGPoint /*velocity*/, CGPoint& /*targetContentOffset*/) {}
    virtual void scrollViewDidEndDragging(UIScrollView&, bool /*willDecelerate*/) {}
    virtual void scrollViewWillBeginDecelerating(UIScrollView&) {}
    virtual void scrollViewDidEndDecelerating(UIScrollView&) {}
    virtual void scrollViewDidEndScrollingAnimation(UIScrollView&) {}

    virtual bool scrollViewShouldScrollToTop(UIScrollView&) { return true; }
    virtual void scrollViewDidScrollToTop(UIScrollView&) {}

    // Zooming: none without a view to zoom.
    virtual std::shared_ptr<UIView> viewForZoomingInScrollView(UIScrollView&) { return nullptr; }
    virtual void scrollViewWillBeginZooming(UIScrollView&, const std::shared_ptr<UIView>& /*view*/) {}
    virtual void scrollViewDidZoom(UIScrollView&) {}
    virtual void scrollViewDidEndZooming(UIScrollView&, const std::shared_ptr<UIView>& /*view*/, CGFloat /*scale*/) {}
};
