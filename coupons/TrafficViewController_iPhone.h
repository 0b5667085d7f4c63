#pragma once

#include <memory>
#include <string>

#include "app/TrafficScreen.h"
#include "common/BaseViewController_iPhone.h"
#include "common/TouchBlock.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UITextFieldDelegate.h"
#include "stores/StoreListViewController_iPhoneDelegate.h"

class KZLabel;
class KZView;
class NSTimer;
class UIButton;
class UIImageView;
class UITextField;

// The mobile-data gift page the start-up chain presents when the device may take the gift. The
// signed-in member takes it for their own phone with one tap; anyone else types a number and the SMS
// code sent to it, and when the service signs them up or in with that number the page writes the
// session, has them choose a store and binds it. A success panel leads to the coupon tab. When the
// page goes, the start-up chain moves on. Opened by name ("TrafficViewController_iPhone").
//
// A session is written only from a reply to a request that carried a code the user typed: one tap
// sends no code, so its reply's "userinfo" is never adopted. Every animated step holds the
// application's touches and gives them back when it ends, is replaced, or the page goes. Made with
// make(); main thread only.
class TrafficViewController_iPhone : public BaseViewController_iPhone,
                                     public TrafficScreen,
                                     public UITextFieldDelegate,
                                     public StoreListViewController_iPhoneDelegate {
public:
    static constexpr NSInteger kTrafficActivity = 1;
    static constexpr NSInteger kSMSTemplate = 1007;
    static constexpr double kCountDownDuration = 60;

    ~TrafficViewController_iPhone() override;
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    const std::string& phoneNumber() const { return phoneNumber_; }
    void setPhoneNumber(const std::string& phoneNumber) override { phoneNumber_ = phoneNumber; }
    // One tap serves only the signed-in member's own 11-character phone.
    bool isOneTapMode() const;

    void closeButtonAction(UIControl& sender);
    void codeButtonAction(UIControl& sender);
    void takePhoneTrafficButtonAction(UIControl& sender);
    void openButtonAction(UIControl& sender);
    void comeInButtonAction(UIControl& sender);
    void storeListBackButtonAction(UIControl& sender);

    void tick();
    void takeTrafficWithPhoneNumber(const std::string& phoneNumber, const std::string& verifyCode);
    void signInCompleted();
    void showSuccessView();

    bool textFieldShouldReturn(UITextField& textField) override;
    void didSelectStoreWithInfo(StoreListViewController_iPhone& controller, const Value& storeInfo) override;
    void keyboardWillShowFromRect(CGRect fromRect, CGRect toRect, double duration, NSInteger curve) override;
    void keyboardWillHideFromRect(CGRect fromRect, CGRect toRect, double duration, NSInteger curve) override;

    bool isTakeTrafficSuccess() const { return isTakeTrafficSuccess_; }
    const Value& trafficInfo() const { return trafficInfo_; }
    double countDownDuration() const { return countDownDuration_; }
    bool isHoldingTouches() const;

    const std::shared_ptr<KZView>& containerView() const { return containerView_; }
    const std::shared_ptr<UIButton>& closeButton() const { return closeButton_; }
    const std::shared_ptr<UIImageView>& backgroundImageView() const { return backgroundImageView_; }
    const std::shared_ptr<UIButton>& openButton() const { return openButton_; }
    const std::shared_ptr<UITextField>& phoneNumberTextField() const { return phoneNumberTextField_; }
    const std::shared_ptr<UITextField>& codeTextField() const { return codeTextField_; }
    const std::shared_ptr<UIButton>& codeButton() const { return codeButton_; }
    const std::shared_ptr<UIButton>& takeButton() const { return takeButton_; }
    const std::shared_ptr<UIView>& successView() const { return successView_; }
    const std::shared_ptr<KZLabel>& successLabel() const { return successLabel_; }

private:
    void resetCodeButton();
    void setCodeButtonTitle(const std::string& title);
    void stopCountdown();
    void adoptSession(const Value& userInfo);
    void bindStoreCompleted(const std::string& storeId);
    void chooseStore();
    // Pops back to the page with a reveal from the bottom, touches held for its second.
    void revealPage();
    void liftContainer(CGFloat offset, double duration);
    // The page goes: the countdown stops and the start-up chain moves on.
    void pageDidGo();

    std::string phoneNumber_;
    // The number the gift was asked for: what the panel names when the reply does not.
    std::string requestedNumber_;
    bool requestedWithCode_ = false;
    std::shared_ptr<NSTimer> timer_;
    double countDownDuration_ = 0;
    Value trafficInfo_;
    bool isTakeTrafficSuccess_ = false;
    bool oneTap_ = false;
    CGFloat containerOffset_ = 0;

    TouchBlock openingBlock_;
    TouchBlock closingBlock_;
    TouchBlock chooserBlock_;
    TouchBlock holdBlock_;
    TouchBlock liftBlock_;
    TouchBlock panelBlock_;

    std::shared_ptr<KZView> containerView_;
    std::shared_ptr<UIButton> closeButton_;
    std::shared_ptr<UIImageView> backgroundImageView_;
    std::shared_ptr<UIButton> openButton_;
    std::shared_ptr<UITextField> phoneNumberTextField_;
    std::shared_ptr<UITextField> codeTextField_;
    std::shared_ptr<UIButton> codeButton_;
    std::shared_ptr<UIButton> takeButton_;
    std::shared_ptr<UIView> successView_;
    std::shared_ptr<KZLabel> successLabel_;
    std::weak_ptr<UIViewController> storeChooser_;
};
