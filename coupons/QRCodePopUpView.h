#pragma once

#include <memory>
#include <string>

#include "common/TouchBlock.h"
#include "platform/uikit/UIView.h"

class KZView;
class UIButton;
class UIControl;
class UIImageView;

// What the two card QR pop-ups share: they cover the whole application window over a dimmed
// backdrop, grow their card in from 0.3 of its size and shrink it out again, and draw the card number
// as a QR code locally. While the card grows or shrinks the whole application takes no touches; each
// phase lifts exactly the block it began, also when the pop-up goes early. A caller makes one, sets
// the number, shows it and lets it go: the window keeps it until it has closed. A link that opens a
// screen closes it as its close button does. Made with make(); main
// thread only.
class QRCodePopUpView : public UIView {
public:
    // Dimmed backdrop fading in and out, then the card's tween.
    static constexpr double kFadeDuration = 0.23;
    static constexpr float kTweenDuration = 0.3f;
    static constexpr float kSmallScale = 0.3f;

    // Whatever frame is given, the pop-up takes the application window's bounds.
    void initWithFrame(CGRect frame) override;

    const std::string& VIPCardNo() const { return VIPCardNo_; }
    // The same number again draws nothing.
    virtual void setVIPCardNo(const std::string& number) = 0;

    // Into the application window, then the card grows in.
    void show();
    // The card shrinks out, the backdrop fades, and the pop-up leaves the window.
    void dismiss();
    void closeButtonAction(UIControl& sender);

    const std::shared_ptr<KZView>& containerView() const { return containerView_; }
    const std::shared_ptr<UIImageView>& qrcodeView() const { return qrcodeView_; }
    const std::shared_ptr<UIButton>& closeButton() const { return closeButton_; }
    // Whether a growing or shrinking holds the application's touches.
    bool isBlockingTouches() const { return entranceBlock_.isHeld() || exitBlock_.isHeld(); }

protected:
    // The card as a square of the window's width less the margin, centred and transparent until shown,
    // with its close button in the top right corner.
    void makeContainer(double margin);
    // The QR picture of the number for the QR view as wide as it is now, at twice its width in pixels;
    // nothing for an empty number.
    std::shared_ptr<UIImage> qrImageForCurrentNumber() const;

    std::string VIPCardNo_;
    std::shared_ptr<KZView> containerView_;
    std::shared_ptr<UIImageView> qrcodeView_;
    std::shared_ptr<UIButton> closeButton_;

private:
    TouchBlock entranceBlock_;
    TouchBlock exitBlock_;
};
