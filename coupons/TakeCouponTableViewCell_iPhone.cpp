/*
 * Lays out one coupon row and fills it from a record. The labels and the bottom line are built
 * once in initWithStyle; setCouponInfo then runs for each record the row shows, keeps a copy, and
 * writes the texts. The take button stands apart: it exists once operateButton has been asked for,
 * and from then on a new record first puts it back to its starting look and then applies its own
 * state. Because of this the button may be requested before or after the record is set, with the
 * same result.
 */
#include "coupons/TakeCouponTableViewCell_iPhone.h"

#include <algorithm>
#include <vector>

#include "KZLibraries/KZLabel.h"
#include "common/PriceText.h"
#include "common/StyleGuide_iPhone.h"
#include "common/UIImage+Addition.h"
#include "coupons/CouponTicketText.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCellContentView.h"

namespace {

// Registers the class under its name while the program's statics are set up, so that it can be
// made from a string. Nothing reads the flag itself.
[[maybe_unused]] const bool registered =
    Class::registerClass<TakeCouponTableViewCell_iPhone>("TakeCouponTableViewCell_iPhone");

// The texts stack downwards: the value takes 5 to 50, the condition 50 to 62 and the validity,
// after a gap of 5, 67 to 81, which fits the sheet's 90-point row.
constexpr double kLeft = 16;
constexpr double kValueTop = 5;
constexpr double kValueHeight = 45;
constexpr double kConditionHeight = 12;
constexpr double kValidityHeight = 14;
constexpr double kButtonWidth = 80;
constexpr double kButtonHeight = 30;

}  // namespace

void TakeCouponTableViewCell_iPhone::initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) {
    BaseTableViewCell_iPhone::initWithStyle(style, std::move(reuseIdentifier));
    const auto content = contentView();
    const double w = content->bounds().size.width;
    const double h = content->bounds().size.height;

    // The value ends 134 points before the right edge and the button starts 96 before it. With a
    // width of 320 the label covers 16 to 186 and the button 224 to 304.
    valueLabel_ = make<KZLabel>(&UIView::initWithFrame, CGRectMake(kLeft, kValueTop, w - 150, kValueHeight));
    valueLabel_->setNormalBackgroundColor(UIColor::clearColor());
    valueLabel_->setFont(StyleGuide_iPhone::couponValueFontStyle());
    valueLabel_->setTextColor(StyleGuide_iPhone::redTextColor());
    valueLabel_->setWordSpace(0);
    valueLabel_->setTextVerticalAlignment(1);
    valueLabel_->setUserInteractionEnabled(false);
    valueLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    content->addSubview(valueLabel_);

    conditionLabel_ = make<UILabel>(&UILabel::initWithFrame,
                                    CGRectMake(kLeft, kValueTop + kValueHeight, w - 150, kConditionHeight));
    conditionLabel_->setBackgroundColor(UIColor::clearColor());
    conditionLabel_->setFont(StyleGuide_iPhone::summaryFontStyle());
    conditionLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
    conditionLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    content->addSubview(conditionLabel_);

    // No flexible width here, unlike the two labels above: setCouponInfo sets the width anew from
    // the text and the room.
    validityLabel_ = make<UILabel>(&UILabel::initWithFrame,
                                   CGRectMake(kLeft, CGRectGetMaxY(conditionLabel_->frame()) + 5, w - 130, kValidityHeight));
    validityLabel_->setBackgroundColor(UIColor::clearColor());
    validityLabel_->setFont(StyleGuide_iPhone::summaryFontStyle());
    validityLabel_->setTextColor(StyleGuide_iPhone::highlightedDarkTextColor());
    validityLabel_->setAdjustsFontSizeToFitWidth(true);
    validityLabel_->setMinimumScaleFactor(0.8333);
    content->addSubview(validityLabel_);

    lineView_ = make<UIImageView>(&UIImageView::initWithImage, UIImage::imageNamed("icon_login_line"));
    // The picture's own size is replaced by a one-point line on the bottom edge; the flexible top
    // margin keeps it there when the row's height changes.
    lineView_->setFrame(CGRectMake(0, h - 1, w, 1));
    lineView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    content->addSubview(lineView_);
}

