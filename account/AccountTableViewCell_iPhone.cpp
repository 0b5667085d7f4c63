#include "account/AccountTableViewCell_iPhone.h"

#include "common/StyleGuide_iPhone.h"
#include "platform/foundation/Class.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCellContentView.h"

namespace {

[[maybe_unused]] const bool registered =
    Class::registerClass<AccountTableViewCell_iPhone>("AccountTableViewCell_iPhone");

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

    itemImageView_ = make<UIImageView>(&UIView::initWithFrame,
                                       CGRectMake(kMargin, (bounds.size.height - kIconSize) / 2, kIconSize, kIconSize));
    itemImageView_->setContentMode(UIViewContentMode::Center);
    itemImageView_->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
    content->addSubview(itemImageView_);

    itemTitleLabel_ = make<UILabel>(&UILabel::initWithFrame,
                                    CGRectMake(CGRectGetMaxX(itemImageView_->frame()) + kMargin, 5, kTitleWidth,
                                               bounds.size.height - 10));
    itemTitleLabel_->setBackgroundColor(UIColor::clearColor());
    itemTitleLabel_->setFont(itemTitleFont_);
    itemTitleLabel_->setTextColor(itemTitleColor_);
    content->addSubview(itemTitleLabel_);

    const CGRect title = itemTitleLabel_->frame();
    itemSubTitleLabel_ = make<UILabel>(
        &UILabel::initWithFrame, CGRectMake(CGRectGetMaxX(title), title.origin.y,
                                            bounds.size.width - CGRectGetMaxX(title) - kArrowGap, title.size.height));
    itemSubTitleLabel_->setNumberOfLines(0);
    itemSubTitleLabel_->setTextAlignment(NSTextAlignment::Right);
    itemSubTitleLabel_->setFont(itemSubTitleFont_);
    itemSubTitleLabel_->setTextColor(itemSubTitleColor_);
    itemSubTitleLabel_->setBackgroundColor(UIColor::clearColor());
    itemSubTitleLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    content->addSubview(itemSubTitleLabel_);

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
}

void AccountTableViewCell_iPhone::setItemTitleFont(std::shared_ptr<UIFont> font) {
    itemTitleFont_ = std::move(font);
    itemTitleLabel_->setFont(itemTitleFont_);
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
    const double gap = show ? kArrowGap : kMargin;
    itemSubTitleLabel_->setFrame(CGRectMake(CGRectGetMaxX(title), title.origin.y,
                                            contentView()->bounds().size.width - CGRectGetMaxX(title) - gap,
                                            title.size.height));
}
