/*
 * Collects a mobile number and its SMS code for a forgotten password and pushes the reset screen
 * with both. The code is only tested for being present here. Edits pass through updateButtons,
 * which enables the code and submit buttons, while the two button actions repeat the checks before
 * they act. A default number must be set before the view loads, because viewDidLoad alone copies
 * it into the field, and the countdown made there is needed by each later edit.
 */
#include "account/ForgotPasswordViewController_iPhone.h"

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/Additions/UIColor+KZLibraries.h"
#include "account/LoginFormControls.h"
#include "account/PhoneNumberRule.h"
#include "account/ResetPasswordViewController_iPhone.h"
#include "account/VerifyCodeCountdown.h"
#include "common/TipsHUD_iPhone.h"
#include "common/UIBarButtonItem+Addition.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITextField.h"

namespace {

[[maybe_unused]] const bool registered =
    Class::registerClass<ForgotPasswordViewController_iPhone>("ForgotPasswordViewController_iPhone");

constexpr CGFloat kMargin = 15;
constexpr NSInteger kBackgroundColor = 0xF6F6F6;

// Returns nothing, so a caller can show the message and leave in one return statement.
void showError(const std::string& text) { TipsHUD_iPhone::showWithTips(text, TipsHUD_iPhone::kTipsTypeError); }

}  // namespace

void ForgotPasswordViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    view()->setBackgroundColor(KZLibraries::colorWithHex(kBackgroundColor));
    setTitle(NSLocalizedString("ForgotPassword"));
    const auto self = sharedAs<ForgotPasswordViewController_iPhone>();
    navigationItem()->setLeftBarButtonItem(Addition::backButtonWithTarget(self, LoginFormControls::backAction(self)));
    setKeyboardEventListenersEnabled(true);

    // The form sits in a scroll view that fills the screen and resizes with it; the fields and
    // buttons are its subviews.
    scrollView_ = make<UIScrollView>(&UIView::initWithFrame, view()->bounds());
    scrollView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    view()->addSubview(scrollView_);

    const CGFloat width = view()->bounds().size.width - 2 * kMargin;
    const CGFloat height = LoginFormControls::kFieldHeight;
    mobileTextField_ = LoginFormControls::textField(CGRectMake(kMargin, kMargin, width, height),
                                                    NSLocalizedString("PleaseFillOutMobileNumber"), "icon_login_user");
    mobileTextField_->setKeyboardType(UIKeyboardType::NumberPad);
    mobileTextField_->setReturnKeyType(UIReturnKeyType::Next);
    // Read only once: a default number set after this point does not reach the field.
    if (!defaultMobileNumber_.empty()) mobileTextField_->setText(defaultMobileNumber_);
    scrollView_->addSubview(mobileTextField_);

    // The second row starts one margin below the number field, and the submit button follows one
    // margin below that row.
    const CGFloat codeTop = kMargin + height + kMargin;
    const CGFloat codeWidth = width / 2;
    codeTextField_ = LoginFormControls::textField(CGRectMake(kMargin, codeTop, codeWidth, height),
                                                  NSLocalizedString("SignInCodePlaceholder"), "icon_login_verification");
    codeTextField_->setKeyboardType(UIKeyboardType::NumberPad);
    codeTextField_->setReturnKeyType(UIReturnKeyType::Done);
    scrollView_->addSubview(codeTextField_);

    // In a view 320 wide the form is 290 and the code field ends at 15 + 145 = 160. The button
    // then starts at 175 and is 15 + 290 - 175 = 130 wide, ending at the form's right edge, 305.
    const CGFloat codeButtonLeft = kMargin + codeWidth + kMargin;
    codeButton_ = LoginFormControls::codeButton(
        CGRectMake(codeButtonLeft, codeTop, kMargin + width - codeButtonLeft, height));
    codeButton_->addTarget(self, LoginFormControls::action(self, &ForgotPasswordViewController_iPhone::codeButtonAction),
                           UIControlEventTouchUpInside);
    // updateButtons does not run while loading, so the first state is set here, by length alone: a
    // default number of kPhoneLength characters lets the user ask for a code without editing.
    // codeButtonAction still applies the whole rule on the tap.
    codeButton_->setEnabled(NSString::length(defaultMobileNumber_) == PhoneNumberRule::kPhoneLength);
    scrollView_->addSubview(codeButton_);
    // Created before the editing actions are attached, as updateButtons reads it on the first
    // edit.
    countdown_ = VerifyCodeCountdown::countdownWithButton(codeButton_, kSMSTemplate);

    submitButton_ = LoginFormControls::redButton(CGRectMake(kMargin, codeTop + height + kMargin, width, height),
                                                 NSLocalizedString("Submit"));
    submitButton_->addTarget(self,
                             LoginFormControls::action(self, &ForgotPasswordViewController_iPhone::submitButtonAction),
                             UIControlEventTouchUpInside);
    // The code field starts without text, so there is nothing to submit until an edit enables the
    // button.
    submitButton_->setEnabled(false);
    scrollView_->addSubview(submitButton_);

    for (const auto& field : {mobileTextField_, codeTextField_}) {
        field->setDelegate(self);
        field->addTarget(self,
                         LoginFormControls::action(self, &ForgotPasswordViewController_iPhone::textFieldEditingChanged),
                         UIControlEventEditingChanged);
    }
}

