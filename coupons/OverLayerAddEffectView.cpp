/*
 * Animates one picture in two phases from a repeating timer. startAnimation() starts the zoom;
 * when its time is up zoomTick() swaps the timer for one that calls moveTick(), which ends by
 * taking the view off its parent. Both phases share elapsed_, counted in fixed ticks rather than
 * read from a clock, and timer_, which also marks an animation as running. The end point has to be
 * set before the flight begins, since moveTick() aims at it.
 */
#include "coupons/OverLayerAddEffectView.h"

#include <algorithm>

#include "KZLibraries/Additions/UIImage+KZLibraries.h"
#include "KZLibraries/KZTweenUtils.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSTimer.h"
#include "platform/graphics/CGAffineTransform.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIImageView.h"

namespace {

[[maybe_unused]] const bool registered = Class::registerClass<OverLayerAddEffectView>("OverLayerAddEffectView");

constexpr float kZoomOvershoot = 5;
constexpr double kFadeStep = 0.04;

}  // namespace

OverLayerAddEffectView::~OverLayerAddEffectView() {
    stopTimer();
    if (tween_) tween_->stop();
}

void OverLayerAddEffectView::initWithFrame(CGRect frame) {
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::clearColor());
    makeImageView(KZLibraries::resourceImageNamed("icon_float_trolley_default"));
    tween_ = KZTweenUtils::tween();
}

// Puts the new picture at the stored start point, so the name and the start point can be set in
// either order.
void OverLayerAddEffectView::makeImageView(const std::shared_ptr<UIImage>& image) {
    if (animateImageView_) animateImageView_->removeFromSuperview();
    animateImageView_ = make<UIImageView>(&UIImageView::initWithImage, image);
    animateImageView_->setCenter(startCenterPoint_);
    animateImageView_->setTransform(CGAffineTransformMakeScale(0.5, 0.5));
    addSubview(animateImageView_);
}

void OverLayerAddEffectView::setAnimateImageName(const std::string& name) {
    if (name == animateImageName_) return;
    animateImageName_ = name;
    makeImageView(KZLibraries::resourceImageNamed(name));
}

void OverLayerAddEffectView::setStartCenterPoint(CGPoint point) {
    startCenterPoint_ = point;
    animateImageView_->setCenter(point);
}

void OverLayerAddEffectView::startAnimation() {
    if (timer_) return;
    elapsed_ = 0;
    startTimer(&OverLayerAddEffectView::zoomTick);
}

void OverLayerAddEffectView::startTimer(void (OverLayerAddEffectView::*tick)(NSTimer&)) {
    // The timer holds the view, as a timer holds its target, until the animation is over; it runs in
    // the common modes so that the flight goes on while a list is dragged.
    const auto self = sharedAs<OverLayerAddEffectView>();
    timer_ = NSTimer::timerWithTimeInterval(kTickInterval, true, [self, tick](NSTimer& timer) { ((*self).*tick)(timer); });
    NSRunLoop::mainRunLoop().addTimer(timer_, NSRunLoopCommonModes);
}

// timer_ is emptied before invalidate(), which may release the view held by the timer's closure;
// if that destroys the view, the destructor's own stopTimer() finds nothing left to stop.
void OverLayerAddEffectView::stopTimer() {
    if (!timer_) return;
    const auto timer = std::move(timer_);
    timer->invalidate();
}

void OverLayerAddEffectView::zoomTick(NSTimer& /*timer*/) {
    elapsed_ += kTickInterval;
    // 0.6 / 0.033 is about 18.2, so ticks 1 to 18 zoom and the 19th, at 0.627 s, switches to the
    // flight.
    if (elapsed_ > kZoomDuration) {
        // Stopping this timer drops its hold on the view; self bridges the gap until startTimer()
        // captures the view again.
        const auto self = sharedAs<OverLayerAddEffectView>();
        stopTimer();
        animateImageView_->setTransform(CGAffineTransformMakeScale(1, 1));
        elapsed_ = 0;
        startTimer(&OverLayerAddEffectView::moveTick);
        return;
    }
    const double scale = KZTweenUtils::backEaseOutWithT(static_cast<float>(elapsed_), 0.5f, 0.5f,
                                                        static_cast<float>(kZoomDuration), kZoomOvershoot);
    animateImageView_->setTransform(CGAffineTransformMakeScale(scale, scale));
}

void OverLayerAddEffectView::moveTick(NSTimer& /*timer*/) {
    elapsed_ += kTickInterval;
    if (elapsed_ > kMoveDuration) {
        // The timer may hold the last reference: keep the view until this tick is over.
        const auto self = sharedAs<OverLayerAddEffectView>();
        stopTimer();
        animateImageView_->setCenter(endCenterPoint_);
        removeFromSuperview();
        return;
    }
    const auto t = static_cast<float>(elapsed_);
    const auto d = static_cast<float>(kMoveDuration);
    // x and y follow different easings, so the path bends instead of running straight.
    const double x = KZTweenUtils::quadEaseOutWithT(t, static_cast<float>(startCenterPoint_.x),
                                                    static_cast<float>(endCenterPoint_.x - startCenterPoint_.x), d);
    const double y = KZTweenUtils::backEaseOutWithT(t, static_cast<float>(startCenterPoint_.y),
                                                    static_cast<float>(endCenterPoint_.y - startCenterPoint_.y), d);
    animateImageView_->setCenter(CGPointMake(x, y));
    const double alpha = std::min<double>(animateImageView_->alpha(), 1);
    // Falling 0.04 a tick from full opacity, the picture is gone after about 25 ticks (0.83 s),
    // before the flight ends; max keeps the later ticks at 0.
    animateImageView_->setAlpha(std::max(0.0, alpha - kFadeStep));
    // At the 30th and last moving tick, 0.99 s, the scale is 1 - 0.495 = 0.505.
    const double scale = std::min(1 - 0.5 * elapsed_, 1.0);
    animateImageView_->setTransform(CGAffineTransformMakeScale(scale, scale));
}
