#pragma once

#include <memory>
#include <string>

#include "coupons/QRCodePopUpView.h"

class UIButton;

// The membership card page's QR pop-up: a white rounded card with the card number's QR code and the
// hint to show it at the till. Only its close button (or a link that opens a screen) closes it; the
// backdrop takes touches and does nothing with them. Made with make(); main thread only.
class VIPCardQRCodeView_iPhone : public QRCodePopUpView {
public:
    void initWithFrame(CGRect frame) override;

    // A number gets its QR code; an empty one none.
    void setVIPCardNo(const std::string& number) override;

    const std::shared_ptr<UIButton>& hintButton() const { return hintButton_; }

private:
    std::shared_ptr<UIButton> hintButton_;
};
