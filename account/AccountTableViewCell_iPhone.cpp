/*
 * Builds the icon, title and subtitle of a row once, in initWithStyle, and then lets each setter
 * store its value and pass it straight on to the view that shows it. The setters use those views
 * without a check, so initWithStyle has to run first. Two private methods move things later.
 * applyArrow sets the subtitle's right edge, and fitTitle moves the border between title and
 * subtitle while keeping that edge.
 */
#include "account/AccountTableViewCell_iPhone.h"

#include <algorithm>
#include <cmath>

#include "common/StyleGuide_iPhone.h"
#include "platform/foundation/Class.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCellContentView.h"

namespace {

// Only the side effect of the initializer counts: the class is registered by name during static
// initialization, and nothing reads the variable.
[[maybe_unused]] const bool registered =
    Class::registerClass<AccountTableViewCell_iPhone>("AccountTableViewCell_iPhone");

// The empty frame is enough because a table cell sizes its background views itself.
std::shared_ptr<UIView> coloredView(const std::shared_ptr<UIColor>& color) {
    auto view = make<UIView>(&UIView::initWithFrame, CGRectZero);
    view->setBackgroundColor(color);
    return view;
}

}  // namespace

void AccountTableViewCell_iPhone::initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) {
    BaseTableViewCell_iPhone::initWithStyle(style, std::move(reuseIdentifier));
    itemTitleFont_ = StyleGuide_iPhone::normalFontStyle();
    itemTitleColor_ = StyleGuide_iPhone::darkTextColor();
    itemSubTitleFont_ = StyleGuide_iPhone::summaryFontStyle();
    itemSubTitleColor_ = StyleGuide_iPhone::highlightedDarkTextColor();

    setBackgroundColor(UIColor::whiteColor());
    setBackgroundView(coloredView(UIColor::whiteColor()));
    setSelectedBackgroundView(coloredView(StyleGuide_iPhone::highlightBackgroundColor()));
    const auto content = contentView();
    content->setBackgroundColor(UIColor::whiteColor());
    const CGRect bounds = content->bounds();

    // Centred for the height at creation: 44 points give a top of (44 - 20) / 2 = 12. The flexible
    // top and bottom margins set below share out later height changes.
    itemImageView_ = make<UIImageView>(&UIView::initWithFrame,
                                       CGRectMake(kMargin, (bounds.size.height - kIconSize) / 2, kIconSize, kIconSize));
    itemImageView_->setContentMode(UIViewContentMode::Center);
    itemImageView_->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
    content->addSubview(itemImageView_);

    // Starts at 15 + 20 + 15 = 50 and ends at 150 until fitTitle widens it.
    itemTitleLabel_ = make<UILabel>(&UILabel::initWithFrame,
                                    CGRectMake(CGRectGetMaxX(itemImageView_->frame()) + kMargin, 5, kTitleWidth,
                                               bounds.size.height - 10));
    itemTitleLabel_->setBackgroundColor(UIColor::clearColor());
    itemTitleLabel_->setFont(itemTitleFont_);
    itemTitleLabel_->setTextColor(itemTitleColor_);
    // Rows taller than the 44 points the cell is made with (the profile's avatar row) keep the title
    // and subtitle on their middle line rather than near the top.
    itemTitleLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleHeight);
    content->addSubview(itemTitleLabel_);

    const CGRect title = itemTitleLabel_->frame();
    // Takes what is left up to the arrow gap: a content width of 320 gives 320 - 150 - 8 = 162
    // points. The flexible width lets it grow with the row while its left edge stays at the title.
    itemSubTitleLabel_ = make<UILabel>(
        &UILabel::initWithFrame, CGRectMake(CGRectGetMaxX(title), title.origin.y,
                                            bounds.size.width - CGRectGetMaxX(title) - kArrowGap, title.size.height));
    itemSubTitleLabel_->setNumberOfLines(0);
    itemSubTitleLabel_->setTextAlignment(NSTextAlignment::Right);
    itemSubTitleLabel_->setFont(itemSubTitleFont_);
    itemSubTitleLabel_->setTextColor(itemSubTitleColor_);
    itemSubTitleLabel_->setBackgroundColor(UIColor::clearColor());
    itemSubTitleLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    content->addSubview(itemSubTitleLabel_);

    // Has to come last, since applyArrow reads the frames of both labels. The flag starts as
    // false, so this call gets past the equality check and really installs the arrow.
    setShowAccessoryDisclosureIndicator(true);
}

