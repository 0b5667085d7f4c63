#pragma once

#include <memory>
#include <string>

#include "common/BaseViewController_iPhone.h"
#include "platform/uikit/UITextFieldDelegate.h"

class UIButton;
class UIScrollView;
class UITextField;
class VerifyCodeCountdown;

// The form that binds a physical membership card to the signed-in member: name, card number, the
// mobile number registered with the card and its SMS code (template 1003). The name is checked, not
// sent. Pops itself after a successful binding; the card page reloads when it comes back on screen.
// Opened by name ("BindingVipCardViewController_iPhone"). Made with make(); main thread only.
class BindingVipCardViewController_iPhone : public BaseViewController_iPhone, public UITextFieldDelegate {
public:
    static constexpr NSInteger kSMSTemplate = 1003;
    static constexpr CGFloat kFieldHeight = 36;
    static constexpr CGFloat kGap = 15;

    void loadView() override;
    void viewDidLoad() override;

    bool backButtonAction(UIControl* sender) override;
    void codeButtonAction(UIControl& sender);
    void bindingButtonAction(UIControl& sender);
    bool textFieldShouldReturn(UITextField& textField) override;
    void keyboardWillShowFromRect(CGRect fromRect, CGRect toRect, double duration, NSInteger curve) override;
    void keyboardWillHideFromRect(CGRect fromRect, CGRect toRect, double duration, NSInteger curve) override;

    const std::shared_ptr<UITextField>& userNameTextField() const { return userNameTextField_; }
    const std::shared_ptr<UITextField>& vipCardTextField() const { return vipCardTextField_; }
    const std::shared_ptr<UITextField>& mobileTextField() const { return mobileTextField_; }
    const std::shared_ptr<UITextField>& codeTextField() const { return codeTextField_; }
    const std::shared_ptr<UIButton>& codeButton() const { return codeButton_; }
    const std::shared_ptr<UIButton>& bindingButton() const { return bindingButton_; }
    const std::shared_ptr<UIScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<VerifyCodeCountdown>& countdown() const { return countdown_; }

private:
    void resizeScrollView(CGFloat height, double duration, NSInteger curve);

    std::shared_ptr<UITextField> userNameTextField_;
    std::shared_ptr<UITextField> vipCardTextField_;
    std::shared_ptr<UITextField> mobileTextField_;
    std::shared_ptr<UITextField> codeTextField_;
    std::shared_ptr<UIButton> codeButton_;
    std::shared_ptr<UIButton> bindingButton_;
    std::shared_ptr<UIScrollView> scrollView_;
    // Owns the countdown's timer, which holds it weakly: it stops when the form goes.
    std::shared_ptr<VerifyCodeCountdown> countdown_;
};
