/*
 * Shows the state of a pull-down refresh with two centred labels and, to their left, an arrow and
 * a wheel that share one spot. The state methods only restyle these parts; canRefresh is the
 * resting state, willRefresh turns the arrow over, and inRefresh swaps it for the wheel. After
 * inRefresh, canRefresh has to come before willRefresh, because it alone brings the arrow back and
 * stops the wheel.
 */
#include "KZLibraries/KZPullDownRefreshView.h"

#include <numbers>

#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "KZLibraries/KZRefreshViewClass.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSDateFormatter.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSTimeZone.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

namespace {

// Initialising this constant is what registers the class under its name; the value itself is not
// read.
[[maybe_unused]] const bool registered =
    KZRefreshViewClass::registerClass<KZPullDownRefreshView>("KZPullDownRefreshView");

constexpr CGSize kLabelSize{181, 23};
constexpr CGFloat kStatusAboveMiddle = 9;
constexpr CGFloat kLastRefreshBelowMiddle = 10;
constexpr CGFloat kWheelLeftOfMiddle = 97;
constexpr double kArrowTurnDuration = 0.2;

std::shared_ptr<UILabel> makeLabel() {
    auto label = make<UILabel>(&UILabel::initWithFrame, CGRect{CGPointZero, kLabelSize});
    label->setBackgroundColor(UIColor::clearColor());
    label->setTextColor(UIColor::grayColor());
    label->setFont(UIFont::systemFontOfSize(14));
    label->setTextAlignment(NSTextAlignment::Center);
    return label;
}

// The stored refresh time on the local clock: shifted by the zone's offset, then written as GMT.
std::string lastRefreshTime() {
    const double stored = NSUserDefaults::standardUserDefaults()->doubleForKey(KZLibraries::kLastRefreshDateKey);
    // The formatter below must stay on GMT, or the zone would be counted twice. A stored 3600 with
    // an offset of 7200 gives 10800, shown as "03:00".
    const NSDate local = NSDate::dateWithTimeIntervalSince1970(stored + NSTimeZone::systemTimeZone().secondsFromGMT());
    NSDateFormatter formatter("HH:mm");
    formatter.setTimeZone(NSTimeZone::GMT());
    return formatter.stringFromDate(local);
}

// The angle is absolute, not added to the current turn, so repeating a state does not turn the
// arrow further.
void turnArrow(const std::shared_ptr<UIImageView>& arrow, CGFloat angle) {
    UIView::animateWithDuration(kArrowTurnDuration, [arrow, angle] {
        arrow->setTransform(angle == 0 ? CGAffineTransformIdentity : CGAffineTransformMakeRotation(angle));
    });
}

}  // namespace

void KZPullDownRefreshView::initWithFrame(CGRect frame) {
    KZView::initWithFrame(frame);
    setBackgroundColor(UIColor::clearColor());
    statusLabel_ = makeLabel();
    lastRefreshLabel_ = makeLabel();
    activityView_ = make<UIActivityIndicatorView>(&UIActivityIndicatorView::initWithActivityIndicatorStyle,
                                                  UIActivityIndicatorViewStyle::Gray);
    activityView_->setHidesWhenStopped(true);
    arrowView_ = make<UIImageView>(&UIImageView::initWithImage, UIImage::imageNamed("refresh_arrow"));
    addSubview(statusLabel_);
    addSubview(lastRefreshLabel_);
    addSubview(activityView_);
    addSubview(arrowView_);
    // Both calls use the four parts, so they must come after all of them are made.
    placeParts();
    canRefresh();
}

void KZPullDownRefreshView::placeParts() {
    const CGRect b = bounds();
    const CGPoint middle{CGRectGetMidX(b), CGRectGetMidY(b)};
    statusLabel_->setCenter({middle.x, middle.y - kStatusAboveMiddle});
    lastRefreshLabel_->setCenter({middle.x, middle.y + kLastRefreshBelowMiddle});
    activityView_->setFrame(CGRectMake(0, 0, 20, 20));
    activityView_->setCenter({middle.x - kWheelLeftOfMiddle, middle.y});
    // Only the centre is set, because a view's frame is not meaningful while it is turned, and
    // layout can happen with the arrow upside down.
    arrowView_->setCenter(activityView_->center());
}

void KZPullDownRefreshView::layoutSubviews() {
    KZView::layoutSubviews();
    placeParts();
}

// Reads the stored time afresh on each call, so a new refresh time must be stored before this runs
// to appear in the label.
void KZPullDownRefreshView::canRefresh() {
    arrowView_->setHidden(false);
    // Stopping is enough to hide the wheel, since hidesWhenStopped is on.
    if (activityView_->isAnimating()) activityView_->stopAnimating();
    statusLabel_->setText(NSLocalizedString("PullDownToRefresh"));
    lastRefreshLabel_->setText(NSString::stringWithFormat("%@: %@", NSLocalizedString("LastRefreshDate"), lastRefreshTime()));
    turnArrow(arrowView_, 0);
}

void KZPullDownRefreshView::willRefresh() {
    statusLabel_->setText(NSLocalizedString("DropToRefresh"));
    turnArrow(arrowView_, std::numbers::pi);
}

void KZPullDownRefreshView::inRefresh() {
    // The arrow keeps its turn while hidden; canRefresh later turns it back.
    arrowView_->setHidden(true);
    activityView_->startAnimating();
    statusLabel_->setText(NSLocalizedString("InRefresh"));
}
