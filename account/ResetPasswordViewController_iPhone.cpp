/*
 * Lets the user enter a new password, sends it with the stored mobile number and captcha, and
 * returns to the login screen. Editing drives updateButtons, which enables submission, while
 * submitButtonAction repeats the length check and makes the request. mobileString_ and
 * captchaString_ must be filled in before submission. touchBlock_ is held during the request and
 * again during the short pause after success, and leave runs when that pause ends.
 */
#include "account/ResetPasswordViewController_iPhone.h"

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "account/AuthApi.h"
#include "account/LoginFormControls.h"
#include "account/LoginViewController_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "common/UIBarButtonItem+Addition.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITextField.h"

namespace {

// Registers the class by name during static initialisation; the constant itself is not read here.
[[maybe_unused]] const bool registered =
    Class::registerClass<ResetPasswordViewController_iPhone>("ResetPasswordViewController_iPhone");

constexpr CGFloat kMargin = 15;
constexpr CGSize kEyeButtonSize{30, 40};
constexpr CGFloat kLeftPadding = 5;

void showError(const std::string& text) { TipsHUD_iPhone::showWithTips(text, TipsHUD_iPhone::kTipsTypeError); }

}  // namespace

void ResetPasswordViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    setTitle(NSLocalizedString("ResetNewPassword"));
    const auto self = sharedAs<ResetPasswordViewController_iPhone>();
    navigationItem()->setLeftBarButtonItem(Addition::backButtonWithTarget(self, LoginFormControls::backAction(self)));

    scrollView_ = make<UIScrollView>(&UIView::initWithFrame, view()->bounds());
    scrollView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    view()->addSubview(scrollView_);

    const CGFloat width = view()->bounds().size.width - 2 * kMargin;
    const CGFloat height = LoginFormControls::kFieldHeight;
    // An empty view used as the field's left view, which keeps the text 5 points away from the
    // border.
    auto blank = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, kLeftPadding, height));
    passwordTextField_ = LoginFormControls::textFieldWithLeftView(CGRectMake(kMargin, kMargin, width, height),
                                                                  NSLocalizedString("PleaseFillOutANewPassword"), blank);
    passwordTextField_->setSecureTextEntry(true);
    passwordTextField_->setReturnKeyType(UIReturnKeyType::Default);
    passwordTextField_->setDelegate(self);
    passwordTextField_->addTarget(
        self, LoginFormControls::action(self, &ResetPasswordViewController_iPhone::textFieldEditingChanged),
        UIControlEventEditingChanged);

    eyeButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    eyeButton_->setFrame(CGRectMake(0, 0, kEyeButtonSize.width, kEyeButtonSize.height));
    eyeButton_->setImage(UIImage::imageNamed("icon_password_hide"), UIControlStateNormal);
    eyeButton_->addTarget(self, LoginFormControls::action(self, &ResetPasswordViewController_iPhone::eyeButtonAction),
                          UIControlEventTouchUpInside);
    passwordTextField_->setRightView(eyeButton_);
    passwordTextField_->setRightViewMode(UITextFieldViewMode::Always);
    scrollView_->addSubview(passwordTextField_);

    // Placed one margin below the field: y is 15 plus the field height plus another 15. On a
    // 320-point view both controls are 320 - 30 = 290 wide.
    submitButton_ = LoginFormControls::redButton(CGRectMake(kMargin, kMargin + height + kMargin, width, height),
                                                 NSLocalizedString("Submit"));
    submitButton_->addTarget(self,
                             LoginFormControls::action(self, &ResetPasswordViewController_iPhone::submitButtonAction),
                             UIControlEventTouchUpInside);
    scrollView_->addSubview(submitButton_);
    // Runs once both field and button exist, so the button's first state already matches the
    // field's content.
    updateButtons();
}

void ResetPasswordViewController_iPhone::updateButtons() {
    // The text is trimmed just as on submission, so surrounding spaces do not count towards the
    // minimum. The maximum is not tested here; a password that is too long leaves the button
    // enabled and gets an error message when submitted.
    submitButton_->setEnabled(NSString::length(KZLibraries::trim(passwordTextField_->text())) >= kMinimumPasswordLength);
}

