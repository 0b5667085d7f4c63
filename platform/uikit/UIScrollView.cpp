/*
 * Scrolls and zooms content by moving the origin of the view's own bounds, which is the content
 * offset. Drags come from the pan recognizer or from beginDrag, dragBy and endDrag; both ways
 * share startDragging, moveContent and endDragging, and a release may hand over to a slow-down.
 * Slow-downs, animated scrolls and zooms share one motion, stepped by a timer and timed by the
 * clock, so starting one replaces another. Offset changes reach the delegate and the observers
 * through setBounds. A started drag pushes a run loop mode that its end must pop.
 */
#include "platform/uikit/UIScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSTimer.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UIPinchGestureRecognizer.h"
#include "platform/uikit/UIScrollViewDelegate.h"
#include "platform/uikit/UIWindow.h"

namespace {

constexpr double kStepInterval = 1.0 / 60;
constexpr double kAnimationDuration = 0.3;
// Bounds, in seconds, on how long content coasts after a release with speed.
constexpr double kShortestSlowDown = 0.1;
constexpr double kLongestSlowDown = 2.0;

// Starts at three times the average speed and slows to a stop: half the time covers 0.875 of the
// way. endDragging relies on that factor of three.
double easeOut(double t) { return 1 - std::pow(1 - t, 3); }

CGFloat lerp(CGFloat a, CGFloat b, double t) { return static_cast<CGFloat>(a + (b - a) * t); }

}  // namespace

// The scroll view's own recognizers report to it directly; the owner clears the link when it goes.
class UIScrollView::ScrollPan : public UIPanGestureRecognizer {
public:
    explicit ScrollPan(UIScrollView* owner) : owner_(owner) {
        // The action looks at owner_ on each call, so a recognizer that outlives its scroll view
        // does nothing.
        addTarget({}, [this](UIGestureRecognizer&) {
            if (owner_) owner_->handlePan(*this);
        });
    }
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override {
        // Equal counts mean no finger was down before these, so this is where the gesture starts.
        // A finger that joins later leaves start_ alone.
        if (numberOfTouches() == touches.size()) {
            start_ = touchCentroidInWindow();
            if (owner_) owner_->fingerDown();
        }
        UIPanGestureRecognizer::touchesBegan(touches, event);
    }
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override {
        // Only a move along an axis that scrolls starts a drag, so that a sideways swipe on a list
        // reaches the recognizers around it.
        if (owner_ && state() == UIGestureRecognizerState::Possible) {
            const CGPoint now = touchCentroidInWindow();
            const CGPoint t{now.x - start_.x, now.y - start_.y};
            if (std::hypot(t.x, t.y) >= hysteresis) {
                // The larger part of the move picks the axis: (12, 3) counts as horizontal and
                // fails the pan on a list that scrolls only vertically. A tie counts as vertical.
                const bool horizontal = std::abs(t.x) > std::abs(t.y);
                const bool scrolls = owner_->scrollEnabled_ &&
                                     (horizontal ? owner_->canScrollHorizontally() : owner_->canScrollVertically());
                if (!scrolls) return setState(UIGestureRecognizerState::Failed);
            }
        }
        UIPanGestureRecognizer::touchesMoved(touches, event);
    }
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override {
        // Counted before the base class handles the lift, while the lifting fingers are still
        // compared with the full number. The owner hears of it afterwards, when an ended drag has
        // already been dealt with.
        const bool last = numberOfTouches() == touches.size();
        UIPanGestureRecognizer::touchesEnded(touches, event);
        if (owner_ && last) owner_->fingerUp();
    }
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override {
        UIPanGestureRecognizer::touchesCancelled(touches, event);
        if (owner_) owner_->fingerUp();
    }
    // A plain pointer, since the scroll view owns the recognizer; its destructor sets this to
    // null.
    UIScrollView* owner_;

protected:
    // Once a failed pan's fingers are all up it settles here, without seeing them lift.
    void reset() override {
        UIPanGestureRecognizer::reset();
        // Without this, a pan that failed on the wrong axis would leave the view marked as
        // tracking.
        if (owner_) owner_->fingerUp();
    }

private:
    CGPoint start_;
};

