#pragma once

#include <memory>
#include <string>

#include "account/SettingPasswordViewController_iPhoneDelegate.h"
#include "common/BaseViewController_iPhone.h"
#include "common/TouchBlock.h"
#include "platform/uikit/UITextFieldDelegate.h"

class UIButton;
class UILabel;
class UITextField;

// Offers a member who signed in with an SMS code and has no password yet to set one, with that
// login's code, or to skip it. Pushed by the login screen with itself as delegate; the code lives
// only here, in memory, for this one request. Made with make(); main thread only.
class SettingPasswordViewController_iPhone : public BaseViewController_iPhone, public UITextFieldDelegate {
public:
    static constexpr NSUInteger kMinimumPasswordLength = 6;
    static constexpr NSUInteger kMaximumPasswordLength = 16;
    // How long touches stay blocked after the success tip before the delegate is told.
    static constexpr double kDismissDelay = 0.3;

    void viewDidLoad() override;

    const std::string& captcha() const { return captcha_; }
    void setCaptcha(const std::string& captcha) { captcha_ = captcha; }
    std::shared_ptr<SettingPasswordViewController_iPhoneDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<SettingPasswordViewController_iPhoneDelegate>& delegate) { delegate_ = delegate; }

    void confirmButtonAction(UIControl& sender);
    void skipButtonAction(UIControl& sender);
    void textFieldEditingChanged(UIControl& sender);
    // Goes back to the login screen without telling the delegate.
    bool backButtonAction(UIControl* sender) override;

    bool textFieldShouldReturn(UITextField& textField) override;

    const std::shared_ptr<UITextField>& passwordTextField() const { return passwordTextField_; }
    const std::shared_ptr<UITextField>& confirmTextField() const { return confirmTextField_; }
    const std::shared_ptr<UIButton>& confirmButton() const { return confirmButton_; }
    const std::shared_ptr<UIButton>& skipButton() const { return skipButton_; }
    bool isBlockingTouches() const { return touchBlock_.isHeld(); }

private:
    void updateButtons();
    void tellDelegate();

    std::string captcha_;
    std::weak_ptr<SettingPasswordViewController_iPhoneDelegate> delegate_;
    std::shared_ptr<UILabel> tipLabel_;
    std::shared_ptr<UITextField> passwordTextField_;
    std::shared_ptr<UITextField> confirmTextField_;
    std::shared_ptr<UIButton> confirmButton_;
    std::shared_ptr<UIButton> skipButton_;
    TouchBlock touchBlock_;
};