// Works on a copy because the sheet writes a new "getstatus" into its records: a row holding the
// same record could compare it with itself and miss the change.
void TakeCouponTableViewCell_iPhone::setCouponInfo(const Value& couponInfo) {
    const Value record = couponInfo.isDictionary() ? couponInfo.copy() : Value::dictionary();
    if (record == couponInfo_) return;
    couponInfo_ = record;

    const int kind = CouponTicketText::kindCode(couponInfo_["type"].stringValue());
    const std::string value = PriceText::textOfPrice(couponInfo_["key_no"]);
    // A kind outside these four leaves the unit empty, and the value then stands alone in the
    // large font.
    std::string unit;
    if (kind == CouponTicketText::kFullReduce || kind == CouponTicketText::kCash) unit = NSLocalizedString("Yuan");
    if (kind == CouponTicketText::kDiscount) unit = NSLocalizedString("Dis.");
    if (kind == CouponTicketText::kExchange) unit = NSLocalizedString("Fold");
    // No face value, no unit standing alone.
    if (value.empty()) unit.clear();
    valueLabel_->setText(value + unit);
    std::vector<KZLabelFontInRange> unitFont;
    if (!unit.empty()) {
        // The range counts string units as the label does, not bytes: for a value "20" the small
        // font starts at 2 and covers the length of the unit.
        unitFont.push_back(KZLabelFontInRange{StyleGuide_iPhone::titleFontStyle(),
                                              NSMakeRange(NSString::length(value), NSString::length(unit))});
    }
    // Set even when the list is empty, so that the range of the record before does not stay on a
    // reused row.
    valueLabel_->setOtherFontInRanges(unitFont);

    conditionLabel_->setText(couponInfo_["coupon_content"].stringValue());

    const std::string validity = CouponTicketText::validityText(couponInfo_);
    validityLabel_->setText(validity);
    CGRect frame = validityLabel_->frame();
    // With a width of 320 the room is 190. A text measuring 150 gets 150; one measuring 210 gets
    // 190 and is shrunk to about 0.9 of its size, within the 0.8333 the label allows. No validity
    // gives a width of zero.
    const double room = contentView()->bounds().size.width - 130;
    frame.size.width = validity.empty() ? 0 : std::min(room, sizeWithFont(validity, validityLabel_->font()).width);
    validityLabel_->setFrame(frame);

    // A reused row starts from a fresh button, so that a state the button does not know shows as on
    // a new row rather than as the last record left it.
    if (operateButton_) resetOperateButton();
    // Must follow the reset, since it writes just the states it knows over the starting look.
    // Without a button it does nothing.
    changeOperateButtonStatus();
}

const std::shared_ptr<UIButton>& TakeCouponTableViewCell_iPhone::operateButton() {
    if (operateButton_) return operateButton_;
    const CGSize size = contentView()->bounds().size;
    operateButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    // Ends 16 points before the right edge, the same margin as the texts on the left, and sits in
    // the middle: in a height of 90 it starts at 30. The flexible margins keep it so when the row
    // is resized.
    operateButton_->setFrame(CGRectMake(size.width - 96, (size.height - kButtonHeight) / 2, kButtonWidth, kButtonHeight));
    operateButton_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleTopMargin |
                                        UIViewAutoresizingFlexibleBottomMargin);
    operateButton_->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
    operateButton_->setTitleColor(StyleGuide_iPhone::redTextColor(), UIControlStateNormal);
    operateButton_->setTitleColor(StyleGuide_iPhone::highlightedRedTextColor(), UIControlStateHighlighted);
    operateButton_->setTitleColor(StyleGuide_iPhone::highlightedDarkTextColor(), UIControlStateDisabled);
    operateButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_colorcode_selected"), UIControlStateNormal);
    operateButton_->setBackgroundImage(Addition::resizeableImageNamed("bt_grey_default"), UIControlStateDisabled);
    // Keeps the take buttons of two rows from being pressed at the same time.
    operateButton_->setExclusiveTouch(true);
    resetOperateButton();
    contentView()->addSubview(operateButton_);
    changeOperateButtonStatus();
    return operateButton_;
}

// Needs the button to exist. Clearing the disabled title makes the button fall back to its normal
// one, so no "HasTake" is left from an earlier record.
void TakeCouponTableViewCell_iPhone::resetOperateButton() {
    operateButton_->setTitle(NSLocalizedString("Take"), UIControlStateNormal);
    operateButton_->setTitle(std::nullopt, UIControlStateDisabled);
    operateButton_->setEnabled(true);
}

void TakeCouponTableViewCell_iPhone::changeOperateButtonStatus() {
    // Until the first setCouponInfo the record is no dictionary, and the button keeps the look
    // resetOperateButton gave it.
    if (!operateButton_ || !couponInfo_.isDictionary()) return;
    const std::string status = couponInfo_["getstatus"].stringValue();
    if (status == "canget") {
        operateButton_->setTitle(NSLocalizedString("Take"), UIControlStateNormal);
        operateButton_->setEnabled(true);
    } else if (status == "hasget") {
        operateButton_->setTitle(NSLocalizedString("HasTake"), UIControlStateDisabled);
        operateButton_->setEnabled(false);
    } else if (status == "getover") {
        operateButton_->setTitle(NSLocalizedString("HasBeenRobbed"), UIControlStateDisabled);
        operateButton_->setEnabled(false);
    }
}
