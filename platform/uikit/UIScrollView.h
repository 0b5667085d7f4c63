#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/graphics/UIEdgeInsets.h"
#include "platform/uikit/UIView.h"

class NSTimer;
class UIPanGestureRecognizer;
class UIPinchGestureRecognizer;
class UIScrollViewDelegate;

// How fast a flung scroll view slows down: the share of its speed kept each millisecond.
using UIScrollViewDecelerationRate = CGFloat;
inline constexpr UIScrollViewDecelerationRate UIScrollViewDecelerationRateNormal = 0.998;
inline constexpr UIScrollViewDecelerationRate UIScrollViewDecelerationRateFast = 0.99;

// A view that shows part of a larger content: the content offset is the bounds' origin, so moving it
// moves every subview. The valid offsets run from (−left inset, −top inset) to the content size plus
// the bottom and right insets less the bounds' size (never below the start).
//
// Dragging, by touches (its pan recognizer) or by a UI driver (beginDrag, dragBy, endDrag): the run
// loop is in tracking mode from the start of the drag until the finger lifts (default-mode timers wait
// meanwhile; the slow-down after it runs in the common modes). The content follows the finger one to
// one, past the edges too while bounces is on (the phone damps it there; here a pull is as far as the
// finger went). An axis whose content fits the bounds does not move unless it always bounces.
//
// On release the content comes to rest where the release speed carries it (speed × rate ÷ (1 − rate)
// per millisecond, as on the phone) within the valid range; with paging, on the next page in the
// direction of the release speed, or on the nearest page without speed. The slow-down follows an
// ease-out curve that starts at the release speed and lasts 3 × distance ÷ speed, between 0.1 s and
// 2 s (0.3 s with no speed, as when springing back), stepped 60 times a second on the clock with a
// didScroll at each step.
//
// Animated scrolls and zooms made in code last 0.3 s on the clock, stepped the same way.
class UIScrollView : public UIView {
public:
    UIScrollView();
    ~UIScrollView() override;
    void initWithFrame(CGRect frame) override;

    std::shared_ptr<UIScrollViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<UIScrollViewDelegate>& delegate) { delegate_ = delegate; }

    CGPoint contentOffset() const { return bounds().origin; }
    // Stops a running animated scroll or slow-down.
    void setContentOffset(CGPoint offset);
    void setContentOffset(CGPoint offset, bool animated);
    CGSize contentSize() const { return contentSize_; }
    void setContentSize(CGSize size);
    UIEdgeInsets contentInset() const { return contentInset_; }
    // Unless a finger or a slow-down moves the content, an offset left outside the new valid range is
    // brought back into it at once (inside an animation block, with the block).
    void setContentInset(UIEdgeInsets insets);
    UIEdgeInsets scrollIndicatorInsets() const { return scrollIndicatorInsets_; }
    void setScrollIndicatorInsets(UIEdgeInsets insets) { scrollIndicatorInsets_ = insets; }
    bool showsHorizontalScrollIndicator() const { return showsHorizontalScrollIndicator_; }
    void setShowsHorizontalScrollIndicator(bool shows) { showsHorizontalScrollIndicator_ = shows; }
    bool showsVerticalScrollIndicator() const { return showsVerticalScrollIndicator_; }
    void setShowsVerticalScrollIndicator(bool shows) { showsVerticalScrollIndicator_ = shows; }

    bool bounces() const { return bounces_; }
    void setBounces(bool bounces) { bounces_ = bounces; }
    bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
    void setAlwaysBounceVertical(bool bounces) { alwaysBounceVertical_ = bounces; }
    bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
    void setAlwaysBounceHorizontal(bool bounces) { alwaysBounceHorizontal_ = bounces; }
    // Pages are the bounds' size.
    bool isPagingEnabled() const { return pagingEnabled_; }
    void setPagingEnabled(bool enabled) { pagingEnabled_ = enabled; }
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }
    bool scrollsToTop() const { return scrollsToTop_; }
    void setScrollsToTop(bool scrolls) { scrollsToTop_ = scrolls; }
    UIScrollViewDecelerationRate decelerationRate() const { return decelerationRate_; }
    void setDecelerationRate(UIScrollViewDecelerationRate rate) { decelerationRate_ = rate; }

    // A finger is on the content / it has moved it / the content moves on after release.
    bool isTracking() const { return tracking_; }
    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return decelerating_; }
    bool isZooming() const { return zooming_; }

    // Zooming scales the view for zooming (the delegate's, see viewForZooming; its transform) about
    // its top left, which sits at the content's origin; the content size becomes its scaled size.
    CGFloat minimumZoomScale() const { return minimumZoomScale_; }
    void setMinimumZoomScale(CGFloat scale) { minimumZoomScale_ = scale; }
    CGFloat maximumZoomScale() const { return maximumZoomScale_; }
    void setMaximumZoomScale(CGFloat scale) { maximumZoomScale_ = scale; }
    CGFloat zoomScale() const { return zoomScale_; }
    // Kept between the limits, about the middle of what shows.
    void setZoomScale(CGFloat scale);
    void setZoomScale(CGFloat scale, bool animated);
    // Shows the rectangle of the zooming view's own coordinates as large as fits, centred.
    void zoomToRect(CGRect rect, bool animated);

    const std::shared_ptr<UIPanGestureRecognizer>& panGestureRecognizer() const { return pan_; }
    const std::shared_ptr<UIPinchGestureRecognizer>& pinchGestureRecognizer() const { return pinch_; }

    // Observing the content offset and the content size: the block gets the old and the new value after
    // each change. The owner is not kept; its blocks go when it is freed or removed.
    using OffsetObserver = std::function<void(CGPoint oldOffset, CGPoint newOffset)>;
    using SizeObserver = std::function<void(CGSize oldSize, CGSize newSize)>;
    void addContentOffsetObserver(const std::shared_ptr<void>& owner, OffsetObserver block);
    void addContentSizeObserver(const std::shared_ptr<void>& owner, SizeObserver block);
    void removeObserver(const void* owner);

    // A drag as a UI driver makes it: the finger touches down and starts moving, moves by (dx, dy) in
    // this view's coordinates (the content follows it, so a pull down is a positive dy), and lifts with
    // a velocity in points per second. Nothing happens while scrolling is off.
    void beginDrag();
    void dragBy(CGFloat dx, CGFloat dy);
    void endDrag(CGPoint velocity = CGPointZero);

    // A tap on the status bar: the one scroll view of the window that scrolls to top and shows on
    // screen (none when there are several), if its delegate agrees, scrolls animated to the top of its
    // valid range. Returns that scroll view. The key window when none is given.
    static std::shared_ptr<UIScrollView> scrollToTopForStatusBarTap(const std::shared_ptr<UIWindow>& window = nullptr);

    void setBounds(CGRect bounds) override;

