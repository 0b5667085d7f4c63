/*
 * Builds the box of a HUD on demand, moves it in and out, and takes it apart again. The box starts
 * transparent; popIn brings it to full opacity, and fadeOut takes it back to zero before its
 * completion drops the views and dismisses the mask. Since the views are released then, the next
 * call of a getter builds new ones.
 */
#include "KZLibraries/KZHUDView.h"

#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/uikit/CALayer.h"

std::shared_ptr<UIView> KZHUDView::contentView() {
    if (!contentView_) {
        contentView_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 200, 110));
        contentView_->layer()->setCornerRadius(8);
        contentView_->setClipsToBounds(true);
        contentView_->setAlpha(0);
        contentView_->setBackgroundColor(UIColor::clearColor());
        // The black is a view of its own at 0.75, because an alpha on the box would fade the text
        // too. It goes in first, so labels added later lie above it.
        auto backing = make<UIView>(&UIView::initWithFrame, contentView_->bounds());
        backing->setBackgroundColor(UIColor::blackColor());
        backing->setAlpha(0.75);
        contentView_->addSubview(backing);
        addSubview(contentView_);
    }
    return contentView_;
}

std::shared_ptr<UILabel> KZHUDView::makeTipsLabel(CGRect frame, int numberOfLines) {
    auto label = make<UILabel>(&UILabel::initWithFrame, frame);
    label->setBackgroundColor(UIColor::clearColor());
    label->setTextColor(UIColor::whiteColor());
    label->setFont(UIFont::systemFontOfSize(16));
    label->setTextAlignment(NSTextAlignment::Center);
    label->setLineBreakMode(NSLineBreakMode::ByTruncatingTail);
    label->setNumberOfLines(numberOfLines);
    contentView()->addSubview(label);
    return label;
}

void KZHUDView::animateContent(const std::shared_ptr<UIView>& content, double duration, UIViewAnimationOptions options,
                               const TransformStep& step, double alpha, std::function<void(bool)> completion) {
    UIView::animateWithDuration(
        duration, 0, options,
        [content, step, alpha] {
            // The step gets the transform read as the block runs, so a rotation set by
            // onPositionChanged is there for it to build on.
            content->setTransform(step(content->transform()));
            content->setAlpha(alpha);
        },
        std::move(completion));
}

void KZHUDView::popIn(const std::shared_ptr<UIView>& content, UIViewAnimationOptions options, const TransformStep& settle,
                      std::function<void(bool)> completion) {
    animateContent(content, 0.15, options, settle, 1, std::move(completion));
}

void KZHUDView::fadeOut(UIViewAnimationOptions options, const TransformStep& shrink) {
    // A hidden HUD has nothing to fade; going on would only build views to throw away.
    if (!isVisible()) return;
    auto content = contentView();
    animateContent(content, 0.2, options, shrink, 0, ifStillShowing<KZHUDView>([](const std::shared_ptr<KZHUDView>& self) {
                       self->releaseContentViews();
                       // Qualified, so the mask's own dismiss runs even where a subclass overrides
                       // it.
                       self->KZMaskView::dismiss();
                   }));
}

void KZHUDView::releaseContentViews() {
    removeAndRelease(tipsLabel_);
    removeAndRelease(contentView_);
}

void KZHUDView::onPositionChanged(CGPoint point, double rotateAngle) {
    auto content = contentView();
    // Replaces the whole transform, so a scale left by an animation step goes too.
    content->setTransform(CGAffineTransformMakeRotation(rotateAngle));
    content->setCenter(point);
}
