/*
 * Builds a category row whose chosen look comes from two ready-made backgrounds, one plain and one
 * selected, which the table cell swaps by itself. Only the name's colour needs help: both state
 * setters let the base record the change, then work out the label's highlight from the resulting
 * state.
 */
#include "goods/MainClassificationTableViewCell_iPhone.h"

#include "common/StyleGuide_iPhone.h"
#include "platform/foundation/Class.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCellContentView.h"

namespace {

[[maybe_unused]] const bool registered =
    Class::registerClass<MainClassificationTableViewCell_iPhone>("MainClassificationTableViewCell_iPhone");

// The mask decides how the view follows its parent, since rows are made at one size and stretched
// to the table's later.
std::shared_ptr<UIView> filledView(CGRect frame, const std::shared_ptr<UIColor>& colour, UIViewAutoresizing mask) {
    auto view = make<UIView>(&UIView::initWithFrame, frame);
    view->setBackgroundColor(colour);
    view->setAutoresizingMask(mask);
    return view;
}

}  // namespace

void MainClassificationTableViewCell_iPhone::initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) {
    BaseTableViewCell_iPhone::initWithStyle(style, std::move(reuseIdentifier));
    setSelectionStyle(UITableViewCellSelectionStyle::Default);
    const CGRect b = bounds();
    const auto fill = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;

    auto background = filledView(b, StyleGuide_iPhone::disableBackgroundColor(), fill);
    // A one-point line on the right edge. The flexible left margin keeps it there as the row
    // widens: made at x = 79 in a row 80 wide, it moves to x = 99 when the row becomes 100 wide.
    background->addSubview(filledView(CGRectMake(b.size.width - 1, 0, 1, b.size.height), StyleGuide_iPhone::themeBackgroundColor(),
                                      UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleHeight));
    setBackgroundView(background);

    auto selected = filledView(b, UIColor::whiteColor(), fill);
    // Neither the width nor the left margin is flexible, so the bar keeps its width and stays at
    // the left edge while its height follows the row.
    selected->addSubview(filledView(CGRectMake(0, 0, kSelectedBarWidth, b.size.height), StyleGuide_iPhone::redTextColor(),
                                    UIViewAutoresizingFlexibleHeight));
    setSelectedBackgroundView(selected);

    const CGRect content = contentView()->bounds();
    contentLabel_ = make<UILabel>(&UILabel::initWithFrame, CGRectMake(5, 0, content.size.width - 10, content.size.height));
    contentLabel_->setAutoresizingMask(fill);
    // Clear, so that whichever background is showing is seen behind the name.
    contentLabel_->setBackgroundColor(UIColor::clearColor());
    contentLabel_->setFont(StyleGuide_iPhone::normalFontStyle());
    contentLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
    contentLabel_->setHighlightedTextColor(StyleGuide_iPhone::redTextColor());
    contentLabel_->setTextAlignment(NSTextAlignment::Center);
    contentLabel_->setAdjustsFontSizeToFitWidth(true);
    // A long name may shrink to six sevenths of its font size, 14 points to 12 for example, before
    // it is cut off.
    contentLabel_->setMinimumScaleFactor(6.0 / 7.0);
    contentView()->addSubview(contentLabel_);
}

void MainClassificationTableViewCell_iPhone::setSelected(bool selected, bool animated) {
    BaseTableViewCell_iPhone::setSelected(selected, animated);
    // Either state keeps the name red. Following only the argument would darken the name of a
    // selected row as soon as a touch on it ended. The label is null until initWithStyle has made
    // it, hence the check.
    if (contentLabel_) contentLabel_->setHighlighted(isSelected() || isHighlighted());
}

void MainClassificationTableViewCell_iPhone::setHighlighted(bool highlighted, bool animated) {
    BaseTableViewCell_iPhone::setHighlighted(highlighted, animated);
    if (contentLabel_) contentLabel_->setHighlighted(isSelected() || isHighlighted());
}