class UIScrollView::ScrollPinch : public UIPinchGestureRecognizer {
public:
    explicit ScrollPinch(UIScrollView* owner) : owner_(owner) {
        addTarget({}, [this](UIGestureRecognizer&) {
            if (owner_) owner_->handlePinch(*this);
        });
    }
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override {
        // Fails the pinch before it begins when the limits leave no range to zoom in or the
        // delegate offers no view.
        if (state() == UIGestureRecognizerState::Possible && numberOfTouches() == 2 &&
            (!owner_ || owner_->maximumZoomScale_ <= owner_->minimumZoomScale_ || !owner_->viewForZooming())) {
            return setState(UIGestureRecognizerState::Failed);
        }
        UIPinchGestureRecognizer::touchesMoved(touches, event);
    }
    UIScrollView* owner_;
};

// The recognizers need just the raw pointer here; they are attached in initWithFrame.
UIScrollView::UIScrollView() : pan_(std::make_shared<ScrollPan>(this)), pinch_(std::make_shared<ScrollPinch>(this)) {}

void UIScrollView::initWithFrame(CGRect frame) {
    UIView::initWithFrame(frame);
    setClipsToBounds(true);
    addGestureRecognizer(pan_);
    addGestureRecognizer(pinch_);
}

UIScrollView::~UIScrollView() {
    // Something else may still hold the recognizers, so their way back to this object is cut
    // first.
    static_cast<ScrollPan&>(*pan_).owner_ = nullptr;
    static_cast<ScrollPinch&>(*pinch_).owner_ = nullptr;
    if (motionTimer_) motionTimer_->invalidate();
    // A drag cut short by destruction never reaches endDragging, and the main run loop would stay
    // in the tracking mode.
    if (dragging_) NSRunLoop::mainRunLoop().popMode();
}

// Offsets and insets

CGPoint UIScrollView::minimumContentOffset() const { return {-contentInset_.left, -contentInset_.top}; }

CGPoint UIScrollView::maximumContentOffset() const {
    // The maximum never falls below the minimum, which std::clamp needs. With a top inset of 64,
    // content 1000 high in bounds of 480 ranges from -64 to 520; content 300 high would give -180,
    // so both ends become -64.
    const CGPoint least = minimumContentOffset();
    const CGSize size = bounds().size;
    return {std::max(least.x, contentSize_.width + contentInset_.right - size.width),
            std::max(least.y, contentSize_.height + contentInset_.bottom - size.height)};
}

CGPoint UIScrollView::clampedContentOffset(CGPoint offset) const {
    const CGPoint least = minimumContentOffset(), most = maximumContentOffset();
    return {std::clamp(offset.x, least.x, most.x), std::clamp(offset.y, least.y, most.y)};
}

bool UIScrollView::isOutsideValidRange(CGPoint offset) const { return clampedContentOffset(offset) != offset; }

bool UIScrollView::canScrollHorizontally() const {
    // Content that exactly fits, insets included, does not scroll unless bouncing is forced on.
    return alwaysBounceHorizontal_ || contentSize_.width + contentInset_.left + contentInset_.right > bounds().size.width;
}

bool UIScrollView::canScrollVertically() const {
    return alwaysBounceVertical_ || contentSize_.height + contentInset_.top + contentInset_.bottom > bounds().size.height;
}

void UIScrollView::setBounds(CGRect newBounds) {
    const CGPoint old = contentOffset();
    UIView::setBounds(newBounds);
    const CGPoint now = contentOffset();
    // A change of size alone tells nobody; only a moved origin counts as scrolling.
    if (now == old) return;
    setNeedsLayout();
    if (auto d = delegate()) d->scrollViewDidScroll(*this);
    // A block may add or remove observers, so the loop runs over a copy. Entries whose owner is
    // gone are skipped.
    const auto observers = observers_;
    for (const auto& o : observers) {
        if (o.offset && !o.owner.expired()) o.offset(old, now);
    }
}

void UIScrollView::setContentOffset(CGPoint offset) {
    // The code's choice overrides a running slow-down without an end message to the delegate. The
    // offset is taken as given, even outside the valid range.
    if (decelerating_) decelerating_ = false;
    stopMotion();
    setBounds(CGRect{offset, bounds().size});
}