// Limits the number field before reading it, so the rule sees the remaining text. A running
// countdown keeps the code button off even when the number is changed to another passing one; the
// submit button does not depend on the countdown.
void ForgotPasswordViewController_iPhone::updateButtons() {
    PhoneNumberRule::limitField(*mobileTextField_);
    const bool passes = PhoneNumberRule::passes(KZLibraries::trim(mobileTextField_->text()));
    codeButton_->setEnabled(passes && !countdown_->isCounting());
    submitButton_->setEnabled(passes && !KZLibraries::trim(codeTextField_->text()).empty());
}

void ForgotPasswordViewController_iPhone::textFieldEditingChanged(UIControl& /*sender*/) { updateButtons(); }

bool ForgotPasswordViewController_iPhone::textFieldShouldReturn(UITextField& textField) {
    // Return in the number field moves on to the code; in the other field it closes the keyboard.
    if (&textField == mobileTextField_.get()) {
        codeTextField_->becomeFirstResponder();
    } else {
        view()->endEditing(true);
    }
    return true;
}

void ForgotPasswordViewController_iPhone::codeButtonAction(UIControl& /*sender*/) {
    const std::string mobile = KZLibraries::trim(mobileTextField_->text());
    // A failing number sends the focus back to its field, and no countdown is started.
    if (!PhoneNumberRule::passes(mobile)) {
        mobileTextField_->becomeFirstResponder();
        return showError(NSLocalizedString("PleaseFillOutAValidMobileNumber"));
    }
    codeTextField_->becomeFirstResponder();
    countdown_->start(mobile);
}

// Closes the keyboard first and, unlike codeButtonAction, leaves it closed when a check fails. The
// number is tested before the code, so with both wrong only the message about the number appears.
void ForgotPasswordViewController_iPhone::submitButtonAction(UIControl& /*sender*/) {
    view()->endEditing(true);
    const std::string mobile = KZLibraries::trim(mobileTextField_->text());
    const std::string captcha = KZLibraries::trim(codeTextField_->text());
    if (!PhoneNumberRule::passes(mobile)) return showError(NSLocalizedString("PleaseFillOutAValidMobileNumber"));
    if (captcha.empty()) return showError(NSLocalizedString("SignInCodePlaceholder"));

    // The number and code are set before the push, so they are in place when the reset screen
    // loads its view.
    auto reset = make<ResetPasswordViewController_iPhone>();
    reset->setMobileString(mobile);
    reset->setCaptchaString(captcha);
    // Takes effect only if set before the push, when the navigation controller decides about the
    // bottom bar.
    reset->setHidesBottomBarWhenPushed(true);
    // Without a navigation controller the new screen is released at the end of this method.
    if (const auto navigation = navigationController()) navigation->pushViewController(reset, true);
}

// Drops what was typed and goes back; a null sender, meaning no tap, pops without animation.
bool ForgotPasswordViewController_iPhone::backButtonAction(UIControl* sender) {
    view()->endEditing(true);
    if (const auto navigation = navigationController()) navigation->popViewControllerAnimated(sender != nullptr);
    return true;
}