void AccountTableViewCell_iPhone::setItemImage(std::shared_ptr<UIImage> image) {
    itemImage_ = std::move(image);
    itemImageView_->setImage(itemImage_);
}

void AccountTableViewCell_iPhone::setItemTitle(const std::string& title) {
    if (title == itemTitle_) return;
    itemTitle_ = title;
    itemTitleLabel_->setText(itemTitle_);
    fitTitle();
}

// A new font changes the measured width of the same text, so the title is fitted again.
void AccountTableViewCell_iPhone::setItemTitleFont(std::shared_ptr<UIFont> font) {
    itemTitleFont_ = std::move(font);
    itemTitleLabel_->setFont(itemTitleFont_);
    fitTitle();
}

void AccountTableViewCell_iPhone::setItemTitleColor(std::shared_ptr<UIColor> color) {
    itemTitleColor_ = std::move(color);
    itemTitleLabel_->setTextColor(itemTitleColor_);
}

void AccountTableViewCell_iPhone::setItemSubTitle(const std::string& subTitle) {
    if (subTitle == itemSubTitle_) return;
    itemSubTitle_ = subTitle;
    itemSubTitleLabel_->setText(itemSubTitle_);
}

void AccountTableViewCell_iPhone::setItemSubTitleFont(std::shared_ptr<UIFont> font) {
    itemSubTitleFont_ = std::move(font);
    itemSubTitleLabel_->setFont(itemSubTitleFont_);
}

void AccountTableViewCell_iPhone::setItemSubTitleColor(std::shared_ptr<UIColor> color) {
    itemSubTitleColor_ = std::move(color);
    itemSubTitleLabel_->setTextColor(itemSubTitleColor_);
}

void AccountTableViewCell_iPhone::setShowAccessoryDisclosureIndicator(bool show) {
    if (show == showAccessoryDisclosureIndicator_) return;
    showAccessoryDisclosureIndicator_ = show;
    applyArrow(show);
}

void AccountTableViewCell_iPhone::applyArrow(bool show) {
    if (show) {
        setAccessoryView(make<UIImageView>(&UIImageView::initWithImage, UIImage::imageNamed("icon_extension")));
    } else {
        setAccessoryView(nullptr);
    }
    // The subtitle is measured against the content width of this moment; it widens with the row later.
    const CGRect title = itemTitleLabel_->frame();
    // Without the arrow the subtitle ends at the usual margin, 15 points from the content's edge
    // instead of 8.
    const double gap = show ? kArrowGap : kMargin;
    itemSubTitleLabel_->setFrame(CGRectMake(CGRectGetMaxX(title), title.origin.y,
                                            contentView()->bounds().size.width - CGRectGetMaxX(title) - gap,
                                            title.size.height));
}

void AccountTableViewCell_iPhone::fitTitle() {
    // Titles longer than the usual hundred points (some languages' words are) take room from the
    // subtitle, whose right edge stays where the arrow switch put it.
    const CGRect title = itemTitleLabel_->frame();
    const CGRect subtitle = itemSubTitleLabel_->frame();
    const double rightEdge = CGRectGetMaxX(subtitle);
    // The very wide limit keeps the text on one line while measuring; rounding up avoids losing a
    // fraction of a point and cutting the title.
    const double needed = std::ceil(itemTitleLabel_->sizeThatFits(CGSizeMake(1e4, title.size.height)).width);
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow. With the title at 50 and the right edge at 312, a need of 139.4 becomes 140, so
    // the subtitle runs from 190 for 122 points. A short title brings a reused cell back to 100.
    const double width = std::clamp(needed, kTitleWidth, std::max(kTitleWidth, rightEdge - title.origin.x));
    if (width == title.size.width) return;
    itemTitleLabel_->setFrame(CGRectMake(title.origin.x, title.origin.y, width, title.size.height));
    const double left = title.origin.x + width;
    itemSubTitleLabel_->setFrame(CGRectMake(left, subtitle.origin.y, std::max(0.0, rightEdge - left), subtitle.size.height));
}
