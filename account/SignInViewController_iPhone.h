#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "KZLibraries/KZLabelDelegate.h"
#include "common/BaseViewController_iPhone.h"
#include "common/TouchBlock.h"
#include "platform/uikit/UITextFieldDelegate.h"
#include "stores/StoreListViewController_iPhoneDelegate.h"

class KZLabel;
class UIButton;
class UIScrollView;
class UITextField;
class VerifyCodeCountdown;

// Sign-up: a mobile number, a password and the number's SMS code (template 1001), with consent to the
// privacy terms. It writes the session, lets a new member without a store choose one, and on
// completion reports the sign-up, puts the session into the web agent and goes back past the login
// screen to the screen that asked for a login. A number the service already knows offers to go to
// the login instead. Opened by the login screen's "SignInNow". Made with make(); main thread only.
class SignInViewController_iPhone : public BaseViewController_iPhone,
                                    public UITextFieldDelegate,
                                    public KZLabelDelegate,
                                    public StoreListViewController_iPhoneDelegate {
public:
    static constexpr NSInteger kSMSTemplate = 1001;
    // The service's answer for a number that already has an account.
    static constexpr NSInteger kMobileRegisteredCode = 40004;
    static constexpr NSInteger kMobileRegisteredAlertTag = 80;
    static constexpr NSUInteger kMinimumPasswordLength = 6;
    static constexpr NSUInteger kMaximumPasswordLength = 16;
    // How long touches stay blocked, the notice showing, after a store binding answered 201.
    static constexpr double kBindingNoticeDuration = 2.0;
    static constexpr CGFloat kPrivacyLabelWidth = 140;

    void viewDidLoad() override;

    void codeButtonAction(UIControl& sender);
    void agreeButtonAction(UIControl& sender);
    void signInButtonAction(UIControl& sender);
    void textFieldEditingChanged(UIControl& sender);
    bool backButtonAction(UIControl* sender) override;
    void signInCompleted();

    bool textFieldShouldReturn(UITextField& textField) override;
    void underLineDidPressWithLinkInfo(KZLabel& label, const Value& linkInfo) override;
    void didDismissWithButtonIndex(AlertView_iPhone& alertView, NSInteger buttonIndex) override;
    void didSelectStoreWithInfo(StoreListViewController_iPhone& controller, const Value& storeInfo) override;

    const std::shared_ptr<UIScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<UITextField>& mobileTextField() const { return mobileTextField_; }
    const std::shared_ptr<UITextField>& passwordTextField() const { return passwordTextField_; }
    const std::shared_ptr<UITextField>& codeTextField() const { return codeTextField_; }
    const std::shared_ptr<UIButton>& codeButton() const { return codeButton_; }
    const std::shared_ptr<UIButton>& agreeButton() const { return agreeButton_; }
    const std::shared_ptr<KZLabel>& privacyLabel() const { return privacyLabel_; }
    const std::shared_ptr<UIButton>& signInButton() const { return signInButton_; }
    const std::shared_ptr<VerifyCodeCountdown>& countdown() const { return countdown_; }
    bool isBlockingTouches() const { return requestBlock_.isHeld() || bindingBlock_.isHeld(); }

private:
    void updateButtons();
    void showMobileRegisteredAlert(const Value& reply);
    void bindStoreCompleted(int64_t memberId, const std::string& storeCode);

    std::shared_ptr<UIScrollView> scrollView_;
    std::shared_ptr<UITextField> mobileTextField_;
    std::shared_ptr<UITextField> passwordTextField_;
    std::shared_ptr<UITextField> codeTextField_;
    std::shared_ptr<UIButton> codeButton_;
    std::shared_ptr<UIButton> agreeButton_;
    std::shared_ptr<KZLabel> privacyLabel_;
    std::shared_ptr<UIButton> signInButton_;
    std::shared_ptr<VerifyCodeCountdown> countdown_;
    TouchBlock requestBlock_;
    TouchBlock bindingBlock_;
};
