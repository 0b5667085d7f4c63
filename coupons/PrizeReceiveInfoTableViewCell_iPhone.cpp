/*
 * Shows when and where a prize was received, and works out the row height its address needs. The
 * table asks cellHeightForPrizeInfo() for the height without a cell, while setPrizeInfo() sizes
 * the label inside one; both go through addressText() and addressHeight(), so the two results fit
 * each other.
 */
#include "coupons/PrizeReceiveInfoTableViewCell_iPhone.h"

#include <cmath>

#include "common/StyleGuide_iPhone.h"
#include "coupons/CouponRecord.h"
#include "coupons/CouponScreens.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableViewCellContentView.h"
#include "platform/foundation/NSBundle.h"

namespace {

constexpr CGFloat kLeft = 75;
constexpr CGFloat kRightInset = 83;

// kRightInset is taken from the full width, so it covers the left margin too: 320 - 83 = 237,
// which from 75 ends at 312, 8 short of the edge.
CGFloat textWidth() { return UIScreen::mainScreen()->bounds().size.width - kRightInset; }

}  // namespace

std::string PrizeReceiveInfoTableViewCell_iPhone::addressText(const Value& prizeInfo) {
    return NSLocalizedString("AddressReceived") + ":" + CouponRecord::textOf(prizeInfo["get_address"]);
}

CGFloat PrizeReceiveInfoTableViewCell_iPhone::addressHeight(const std::string& text) {
    // Font and wrapping must match the address label's, or the measured height is wrong. The limit
    // of 200 caps how high a long address can make the row.
    return sizeWithFont(text, StyleGuide_iPhone::normalFontStyle(), CGSizeMake(textWidth(), 200), NSLineBreakMode::ByCharWrapping).height;
}

CGFloat PrizeReceiveInfoTableViewCell_iPhone::cellHeightForPrizeInfo(const Value& prizeInfo) {
    const CGFloat height = addressHeight(addressText(prizeInfo.isDictionary() ? prizeInfo : Value()));
    // The 40 is the address label's top at 30 plus 10 below it. A height of 35.4 gives 36 + 40 =
    // 76; one under 20 gives 60, room for the label's minimum of 20.
    return height < 20 ? 60 : std::ceil(height) + 40;
}

void PrizeReceiveInfoTableViewCell_iPhone::initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) {
    BaseTableViewCell_iPhone::initWithStyle(style, std::move(reuseIdentifier));
    setBackgroundColor(UIColor::whiteColor());
    setSelectionStyle(UITableViewCellSelectionStyle::None);
    dateLabel_ = make<UILabel>(&UILabel::initWithFrame, CGRectMake(kLeft, 10, textWidth(), 20));
    addressLabel_ = make<UILabel>(&UILabel::initWithFrame, CGRectMake(kLeft, 30, textWidth(), 20));
    addressLabel_->setNumberOfLines(0);
    addressLabel_->setLineBreakMode(NSLineBreakMode::ByCharWrapping);
    for (const auto& label : {dateLabel_, addressLabel_}) {
        label->setBackgroundColor(UIColor::clearColor());
        label->setFont(StyleGuide_iPhone::normalFontStyle());
        label->setTextColor(StyleGuide_iPhone::darkTextColor());
        contentView()->addSubview(label);
    }
}

void PrizeReceiveInfoTableViewCell_iPhone::setPrizeInfo(const Value& prizeInfo) {
    if (prizeInfo_ && prizeInfo == prizeInfo_) return;
    prizeInfo_ = prizeInfo.isDictionary() ? prizeInfo.copy() : Value::mutableDictionary();
    dateLabel_->setText(NSLocalizedString("DateReceived") + ":" + CouponRecord::textOf(prizeInfo_["get_time"]));
    const std::string address = addressText(prizeInfo_);
    addressLabel_->setText(address);
    const CGFloat height = addressHeight(address);
    CGRect frame = addressLabel_->frame();
    // Same threshold and rounding as cellHeightForPrizeInfo(), so the label ends 10 above the
    // bottom of the row.
    frame.size.height = height < 20 ? 20 : std::ceil(height);
    addressLabel_->setFrame(frame);
}