void ResetPasswordViewController_iPhone::textFieldEditingChanged(UIControl& /*sender*/) { updateButtons(); }

// The return key closes the keyboard without submitting.
bool ResetPasswordViewController_iPhone::textFieldShouldReturn(UITextField& /*textField*/) {
    view()->endEditing(true);
    return true;
}

void ResetPasswordViewController_iPhone::eyeButtonAction(UIControl& /*sender*/) {
    // This is the state to switch to, not the current one: a concealed field gives false, so the
    // text becomes readable and the icon changes to icon_password_show.
    const bool hidden = !passwordTextField_->isSecureTextEntry();
    passwordTextField_->setSecureTextEntry(hidden);
    eyeButton_->setImage(UIImage::imageNamed(hidden ? "icon_password_hide" : "icon_password_show"), UIControlStateNormal);
    // Focus returns to the field when it holds text; an empty field is left as it was.
    if (passwordTextField_->hasText()) passwordTextField_->becomeFirstResponder();
}

void ResetPasswordViewController_iPhone::submitButtonAction(UIControl& /*sender*/) {
    view()->endEditing(true);
    // The trimmed text is both what is measured and what is sent, so spaces at either end never
    // become part of the password.
    const std::string password = KZLibraries::trim(passwordTextField_->text());
    if (password.empty()) return showError(NSLocalizedString("PleaseFillOutANewPassword"));
    const NSUInteger length = NSString::length(password);
    // Both limits are inclusive. Empty input was handled above so that it gets its own message
    // instead of the one about length.
    if (length < kMinimumPasswordLength || length > kMaximumPasswordLength)
        return showError(NSLocalizedString("NewPasswordLengthIsInvalid"));

    // Begun after the checks, because their early returns would otherwise leave the block held
    // with no reply to end it.
    touchBlock_.begin();
    const std::weak_ptr<ResetPasswordViewController_iPhone> weakSelf = sharedAs<ResetPasswordViewController_iPhone>();
    std::make_shared<AuthApi>()->resetPassword(
        mobileString_, password, captchaString_,
        [weakSelf](const Value& reply) {
            const auto self = weakSelf.lock();
            if (!self) return;
            // Ended before the code is examined, so a refused reset lets the user correct the
            // input and try again.
            self->touchBlock_.endAll();
            if (reply["code"].integerValue() != 200) return showError(reply["message"].stringValue());
            TipsHUD_iPhone::showWithTips(NSLocalizedString("PasswordHasReset"), TipsHUD_iPhone::kTipsTypeSuccess);
            // Held again while the success message is shown, which keeps the screen from being
            // used during the pause before leaving.
            self->touchBlock_.begin();
            DispatchQueue::main()->after(kLeaveDelay, [weakSelf] {
                const auto later = weakSelf.lock();
                // The pause captures the screen weakly and checks the block once more. If the
                // screen has gone, or the block was ended in the meantime, the delayed departure
                // is dropped.
                if (!later || !later->touchBlock_.isHeld()) return;
                later->touchBlock_.endAll();
                later->leave();
            });
        },
        [weakSelf](const NSError&) {
            if (const auto self = weakSelf.lock()) self->touchBlock_.endAll();
        });
}

void ResetPasswordViewController_iPhone::leave() {
    const auto navigation = navigationController();
    if (!navigation) return;
    // Searches from the bottom of the stack for a login screen. The mobile number is filled in and
    // the password field emptied, so the user has to type the new password. Without a login screen
    // on the stack, the pop goes to the root.
    for (const auto& screen : navigation->viewControllers()) {
        if (const auto login = std::dynamic_pointer_cast<LoginViewController_iPhone>(screen)) {
            login->userNameTextField()->setText(mobileString_);
            login->passwordTextField()->setText("");
            navigation->popToViewController(login, true);
            // Returning at once matters because the pop changes the stack this loop is walking
            // through.
            return;
        }
    }
    navigation->popToRootViewControllerAnimated(true);
}

bool ResetPasswordViewController_iPhone::backButtonAction(UIControl* sender) {
    view()->endEditing(true);
    // Animated when a control triggered it, immediate when sender is null; without a navigation
    // controller only the keyboard is closed.
    if (const auto navigation = navigationController()) navigation->popViewControllerAnimated(sender != nullptr);
    return true;
}
