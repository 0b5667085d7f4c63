#include "KZLibraries/KZTipsHUD.h"

#include <mutex>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIScreen.h"

KZTipsHUD::~KZTipsHUD() {
    if (dismissTimer_ && dismissTimer_->isValid()) dismissTimer_->invalidate();
}

std::shared_ptr<KZTipsHUD> KZTipsHUD::sharedHUD() {
    static std::once_flag once;
    static std::shared_ptr<KZTipsHUD> shared;
    std::call_once(once, [] {
        shared = std::make_shared<KZTipsHUD>(UIScreen::mainScreen()->bounds());
        shared->setDuration(2.0);
        shared->setMaskType(kMaskTypeNone);
    });
    return shared;
}

void KZTipsHUD::applyTips(const std::shared_ptr<KZTipsHUD>& hud, const std::string& tips, std::shared_ptr<UIImage> icon) {
    hud->setTips(tips);
    hud->setIcon(std::move(icon));
    hud->setDuration(2.0);
    hud->setMaskType(kMaskTypeNone);
    if (!KZLibraries::trim(tips).empty()) hud->show();
}

std::shared_ptr<KZTipsHUD> KZTipsHUD::showWithTips(const std::string& tips) {
    auto hud = sharedHUD();
    applyTips(hud, tips, nullptr);
    return hud;
}

std::shared_ptr<KZTipsHUD> KZTipsHUD::showWithTips(const std::string& tips, int tipsType) {
    std::shared_ptr<UIImage> icon;
    switch (tipsType) {
    case 0: icon = UIImage::imageNamed("KZTipNotify"); break;
    case 1: icon = UIImage::imageNamed("KZTipWarning"); break;
    case 2: icon = UIImage::imageNamed("KZTipError"); break;
    case 3: icon = UIImage::imageNamed("KZTipSuccess"); break;
    default: break;
    }
    auto hud = sharedHUD();
    applyTips(hud, tips, std::move(icon));
    return hud;
}

std::shared_ptr<UIView> KZTipsHUD::contentView() {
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

std::shared_ptr<UILabel> KZTipsHUD::tipsLabel() {
    if (!tipsLabel_) {
        tipsLabel_ = std::make_shared<UILabel>();
        tipsLabel_->setBackgroundColor(UIColor::clearColor());
        tipsLabel_->setTextColor(UIColor::whiteColor());
        tipsLabel_->setFont(UIFont::systemFontOfSize(16));
        tipsLabel_->setTextAlignment(NSTextAlignment::Center);
        tipsLabel_->setLineBreakMode(NSLineBreakMode::ByTruncatingTail);
        tipsLabel_->setNumberOfLines(0);
        contentView()->addSubview(tipsLabel_);
    }
    // Set on every call: a tip shown again while up may gain or lose its icon.
    tipsLabel_->setFrame(icon_ ? CGRectMake(5, 65, 190, 40) : CGRectMake(5, 5, 190, 100));
    return tipsLabel_;
}

std::shared_ptr<UIImageView> KZTipsHUD::iconImageView() {
    if (!iconImageView_) {
        iconImageView_ = std::make_shared<UIImageView>(CGRectMake(86, 25, 28, 28));
        iconImageView_->setBackgroundColor(UIColor::clearColor());
        contentView()->addSubview(iconImageView_);
    }
    return iconImageView_;
}

void KZTipsHUD::invalidateDismissTimer() {
    if (dismissTimer_) dismissTimer_->invalidate();
    dismissTimer_.reset();
}

void KZTipsHUD::show() {
    ++showing_;
    // The previous tip's timer must not cut this tip's appearance short; a new one starts when it ends.
    invalidateDismissTimer();
    tipsLabel()->setText(tips_);
    if (icon_) {
        iconImageView()->setImage(icon_);
    } else if (iconImageView_) {
        iconImageView_->removeFromSuperview();
        iconImageView_.reset();
    }
    auto content = contentView();
    content->setTransform(CGAffineTransformMakeScale(1.1, 1.1));
    KZMaskView::show();

    std::weak_ptr<KZTipsHUD> weakSelf = sharedAs<KZTipsHUD>();
    const uint64_t showing = showing_;
    UIView::animateWithDuration(
        0.15, 0, UIViewAnimationOptionCurveEaseOut,
        [content] {
            content->setTransform(CGAffineTransformIdentity);
            content->setAlpha(1);
        },
        [weakSelf, showing](bool) {
            auto self = weakSelf.lock();
            if (!self || self->showing_ != showing) return;
            self->invalidateDismissTimer();
            // Default mode only: the tip waits while the user drags a scroll view.
            self->dismissTimer_ = NSTimer::timerWithTimeInterval(self->duration_, false, [weakSelf](NSTimer& timer) {
                if (auto hud = weakSelf.lock()) hud->handleDismissTimer(timer);
            });
            NSRunLoop::currentRunLoop().addTimer(self->dismissTimer_, NSDefaultRunLoopMode);
        });
}

void KZTipsHUD::handleDismissTimer(NSTimer& /*timer*/) {
    invalidateDismissTimer();
    dismiss();
}

void KZTipsHUD::dismiss() {
    // A hidden tip has nothing to fade; going on would only build views to throw away.
    if (!isVisible()) return;
    auto content = contentView();
    std::weak_ptr<KZTipsHUD> weakSelf = sharedAs<KZTipsHUD>();
    const uint64_t showing = showing_;
    UIView::animateWithDuration(
        0.2, 0, UIViewAnimationOptionCurveEaseIn,
        [content] {
            content->setTransform(CGAffineTransformMakeScale(0.9, 0.9));
            content->setAlpha(0);
        },
        [weakSelf, showing](bool) {
            auto self = weakSelf.lock();
            if (!self || self->showing_ != showing) return;
            if (self->iconImageView_) self->iconImageView_->removeFromSuperview();
            self->iconImageView_.reset();
            if (self->tipsLabel_) self->tipsLabel_->removeFromSuperview();
            self->tipsLabel_.reset();
            if (self->contentView_) self->contentView_->removeFromSuperview();
            self->contentView_.reset();
            self->KZMaskView::dismiss();
        });
}

void KZTipsHUD::onPositionChanged(CGPoint point, double rotateAngle) {
    auto content = contentView();
    content->setTransform(CGAffineTransformMakeRotation(rotateAngle));
    content->setCenter(point);
}
