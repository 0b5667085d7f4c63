/*
 * Shows one picture at a time as the layer's contents: the plain or highlighted image, or the
 * current animation frame. The setters go through updateContents, which does nothing while timer_
 * is set, so timer_ also marks a running animation. Each tick works out its frame from the time
 * elapsed since the start, not from a count of ticks, so a late tick skips frames and the
 * animation keeps its pace.
 */
#include "platform/uikit/UIImageView.h"

#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSTimer.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"

namespace {

constexpr double kDefaultFrameTime = 1.0 / 30;
// Times near 1.5e9 s carry errors of some 1e-7 s: a frame due within this share of a frame is shown.
constexpr double kFrameTolerance = 1e-3;

}  // namespace

void UIImageView::initWithFrame(CGRect frame) {
    UIView::initWithFrame(frame);
    setUserInteractionEnabled(false);
    setOpaque(false);
}

void UIImageView::initWithImage(std::shared_ptr<UIImage> image) {
    initWithImageHighlightedImage(std::move(image), nullptr);
}

void UIImageView::initWithImageHighlightedImage(std::shared_ptr<UIImage> image,
                                                std::shared_ptr<UIImage> highlightedImage) {
    initWithFrame(image ? CGRectMake(0, 0, image->size().width, image->size().height) : CGRectZero);
    image_ = std::move(image);
    highlightedImage_ = std::move(highlightedImage);
    updateContents();
}

UIImageView::~UIImageView() {
    // The timer repeats and was handed to the run loop, so it is invalidated and not just
    // released.
    if (timer_) timer_->invalidate();
}

void UIImageView::setImage(std::shared_ptr<UIImage> image) {
    image_ = std::move(image);
    updateContents();
}

void UIImageView::setHighlightedImage(std::shared_ptr<UIImage> image) {
    highlightedImage_ = std::move(image);
    updateContents();
}

void UIImageView::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    updateContents();
}

void UIImageView::setAnimationImages(std::vector<std::shared_ptr<UIImage>> images) {
    // A new list given during an animation keeps the old start time and frame time until
    // startAnimating is called again.
    animationImages_ = std::move(images);
    if (animationImages_.empty()) stopAnimating();
}

void UIImageView::startAnimating() {
    if (animationImages_.empty()) return;
    if (timer_) timer_->invalidate();
    // Ten pictures over 2 s give 0.2 s each; without a positive duration each gets a thirtieth of
    // a second.
    const double frameTime = animationDuration_ > 0 ? animationDuration_ / static_cast<double>(animationImages_.size())
                                                    : kDefaultFrameTime;
    animationStart_ = Clock::current()->now();
    std::weak_ptr<UIImageView> weakSelf = std::static_pointer_cast<UIImageView>(weak_from_this().lock());
    timer_ = NSTimer::timerWithTimeInterval(frameTime, true, [weakSelf](NSTimer&) {
        if (auto self = weakSelf.lock()) self->showFrameAt(Clock::current()->now());
    });
    // Frames go on while a scroll view is dragged, as on the phone.
    NSRunLoop::mainRunLoop().addTimer(timer_, NSRunLoopCommonModes);
    // Shown directly, since updateContents holds back once timer_ is set, and at once, since the
    // first tick comes a frame later.
    showPicture(animationImages_.front());
}

void UIImageView::stopAnimating() {
    if (!timer_) return;
    timer_->invalidate();
    // Must be cleared before updateContents, which would otherwise leave the last frame in place.
    timer_.reset();
    updateContents();
}

void UIImageView::showFrameAt(double now) {
    if (animationImages_.empty() || !timer_) return stopAnimating();
    const auto count = static_cast<long long>(animationImages_.size());
    // The tolerance keeps rounding from showing a frame twice: 2.999997 frames elapsed counts as
    // 3, not 2.
    const auto frame = static_cast<long long>(std::floor((now - animationStart_) / timer_->timeInterval() + kFrameTolerance));
    // Four pictures repeated twice stop at frame 8; before that, frame 5 shows picture 1. A repeat
    // count of 0 goes on until stopped.
    if (animationRepeatCount_ > 0 && frame >= count * animationRepeatCount_) return stopAnimating();
    showPicture(animationImages_[static_cast<size_t>(frame % count)]);
}

void UIImageView::updateContents() {
    if (timer_) return;   // the running animation owns the contents
    showPicture(highlighted_ && highlightedImage_ ? highlightedImage_ : image_);
}

void UIImageView::showPicture(const std::shared_ptr<UIImage>& picture) {
    layer()->setContents(picture);
    if (picture) layer()->setContentsScale(picture->scale());
    setNeedsDisplay();
}

CGSize UIImageView::sizeThatFits(CGSize /*size*/) const {
    // The same choice as in updateContents; animation frames do not affect the size.
    const auto& shown = highlighted_ && highlightedImage_ ? highlightedImage_ : image_;
    return shown ? shown->size() : CGSizeZero;
}
