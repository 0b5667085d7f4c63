/*
 * Shows a waiting animation and drives it from a single repeating timer. start() builds the
 * pointers when the list is empty and sets the timer going; tick() then moves one shared clock on
 * and works out each pointer's angle from that clock and the pointer's tag, so a pointer keeps no
 * progress of its own. stop() ends the timer but leaves the pointers in place for the next start.
 * initWithFrame() has to run first, because tick() uses the tween helper made there.
 */
#include "common/PointerLoadingView.h"

#include <algorithm>
#include <numbers>

#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSTimer.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIImageView.h"

PointerLoadingView::~PointerLoadingView() {
    // The timer's block holds the view weakly, so the view can go while the timer still runs;
    // without this the run loop would keep firing a repeating timer that has nothing left to turn.
    if (timer_ && timer_->isValid()) timer_->invalidate();
}

void PointerLoadingView::initWithFrame(CGRect frame) {
    KZView::initWithFrame(frame);
    setBackgroundColor(UIColor::clearColor());
    tweenUtils_ = KZTweenUtils::tween();
}

void PointerLoadingView::removeFromSuperview() {
    stop();
    KZView::removeFromSuperview();
}

std::shared_ptr<PointerLoadingView> PointerLoadingView::loadingInView(const std::shared_ptr<UIView>& view) {
    const CGSize size = view ? view->bounds().size : CGSizeZero;
    // Half of 40 is taken off the middle: a 320 × 480 view gives the origin (140, 220). Without a
    // view the size is zero and the origin is (-20, -20).
    auto loading = make<PointerLoadingView>(&PointerLoadingView::initWithFrame,
                                            CGRectMake(size.width / 2 - 20, size.height / 2 - 20, 40, 40));
    loading->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
                                 UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
    return loading;
}

void PointerLoadingView::makePointers() {
    const auto image = UIImage::imageNamed(loadingStyle_ == 0 ? "loading_pointer" : "loading_pointer_white");
    const CGSize imageSize = image ? image->size() : CGSizeZero;
    const CGRect bounds = this->bounds();
    for (int i = 0; i < kPointerCount; ++i) {
        auto pointer = make<KZView>(&KZView::initWithFrame, CGRectMake(0, 0, imageSize.width, imageSize.height));
        pointer->setBackgroundColor(UIColor::clearColor());
        pointer->setTag(i);
        auto imageView = make<UIImageView>(&UIImageView::initWithFrame, pointer->bounds());
        imageView->setImage(image);
        imageView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        // Sizes run from 1 for tag 0 down to 0.125 for tag 7. The scale goes on the image view
        // inside, because tick() replaces the pointer's own transform and would wipe it out.
        const double scale = 1 - 0.125 * i;
        imageView->setTransform(CGAffineTransformMakeScale(scale, scale));
        pointer->addSubview(imageView);
        // The pivot lies half the loading view's height below the pointer's top, so that a pointer
        // whose pivot sits on the centre hangs from the top edge and turns around the centre.
        if (imageSize.height > 0) {
            // Anchor points are fractions of the layer's own height: in a view 40 high, an image
            // 10 high gets 40 / 20 = 2, which is 20 points below its top. An image without height
            // is skipped, as it would divide by zero.
            pointer->layer()->setAnchorPoint(CGPointMake(0.5, bounds.size.height / (2 * imageSize.height)));
        }
        pointer->setCenter(CGPointMake(CGRectGetMidX(bounds), CGRectGetMidY(bounds)));
        addSubview(pointer);
        pointerList_.push_back(pointer);
    }
}

void PointerLoadingView::start() {
    if (isAnimating()) return;
    currentTime_ = 0;
    if (pointerList_.empty()) makePointers();

    std::weak_ptr<PointerLoadingView> weakSelf = sharedAs<PointerLoadingView>();
    timer_ = NSTimer::scheduledTimerWithTimeInterval(kTickInterval, true, [weakSelf](NSTimer& timer) {
        if (auto self = weakSelf.lock()) self->tick(timer);
    });
    NSRunLoop::currentRunLoop().addTimer(timer_, NSRunLoopCommonModes);
}

void PointerLoadingView::tick(NSTimer& /*timer*/) {
    currentTime_ += kTickInterval;
    // With y running downwards a positive angle turns clockwise. The direction is read on each
    // tick, so a change shows at once in a running animation.
    const float change = static_cast<float>(loadingDirection_ == 1 ? -2 * std::numbers::pi : 2 * std::numbers::pi);
    for (const auto& pointer : pointerList_) {
        // At 1.0 s pointer 3 is at 1.0 - 0.36 = 0.64 of its turn. The last pointer runs from 0.84
        // s to 1.84 s, so all of them have finished before the cycle ends; a full turn looks the
        // same as none, and the jump back to 0 does not show.
        const double t = std::clamp(currentTime_ - kPointerDelay * pointer->tag(), 0.0, 1.0);
        const float angle = tweenUtils_->sineEaseOutWithT(static_cast<float>(t), 0, change, 1);
        pointer->setTransform(CGAffineTransformMakeRotation(angle));
    }
    // A running sum of 0.02 drifts off 2; half a step of slack keeps the cycle at exactly 100 steps.
    if (currentTime_ >= kCycleDuration - kTickInterval / 2) currentTime_ = 0;
}

void PointerLoadingView::stop() {
    if (timer_ && timer_->isValid()) timer_->invalidate();
    timer_.reset();
}

bool PointerLoadingView::isAnimating() const { return timer_ && timer_->isValid(); }

void PointerLoadingView::setLoadingStyle(int style) {
    // The image is chosen when the pointers are made, so those of the old style must go. The list
    // is emptied along with the views because start() builds new pointers only when it finds the
    // list empty.
    if (style != loadingStyle_ && !pointerList_.empty()) {
        for (const auto& view : subviews()) view->removeFromSuperview();
        pointerList_.clear();
    }
    loadingStyle_ = style;
}
