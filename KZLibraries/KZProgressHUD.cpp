#include "KZLibraries/KZProgressHUD.h"

#include <utility>

#include "platform/uikit/UIScreen.h"

namespace {

// Main thread only, like the HUD, so a plain slot does; tests empty it between them.
std::shared_ptr<KZProgressHUD>& sharedSlot() {
    static std::shared_ptr<KZProgressHUD> shared;
    return shared;
}

}  // namespace

std::shared_ptr<KZProgressHUD> KZProgressHUD::sharedHUD() {
    auto& shared = sharedSlot();
    if (!shared) {
        shared = make<KZProgressHUD>(&KZProgressHUD::initWithFrame, UIScreen::mainScreen()->bounds());
        shared->setMaskType(kMaskTypeBlack);
    }
    return shared;
}

void KZProgressHUD::resetForTesting() {
    const auto hud = std::exchange(sharedSlot(), nullptr);
    if (!hud) return;
    // Left as a finished dismissal leaves it: while shown, it and the overlay it sits on hold each other.
    hud->releaseContentViews();
    hud->KZMaskView::dismiss();
}

std::shared_ptr<KZProgressHUD> KZProgressHUD::showWithTips(const std::string& tips) {
    auto hud = sharedHUD();
    hud->setTips(tips);
    hud->show();
    return hud;
}

void KZProgressHUD::dismissSharedHUD() { sharedHUD()->dismiss(); }

std::shared_ptr<UILabel> KZProgressHUD::tipsLabel() {
    if (!tipsLabel_) tipsLabel_ = makeTipsLabel(CGRectMake(5, 65, 190, 40), 2);
    return tipsLabel_;
}

std::shared_ptr<UIActivityIndicatorView> KZProgressHUD::activityIndicatorView() {
    if (!activityIndicatorView_) {
        activityIndicatorView_ = make<UIActivityIndicatorView>(&UIActivityIndicatorView::initWithActivityIndicatorStyle,
                                                                UIActivityIndicatorViewStyle::White);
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
    beginShowing();
    // The mask view first: its positioning builds the box and turns it, and the pop-in scales that.
    KZMaskView::show();
    activityIndicatorView()->startAnimating();
    tipsLabel()->setText(tips_);
    auto content = contentView();
    content->setTransform(CGAffineTransformScale(content->transform(), 1.1, 1.1));
    popIn(content, UIViewAnimationOptionAllowUserInteraction | UIViewAnimationOptionBeginFromCurrentState,
          [](const CGAffineTransform& transform) { return CGAffineTransformScale(transform, 1 / 1.1, 1 / 1.1); }, nullptr);
}

void KZProgressHUD::dismiss() {
    fadeOut(UIViewAnimationOptionLayoutSubviews | UIViewAnimationOptionAllowUserInteraction |
                UIViewAnimationOptionBeginFromCurrentState,
            [](const CGAffineTransform& transform) { return CGAffineTransformScale(transform, 1.1, 1.1); });
}

void KZProgressHUD::releaseContentViews() {
    KZHUDView::releaseContentViews();
    removeAndRelease(activityIndicatorView_);
}