void UIScrollView::setContentOffset(CGPoint offset, bool animated) {
    if (!animated) return setContentOffset(offset);
    decelerating_ = false;
    stopMotion();
    // With nowhere to go no motion starts, so no end of animation is reported either.
    if (offset == contentOffset()) return;
    startMotion(Motion::Scroll, offset, kAnimationDuration, zoomScale_);
}

void UIScrollView::setContentSize(CGSize size) {
    if (size == contentSize_) return;
    const CGSize old = contentSize_;
    contentSize_ = size;
    const auto observers = observers_;
    for (const auto& o : observers) {
        if (o.size && !o.owner.expired()) o.size(old, size);
    }
}


void UIScrollView::setContentInset(UIEdgeInsets insets) {
    contentInset_ = insets;
    // While a finger or a motion has charge of the offset, new insets leave it alone; endDragging
    // works out the resting place from the insets then in force. At rest, the offset is pulled
    // into the new range at once.
    if (tracking_ || dragging_ || decelerating_ || motion_ != Motion::None) return;
    const CGPoint offset = contentOffset();
    if (isOutsideValidRange(offset)) setBounds(CGRect{clampedContentOffset(offset), bounds().size});
}

void UIScrollView::addContentOffsetObserver(const std::shared_ptr<void>& owner, OffsetObserver block) {
    // The weak owner tells whether the entry is still alive; the raw address serves only as the
    // key for removeObserver.
    if (owner && block) observers_.push_back({owner, owner.get(), std::move(block), nullptr});
}

void UIScrollView::addContentSizeObserver(const std::shared_ptr<void>& owner, SizeObserver block) {
    if (owner && block) observers_.push_back({owner, owner.get(), nullptr, std::move(block)});
}

void UIScrollView::removeObserver(const void* owner) {
    // Removal also sweeps out entries whose owners have gone.
    std::erase_if(observers_, [&](const Observer& o) { return o.key == owner || o.owner.expired(); });
}

// Dragging

void UIScrollView::beginDrag() {
    if (!scrollEnabled_ || dragging_) return;
    // Stops any motion first, as a real finger would, before the drag is marked as the driver's
    // and the pan starts from the middle of the bounds.
    fingerDown();
    startDragging(true);
    const CGRect b = bounds();
    driverFinger_ = convertPointToView({CGRectGetMidX(b), CGRectGetMidY(b)}, nullptr);
    pan_->beginProgrammaticTracking(driverFinger_);
}

void UIScrollView::dragBy(CGFloat dx, CGFloat dy) {
    if (!dragging_ || !draggedByDriver_) return;
    // The finger's move as the window sees it, for the pan recognizer's translation and velocity.
    const CGPoint origin = convertPointToView(CGPointZero, nullptr);
    // Subtracting the converted origin leaves the move alone, without the view's position in the
    // window.
    const CGPoint tip = convertPointToView(CGPointMake(dx, dy), nullptr);
    driverFinger_.x += tip.x - origin.x;
    driverFinger_.y += tip.y - origin.y;
    pan_->trackCentroid(driverFinger_);
    // The content moves by the delta in the view's own coordinates, not by the window's.
    moveContent({dx, dy});
}

void UIScrollView::endDrag(CGPoint velocity) {
    if (!dragging_ || !draggedByDriver_) return;
    pan_->endProgrammaticTracking();
    endDragging(velocity);
}

void UIScrollView::fingerDown() {
    tracking_ = true;
    // A finger on moving content stops it where it is.
    decelerating_ = false;
    stopMotion();
}

void UIScrollView::fingerUp() {
    // During a drag the flag stays set; endDragging clears it together with dragging_.
    if (!dragging_) tracking_ = false;
}

void UIScrollView::startDragging(bool byDriver) {
    dragWillBegin();
    tracking_ = dragging_ = true;
    draggedByDriver_ = byDriver;
    // Pushed once per drag and popped by endDragging or the destructor; an unmatched push would
    // leave the loop in this mode.
    NSRunLoop::mainRunLoop().pushMode(UITrackingRunLoopMode);
    if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
}

