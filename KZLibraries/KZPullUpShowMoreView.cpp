#include "KZLibraries/KZPullUpShowMoreView.h"

#include "platform/foundation/NSBundle.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UILabel.h"

void KZPullUpShowMoreView::makeParts() {
    if (textLabel_) return;
    activityView_ = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::Gray);
    activityView_->setHidesWhenStopped(true);
    textLabel_ = std::make_shared<UILabel>(bounds());
    textLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    textLabel_->setBackgroundColor(UIColor::clearColor());
    textLabel_->setTextColor(UIColor::blackColor());
    textLabel_->setFont(UIFont::systemFontOfSize(14));
    textLabel_->setTextAlignment(NSTextAlignment::Center);
    textLabel_->setText(NSBundle::mainBundle()->localizedStringForKey("LoadMore", std::string()));
    addSubview(activityView_);
    addSubview(textLabel_);
    placeParts();
}

void KZPullUpShowMoreView::placeParts() {
    const CGRect b = bounds();
    activityView_->setCenter({CGRectGetMidX(b), CGRectGetMidY(b)});
}

const std::shared_ptr<UILabel>& KZPullUpShowMoreView::textLabel() {
    makeParts();
    return textLabel_;
}

const std::shared_ptr<UIActivityIndicatorView>& KZPullUpShowMoreView::activityView() {
    makeParts();
    return activityView_;
}

void KZPullUpShowMoreView::layoutSubviews() {
    KZView::layoutSubviews();
    makeParts();
    placeParts();
}

void KZPullUpShowMoreView::willMoveToSuperview(const std::shared_ptr<UIView>& newSuperview) {
    KZView::willMoveToSuperview(newSuperview);
    if (newSuperview) makeParts();
}

void KZPullUpShowMoreView::startLoading() {
    makeParts();
    if (!activityView_->isAnimating()) activityView_->startAnimating();
    textLabel_->setHidden(true);
}

void KZPullUpShowMoreView::stopLoading() {
    makeParts();
    if (activityView_->isAnimating()) activityView_->stopAnimating();
    textLabel_->setHidden(false);
}
