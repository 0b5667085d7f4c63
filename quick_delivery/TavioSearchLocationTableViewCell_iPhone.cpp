/*
 * Builds a table row with an icon, two stacked lines of text and an outlined button, all made once
 * in initWithStyle with their placeholder texts. layoutSubviews then places them from the current
 * size of the content view, so initialisation must have run before the first layout. The button
 * gets no action here; other code reaches it through its accessor.
 */
#include "quick_delivery/TavioSearchLocationTableViewCell_iPhone.h"

#include <algorithm>

#include "common/StyleGuide_iPhone.h"
#include "platform/foundation/NSBundle.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCellContentView.h"

namespace {

constexpr CGFloat kInset = 15;
constexpr CGFloat kReservedRight = 108;
constexpr CGFloat kButtonWidth = 70;
constexpr CGFloat kButtonHeight = 24;
// With a 70 point button the right edge lies 50 - 35 = 15 points from the row's edge, the same as
// kInset.
constexpr CGFloat kButtonCentreFromRight = 50;

}  // namespace

void TavioSearchLocationTableViewCell_iPhone::initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) {
    // The identifier is moved into the base class, so the parameter must not be read after this
    // call.
    BaseTableViewCell_iPhone::initWithStyle(style, std::move(reuseIdentifier));
    setBackgroundColor(UIColor::whiteColor());
    // The selection background is a view of its own, because the cell swaps it in while the row is
    // selected.
    auto selected = make<UIView>(&UIView::initWithFrame, bounds());
    selected->setBackgroundColor(StyleGuide_iPhone::highlightBackgroundColor());
    setSelectedBackgroundView(selected);

    iconView_ = make<UIImageView>(&UIImageView::initWithImage, UIImage::imageNamed("icon_gps"));
    contentView()->addSubview(iconView_);

    nameLabel_ = make<UILabel>(&UILabel::initWithFrame, CGRectZero);
    nameLabel_->setFont(StyleGuide_iPhone::normalFontStyle());
    nameLabel_->setTextColor(StyleGuide_iPhone::redTextColor());
    nameLabel_->setText(NSLocalizedString("OnLocating"));
    contentView()->addSubview(nameLabel_);

    detailLabel_ = make<UILabel>(&UILabel::initWithFrame, CGRectZero);
    detailLabel_->setFont(StyleGuide_iPhone::summaryFontStyle());
    detailLabel_->setTextColor(StyleGuide_iPhone::highlightedDarkTextColor());
    detailLabel_->setText(NSLocalizedString("GPSLocating"));
    contentView()->addSubview(detailLabel_);

    locationButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    // Only the size matters here; layoutSubviews moves the centre and leaves the size alone.
    locationButton_->setFrame(CGRectMake(0, 0, kButtonWidth, kButtonHeight));
    locationButton_->setTitle(NSLocalizedString("Relocation"), UIControlStateNormal);
    locationButton_->titleLabel()->setFont(StyleGuide_iPhone::summaryFontStyle());
    locationButton_->setBackgroundColor(UIColor::whiteColor());
    locationButton_->setTitleColor(StyleGuide_iPhone::redTextColor(), UIControlStateNormal);
    locationButton_->setTitleColor(StyleGuide_iPhone::highlightedRedTextColor(), UIControlStateHighlighted);
    locationButton_->layer()->setBorderColor(StyleGuide_iPhone::redTextColor());
    locationButton_->layer()->setBorderWidth(0.5);
    // Half the height turns the short sides into half circles; a new button height keeps the shape
    // because the radius follows it.
    locationButton_->layer()->setCornerRadius(kButtonHeight / 2);
    contentView()->addSubview(locationButton_);
}

void TavioSearchLocationTableViewCell_iPhone::layoutSubviews() {
    BaseTableViewCell_iPhone::layoutSubviews();
    const CGRect b = contentView()->bounds();
    const CGSize icon = iconView_->frame().size;
    iconView_->setFrame(CGRectMake(kInset, (b.size.height - icon.height) / 2, icon.width, icon.height));
    const CGFloat x = kInset + icon.width + kInset;
    // A 320 point row with a 20 point icon gives 320 - 20 - 108 = 192. The lower bound of 0 keeps
    // a very narrow row from producing a negative width.
    const CGFloat width = std::max<CGFloat>(b.size.width - icon.width - kReservedRight, 0);
    nameLabel_->setFrame(CGRectMake(x, 12, width, 20));
    detailLabel_->setFrame(CGRectMake(x, 32, width, 20));
    locationButton_->setCenter(CGPointMake(b.size.width - kButtonCentreFromRight, b.size.height / 2));
}
