#pragma once

#include <memory>
#include <string>

#include "common/BaseViewController_iPhone.h"
#include "common/TouchBlock.h"
#include "platform/uikit/UITextFieldDelegate.h"

class UIButton;
class UIScrollView;
class UITextField;

// The second step of a forgotten password: the new password, sent with the number and the code of
// the first step. After the reset it goes back to the login screen on the stack with the number
// filled in, or to the root screen. The number and the code live only in this screen. Made with
// make(); main thread only.
class ResetPasswordViewController_iPhone : public BaseViewController_iPhone, public UITextFieldDelegate {
public:
    static constexpr NSUInteger kMinimumPasswordLength = 6;
    static constexpr NSUInteger kMaximumPasswordLength = 16;
    // How long the success tip shows, touches blocked, before the screen leaves.
    static constexpr double kLeaveDelay = 2.0;

    void viewDidLoad() override;

    const std::string& mobileString() const { return mobileString_; }
    void setMobileString(const std::string& mobile) { mobileString_ = mobile; }
    const std::string& captchaString() const { return captchaString_; }
    void setCaptchaString(const std::string& captcha) { captchaString_ = captcha; }

    void submitButtonAction(UIControl& sender);
    // Shows or hides the password.
    void eyeButtonAction(UIControl& sender);
    void textFieldEditingChanged(UIControl& sender);
    bool backButtonAction(UIControl* sender) override;

    bool textFieldShouldReturn(UITextField& textField) override;

    const std::shared_ptr<UITextField>& passwordTextField() const { return passwordTextField_; }
    const std::shared_ptr<UIButton>& eyeButton() const { return eyeButton_; }
    const std::shared_ptr<UIButton>& submitButton() const { return submitButton_; }
    bool isBlockingTouches() const { return touchBlock_.isHeld(); }

private:
    void updateButtons();
    void leave();

    std::string mobileString_;
    std::string captchaString_;
    std::shared_ptr<UIScrollView> scrollView_;
    std::shared_ptr<UITextField> passwordTextField_;
    std::shared_ptr<UIButton> eyeButton_;
    std::shared_ptr<UIButton> submitButton_;
    TouchBlock touchBlock_;
};