void UIScrollView::moveContent(CGPoint fingerDelta) {
    CGPoint offset = contentOffset();
    // The content follows the finger, so the offset goes the other way: a finger moving down 10
    // points takes an offset of 50 to 40.
    if (canScrollHorizontally()) offset.x -= fingerDelta.x;
    if (canScrollVertically()) offset.y -= fingerDelta.y;
    // With bouncing on, the content may be dragged past its edges and is brought back after the
    // release.
    if (!bounces_) offset = clampedContentOffset(offset);
    setBounds(CGRect{offset, bounds().size});
}

CGPoint UIScrollView::restingOffset(CGPoint velocity) const {
    const CGPoint offset = contentOffset();
    if (!pagingEnabled_) {
        // The distance coasted per unit of speed when each millisecond keeps decelerationRate_ of
        // the speed, summed as a geometric series. A rate of 0.998 gives 0.499, so 1000 points per
        // second carries 499 points. The rate must be below 1.
        const CGFloat carry = decelerationRate_ / (1 - decelerationRate_) / 1000;
        return clampedContentOffset({offset.x + velocity.x * carry, offset.y + velocity.y * carry});
    }
    const CGSize page = bounds().size;
    // A release with speed goes on to the next page in its direction; one without, to the nearest.
    auto snap = [](CGFloat at, CGFloat speed, CGFloat pageLength, CGFloat last) {
        if (pageLength <= 0) return at;
        const CGFloat position = at / pageLength;
        // With pages of 320, an offset of 400 is position 1.25: forward speed goes to page 2,
        // backward speed or none to page 1. The small margins keep rounding noise at a page
        // boundary from counting as a page.
        const CGFloat index = speed > 0 ? std::floor(position + 1e-6) + 1
                              : speed < 0 ? std::ceil(position - 1e-6) - 1
                                          : std::round(position);
        // Rounding the last index up keeps a partial last page reachable: a furthest offset of 700
        // allows index 3, or 960, which the clamp below brings back to 700.
        return std::clamp<CGFloat>(index, 0, std::ceil(last / pageLength - 1e-6)) * pageLength;
    };
    const CGPoint most = maximumContentOffset();
    return clampedContentOffset(
        {snap(offset.x, velocity.x, page.width, std::max<CGFloat>(0, most.x)),
         snap(offset.y, velocity.y, page.height, std::max<CGFloat>(0, most.y))});
}

void UIScrollView::endDragging(CGPoint fingerVelocity) {
    // Finger speed becomes content speed by a change of sign, and an axis that cannot scroll gets
    // none.
    const CGPoint velocity{canScrollHorizontally() ? -fingerVelocity.x : 0, canScrollVertically() ? -fingerVelocity.y : 0};
    const CGPoint offset = contentOffset();
    const CGPoint proposed = restingOffset(velocity);
    CGPoint target = proposed;
    // The delegate gets points per millisecond and may rewrite target. Whether it did decides
    // below if the resting place is worked out afresh.
    if (auto d = delegate()) d->scrollViewWillEndDragging(*this, {velocity.x / 1000, velocity.y / 1000}, target);
    const bool targetChosenByDelegate = target != proposed;

    // The drag is over before the delegate hears so, and it may begin another from the callback;
    // the check of dragging_ below then leaves the new drag alone.
    dragging_ = tracking_ = false;
    draggedByDriver_ = false;
    NSRunLoop::mainRunLoop().popMode();
    const bool willDecelerate = target != offset || isOutsideValidRange(offset);
    if (auto d = delegate()) d->scrollViewDidEndDragging(*this, willDecelerate);
    if (!willDecelerate || dragging_) return;

    // The delegate may have changed the insets on release (a refresh header that stays in view), which
    // moves where the content comes to rest.
    target = targetChosenByDelegate ? clampedContentOffset(target) : restingOffset(velocity);
    // Read again, because the callbacks above may have moved the content.
    const CGPoint from = contentOffset();
    const double speed = std::hypot(velocity.x, velocity.y);
    const double distance = std::hypot(target.x - from.x, target.y - from.y);
    // easeOut sets off at 3 × distance / duration, so this duration makes the slow-down start at
    // the release speed: 499 points at 1000 per second take about 1.5 seconds. A release without
    // speed, such as a return from past the edge, takes the fixed time.
    const double duration =
        speed > 0 ? std::clamp(3 * distance / speed, kShortestSlowDown, kLongestSlowDown) : kAnimationDuration;
    decelerating_ = true;
    if (auto d = delegate()) d->scrollViewWillBeginDecelerating(*this);
    // The delegate may have stopped the slow-down in the callback, for instance by setting the
    // offset, which clears the flag.
    if (decelerating_) startMotion(Motion::Decelerate, target, duration, zoomScale_);
}