protected:
    // A drag is about to begin (subclasses tidy up what a drag should close).
    virtual void dragWillBegin() {}
    // The view zooming scales: the delegate's; a subclass may zoom a view of its own, whatever its
    // delegate.
    virtual std::shared_ptr<UIView> viewForZooming();
    // The zoom scale has changed (the view's transform and the content size with it), before the
    // delegate hears of it: a subclass may size its content again.
    virtual void zoomScaleDidChange() {}
    CGPoint minimumContentOffset() const;
    CGPoint maximumContentOffset() const;
    CGPoint clampedContentOffset(CGPoint offset) const;

private:
    class ScrollPan;
    class ScrollPinch;
    enum class Motion { None, Scroll, ScrollToTop, Decelerate, Zoom };
    struct Observer {
        std::weak_ptr<void> owner;
        const void* key = nullptr;
        OffsetObserver offset;
        SizeObserver size;
    };

    bool canScrollHorizontally() const;
    bool canScrollVertically() const;
    bool isOutsideValidRange(CGPoint offset) const;
    void startDragging(bool byDriver);
    void moveContent(CGPoint fingerDelta);
    void endDragging(CGPoint fingerVelocity);
    CGPoint restingOffset(CGPoint velocity) const;
    void handlePan(UIPanGestureRecognizer& pan);
    void handlePinch(UIPinchGestureRecognizer& pinch);
    void fingerDown();
    void fingerUp();
    bool scrollToTop();

    void applyZoomScale(CGFloat scale);
    CGPoint offsetForZoom(CGFloat scale, CGPoint anchorInBounds) const;
    void zoomTo(CGFloat scale, CGPoint offset, bool animated);

    void startMotion(Motion motion, CGPoint to, double duration, CGFloat toScale);
    void stepMotion();
    void stopMotion();
    void finishMotion();

    std::weak_ptr<UIScrollViewDelegate> delegate_;
    CGSize contentSize_;
    UIEdgeInsets contentInset_;
    UIEdgeInsets scrollIndicatorInsets_;
    bool showsHorizontalScrollIndicator_ = true;
    bool showsVerticalScrollIndicator_ = true;
    bool bounces_ = true;
    bool alwaysBounceVertical_ = false;
    bool alwaysBounceHorizontal_ = false;
    bool pagingEnabled_ = false;
    bool scrollEnabled_ = true;
    bool scrollsToTop_ = true;
    UIScrollViewDecelerationRate decelerationRate_ = UIScrollViewDecelerationRateNormal;

    bool tracking_ = false;
    bool dragging_ = false;
    bool draggedByDriver_ = false;
    bool decelerating_ = false;
    bool zooming_ = false;
    CGPoint driverFinger_;          // in the window
    CGPoint lastPanTranslation_;

    CGFloat minimumZoomScale_ = 1;
    CGFloat maximumZoomScale_ = 1;
    CGFloat zoomScale_ = 1;
    CGFloat pinchStartScale_ = 1;

    Motion motion_ = Motion::None;
    CGPoint motionFrom_;
    CGPoint motionTo_;
    CGFloat motionFromScale_ = 1;
    CGFloat motionToScale_ = 1;
    double motionStart_ = 0;
    double motionDuration_ = 0;
    std::shared_ptr<NSTimer> motionTimer_;

    std::shared_ptr<UIPanGestureRecognizer> pan_;
    std::shared_ptr<UIPinchGestureRecognizer> pinch_;
    std::vector<Observer> observers_;
};
