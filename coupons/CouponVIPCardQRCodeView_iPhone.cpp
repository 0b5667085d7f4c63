/*
 * Draws a card picture with a QR code and a caption over a full-size transparent button that
 * closes the pop-up. initWithFrame builds the views and must run before either setter, since both
 * work on the labels and images it makes. setVIPCardNo and setVIPCardType may then come in either
 * order, because each rebuilds the caption from the two stored values.
 */
#include "coupons/CouponVIPCardQRCodeView_iPhone.h"

#include <algorithm>

#include "KZLibraries/KZView.h"
#include "common/StyleGuide_iPhone.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

namespace {

[[maybe_unused]] const bool registered =
    Class::registerClass<CouponVIPCardQRCodeView_iPhone>("CouponVIPCardQRCodeView_iPhone");

constexpr double kQrCodeInset = 90;

// Types count from 1 and the table from 0, so type 2 reads kGrades[1], "YinCard". The range check
// keeps the index inside the table; other types give an empty name, and the caption then starts at
// " NO.".
std::string gradeName(NSInteger type) {
    static const char* const kGrades[] = {"WeiCard", "YinCard", "JinCard"};
    if (type < 1 || type > 3) return {};
    return NSBundle::mainBundle()->localizedStringForKey(kGrades[type - 1], std::string());
}

}  // namespace

void CouponVIPCardQRCodeView_iPhone::initWithFrame(CGRect frame) {
    QRCodePopUpView::initWithFrame(frame);
    // The view owns the button and the button owns its handler, so a strong capture would keep the
    // view alive for good.
    const std::weak_ptr<CouponVIPCardQRCodeView_iPhone> weakSelf = sharedAs<CouponVIPCardQRCodeView_iPhone>();
    backdropButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    backdropButton_->setFrame(bounds());
    backdropButton_->setBackgroundColor(UIColor::clearColor());
    backdropButton_->addTarget(
        weakSelf, [weakSelf](UIControl& sender) {
            if (auto self = weakSelf.lock()) self->closeButtonAction(sender);
        },
        UIControlEventTouchUpInside);
    addSubview(backdropButton_);

    makeContainer(40);
    containerView_->setBackgroundColor(UIColor::clearColor());
    const CGRect card = containerView_->bounds();
    cardImageView_ = make<UIImageView>(&UIImageView::initWithFrame, card);
    cardImageView_->setImage(UIImage::imageNamed("image_coupon_qrcode_bg"));
    containerView_->addSubview(cardImageView_);

    qrcodeView_ = make<UIImageView>(&UIImageView::initWithFrame, CGRectInset(card, kQrCodeInset, kQrCodeInset));
    qrcodeView_->setBackgroundColor(UIColor::clearColor());
    containerView_->addSubview(qrcodeView_);

    const double w = card.size.width;
    const double h = card.size.height;
    // The field is given in card units and scaled to the real card: on a card 267.5 points wide, x
    // 30 becomes 15 and the width 475 becomes 237.5.
    cardNumberLabel_ = make<UILabel>(&UILabel::initWithFrame,
                                     CGRectMake(w * 30 / kCardUnits, h * 447 / kCardUnits, w * 475 / kCardUnits,
                                                h * 50 / kCardUnits));
    cardNumberLabel_->setBackgroundColor(UIColor::clearColor());
    cardNumberLabel_->setFont(StyleGuide_iPhone::normalFontStyle());
    cardNumberLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
    cardNumberLabel_->setTextAlignment(NSTextAlignment::Center);
    cardNumberLabel_->setHidden(true);
    containerView_->addSubview(cardNumberLabel_);
    containerView_->addSubview(closeButton_);
}

void CouponVIPCardQRCodeView_iPhone::setVIPCardNo(const std::string& number) {
    if (number == VIPCardNo_) return;
    VIPCardNo_ = number;
    if (VIPCardNo_.empty()) {
        qrcodeView_->setImage(nullptr);
        changeCardNumberButtonTitle();
        return;
    }
    qrcodeView_->setImage(qrImageForCurrentNumber());
    // The code's field on the card picture.
    const double w = containerView_->bounds().size.width;
    const double h = containerView_->bounds().size.height;
    // Both sides of the code come from the width, so it stays square whatever the card's height.
    // On a 280 by 280 card it lies at about x 91.6, y 89.6 with a side of 97.2, which centres it
    // across the card.
    qrcodeView_->setFrame(CGRectMake(0.327 * w, 0.32 * h, 0.347 * w, 0.347 * w));
    changeCardNumberButtonTitle();
}

void CouponVIPCardQRCodeView_iPhone::setVIPCardType(NSInteger type) {
    if (type == VIPCardType_) return;
    VIPCardType_ = type;
    changeCardNumberButtonTitle();
}

void CouponVIPCardQRCodeView_iPhone::changeCardNumberButtonTitle() {
    if (VIPCardNo_.empty()) {
        cardNumberLabel_->setHidden(true);
        return;
    }
    const std::string caption = NSString::stringWithFormat("%@ NO.%@", gradeName(VIPCardType_), VIPCardNo_);
    cardNumberLabel_->setText(caption);
    const double cardWidth = containerView_->bounds().size.width;
    // On a card 280 wide, a text of 150 gives a label of 166 at x 57; a text of 300 is held to 270
    // at x 5. The 16 extra points leave room beside the text.
    const double width = std::min(sizeWithFont(caption, cardNumberLabel_->font()).width + 16, cardWidth - 10);
    CGRect frame = cardNumberLabel_->frame();
    frame.size.width = width;
    frame.origin.x = (cardWidth - width) / 2;
    cardNumberLabel_->setFrame(frame);
    cardNumberLabel_->setHidden(false);
}