void UIScrollView::handlePan(UIPanGestureRecognizer& pan) {
    const auto me = sharedAs<UIScrollView>();
    switch (pan.state()) {
        case UIGestureRecognizerState::Began:
            startDragging(false);
            // The travel needed to recognize the pan becomes the baseline, so the content does not
            // jump by it when the drag starts.
            lastPanTranslation_ = pan.translationInView(me);
            break;
        case UIGestureRecognizerState::Changed: {
            // dragBy moves the content itself, so acting on the pan here too would count a
            // driver's move twice.
            if (!dragging_ || draggedByDriver_) break;
            const CGPoint t = pan.translationInView(me);
            const CGPoint delta{t.x - lastPanTranslation_.x, t.y - lastPanTranslation_.y};
            lastPanTranslation_ = t;
            moveContent(delta);
            break;
        }
        case UIGestureRecognizerState::Ended:
            if (dragging_ && !draggedByDriver_) endDragging(pan.velocityInView(me));
            break;
        case UIGestureRecognizerState::Cancelled:
            // A cancelled drag ends like a release without speed, so content past an edge still
            // returns.
            if (dragging_ && !draggedByDriver_) endDragging(CGPointZero);
            break;
        default: break;
    }
}

// Zooming

std::shared_ptr<UIView> UIScrollView::viewForZooming() {
    const auto d = delegate();
    return d ? d->viewForZoomingInScrollView(*this) : nullptr;
}

void UIScrollView::applyZoomScale(CGFloat scale) {
    const auto view = viewForZooming();
    if (!view) return;
    zoomScale_ = scale;
    // The transform scales about the centre and leaves the view's bounds unscaled. Moving the
    // centre to half the scaled size keeps the top left at the content's origin: 400 × 300 at
    // scale 2 is centred at (400, 300) in content of 800 × 600.
    view->setTransform(CGAffineTransformMakeScale(scale, scale));
    const CGSize size = view->bounds().size;
    view->setCenter({size.width * scale / 2, size.height * scale / 2});
    setContentSize({size.width * scale, size.height * scale});
    zoomScaleDidChange();
    if (auto d = delegate()) d->scrollViewDidZoom(*this);
}

// The offset after zooming to scale that keeps the content point under anchor (in the bounds, relative
// to their top left) where it is.
CGPoint UIScrollView::offsetForZoom(CGFloat scale, CGPoint anchorInBounds) const {
    const CGPoint offset = contentOffset();
    // Going from scale 1 to 2 with offset 100 and anchor 160, content point 260 moves to 520, so
    // the new offset is 360.
    const CGFloat ratio = scale / zoomScale_;
    return {(offset.x + anchorInBounds.x) * ratio - anchorInBounds.x, (offset.y + anchorInBounds.y) * ratio - anchorInBounds.y};
}

void UIScrollView::zoomTo(CGFloat scale, CGPoint offset, bool animated) {
    decelerating_ = false;
    stopMotion();
    if (!animated) {
        // The scale goes first because it sets the content size that the offset is then clamped
        // against.
        applyZoomScale(scale);
        setBounds(CGRect{clampedContentOffset(offset), bounds().size});
        return;
    }
    startMotion(Motion::Zoom, offset, kAnimationDuration, scale);
}

void UIScrollView::setZoomScale(CGFloat scale) { setZoomScale(scale, false); }

