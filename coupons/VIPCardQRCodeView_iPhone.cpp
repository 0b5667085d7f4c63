/*
 * Builds the membership card's QR pop-up on top of the base pop-up: a white card, the code image
 * inset in it, a hint row beneath and the base's close button. Setting the card number stores it
 * and redraws the image from the stored value. Initialisation has to come first, because the
 * number setter draws into a view created there.
 */
#include "coupons/VIPCardQRCodeView_iPhone.h"

#include "KZLibraries/KZView.h"
#include "common/StyleGuide_iPhone.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

namespace {

// Kept for its side effect at start-up: it registers the class under its name.
[[maybe_unused]] const bool registered = Class::registerClass<VIPCardQRCodeView_iPhone>("VIPCardQRCodeView_iPhone");

constexpr double kQrCodeInset = 45;

}  // namespace

void VIPCardQRCodeView_iPhone::initWithFrame(CGRect frame) {
    QRCodePopUpView::initWithFrame(frame);
    makeContainer(20);
    containerView_->setBackgroundColor(UIColor::whiteColor());
    containerView_->layer()->setBorderWidth(0.5);
    containerView_->layer()->setBorderColor(StyleGuide_iPhone::highlightedDarkTextColor());
    containerView_->layer()->setCornerRadius(3);
    containerView_->setClipsToBounds(true);

    // The inset applies to both sides, so a container 280 points wide leaves 190 for the code. The
    // hint below is placed from this frame.
    qrcodeView_ = make<UIImageView>(&UIImageView::initWithFrame,
                                    CGRectInset(containerView_->bounds(), kQrCodeInset, kQrCodeInset));
    containerView_->addSubview(qrcodeView_);

    const CGRect code = qrcodeView_->frame();
    hintButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    hintButton_->setFrame(CGRectMake(code.origin.x, CGRectGetMaxY(code) + 8, code.size.width, 30));
    hintButton_->setImage(UIImage::imageNamed("icon_use"), UIControlStateNormal);
    hintButton_->setTitle(NSBundle::mainBundle()->localizedStringForKey("ShowQRCodeToWaiterWhenUsed", std::string()),
                          UIControlStateNormal);
    hintButton_->titleLabel()->setFont(StyleGuide_iPhone::smallFontStyle());
    hintButton_->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
    hintButton_->setTitleEdgeInsets(UIEdgeInsets{0, 6, 0, 0});
    // The button serves as an icon-and-text row, so it takes no touches.
    hintButton_->setUserInteractionEnabled(false);
    containerView_->addSubview(hintButton_);
    containerView_->addSubview(closeButton_);
}

void VIPCardQRCodeView_iPhone::setVIPCardNo(const std::string& number) {
    if (number == VIPCardNo_) return;
    // Stored first, because the image is made from the stored number.
    VIPCardNo_ = number;
    qrcodeView_->setImage(qrImageForCurrentNumber());
}
