/*
 * Stacks a QR symbol, its code and a hint in one column of fixed height, and fills the first two
 * from a prize. initWithStyle() builds the views once, placed by the main screen's width;
 * setPrizeInfo() only swaps picture and text, and must come after it because it uses those views.
 */
#include "coupons/PrizeQRCodeTableViewCell_iPhone.h"

#include "KZLibraries/QRCodeGenerator.h"
#include "common/StyleGuide_iPhone.h"
#include "coupons/CouponRecord.h"
#include "coupons/CouponScreens.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableViewCellContentView.h"
#include "platform/foundation/NSBundle.h"

void PrizeQRCodeTableViewCell_iPhone::initWithStyle(UITableViewCellStyle style, std::string reuseIdentifier) {
    BaseTableViewCell_iPhone::initWithStyle(style, std::move(reuseIdentifier));
    setBackgroundColor(UIColor::whiteColor());
    setSelectionStyle(UITableViewCellSelectionStyle::None);
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    // On a screen 320 points wide the symbol's x is (320 - 160) / 2 = 80. The symbol runs from 10
    // to 170, the code from 180 to 200 and the hint from 210 to 240, which is kRowHeight; a change
    // to one of these needs the others checked.
    qrCodeView_ = make<UIImageView>(&UIView::initWithFrame, CGRectMake((width - kQRSide) / 2, 10, kQRSide, kQRSide));
    contentView()->addSubview(qrCodeView_);
    codeLabel_ = make<UILabel>(&UILabel::initWithFrame, CGRectMake(15, CGRectGetMaxY(qrCodeView_->frame()) + 10, width - 30, 20));
    codeLabel_->setBackgroundColor(UIColor::clearColor());
    codeLabel_->setFont(StyleGuide_iPhone::normalFontStyle());
    codeLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
    codeLabel_->setTextAlignment(NSTextAlignment::Center);
    contentView()->addSubview(codeLabel_);
    hintButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    hintButton_->setFrame(CGRectMake(qrCodeView_->frame().origin.x, CGRectGetMaxY(codeLabel_->frame()) + 10, kQRSide, 30));
    hintButton_->setImage(UIImage::imageNamed("icon_use"), UIControlStateNormal);
    hintButton_->setTitle(NSLocalizedString("ShowQRCodeToWaiterWhenUsed"), UIControlStateNormal);
    hintButton_->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
    // The button is disabled below and serves only as an icon with text; the same colour for both
    // states keeps the hint from looking greyed out.
    hintButton_->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateDisabled);
    hintButton_->titleLabel()->setFont(StyleGuide_iPhone::smallFontStyle());
    hintButton_->setTitleEdgeInsets(UIEdgeInsetsMake(0, 6, 0, 0));
    hintButton_->setEnabled(false);
    contentView()->addSubview(hintButton_);
}

void PrizeQRCodeTableViewCell_iPhone::setPrizeInfo(const Value& prizeInfo) {
    // Setting an equal prize again, as a table reload may do, skips drawing the symbol anew.
    if (prizeInfo_ && prizeInfo == prizeInfo_) return;
    // Anything but a dictionary becomes an empty one, so a reused cell loses its old code and
    // symbol.
    prizeInfo_ = prizeInfo.isDictionary() ? prizeInfo.copy() : Value::mutableDictionary();
    // A code the reader turned into a floating number is no longer the one that was won.
    const std::string code = CouponRecord::identifierTextOf(prizeInfo_["award_code"]);
    // The symbol is requested at twice the view's width, 160 * 2 = 320.
    qrCodeView_->setImage(code.empty() ? nullptr : QRCodeGenerator::qrImageForString(code, qrCodeView_->frame().size.width * 2));
    codeLabel_->setText(code);
}
