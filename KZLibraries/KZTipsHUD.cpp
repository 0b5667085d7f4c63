#include "KZLibraries/KZTipsHUD.h"

#include <utility>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UIScreen.h"

KZTipsHUD::~KZTipsHUD() {
    if (dismissTimer_ && dismissTimer_->isValid()) dismissTimer_->invalidate();
}

namespace {

// Main thread only, like the HUD, so a plain slot does; tests empty it between them.
std::shared_ptr<KZTipsHUD>& sharedSlot() {
    static std::shared_ptr<KZTipsHUD> shared;
    return shared;
}

}  // namespace

std::shared_ptr<KZTipsHUD> KZTipsHUD::sharedHUD() {
    auto& shared = sharedSlot();
    if (!shared) {
        shared = make<KZTipsHUD>(&KZTipsHUD::initWithFrame, UIScreen::mainScreen()->bounds());
        shared->setDuration(2.0);
        shared->setMaskType(kMaskTypeNone);
    }
    return shared;
}

void KZTipsHUD::resetForTesting() {
    const auto hud = std::exchange(sharedSlot(), nullptr);
    if (!hud) return;
    // Left as a finished dismissal leaves it: while shown, it and the overlay it sits on hold each other.
    hud->releaseContentViews();
    hud->KZMaskView::dismiss();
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

std::shared_ptr<UILabel> KZTipsHUD::tipsLabel() {
    if (!tipsLabel_) tipsLabel_ = makeTipsLabel(CGRectZero, 0);
    // Set on every call: a tip shown again while up may gain or lose its icon.
    tipsLabel_->setFrame(icon_ ? CGRectMake(5, 65, 190, 40) : CGRectMake(5, 5, 190, 100));
    return tipsLabel_;
}

std::shared_ptr<UIImageView> KZTipsHUD::iconImageView() {
    if (!iconImageView_) {
        iconImageView_ = make<UIImageView>(&UIImageView::initWithFrame, CGRectMake(86, 25, 28, 28));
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
    beginShowing();
    // The previous tip's timer must not cut this tip's appearance short; a new one starts when it ends.
    invalidateDismissTimer();
    tipsLabel()->setText(tips_);
    if (icon_) {
        iconImageView()->setImage(icon_);
    } else {
        removeAndRelease(iconImageView_);
    }
    auto content = contentView();
    content->setTransform(CGAffineTransformMakeScale(1.1, 1.1));
    KZMaskView::show();

    popIn(content, UIViewAnimationOptionCurveEaseOut, [](const CGAffineTransform&) { return CGAffineTransformIdentity; },
          ifStillShowing<KZTipsHUD>([](const std::shared_ptr<KZTipsHUD>& self) {
              self->invalidateDismissTimer();
              // Default mode only: the tip waits while the user drags a scroll view.
              std::weak_ptr<KZTipsHUD> weakSelf = self;
              self->dismissTimer_ = NSTimer::timerWithTimeInterval(self->duration_, false, [weakSelf](NSTimer& timer) {
                  if (auto hud = weakSelf.lock()) hud->handleDismissTimer(timer);
              });
              NSRunLoop::currentRunLoop().addTimer(self->dismissTimer_, NSDefaultRunLoopMode);
          }));
}

void KZTipsHUD::handleDismissTimer(NSTimer& /*timer*/) {
    invalidateDismissTimer();
    dismiss();
}

void KZTipsHUD::dismiss() {
    fadeOut(UIViewAnimationOptionCurveEaseIn, [](const CGAffineTransform&) { return CGAffineTransformMakeScale(0.9, 0.9); });
}

void KZTipsHUD::releaseContentViews() {
    removeAndRelease(iconImageView_);
    KZHUDView::releaseContentViews();
}
