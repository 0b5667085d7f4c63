/*
 * Lays out a row with a remark field on the left, a thin rule and an invoice label on the right.
 * All three are built once in initWithStyle, each placed from the one before it; the row writes
 * only the field's placeholder, and its owner fills the invoice label through the accessor.
 * Autoresizing then follows changes of size, and layoutSubviews puts the rule back in its place
 * relative to the invoice label.
 */
#include "orders/OrderInvoiceCell_iPhone.h"

#include <cmath>

#include "common/StyleGuide_iPhone.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCellContentView.h"
#include "platform/uikit/UITextField.h"

namespace {

// Registration happens as a side effect of initialising this constant, whose value is not read.
[[maybe_unused]] const bool registered = Class::registerClass<OrderInvoiceCell_iPhone>("OrderInvoiceCell_iPhone");

constexpr double kLeft = 15;
constexpr double kFieldHeight = 36;
// The field's width is the row's less this: 15 on the left and 110 on the right for the rule, the
// invoice label and their gaps.
constexpr double kFieldRoom = 125;
constexpr double kRuleGap = 15;
constexpr double kRuleWidth = 0.5;
constexpr double kRuleHeight = 40;
constexpr double kInfoGap = 30;
constexpr double kInfoWidth = 65;

}  // namespace

void OrderInvoiceCell_iPhone::initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) {
    BaseTableViewCell_iPhone::initWithStyle(style, std::move(reuseIdentifier));
    setBackgroundColor(UIColor::whiteColor());
    auto background = make<UIView>(&UIView::initWithFrame, bounds());
    background->setBackgroundColor(UIColor::whiteColor());
    setBackgroundView(background);
    auto selectedBackground = make<UIView>(&UIView::initWithFrame, bounds());
    // White like the normal background, so selecting the row does not change its colour.
    selectedBackground->setBackgroundColor(UIColor::whiteColor());
    setSelectedBackgroundView(selectedBackground);

    const auto content = contentView();
    const CGSize size = content->bounds().size;
    // Flexible margins above and below keep a view vertically centred when the row's height
    // changes.
    const UIViewAutoresizing middle = UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin;

    // In a content area of 320 by 44 the field is at x 15, y 4 and 195 wide, so it ends at 210.
    remarkTextField_ = make<UITextField>(&UIView::initWithFrame,
                                         CGRectMake(kLeft, size.height / 2 - kFieldHeight / 2, size.width - kFieldRoom, kFieldHeight));
    remarkTextField_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | middle);
    remarkTextField_->setBorderStyle(UITextBorderStyle::RoundedRect);
    remarkTextField_->setFont(StyleGuide_iPhone::normalFontStyle());
    remarkTextField_->setTextColor(StyleGuide_iPhone::darkTextColor());
    remarkTextField_->setTextAlignment(NSTextAlignment::Left);
    remarkTextField_->setContentVerticalAlignment(UIControlContentVerticalAlignment::Center);
    remarkTextField_->setReturnKeyType(UIReturnKeyType::Done);
    remarkTextField_->setPlaceholder(NSString::stringWithFormat("%@...", NSLocalizedString("CustomerRemark")));
    content->addSubview(remarkTextField_);

    const double fieldRight = CGRectGetMaxX(remarkTextField_->frame());
    const UIViewAutoresizing followsRight = UIViewAutoresizingFlexibleLeftMargin | middle;
    // Continuing the example, the rule stands at x 225 and, being 40 high, starts at y 2.
    seperateLineLabel_ = make<UILabel>(&UILabel::initWithFrame,
                                       CGRectMake(fieldRight + kRuleGap, size.height / 2 - kRuleHeight / 2, kRuleWidth, kRuleHeight));
    seperateLineLabel_->setBackgroundColor(StyleGuide_iPhone::highlightBackgroundColor());
    seperateLineLabel_->setAutoresizingMask(followsRight);
    content->addSubview(seperateLineLabel_);

    // Runs from 240 to 305, leaving 15 on the right. It takes its y and height from the rule, so
    // the two stay level.
    invoiceInfoLabel_ = make<UILabel>(&UILabel::initWithFrame, CGRectMake(fieldRight + kInfoGap, seperateLineLabel_->frame().origin.y,
                                                                          kInfoWidth, kRuleHeight));
    invoiceInfoLabel_->setBackgroundColor(UIColor::clearColor());
    invoiceInfoLabel_->setFont(StyleGuide_iPhone::normalFontStyle());
    invoiceInfoLabel_->setTextColor(StyleGuide_iPhone::highlightedDarkTextColor());
    invoiceInfoLabel_->setTextAlignment(NSTextAlignment::Center);
    invoiceInfoLabel_->setAutoresizingMask(followsRight);
    content->addSubview(invoiceInfoLabel_);
}

void OrderInvoiceCell_iPhone::layoutSubviews() {
    // The base runs first, so the frames read below are those after its own layout.
    BaseTableViewCell_iPhone::layoutSubviews();
    // Either label may be null, before initWithStyle has built them or after a setter was given
    // none.
    if (!seperateLineLabel_ || !invoiceInfoLabel_) return;
    CGRect rule = seperateLineLabel_->frame();
    // The invoice label leads and the rule follows, also when an owner has moved the label.
    // Rounding up puts the rule at a whole coordinate: a label at 240.4 gives 225.4, so 226.
    rule.origin.x = std::ceil(invoiceInfoLabel_->frame().origin.x - kRuleGap);
    seperateLineLabel_->setFrame(rule);
}
