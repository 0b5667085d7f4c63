/*
 * Builds a table row with a small icon and a wrapping title, and measures the height such a row
 * needs before a cell exists. Setting a title fixes the label's size; the layout pass that follows
 * moves the icon and the label to the vertical middle, so the setters need not know the row's
 * final height. Measuring and display share one font and one width, so the height asked for a row
 * fits the text it shows.
 */
#include "coupons/CouponDetailTitleCell_iPhone.h"

#include <algorithm>

#include "KZLibraries/KZLabel.h"
#include "common/StyleGuide_iPhone.h"
#include "platform/foundation/Class.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableViewCellContentView.h"

namespace {

// Registers the class under its name during static initialisation; the constant itself is not
// read.
[[maybe_unused]] const bool registered =
    Class::registerClass<CouponDetailTitleCell_iPhone>("CouponDetailTitleCell_iPhone");

constexpr double kIconLeft = 15;
constexpr double kIconSide = 14;
constexpr double kTitleGap = 10;

}  // namespace

// The 54 is the 39 points before the title (15 + 14 + 10) plus 15 at the right: a 320-point screen
// leaves 266.
double CouponDetailTitleCell_iPhone::titleWidth() { return UIScreen::mainScreen()->bounds().size.width - 54; }

void CouponDetailTitleCell_iPhone::initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) {
    BaseTableViewCell_iPhone::initWithStyle(style, std::move(reuseIdentifier));
    setBackgroundColor(UIColor::clearColor());
    const auto content = contentView();
    const double h = content->bounds().size.height;

    iconView_ = make<UIImageView>(&UIImageView::initWithFrame,
                                  CGRectMake(kIconLeft, (h - kIconSide) / 2, kIconSide, kIconSide));
    iconView_->setContentMode(UIViewContentMode::Center);
    content->addSubview(iconView_);

    titleLabel_ = make<KZLabel>(&UIView::initWithFrame,
                                CGRectMake(kIconLeft + kIconSide + kTitleGap, 0, titleWidth(), h));
    titleLabel_->setNormalBackgroundColor(UIColor::clearColor());
    titleLabel_->setFont(StyleGuide_iPhone::normalFontStyle());
    titleLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
    titleLabel_->setTextAlignment(NSTextAlignment::Left);
    titleLabel_->setUserInteractionEnabled(false);
    content->addSubview(titleLabel_);
}

// Only the y origins move. In a 60-point row a 40-point title starts at 10 and the icon at 23.
void CouponDetailTitleCell_iPhone::layoutSubviews() {
    BaseTableViewCell_iPhone::layoutSubviews();
    const double h = contentView()->bounds().size.height;
    CGRect icon = iconView_->frame();
    icon.origin.y = (h - kIconSide) / 2;
    iconView_->setFrame(icon);
    CGRect title = titleLabel_->frame();
    title.origin.y = (h - title.size.height) / 2;
    titleLabel_->setFrame(title);
}

void CouponDetailTitleCell_iPhone::setIconName(const std::string& iconName) {
    if (iconName == iconName_) return;
    iconName_ = iconName;
    iconView_->setImage(UIImage::imageNamed(iconName_));
}

void CouponDetailTitleCell_iPhone::setTitle(const std::string& title) {
    if (title == title_) return;
    title_ = title;
    titleLabel_->setText(title_);
    const double width = titleWidth();
    // The generous height bound leaves the width to decide the wrapping. The y of 0 set next is
    // provisional until the layout pass centres the label.
    const CGSize fitted = titleLabel_->sizeThatFits(CGSizeMake(width, 10000));
    titleLabel_->setFrame(CGRectMake(kIconLeft + kIconSide + kTitleGap, 0, width, fitted.height));
    setNeedsLayout();
}

// A 20-point text gives 40 and is raised to 44; a 40-point text gives 60.
double CouponDetailTitleCell_iPhone::cellHeightForData(const std::string& title) {
    const CGSize size = KZLabel::textSizeWithText(title, StyleGuide_iPhone::normalFontStyle(), {}, 0, 1, 0, 0, 0, 0,
                                                  titleWidth());
    return std::max(kMinimumHeight, size.height + 20);
}
