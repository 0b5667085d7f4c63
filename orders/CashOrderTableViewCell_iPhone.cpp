/*
 * Shows an order's goods quantity and total amount on two lines, with a pay button in the bottom
 * right corner. initWithStyle builds the captions, value labels and button once; setOrderInfo then
 * changes only the two value labels, so a cell can be reused for another order. The static
 * functions turn a record into a quantity and an amount text and need no cell. The button gets no
 * action here; whoever owns the cell reaches it through purchaseButton().
 */
#include "orders/CashOrderTableViewCell_iPhone.h"

#include "common/PriceText.h"
#include "common/StyleGuide_iPhone.h"
#include "common/UIImage+Addition.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCellContentView.h"

namespace {

// Initialising this constant enters the class under its name; the value itself is not read.
[[maybe_unused]] const bool registered =
    Class::registerClass<CashOrderTableViewCell_iPhone>("CashOrderTableViewCell_iPhone");

constexpr double kSpace = 10;
constexpr double kIndent = 15;
constexpr double kButtonWidth = 100;
constexpr double kButtonHeight = 40;
constexpr double kLineHeight = 20;
constexpr double kQuantityCaptionWidth = 70;
constexpr double kQuantityWidth = 150;
constexpr double kAmountCaptionWidth = 55;
constexpr double kAmountWidth = 120;

// Gives captions and values the same font, alignment and clear background, so that only place and
// colour differ and the selected background shows through the labels.
std::shared_ptr<UILabel> lineLabel(CGRect frame, const std::shared_ptr<UIColor>& colour) {
    auto label = make<UILabel>(&UILabel::initWithFrame, frame);
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(StyleGuide_iPhone::normalFontStyle());
    label->setTextColor(colour);
    label->setTextAlignment(NSTextAlignment::Left);
    return label;
}

}  // namespace

void CashOrderTableViewCell_iPhone::initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) {
    BaseTableViewCell_iPhone::initWithStyle(style, std::move(reuseIdentifier));
    setBackgroundColor(UIColor::whiteColor());
    auto background = make<UIView>(&UIView::initWithFrame, bounds());
    background->setBackgroundColor(UIColor::whiteColor());
    setBackgroundView(background);
    auto selectedBackground = make<UIView>(&UIView::initWithFrame, bounds());
    selectedBackground->setBackgroundColor(StyleGuide_iPhone::highlightBackgroundColor());
    setSelectedBackgroundView(selectedBackground);

    const auto content = contentView();
    // The size at creation, which may not be the cell's final one; the button's autoresizing mask
    // makes up for the difference.
    const CGSize size = content->bounds().size;
    auto quantityCaption = lineLabel(CGRectMake(kIndent, kSpace, kQuantityCaptionWidth, kLineHeight),
                                     StyleGuide_iPhone::darkTextColor());
    quantityCaption->setText(NSString::stringWithFormat("%@:", NSLocalizedString("GoodsQuantity")));
    content->addSubview(quantityCaption);
    // The value starts where its caption ends, 15 + 70 = 85, so a change to the caption's width
    // moves it too.
    quantityLabel_ = lineLabel(CGRectMake(CGRectGetMaxX(quantityCaption->frame()), kSpace, kQuantityWidth, kLineHeight),
                               StyleGuide_iPhone::darkTextColor());
    content->addSubview(quantityLabel_);

    // The second line sits directly under the first, at 10 + 20 = 30. Its narrower caption puts
    // the amount at 15 + 55 = 70, so the two values do not line up.
    auto amountCaption = lineLabel(CGRectMake(kIndent, kSpace + kLineHeight, kAmountCaptionWidth, kLineHeight),
                                   StyleGuide_iPhone::darkTextColor());
    amountCaption->setText(NSString::stringWithFormat("%@:", NSLocalizedString("TotalAmount")));
    content->addSubview(amountCaption);
    totalAmountLabel_ = lineLabel(
        CGRectMake(CGRectGetMaxX(amountCaption->frame()), kSpace + kLineHeight, kAmountWidth, kLineHeight),
        StyleGuide_iPhone::redTextColor());
    content->addSubview(totalAmountLabel_);

    purchaseButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    // Measured from the bottom right corner: in a content view 320 wide, x = 320 - 15 - 100 = 205.
    purchaseButton_->setFrame(CGRectMake(size.width - kIndent - kButtonWidth, size.height - kSpace - kButtonHeight,
                                         kButtonWidth, kButtonHeight));
    // Flexible left and top margins hold the button to the bottom right corner when the content
    // view changes size.
    purchaseButton_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleTopMargin);
    purchaseButton_->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
    purchaseButton_->setTitle(NSLocalizedString("PayNow"), UIControlStateNormal);
    purchaseButton_->setTitleColor(StyleGuide_iPhone::lightTextColor(), UIControlStateNormal);
    purchaseButton_->setTitleColor(StyleGuide_iPhone::highlightedLightTextColor(), UIControlStateHighlighted);
    purchaseButton_->setTitleColor(StyleGuide_iPhone::lightTextColor(), UIControlStateDisabled);
    purchaseButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_red_default"), UIControlStateNormal);
    purchaseButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_red_pressed"), UIControlStateHighlighted);
    purchaseButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_grey_pressed"), UIControlStateDisabled);
    content->addSubview(purchaseButton_);
}

NSInteger CashOrderTableViewCell_iPhone::goodsQuantityOfOrder(const Value& orderInfo) {
    const Value given = orderInfo["goods_quantity"];
    // A given quantity wins and is not checked against the goods list, which is summed only when
    // there is none.
    if (given) return given.integerValue();
    const Value goods = orderInfo["goods"];
    if (!goods.isArray()) return 0;
    NSInteger quantity = 0;
    for (NSUInteger i = 0; i < goods.count(); ++i) {
        // Quantities of 2, -1 and 3 give 5. Adding positive counts only also means that
        // NSIntegerMax - each cannot overflow, so the limit is tested before the sum is made.
        const NSInteger each = goods[i]["quantity"].integerValue();
        // Huge counts stop at the largest number rather than wrap.
        if (each > 0) quantity = quantity > NSIntegerMax - each ? NSIntegerMax : quantity + each;
    }
    return quantity;
}

std::string CashOrderTableViewCell_iPhone::amountTextOfOrder(const Value& orderInfo) {
    const Value amount = orderInfo["total_pay_amount"];
    // A record without an amount gets a fixed zero text, so the label is not left with the
    // previous order's amount.
    if (!amount) return "￥0.0";
    return "￥" + PriceText::textOfPrice(amount);
}

void CashOrderTableViewCell_iPhone::setOrderInfo(const Value& orderInfo) {
    // The comparison is by the record's value, so passing an equal record again, as a table reload
    // may do, leaves the labels untouched.
    if (orderInfo == orderInfo_) return;
    // Kept as a copy: if the caller changes its own record and passes it again, the test above
    // still sees a difference. Both texts are then made from the copy.
    orderInfo_ = orderInfo.copy();
    totalAmountLabel_->setText(amountTextOfOrder(orderInfo_));
    quantityLabel_->setText(NSString::stringWithFormat("%ld", goodsQuantityOfOrder(orderInfo_)));
}
