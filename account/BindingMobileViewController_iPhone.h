#pragma once

#include <memory>
#include <string>

#include "account/BindingMobileViewController_iPhoneDelegate.h"
#include "common/BaseViewController_iPhone.h"
#include "platform/uikit/UITextFieldDelegate.h"

class UIButton;
class UILabel;
class UITextField;
class VerifyCodeCountdown;

// Asks a user who signed in with a social account no member is linked to yet for a mobile number and
// its SMS code (template 1005), checks both and hands them to the delegate, which registers the
// account. Pushed by the login screen with itself as delegate. Made with make(); main thread only.
class BindingMobileViewController_iPhone : public BaseViewController_iPhone, public UITextFieldDelegate {
public:
    static constexpr NSInteger kSMSTemplate = 1005;

    void viewDidLoad() override;

    std::shared_ptr<BindingMobileViewController_iPhoneDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<BindingMobileViewController_iPhoneDelegate>& delegate) { delegate_ = delegate; }
    // Set on a submission, trimmed, for the delegate to read.
    const std::string& mobileString() const { return mobileString_; }
    void setMobileString(const std::string& mobile) { mobileString_ = mobile; }
    const std::string& captchaString() const { return captchaString_; }
    void setCaptchaString(const std::string& captcha) { captchaString_ = captcha; }

    void codeButtonAction(UIControl& sender);
    void bindingButtonAction(UIControl& sender);
    void textFieldEditingChanged(UIControl& sender);
    // Tells the delegate, then goes back (animated when tapped).
    bool backButtonAction(UIControl* sender) override;

    bool textFieldShouldReturn(UITextField& textField) override;

    const std::shared_ptr<UITextField>& mobileTextField() const { return mobileTextField_; }
    const std::shared_ptr<UITextField>& codeTextField() const { return codeTextField_; }
    const std::shared_ptr<UIButton>& codeButton() const { return codeButton_; }
    const std::shared_ptr<UIButton>& bindingButton() const { return bindingButton_; }
    const std::shared_ptr<VerifyCodeCountdown>& countdown() const { return countdown_; }

private:
    void updateButtons();

    std::weak_ptr<BindingMobileViewController_iPhoneDelegate> delegate_;
    std::string mobileString_;
    std::string captchaString_;
    std::shared_ptr<UILabel> warningLabel_;
    std::shared_ptr<UITextField> mobileTextField_;
    std::shared_ptr<UITextField> codeTextField_;
    std::shared_ptr<UIButton> codeButton_;
    std::shared_ptr<UIButton> bindingButton_;
    std::shared_ptr<VerifyCodeCountdown> countdown_;
};
