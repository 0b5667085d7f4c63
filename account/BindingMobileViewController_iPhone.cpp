/*
 * Builds a form for a mobile number and its SMS code and hands the checked pair to the delegate;
 * it makes no binding request itself. Each edit goes through updateButtons, which decides which
 * buttons may be tapped. The code button then starts the countdown with the number, and the
 * binding button stores both trimmed texts before it calls the delegate. The two actions test the
 * input again on their own. The fields, buttons and countdown exist only once viewDidLoad has run,
 * so neither the actions nor updateButtons may run earlier.
 */
#include "account/BindingMobileViewController_iPhone.h"

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "account/LoginFormControls.h"
#include "account/PhoneNumberRule.h"
#include "account/VerifyCodeCountdown.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "common/UIBarButtonItem+Addition.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITextField.h"

namespace {

// Runs during static initialisation and puts the class on record under its name; nothing reads the
// flag, hence maybe_unused.
[[maybe_unused]] const bool registered =
    Class::registerClass<BindingMobileViewController_iPhone>("BindingMobileViewController_iPhone");

constexpr CGFloat kMargin = 15;
constexpr CGFloat kWarningHeight = 30;
constexpr CGFloat kGap = 15;
constexpr CGFloat kButtonHeight = 40;

}  // namespace

void BindingMobileViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    setTitle(NSLocalizedString("BindingMobileNum"));
    // Needs an object already held by a shared pointer, as make() gives; a plain stack object
    // would not do.
    const auto self = sharedAs<BindingMobileViewController_iPhone>();
    const CGFloat width = view()->bounds().size.width - 2 * kMargin;

    warningLabel_ = make<UILabel>(&UIView::initWithFrame, CGRectMake(kMargin, 10, width, kWarningHeight));
    warningLabel_->setText(NSLocalizedString("BindingMobileForAccountSecurity"));
    warningLabel_->setFont(StyleGuide_iPhone::summaryFontStyle());
    warningLabel_->setTextColor(StyleGuide_iPhone::redTextColor());
    // Zero means no limit on lines, so a long warning wraps, but the frame stays 30 points high.
    warningLabel_->setNumberOfLines(0);
    warningLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    view()->addSubview(warningLabel_);

    // The label ends at 10 + 30 = 40, so the number field starts at 45.
    CGFloat y = 10 + kWarningHeight + 5;
    mobileTextField_ = LoginFormControls::textField(CGRectMake(kMargin, y, width, LoginFormControls::kFieldHeight),
                                                    NSLocalizedString("PleaseFillOutMobileNumber"), "icon_login_user");
    mobileTextField_->setKeyboardType(UIKeyboardType::NumberPad);
    mobileTextField_->setReturnKeyType(UIReturnKeyType::Next);
    view()->addSubview(mobileTextField_);

    y += LoginFormControls::kFieldHeight + kGap;
    // In a view 320 wide the form is 290: the code field takes 145, the gap 15 and the button 290
    // - 145 - 15 = 130, so the row ends level with the number field at 305.
    const CGFloat codeWidth = width / 2;
    codeTextField_ = LoginFormControls::textField(CGRectMake(kMargin, y, codeWidth, LoginFormControls::kFieldHeight),
                                                  NSLocalizedString("SignInCodePlaceholder"), "icon_login_verification");
    codeTextField_->setKeyboardType(UIKeyboardType::NumberPad);
    codeTextField_->setReturnKeyType(UIReturnKeyType::Done);
    view()->addSubview(codeTextField_);

    codeButton_ = LoginFormControls::codeButton(CGRectMake(kMargin + codeWidth + kGap, y, width - codeWidth - kGap,
                                                           LoginFormControls::kFieldHeight));
    codeButton_->addTarget(self, LoginFormControls::action(self, &BindingMobileViewController_iPhone::codeButtonAction),
                           UIControlEventTouchUpInside);
    view()->addSubview(codeButton_);
    // Has to exist before updateButtons is first called below, because that asks it whether it is
    // counting.
    countdown_ = VerifyCodeCountdown::countdownWithButton(codeButton_, kSMSTemplate);

    y += LoginFormControls::kFieldHeight + 2 * kGap;
    bindingButton_ = LoginFormControls::redButton(CGRectMake(kMargin, y, width, kButtonHeight), NSLocalizedString("BindingMobile"));
    bindingButton_->addTarget(self,
                              LoginFormControls::action(self, &BindingMobileViewController_iPhone::bindingButtonAction),
                              UIControlEventTouchUpInside);
    view()->addSubview(bindingButton_);

    // One delegate and one editing action serve both fields, so an edit in either re-evaluates
    // both buttons.
    for (const auto& field : {mobileTextField_, codeTextField_}) {
        field->setDelegate(self);
        field->addTarget(self,
                         LoginFormControls::action(self, &BindingMobileViewController_iPhone::textFieldEditingChanged),
                         UIControlEventEditingChanged);
    }
    // Gives the buttons their first state, since no editing event has come yet.
    updateButtons();
    setKeyboardEventListenersEnabled(true);
    navigationItem()->setLeftBarButtonItem(Addition::backButtonWithTarget(self, LoginFormControls::backAction(self)));
}

