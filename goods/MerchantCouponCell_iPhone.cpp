/*
 * Draws one coupon ticket of a strip, picking its own entry out of the whole list it is given.
 * initWithFrame makes the subviews once, mostly without frames; setGoodsData fills in the texts
 * and picks the ticket image and the take label's measures by status; layoutSubviews turns those
 * measures into frames. The cell's index path must be set before setGoodsData, because the row
 * selects the entry.
 */
#include "goods/MerchantCouponCell_iPhone.h"

#include <algorithm>

#include "KZLibraries/KZImageView.h"
#include "KZLibraries/KZLabel.h"
#include "KZLibraries/KZLinyLabel.h"
#include "common/PriceText.h"
#include "common/StyleGuide_iPhone.h"
#include "platform/foundation/NSBundle.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UILabel.h"

namespace {

constexpr double kValueLeft = 5;
constexpr double kValueHeight = 30;
constexpr double kConditionHeight = 24;
constexpr double kDividerInset = 10;

}  // namespace

void MerchantCouponCell_iPhone::initWithFrame(CGRect frame) {
    BaseCollectionViewCell_iPhone::initWithFrame(frame);
    const auto white = UIColor::colorWithHex(0xFFFFFF);

    // This frame is provisional; layoutSubviews sets it again from the cell's final size. Being
    // added first, the image lies behind the labels.
    ticketImageView_ = make<KZImageView>(&UIView::initWithFrame, contentView()->bounds());
    ticketImageView_->setBeforeContentMode(UIViewContentMode::Center);
    ticketImageView_->setEndContentMode(UIViewContentMode::ScaleToFill);
    ticketImageView_->setContentMode(UIViewContentMode::ScaleToFill);
    contentView()->addSubview(ticketImageView_);

    valueLabel_ = make<KZLabel>(&UIView::initWithFrame, CGRectZero);
    valueLabel_->setNormalBackgroundColor(UIColor::clearColor());
    valueLabel_->setTextAlignment(NSTextAlignment::Center);
    valueLabel_->setTextVerticalAlignment(2);
    valueLabel_->setTextColor(white);
    valueLabel_->setFont(StyleGuide_iPhone::bigTitleFontStyle());
    // The currency sign in front is drawn smaller than the amount.
    valueLabel_->setOtherFontInRanges({KZLabelFontInRange{StyleGuide_iPhone::normalFontStyle(), NSMakeRange(0, 1)}});
    // Touches pass through the label to the cell beneath, so tapping the value still counts as
    // tapping the ticket.
    valueLabel_->setUserInteractionEnabled(false);
    contentView()->addSubview(valueLabel_);

    conditionLabel_ = make<UILabel>(&UILabel::initWithFrame, CGRectZero);
    conditionLabel_->setBackgroundColor(UIColor::clearColor());
    conditionLabel_->setTextAlignment(NSTextAlignment::Center);
    conditionLabel_->setTextColor(white);
    conditionLabel_->setFont(StyleGuide_iPhone::smallFontStyle());
    contentView()->addSubview(conditionLabel_);

    dividerLabel_ = make<KZLinyLabel>(&UILabel::initWithFrame, CGRectZero);
    dividerLabel_->setBackgroundColor(UIColor::clearColor());
    dividerLabel_->setLinyMode(5);
    dividerLabel_->setLineWidth(0.2);
    dividerLabel_->setLineColor(white);
    dividerLabel_->setIsDashLine(true);
    dividerLabel_->setDashLengths({1, 1});
    contentView()->addSubview(dividerLabel_);

    takeLabel_ = make<UILabel>(&UILabel::initWithFrame, CGRectZero);
    takeLabel_->setBackgroundColor(UIColor::clearColor());
    // One line: a word of several letters ("Gone") would otherwise stand one letter a line.
    takeLabel_->setNumberOfLines(1);
    takeLabel_->setAdjustsFontSizeToFitWidth(true);
    // At 0.7 a label 20 points wide fits a word that would take about 28 points at full size;
    // anything longer is truncated.
    takeLabel_->setMinimumScaleFactor(0.7);
    takeLabel_->setFont(StyleGuide_iPhone::smallFontStyle());
    takeLabel_->setTextColor(white);
    takeLabel_->setTextAlignment(NSTextAlignment::Center);
    contentView()->addSubview(takeLabel_);
}

void MerchantCouponCell_iPhone::layoutSubviews() {
    BaseCollectionViewCell_iPhone::layoutSubviews();
    // Cells are made without a size and sized by the grid afterwards: everything is placed from the
    // cell's size here.
    const CGSize size = contentView()->bounds().size;
    // The 36 is the left inset of 5 plus 31 kept right of the value for the divider and take
    // label. A cell 140 wide gives a value 104 wide and a divider at x = 109. The floor at zero
    // covers a cell that has no size yet.
    const double valueWidth = std::max(0.0, size.width - 36);
    ticketImageView_->setFrame(contentView()->bounds());
    valueLabel_->setFrame(CGRectMake(kValueLeft, 0, valueWidth, kValueHeight));
    conditionLabel_->setFrame(CGRectMake(kValueLeft, kValueHeight, valueWidth, kConditionHeight));
    const double valueRight = kValueLeft + valueWidth;
    dividerLabel_->setFrame(CGRectMake(valueRight, kDividerInset, 1, std::max(0.0, size.height - 2 * kDividerInset)));
    // In a cell 140 wide, a coupon that can be taken has its word from 113 to 133 and one that is
    // gone from 110 to 136: both are centred on 123, and the second has more room for its text.
    takeLabel_->setFrame(CGRectMake(valueRight + takeLabelGap_, 0, takeLabelWidth_, size.height));
}

void MerchantCouponCell_iPhone::setGoodsData(const Value& goodsData) {
    // The base stores the list first, since the entry below is read back from it. The parameter
    // hides the accessor of the same name, hence `this->`.
    BaseCollectionViewCell_iPhone::setGoodsData(goodsData);
    const NSInteger row = indexPath() ? indexPath()->row() : -1;
    // Without an index path the row is -1, which as an unsigned index would be enormous; an empty
    // entry is used instead.
    const Value entry = row >= 0 ? this->goodsData().objectAtIndex(static_cast<NSUInteger>(row)) : Value();

    // The smaller font set in initWithFrame covers just the first character, so this text has to
    // begin with a one-character sign for the whole amount to be drawn large.
    valueLabel_->setText(PriceText::displayTextOfPrice(entry["key_no"]));
    conditionLabel_->setText(entry["coupon_content"].stringValue());

    const std::string status = entry["getstatus"].stringValue();
    if (status == "canget") {
        ticketImageView_->setImage(UIImage::imageNamed("bg_shop_coupon_default"));
        // The gap and width take effect only in layoutSubviews, which the setNeedsLayout at the
        // end requests.
        takeLabelGap_ = 4;
        takeLabelWidth_ = 20;
        takeLabel_->setText(NSLocalizedString("TakeNow"));
    } else if (status == "getover") {
        ticketImageView_->setImage(UIImage::imageNamed("bg_shop_coupon_disabled"));
        // The room right of the divider, centred where the take word stands.
        takeLabelGap_ = 1;
        takeLabelWidth_ = 26;
        takeLabel_->setText(NSLocalizedString("HasBeenRobbed"));
    }
    // Any other status leaves the ticket as it was.
    setNeedsLayout();
}
