#include "KZLibraries/KZProgressHUD.h"

#include <mutex>

#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIScreen.h"

std::shared_ptr<KZProgressHUD> KZProgressHUD::sharedHUD() {
    static std::once_flag once;
    static std::shared_ptr<KZProgressHUD> shared;
    std::call_once(once, [] {
        shared = std::make_shared<KZProgressHUD>(UIScreen::mainScreen()->bounds());
        shared->setMaskType(kMaskTypeBlack);
    });
    return shared;
}

std::shared_ptr<KZProgressHUD> KZProgressHUD::showWithTips(const std::string& tips) {
    auto hud = sharedHUD();
    hud->setTips(tips);
    hud->show();
    return hud;
}

void KZProgressHUD::dismissSharedHUD() { sharedHUD()->dismiss(); }

std::shared_ptr<UIView> KZProgressHUD::contentView() {
    if (!contentView_) {
        contentView_ = std::make_shared<UIView>(CGRectMake(0, 0, 200, 110));
        contentView_->layer()->setCornerRadius(8);
        contentView_->setClipsToBounds(true);
        contentView_->setAlpha(0);
        contentView_->setBackgroundColor(UIColor::clearColor());
        auto backing = std::make_shared<UIView>(contentView_->bounds());
        backing->setBackgroundColor(UIColor::blackColor());
        backing->setAlpha(0.75);
        contentView_->addSubview(backing);
        addSubview(contentView_);
    }
    return contentView_;
}

std::shared_ptr<UILabel> KZProgressHUD::tipsLabel() {
    if (!tipsLabel_) {
        tipsLabel_ = std::make_shared<UILabel>(CGRectMake(5, 65, 190, 40));
        tipsLabel_->setBackgroundColor(UIColor::clearColor());
        tipsLabel_->setTextColor(UIColor::whiteColor());
        tipsLabel_->setFont(UIFont::systemFontOfSize(16));
        tipsLabel_->setTextAlignment(NSTextAlignment::Center);
        tipsLabel_->setLineBreakMode(NSLineBreakMode::ByTruncatingTail);
        tipsLabel_->setNumberOfLines(2);
        contentView()->addSubview(tipsLabel_);
    }
    return tipsLabel_;
}

std::shared_ptr<UIActivityIndicatorView> KZProgressHUD::activityIndicatorView() {
    if (!activityIndicatorView_) {
        activityIndicatorView_ = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::White);
        auto content = contentView();
        content->addSubview(activityIndicatorView_);
        const CGSize contentSize = content->bounds().size;
        const CGFloat indicatorHeight = activityIndicatorView_->bounds().size.height;
        // Above the label, in the box's upper part.
        activityIndicatorView_->setCenter(CGPointMake(static_cast<float>(contentSize.width / 2),
                                                      static_cast<float>(contentSize.height / 2 - indicatorHeight / 2 - 10)));
    }
    return activityIndicatorView_;
}

void KZProgressHUD::show() {
    ++showing_;
    KZMaskView::show();
    activityIndicatorView()->startAnimating();
    tipsLabel()->setText(tips_);
    auto content = contentView();
    content->setTransform(CGAffineTransformScale(content->transform(), 1.1, 1.1));
    UIView::animateWithDuration(
        0.15, 0, UIViewAnimationOptionAllowUserInteraction | UIViewAnimationOptionBeginFromCurrentState,
        [content] {
            content->setTransform(CGAffineTransformScale(content->transform(), 1 / 1.1, 1 / 1.1));
            content->setAlpha(1);
        },
        nullptr);
}

void KZProgressHUD::dismiss() {
    // A hidden HUD has nothing to fade; going on would only build views to throw away.
    if (!isVisible()) return;
    auto content = contentView();
    std::weak_ptr<KZProgressHUD> weakSelf = sharedAs<KZProgressHUD>();
    const uint64_t showing = showing_;
    UIView::animateWithDuration(
        0.2, 0,
        UIViewAnimationOptionLayoutSubviews | UIViewAnimationOptionAllowUserInteraction |
            UIViewAnimationOptionBeginFromCurrentState,
        [content] {
            content->setTransform(CGAffineTransformScale(content->transform(), 1.1, 1.1));
            content->setAlpha(0);
        },
        [weakSelf, showing](bool) {
            auto self = weakSelf.lock();
            if (!self || self->showing_ != showing) return;
            if (self->tipsLabel_) self->tipsLabel_->removeFromSuperview();
            self->tipsLabel_.reset();
            if (self->contentView_) self->contentView_->removeFromSuperview();
            self->contentView_.reset();
            if (self->activityIndicatorView_) self->activityIndicatorView_->removeFromSuperview();
            self->activityIndicatorView_.reset();
            self->KZMaskView::dismiss();
        });
}

void KZProgressHUD::onPositionChanged(CGPoint point, double rotateAngle) {
    auto content = contentView();
    content->setTransform(CGAffineTransformMakeRotation(rotateAngle));
    content->setCenter(point);
}
