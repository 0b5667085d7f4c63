/*
 * Builds the table cell for one payment way: an icon on the left, two lines of text beside it and
 * an arrow as the accessory view. initWithStyle creates the subviews once and leaves image and
 * texts unset; the table's data source fills them through the accessors whenever a cell is made or
 * reused.
 */
#include "orders/CashTableViewCell_iPhone.h"

#include "common/StyleGuide_iPhone.h"
#include "platform/foundation/Class.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCellContentView.h"

namespace {

// The registration is the side effect of initialising this constant at program start; nothing here
// reads its value, hence maybe_unused.
[[maybe_unused]] const bool registered = Class::registerClass<CashTableViewCell_iPhone>("CashTableViewCell_iPhone");

constexpr double kIconLeft = 15;
constexpr double kIconSize = 20;
constexpr double kTextGap = 15;
constexpr double kTitleTop = 7;
constexpr double kDescTop = 28;
constexpr double kLineHeight = 20;

std::shared_ptr<UILabel> lineLabel(CGRect frame) {
    auto label = make<UILabel>(&UILabel::initWithFrame, frame);
    label->setBackgroundColor(UIColor::clearColor());
    label->setBaselineAdjustment(UIBaselineAdjustment::AlignCenters);
    label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    return label;
}

}  // namespace

void CashTableViewCell_iPhone::initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) {
    BaseTableViewCell_iPhone::initWithStyle(style, std::move(reuseIdentifier));
    setBackgroundColor(UIColor::whiteColor());
    auto background = make<UIView>(&UIView::initWithFrame, bounds());
    background->setBackgroundColor(UIColor::whiteColor());
    setBackgroundView(background);
    auto selectedBackground = make<UIView>(&UIView::initWithFrame, bounds());
    selectedBackground->setBackgroundColor(StyleGuide_iPhone::highlightBackgroundColor());
    setSelectedBackgroundView(selectedBackground);
    setAccessoryView(make<UIImageView>(&UIImageView::initWithImage, UIImage::imageNamed("icon_extension")));

    const auto content = contentView();
    const CGSize size = content->bounds().size;
    iconView_ = make<UIImageView>(&UIView::initWithFrame,
                                  CGRectMake(kIconLeft, (size.height - kIconSize) / 2, kIconSize, kIconSize));
    // Flexible margins above and below keep the icon centred when the row gets its real height,
    // which may differ from the height the content view has now.
    iconView_->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
    content->addSubview(iconView_);

    const double iconRight = CGRectGetMaxX(iconView_->frame());
    const double textLeft = iconRight + kTextGap;
    // The 30 is the gap before the text plus an equal margin after it: in a content view 320 wide
    // the icon ends at 35, the text starts at 50 and is 255 wide, so it ends at 305.
    const double textWidth = size.width - iconRight - 30;
    titleLabel_ = lineLabel(CGRectMake(textLeft, kTitleTop, textWidth, kLineHeight));
    titleLabel_->setFont(StyleGuide_iPhone::titleFontStyle());
    titleLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
    content->addSubview(titleLabel_);

    descLabel_ = lineLabel(CGRectMake(textLeft, kDescTop, textWidth, kLineHeight));
    descLabel_->setFont(StyleGuide_iPhone::summaryFontStyle());
    descLabel_->setTextColor(StyleGuide_iPhone::highlightedDarkTextColor());
    content->addSubview(descLabel_);
}
