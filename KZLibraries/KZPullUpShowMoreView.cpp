/*
 * Shows a text line while idle and a wheel while the next page loads. The view enters itself in
 * the footer registry at start-up. Initialisation builds both parts, and loading calls then swap
 * which one is seen, so initWithFrame must have run before any other method here touches them.
 */
#include "KZLibraries/KZPullUpShowMoreView.h"

#include "KZLibraries/KZShowMoreViewClass.h"
#include "platform/foundation/NSBundle.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UILabel.h"

namespace {

// Only the side effect of registering matters; it happens during static initialisation.
[[maybe_unused]] const bool registered =
    KZShowMoreViewClass::registerClass<KZPullUpShowMoreView>("KZPullUpShowMoreView");

}  // namespace

void KZPullUpShowMoreView::initWithFrame(CGRect frame) {
    KZView::initWithFrame(frame);
    activityView_ = make<UIActivityIndicatorView>(&UIActivityIndicatorView::initWithActivityIndicatorStyle,
                                                  UIActivityIndicatorViewStyle::Gray);
    // The wheel vanishes by itself when stopped, so stopLoading never hides it explicitly.
    activityView_->setHidesWhenStopped(true);
    textLabel_ = make<UILabel>(&UILabel::initWithFrame, bounds());
    // The label resizes with the view, which is why placeParts moves only the wheel.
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
    // Bounds of 320 by 44 at origin zero put the wheel at (160, 22).
    activityView_->setCenter({CGRectGetMidX(b), CGRectGetMidY(b)});
}

void KZPullUpShowMoreView::layoutSubviews() {
    KZView::layoutSubviews();
    placeParts();
}

void KZPullUpShowMoreView::startLoading() {
    // The check makes repeated calls harmless to a running wheel.
    if (!activityView_->isAnimating()) activityView_->startAnimating();
    textLabel_->setHidden(true);
}

void KZPullUpShowMoreView::stopLoading() {
    if (activityView_->isAnimating()) activityView_->stopAnimating();
    textLabel_->setHidden(false);
}
