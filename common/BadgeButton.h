#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"

class UIColor;

// A button with a small round count badge at its top-right corner, partly outside it: the cart
// button of the navigation bars. The badge hides for an empty or zero value, shows "···" for a value
// longer than it has room for, and can bounce on every update. Made with make(); main thread only.
class BadgeButton : public UIButton {
public:
    // The badge rectangle follows the frame's width: 20 × 20, half outside the top-right corner.
    void initWithFrame(CGRect frame) override;

    // A value equal to the one held changes nothing.
    const std::optional<std::string>& badgeValue() const { return badgeValue_; }
    void setBadgeValue(std::optional<std::string> value);
    // The longest value shown as it is; 0 is taken as 1.
    NSUInteger maxBadgeCharLength() const { return maxBadgeCharLength_; }
    void setMaxBadgeCharLength(NSUInteger length);
    // Set again, the same colour still updates the badge.
    const std::shared_ptr<UIColor>& badgeBGColor() const { return badgeBGColor_; }
    void setBadgeBGColor(std::shared_ptr<UIColor> color);
    const std::shared_ptr<UIColor>& badgeTextColor() const { return badgeTextColor_; }
    void setBadgeTextColor(std::shared_ptr<UIColor> color);
    // 0 or less: the size follows the badge's height and the longest value.
    double badgeFontSize() const { return badgeFontSize_; }
    void setBadgeFontSize(double size);
    CGRect badgeRect() const { return badgeRect_; }
    void setBadgeRect(CGRect rect);
    // These two take effect at the next update.
    bool hideBadgeWhenEmptyValue() const { return hideBadgeWhenEmptyValue_; }
    void setHideBadgeWhenEmptyValue(bool hide) { hideBadgeWhenEmptyValue_ = hide; }
    bool shouldAnimateBadge() const { return shouldAnimateBadge_; }
    void setShouldAnimateBadge(bool animate) { shouldAnimateBadge_ = animate; }

    // Brings the badge in line with the settings; made on the first update.
    virtual void updateBadge();
    // nullptr before the first update.
    const std::shared_ptr<UILabel>& badgeLabel() const { return badgeLabel_; }

    // The text shown for a value too long for the badge.
    static constexpr const char* kOverflowText = "\u00B7\u00B7\u00B7";

private:
    std::optional<std::string> badgeValue_;
    NSUInteger maxBadgeCharLength_ = 1;
    std::shared_ptr<UIColor> badgeBGColor_;
    std::shared_ptr<UIColor> badgeTextColor_;
    double badgeFontSize_ = 0;
    CGRect badgeRect_ = CGRectZero;
    bool hideBadgeWhenEmptyValue_ = true;
    bool shouldAnimateBadge_ = false;
    std::shared_ptr<UILabel> badgeLabel_;
};