// The number field is limited first, so that the rule judges the text that is left in it. Both
// buttons need a passing number; the code button also waits for the countdown to end, and the
// binding button for a code of at least one character after trimming.
void BindingMobileViewController_iPhone::updateButtons() {
    PhoneNumberRule::limitField(*mobileTextField_);
    const bool passes = PhoneNumberRule::passes(KZLibraries::trim(mobileTextField_->text()));
    codeButton_->setEnabled(passes && !countdown_->isCounting());
    bindingButton_->setEnabled(passes && !KZLibraries::trim(codeTextField_->text()).empty());
}

void BindingMobileViewController_iPhone::textFieldEditingChanged(UIControl& /*sender*/) { updateButtons(); }

bool BindingMobileViewController_iPhone::textFieldShouldReturn(UITextField& textField) {
    // Compared by address, since both fields report to this same delegate.
    if (&textField == mobileTextField_.get()) {
        codeTextField_->becomeFirstResponder();
    } else {
        textField.resignFirstResponder();
    }
    return true;
}

void BindingMobileViewController_iPhone::codeButtonAction(UIControl& /*sender*/) {
    const std::string mobile = KZLibraries::trim(mobileTextField_->text());
    // Tested again because text set by code raises no editing event, so the button's state may lag
    // behind the field.
    if (!PhoneNumberRule::passes(mobile)) {
        mobileTextField_->becomeFirstResponder();
        TipsHUD_iPhone::showWithTips(NSLocalizedString("PleaseFillOutAValidMobileNumber"), TipsHUD_iPhone::kTipsTypeError);
        return;
    }
    // The focus moves on first, so the user can type the code as soon as it comes.
    codeTextField_->becomeFirstResponder();
    countdown_->start(mobile);
}

void BindingMobileViewController_iPhone::bindingButtonAction(UIControl& /*sender*/) {
    const std::string mobile = KZLibraries::trim(mobileTextField_->text());
    const std::string captcha = KZLibraries::trim(codeTextField_->text());
    if (!PhoneNumberRule::passes(mobile)) {
        mobileTextField_->becomeFirstResponder();
        TipsHUD_iPhone::showWithTips(NSLocalizedString("PleaseFillOutAValidMobileNumber"), TipsHUD_iPhone::kTipsTypeError);
        return;
    }
    if (captcha.empty()) {
        codeTextField_->becomeFirstResponder();
        TipsHUD_iPhone::showWithTips(NSLocalizedString("SignInCodePlaceholder"), TipsHUD_iPhone::kTipsTypeError);
        return;
    }
    // Both strings are stored before the call, since the delegate receives only this controller
    // and reads them from it.
    mobileString_ = mobile;
    captchaString_ = captcha;
    // The delegate is held weakly; once it is gone, a tap stores the texts and does nothing more.
    if (const auto listener = delegate()) listener->bindingMobileViewControllerDidSubmit(*this);
}

bool BindingMobileViewController_iPhone::backButtonAction(UIControl* sender) {
    view()->endEditing(true);
    // The screen goes whatever the delegate does; it is kept until the delegate has been told.
    const auto self = sharedAs<BindingMobileViewController_iPhone>();
    if (const auto listener = delegate()) listener->bindingMobileViewControllerDidCancel(*this);
    // A null sender, meaning no tap, pops without animation. The navigation controller is asked
    // for only after the delegate has run, so a change made there is respected.
    if (const auto navigation = navigationController()) navigation->popViewControllerAnimated(sender != nullptr);
    return true;
}
