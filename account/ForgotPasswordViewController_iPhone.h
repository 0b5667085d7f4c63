#pragma once

#include <memory>
#include <string>

#include "common/BaseViewController_iPhone.h"
#include "platform/uikit/UITextFieldDelegate.h"

class UIButton;
class UIScrollView;
class UITextField;
class VerifyCodeCountdown;

// The first step of a forgotten password: the mobile number and its SMS code (template 1002), handed
// to the reset screen, which sends them with the new password. Pushed by the login screen and by the
// password change, each handing over a number of exactly 11 digits when it has one. Made with make();
// main thread only.
class ForgotPasswordViewController_iPhone : public BaseViewController_iPhone, public UITextFieldDelegate {
public:
    static constexpr NSInteger kSMSTemplate = 1002;

    void viewDidLoad() override;

    const std::string& defaultMobileNumber() const { return defaultMobileNumber_; }
    void setDefaultMobileNumber(const std::string& number) { defaultMobileNumber_ = number; }

    void codeButtonAction(UIControl& sender);
    void submitButtonAction(UIControl& sender);
    void textFieldEditingChanged(UIControl& sender);
    bool backButtonAction(UIControl* sender) override;

    bool textFieldShouldReturn(UITextField& textField) override;

    const std::shared_ptr<UITextField>& mobileTextField() const { return mobileTextField_; }
    const std::shared_ptr<UITextField>& codeTextField() const { return codeTextField_; }
    const std::shared_ptr<UIButton>& codeButton() const { return codeButton_; }
    const std::shared_ptr<UIButton>& submitButton() const { return submitButton_; }
    const std::shared_ptr<VerifyCodeCountdown>& countdown() const { return countdown_; }

private:
    void updateButtons();

    std::string defaultMobileNumber_;
    std::shared_ptr<UIScrollView> scrollView_;
    std::shared_ptr<UITextField> mobileTextField_;
    std::shared_ptr<UITextField> codeTextField_;
    std::shared_ptr<UIButton> codeButton_;
    std::shared_ptr<UIButton> submitButton_;
    std::shared_ptr<VerifyCodeCountdown> countdown_;
};