void UIScrollView::setZoomScale(CGFloat scale, bool animated) {
    const auto view = viewForZooming();
    if (!view) return;
    // The inner max keeps the limits in order for std::clamp; a maximum below the minimum yields
    // the minimum.
    scale = std::clamp(scale, minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
    const CGSize size = bounds().size;
    CGPoint offset = offsetForZoom(scale, {size.width / 2, size.height / 2});
    const CGSize zoomed{view->bounds().size.width * scale, view->bounds().size.height * scale};
    // Clamped against the size the content will have, not the one it has.
    offset.x = std::clamp(offset.x, -contentInset_.left,
                          std::max(-contentInset_.left, zoomed.width + contentInset_.right - size.width));
    offset.y = std::clamp(offset.y, -contentInset_.top,
                          std::max(-contentInset_.top, zoomed.height + contentInset_.bottom - size.height));
    zoomTo(scale, offset, animated);
}

void UIScrollView::zoomToRect(CGRect rect, bool animated) {
    const auto view = viewForZooming();
    if (!view || rect.size.width <= 0 || rect.size.height <= 0) return;
    const CGSize size = bounds().size;
    // The smaller ratio makes the whole rect fit: 100 × 100 in bounds of 320 × 480 gives 3.2
    // before the limits apply.
    CGFloat scale = std::min(size.width / rect.size.width, size.height / rect.size.height);
    scale = std::clamp(scale, minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
    const CGSize zoomed{view->bounds().size.width * scale, view->bounds().size.height * scale};
    // The rect is in the zoomed view's unscaled coordinates. A middle at x 200 and scale 3.2 lands
    // at 640, and an offset of 480 centres it in a width of 320.
    CGPoint offset{CGRectGetMidX(rect) * scale - size.width / 2, CGRectGetMidY(rect) * scale - size.height / 2};
    offset.x = std::clamp(offset.x, -contentInset_.left,
                          std::max(-contentInset_.left, zoomed.width + contentInset_.right - size.width));
    offset.y = std::clamp(offset.y, -contentInset_.top,
                          std::max(-contentInset_.top, zoomed.height + contentInset_.bottom - size.height));
    zoomTo(scale, offset, animated);
}

void UIScrollView::handlePinch(UIPinchGestureRecognizer& pinch) {
    const auto view = viewForZooming();
    if (!view) return;
    const auto me = sharedAs<UIScrollView>();
    switch (pinch.state()) {
        case UIGestureRecognizerState::Began:
            decelerating_ = false;
            stopMotion();
            zooming_ = true;
            // The recognizer's scale is relative to the start of the pinch, so starting at 2 and
            // spreading by 1.5 gives 3, within the limits.
            pinchStartScale_ = zoomScale_;
            if (auto d = delegate()) d->scrollViewWillBeginZooming(*this, view);
            [[fallthrough]];
        case UIGestureRecognizerState::Changed: {
            const CGFloat scale = std::clamp(pinchStartScale_ * pinch.scale(), minimumZoomScale_,
                                             std::max(minimumZoomScale_, maximumZoomScale_));
            const CGPoint at = pinch.locationInView(me);
            // A location in this view includes the offset; taking it off leaves the place within
            // the visible area.
            const CGPoint anchor{at.x - contentOffset().x, at.y - contentOffset().y};
            // Must come before applyZoomScale, which overwrites the old scale that the ratio is
            // taken from.
            const CGPoint offset = offsetForZoom(scale, anchor);
            applyZoomScale(scale);
            setBounds(CGRect{clampedContentOffset(offset), bounds().size});
            break;
        }
        case UIGestureRecognizerState::Ended:
        case UIGestureRecognizerState::Cancelled:
            zooming_ = false;
            if (auto d = delegate()) d->scrollViewDidEndZooming(*this, view, zoomScale_);
            break;
        default: break;
    }
}

// Scroll to top

bool UIScrollView::scrollToTop() {
    // The delegate can refuse; without one the scroll goes ahead.
    if (auto d = delegate(); d && !d->scrollViewShouldScrollToTop(*this)) return false;
    decelerating_ = false;
    stopMotion();
    const CGPoint top{contentOffset().x, -contentInset_.top};
    // Already at the top, so the delegate is told at once instead of after a motion.
    if (top == contentOffset()) {
        if (auto d = delegate()) d->scrollViewDidScrollToTop(*this);
    } else {
        startMotion(Motion::ScrollToTop, top, kAnimationDuration, zoomScale_);
    }
    return true;
}

std::shared_ptr<UIScrollView> UIScrollView::scrollToTopForStatusBarTap(const std::shared_ptr<UIWindow>& window) {
    const auto w = window ? window : UIApplication::sharedApplication()->keyWindow();
    if (!w) return nullptr;
    std::vector<std::shared_ptr<UIScrollView>> candidates;
    const CGRect screen = w->bounds();
    std::function<void(const std::shared_ptr<UIView>&)> visit = [&](const std::shared_ptr<UIView>& view) {
        // A hidden or nearly transparent view rules out its whole subtree.
        if (view->isHidden() || view->alpha() < 0.01) return;
        if (auto scroll = std::dynamic_pointer_cast<UIScrollView>(view); scroll && scroll->scrollsToTop_) {
            // Scroll views that lie wholly outside the window do not compete.
            const CGRect shown = scroll->convertRectToView(scroll->bounds(), w);
            if (CGRectIntersectsRect(shown, screen)) candidates.push_back(scroll);
        }
        for (const auto& subview : view->subviews()) visit(subview);
    };
    visit(w);
    // With several candidates the tap is ambiguous and none scrolls. The result is also null when
    // the one candidate's delegate refuses.
    if (candidates.size() != 1) return nullptr;
    return candidates.front()->scrollToTop() ? candidates.front() : nullptr;
}

// Motion on the clock

void UIScrollView::startMotion(Motion motion, CGPoint to, double duration, CGFloat toScale) {
    stopMotion();
    motion_ = motion;
    motionFrom_ = contentOffset();
    motionTo_ = to;
    motionFromScale_ = zoomScale_;
    motionToScale_ = toScale;
    motionStart_ = Clock::current()->now();
    motionDuration_ = duration;
    // The repeating timer holds a weak reference, so a motion does not keep the scroll view alive.
    std::weak_ptr<UIScrollView> weak = sharedAs<UIScrollView>();
    motionTimer_ = NSTimer::timerWithTimeInterval(kStepInterval, true, [weak](NSTimer&) {
        if (auto self = weak.lock()) self->stepMotion();
    });
    // The common modes keep the steps coming while a drag elsewhere has the loop in the tracking
    // mode.
    NSRunLoop::mainRunLoop().addTimer(motionTimer_, NSRunLoopCommonModes);
}

void UIScrollView::stepMotion() {
    if (motion_ == Motion::None) return;
    // Progress comes from the clock, not from counting steps, so a late step catches up. One
    // within the tolerance of the end counts as the last.
    const double elapsed = Clock::current()->now() - motionStart_;
    const double t = motionDuration_ <= 0 || elapsed >= motionDuration_ - NSRunLoop::dueTolerance
                         ? 1.0
                         : elapsed / motionDuration_;
    const double eased = t >= 1 ? 1.0 : easeOut(t);
    if (motion_ == Motion::Zoom) applyZoomScale(lerp(motionFromScale_, motionToScale_, eased));
    // Halfway through the time, a scroll from 0 to 100 stands at 87.5.
    setBounds(CGRect{{lerp(motionFrom_.x, motionTo_.x, eased), lerp(motionFrom_.y, motionTo_.y, eased)}, bounds().size});
    if (t >= 1) finishMotion();
}

void UIScrollView::stopMotion() {
    // Tells the delegate nothing and leaves decelerating_ to the caller, so an interrupted motion
    // ends silently.
    if (motionTimer_) motionTimer_->invalidate();
    motionTimer_.reset();
    motion_ = Motion::None;
}

void UIScrollView::finishMotion() {
    // Remembered before stopMotion clears it. Because the state is cleared before the delegate is
    // told, a callback can start a new motion without its being stopped here.
    const Motion finished = motion_;
    stopMotion();
    const auto d = delegate();
    switch (finished) {
        case Motion::Scroll:
            if (d) d->scrollViewDidEndScrollingAnimation(*this);
            break;
        case Motion::ScrollToTop:
            if (d) d->scrollViewDidScrollToTop(*this);
            break;
        case Motion::Decelerate:
            decelerating_ = false;
            if (d) d->scrollViewDidEndDecelerating(*this);
            break;
        case Motion::Zoom:
            if (d) d->scrollViewDidEndZooming(*this, viewForZooming(), zoomScale_);
            break;
        case Motion::None: break;
    }
}
