/*
 * Builds a row from three labels and keeps two of them stacked about its middle. initWithStyle
 * makes the labels once, from the content view's size at that moment, and layoutSubviews later
 * corrects the two lines for the height the row has really been given. Both methods call the base
 * class first, because the code after that call reads geometry the base sets up.
 */
#include "orders/OrderSubContentTableViewCell_iPhone.h"

#include "common/StyleGuide_iPhone.h"
#include "platform/foundation/Class.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCellContentView.h"

namespace {

// Runs during static initialisation, so the class is registered under its name without a call from
// elsewhere. Nothing reads the bool; it exists to give the call a place to run.
[[maybe_unused]] const bool registered =
    Class::registerClass<OrderSubContentTableViewCell_iPhone>("OrderSubContentTableViewCell_iPhone");

constexpr double kTitleLeft = 15;
constexpr double kTitleWidth = 80;
constexpr double kLineHeight = 16;

// The clear background lets the row's white or highlighted background show through the text.
std::shared_ptr<UILabel> clearLabel(CGRect frame) {
    auto label = make<UILabel>(&UILabel::initWithFrame, frame);
    label->setBackgroundColor(UIColor::clearColor());
    label->setBaselineAdjustment(UIBaselineAdjustment::AlignCenters);
    return label;
}

}  // namespace

void OrderSubContentTableViewCell_iPhone::initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) {
    BaseTableViewCell_iPhone::initWithStyle(style, std::move(reuseIdentifier));
    setBackgroundColor(UIColor::whiteColor());
    auto background = make<UIView>(&UIView::initWithFrame, bounds());
    background->setBackgroundColor(UIColor::whiteColor());
    setBackgroundView(background);
    auto selectedBackground = make<UIView>(&UIView::initWithFrame, bounds());
    selectedBackground->setBackgroundColor(StyleGuide_iPhone::highlightBackgroundColor());
    setSelectedBackgroundView(selectedBackground);

    const auto content = contentView();
    const CGSize size = content->bounds().size;
    titleLabel_ = clearLabel(CGRectMake(kTitleLeft, 0, kTitleWidth, size.height));
    titleLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleHeight);
    titleLabel_->setFont(StyleGuide_iPhone::normalFontStyle());
    titleLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
    content->addSubview(titleLabel_);

    // Both lines hold on to the row's middle and stretch with its width.
    const double titleRight = CGRectGetMaxX(titleLabel_->frame());
    const UIViewAutoresizing centred =
        UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin;
    // In a content view of 320 by 44 the title ends at 95, so this line starts at 105, is 320 - 95
    // - 25 = 200 wide and ends at 305. It covers 6 to 22 vertically, its bottom edge on the
    // middle.
    contentLabel_ = clearLabel(CGRectMake(titleRight + 10, size.height / 2 - kLineHeight,
                                          size.width - titleRight - 25, kLineHeight));
    contentLabel_->setAutoresizingMask(centred);
    contentLabel_->setFont(StyleGuide_iPhone::summaryFontStyle());
    contentLabel_->setTextAlignment(NSTextAlignment::Right);
    contentLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
    content->addSubview(contentLabel_);

    const CGRect line = contentLabel_->frame();
    subContentLabel_ = clearLabel(CGRectMake(line.origin.x, CGRectGetMaxY(line), line.size.width, kLineHeight));
    subContentLabel_->setAutoresizingMask(centred);
    subContentLabel_->setFont(StyleGuide_iPhone::smallFontStyle());
    subContentLabel_->setTextAlignment(NSTextAlignment::Right);
    subContentLabel_->setTextColor(StyleGuide_iPhone::highlightedDarkTextColor());
    content->addSubview(subContentLabel_);
}

void OrderSubContentTableViewCell_iPhone::layoutSubviews() {
    BaseTableViewCell_iPhone::layoutSubviews();
    // The margins' autoresizing shares a change of height in proportion to them, which would let the
    // lines drift off the middle of a row taller than the one they were made in.
    const double middle = contentView()->bounds().size.height / 2;
    // For a height of 60 the middle is 30 and the centres go to 22 and 38, so the lines cover 14
    // to 30 and 30 to 46 and still touch. The x is read back because autoresizing may have changed
    // it. Labels given to the setters must not be null.
    contentLabel_->setCenter(CGPointMake(contentLabel_->center().x, middle - kLineHeight / 2));
    subContentLabel_->setCenter(CGPointMake(subContentLabel_->center().x, middle + kLineHeight / 2));
}
