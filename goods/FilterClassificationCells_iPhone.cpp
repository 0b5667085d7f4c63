/*
 * Builds the two row cells of the category drop-down, a centred heading and a left-aligned
 * sub-category. Both make their label and background views through the same two helpers, and the
 * table's owner fills in the text through contentLabel().
 */
#include "goods/FilterMainClassificationTableViewCell_iPhone.h"
#include "goods/FilterSubClassificationTableViewCell_iPhone.h"

#include "common/StyleGuide_iPhone.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCellContentView.h"

namespace {

// Long names shrink to six sevenths of the font size at the least, so 14 points would go down to
// 12. The flexible width and height keep the margins when the cell gets its real size.
std::shared_ptr<UILabel> rowLabel(CGRect frame, NSTextAlignment alignment) {
    auto label = make<UILabel>(&UILabel::initWithFrame, frame);
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(StyleGuide_iPhone::normalFontStyle());
    label->setTextColor(StyleGuide_iPhone::darkTextColor());
    label->setTextAlignment(alignment);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumScaleFactor(6.0 / 7.0);
    label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    return label;
}

std::shared_ptr<UIView> plainView(const std::shared_ptr<UIColor>& colour) {
    auto view = make<UIView>(&UIView::initWithFrame, CGRectZero);
    view->setBackgroundColor(colour);
    return view;
}

}  // namespace

void FilterMainClassificationTableViewCell_iPhone::initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) {
    BaseTableViewCell_iPhone::initWithStyle(style, std::move(reuseIdentifier));
    setBackgroundColor(UIColor::clearColor());
    setBackgroundView(plainView(UIColor::whiteColor()));
    // A clear view replaces the standard selection highlight.
    setSelectedBackgroundView(plainView(UIColor::clearColor()));
    const CGRect b = contentView()->bounds();
    // Margins of 5 on both sides: a content width of 80 leaves 70 for the name.
    contentLabel_ = rowLabel(CGRectMake(5, 0, b.size.width - 10, b.size.height), NSTextAlignment::Center);
    contentView()->addSubview(contentLabel_);
    // The heading's red dot.
    auto dot = make<UIView>(&UIView::initWithFrame, CGRectMake(65, 8, 4, 4));
    dot->setBackgroundColor(StyleGuide_iPhone::redTextColor());
    // Half of the 4-point side, which turns the square into a circle.
    dot->layer()->setCornerRadius(2);
    contentView()->addSubview(dot);
}

void FilterSubClassificationTableViewCell_iPhone::initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) {
    BaseTableViewCell_iPhone::initWithStyle(style, std::move(reuseIdentifier));
    setBackgroundColor(UIColor::whiteColor());
    setBackgroundView(plainView(UIColor::whiteColor()));
    // The same white as the normal background, so selecting a row does not change its colour.
    setSelectedBackgroundView(plainView(UIColor::whiteColor()));
    const CGRect b = contentView()->bounds();
    // Indented by 15 on the left and running to the right edge.
    contentLabel_ = rowLabel(CGRectMake(15, 0, b.size.width - 15, b.size.height), NSTextAlignment::Left);
    contentView()->addSubview(contentLabel_);
}
