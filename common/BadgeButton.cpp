/*
 * Lays a small round label over a button's corner and keeps it in step with a value, colours, font
 * size and frame. The setters store their input and call updateBadge, which creates the label on
 * first use and then reapplies everything, so setters may be called in any order after
 * initWithFrame.
 */
#include "common/BadgeButton.h"

#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/uikit/CABasicAnimation.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/CAMediaTimingFunction.h"

// Fields are written directly, so no label exists until a setter runs. The 20 point badge is
// centred on the top right corner: for a width of 100 it spans x 90 to 110 and y -10 to 10.
void BadgeButton::initWithFrame(CGRect frame) {
    UIButton::initWithFrame(frame);
    badgeBGColor_ = UIColor::colorWithRed(1, 0, 0, 1);
    badgeTextColor_ = UIColor::colorWithWhite(1, 1);
    badgeRect_ = CGRectMake(frame.size.width - 10, -10, 20, 20);
}

void BadgeButton::setBadgeValue(std::optional<std::string> value) {
    if (value == badgeValue_) return;
    badgeValue_ = std::move(value);
    updateBadge();
}

void BadgeButton::setMaxBadgeCharLength(NSUInteger length) {
    // The length divides the badge height in updateBadge, so it must be at least 1.
    if (length == 0) length = 1;
    if (length == maxBadgeCharLength_) return;
    maxBadgeCharLength_ = length;
    updateBadge();
}

void BadgeButton::setBadgeBGColor(std::shared_ptr<UIColor> color) {
    badgeBGColor_ = std::move(color);
    updateBadge();
}

void BadgeButton::setBadgeTextColor(std::shared_ptr<UIColor> color) {
    badgeTextColor_ = std::move(color);
    updateBadge();
}

void BadgeButton::setBadgeFontSize(double size) {
    if (size == badgeFontSize_) return;
    badgeFontSize_ = size;
    updateBadge();
}

void BadgeButton::setBadgeRect(CGRect rect) {
    if (CGRectEqualToRect(rect, badgeRect_)) return;
    badgeRect_ = rect;
    updateBadge();
}

// Runs in full for any change, so a new colour also replays the bounce when animation is on.
void BadgeButton::updateBadge() {
    if (!badgeLabel_) {
        badgeLabel_ = make<UILabel>(&UILabel::initWithFrame, badgeRect_);
        badgeLabel_->setTextAlignment(NSTextAlignment::Center);
        badgeLabel_->setBaselineAdjustment(UIBaselineAdjustment::AlignCenters);
    } else {
        badgeLabel_->setFrame(badgeRect_);
    }
    if (!badgeLabel_->superview()) addSubview(badgeLabel_);

    badgeLabel_->setBackgroundColor(badgeBGColor_);
    badgeLabel_->setTextColor(badgeTextColor_);
    // Half the height rounds the ends, which makes a square frame a circle; the clipping below
    // cuts the background to that shape.
    badgeLabel_->layer()->setCornerRadius(badgeLabel_->bounds().size.height / 2);
    badgeLabel_->setClipsToBounds(true);
    const double height = badgeLabel_->bounds().size.height;
    // Without an explicit size the font shrinks as more characters are allowed: a height of 20 and
    // a limit of 2 give (20 - 4) / 2 = 8 points.
    badgeLabel_->setFont(UIFont::systemFontOfSize(badgeFontSize_ > 0 ? badgeFontSize_
                                                                      : (height - 4) / static_cast<double>(maxBadgeCharLength_)));

    if (shouldAnimateBadge_) {
        auto bounce = CABasicAnimation::animationWithKeyPath("transform.scale");
        bounce->setFromValue(1.5);
        bounce->setToValue(1.0);
        bounce->setDuration(0.2);
        bounce->setTimingFunction(CAMediaTimingFunction::functionWithControlPoints(0.4, 1.3, 1.0, 1.0));
        badgeLabel_->layer()->addAnimation(bounce, "bounceAnimation");
    }

    const std::string value = badgeValue_.value_or("");
    // With a limit of 2, "100" shows the overflow text at 10 points, whatever size was set above.
    // The early return skips the hiding rule.
    if (NSString::length(value) > maxBadgeCharLength_) {
        badgeLabel_->setFont(UIFont::systemFontOfSize(10));
        badgeLabel_->setText(kOverflowText);
        badgeLabel_->setHidden(false);
        return;
    }
    badgeLabel_->setText(value);
    // Text that does not start with a number also reads as 0, so it is hidden too while the flag
    // is on.
    badgeLabel_->setHidden(hideBadgeWhenEmptyValue_ && (value.empty() || NSString::integerValue(value) == 0));
}
