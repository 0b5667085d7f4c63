#pragma once

#include <memory>
#include <string>

#include "coupons/QRCodePopUpView.h"
#include "platform/foundation/NSObjCRuntime.h"

class UIButton;
class UILabel;

// The coupon detail's card QR pop-up: the card number's QR code printed on a picture of the card,
// under a caption of the card's grade and number. A tap outside the card closes it. Made with make();
// main thread only.
class CouponVIPCardQRCodeView_iPhone : public QRCodePopUpView {
public:
    // The card picture is drawn on a square of this many units.
    static constexpr double kCardUnits = 535;

    void initWithFrame(CGRect frame) override;

    // A number gets its QR code on the card's code field and the caption; an empty one neither.
    void setVIPCardNo(const std::string& number) override;
    // 1 micro, 2 silver, 3 gold; another grade has no name.
    NSInteger VIPCardType() const { return VIPCardType_; }
    void setVIPCardType(NSInteger type);
    // "grade NO.number", as wide as its text (at most the card less 10) and centred; hidden without a number.
    void changeCardNumberButtonTitle();

    const std::shared_ptr<UILabel>& cardNumberLabel() const { return cardNumberLabel_; }
    const std::shared_ptr<UIButton>& backdropButton() const { return backdropButton_; }

private:
    NSInteger VIPCardType_ = 0;
    std::shared_ptr<UIButton> backdropButton_;
    std::shared_ptr<UIImageView> cardImageView_;
    std::shared_ptr<UILabel> cardNumberLabel_;
};
