/*
 * Lets a member type a new password twice, sends it with the login code, and hands control to the
 * delegate once it is set or skipped. viewDidLoad() builds the form from top to bottom; each edit
 * then runs updateButtons(), which opens the confirm button, and confirmButtonAction() makes the
 * full checks before the request. Success and skipping both end in tellDelegate(), success only
 * after a short wait with touches blocked. The back button leaves without reaching the delegate.
 * The login code has to be set before the member confirms, as it is read at that moment.
 */
#include "account/SettingPasswordViewController_iPhone.h"

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "account/AuthApi.h"
#include "account/LoginFormControls.h"
#include "account/SessionRecord.h"
#include "common/ProgressHUD_iPhone.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "common/UIBarButtonItem+Addition.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITextField.h"

namespace {

// Runs during static initialisation, so the class can be looked up by its name without any caller
// including its header. Nothing reads the constant itself.
[[maybe_unused]] const bool registered =
    Class::registerClass<SettingPasswordViewController_iPhone>("SettingPasswordViewController_iPhone");

constexpr CGFloat kMargin = 15;
constexpr CGFloat kTipHeight = 40;
constexpr CGFloat kFieldGap = 15;
constexpr CGFloat kButtonGap = 30;
constexpr CGFloat kButtonHeight = 40;

// Returns void so that a check can report and leave in one statement, "return showError(...)".
void showError(const std::string& text) { TipsHUD_iPhone::showWithTips(text, TipsHUD_iPhone::kTipsTypeError); }

}  // namespace

void SettingPasswordViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    setTitle(NSLocalizedString("SetPassword"));
    const auto self = sharedAs<SettingPasswordViewController_iPhone>();
    const CGFloat width = view()->bounds().size.width - 2 * kMargin;

    tipLabel_ = make<UILabel>(&UIView::initWithFrame, CGRectMake(kMargin, 10, width, kTipHeight));
    tipLabel_->setText(NSLocalizedString("NextTimeYouLogInOrderToFacilitateSuggestYouToSetThePassword"));
    tipLabel_->setFont(StyleGuide_iPhone::summaryFontStyle());
    tipLabel_->setTextColor(StyleGuide_iPhone::darkTextColor());
    tipLabel_->setNumberOfLines(0);
    tipLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    view()->addSubview(tipLabel_);

    // From here y is the top of the next control, moved on by the height of the last one plus a
    // gap. The tip covers 10 to 50, so the first field starts at 55; moving or resizing one
    // control shifts those below it.
    CGFloat y = 10 + kTipHeight + 5;
    passwordTextField_ = LoginFormControls::textField(CGRectMake(kMargin, y, width, LoginFormControls::kFieldHeight),
                                                      NSLocalizedString("SignInPasswordPlaceholder"), "icon_login_lock");
    passwordTextField_->setKeyboardType(UIKeyboardType::NumbersAndPunctuation);
    passwordTextField_->setSecureTextEntry(true);
    // The return keys match textFieldShouldReturn(): Next moves to the second field, Done closes
    // the keyboard.
    passwordTextField_->setReturnKeyType(UIReturnKeyType::Next);
    view()->addSubview(passwordTextField_);

    y += LoginFormControls::kFieldHeight + kFieldGap;
    confirmTextField_ = LoginFormControls::textField(CGRectMake(kMargin, y, width, LoginFormControls::kFieldHeight),
                                                     NSLocalizedString("PleaseEnterThePasswordAgain"), "icon_login_lock");
    confirmTextField_->setKeyboardType(UIKeyboardType::NumbersAndPunctuation);
    confirmTextField_->setSecureTextEntry(true);
    confirmTextField_->setReturnKeyType(UIReturnKeyType::Done);
    view()->addSubview(confirmTextField_);

    y += LoginFormControls::kFieldHeight + kButtonGap;
    confirmButton_ = LoginFormControls::redButton(CGRectMake(kMargin, y, width, kButtonHeight), NSLocalizedString("Confirm"));
    confirmButton_->addTarget(
        self, LoginFormControls::action(self, &SettingPasswordViewController_iPhone::confirmButtonAction),
        UIControlEventTouchUpInside);
    view()->addSubview(confirmButton_);

    y += kButtonHeight + 10;
    skipButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    skipButton_->setFrame(CGRectMake(kMargin, y, width, kButtonHeight));
    skipButton_->setTitle(NSString::stringWithFormat("%@~", NSLocalizedString("Skip")), UIControlStateNormal);
    skipButton_->setTitleColor(StyleGuide_iPhone::highlightedDarkTextColor(), UIControlStateNormal);
    skipButton_->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateHighlighted);
    skipButton_->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
    skipButton_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    skipButton_->addTarget(self, LoginFormControls::action(self, &SettingPasswordViewController_iPhone::skipButtonAction),
                           UIControlEventTouchUpInside);
    view()->addSubview(skipButton_);

    for (const auto& field : {passwordTextField_, confirmTextField_}) {
        field->setDelegate(self);
        field->addTarget(self,
                         LoginFormControls::action(self, &SettingPasswordViewController_iPhone::textFieldEditingChanged),
                         UIControlEventEditingChanged);
    }
    // Must come after both fields and the confirm button exist, as it dereferences all three. With
    // the fields still empty it starts the button disabled.
    updateButtons();
    setKeyboardEventListenersEnabled(true);
    navigationItem()->setLeftBarButtonItem(Addition::backButtonWithTarget(self, LoginFormControls::backAction(self)));
}

// Checks only the lower limit, on trimmed text: "  abc12 " counts as 5 and keeps the button
// disabled, "abc123" counts as 6. A password that is too long or differs from the other field
// leaves the button enabled, so that confirmButtonAction() can say what is wrong.
void SettingPasswordViewController_iPhone::updateButtons() {
    const auto longEnough = [](const UITextField& field) {
        return NSString::length(KZLibraries::trim(field.text())) >= kMinimumPasswordLength;
    };
    confirmButton_->setEnabled(longEnough(*passwordTextField_) && longEnough(*confirmTextField_));
}

void SettingPasswordViewController_iPhone::textFieldEditingChanged(UIControl& /*sender*/) { updateButtons(); }

bool SettingPasswordViewController_iPhone::textFieldShouldReturn(UITextField& textField) {
    // Compares addresses, since both fields share this delegate and only identity tells them
    // apart.
    if (&textField == passwordTextField_.get()) {
        confirmTextField_->becomeFirstResponder();
    } else {
        // Done only hides the keyboard; the member still has to tap the confirm button to send.
        textField.resignFirstResponder();
    }
    return true;
}

void SettingPasswordViewController_iPhone::confirmButtonAction(UIControl& /*sender*/) {
    view()->endEditing(true);
    const std::string password = KZLibraries::trim(passwordTextField_->text());
    const std::string confirmation = KZLibraries::trim(confirmTextField_->text());
    // The order of the checks decides which message shows: empty fields first, then a mismatch,
    // then the length. Two different passwords of 3 characters are reported as different, not as
    // too short.
    if (password.empty() || confirmation.empty()) return showError(NSLocalizedString("PleaseFillOutCompletionInfo"));
    if (password != confirmation) return showError(NSLocalizedString("ConfirmPassworfIsNotEqualsWithTheNewPassword"));
    const NSUInteger length = NSString::length(password);
    // Both limits are inclusive: 6 and 16 characters pass, 5 and 17 are refused. The length is
    // taken after trimming, and the trimmed text is also what gets sent.
    if (length < kMinimumPasswordLength || length > kMaximumPasswordLength)
        return showError(NSLocalizedString("OldPasswordLengthIsInvalid"));

    ProgressHUD_iPhone::showWithTips(NSLocalizedString("OperatingPleaseWait"));
    // The callbacks hold the screen weakly, so a request still running does not keep it alive
    // after the member has gone back.
    const std::weak_ptr<SettingPasswordViewController_iPhone> weakSelf = sharedAs<SettingPasswordViewController_iPhone>();
    // Both callbacks dismiss the progress display, and the reply does so before looking for the
    // screen: the display is shared and would otherwise stay up if the screen had gone. A failed
    // request shows no tip and leaves the typed passwords for another try.
    std::make_shared<AuthApi>()->settingPassword(
        password, SessionRecord::userId(), SessionRecord::phone(), captcha_,
        [weakSelf](const Value& reply) {
            ProgressHUD_iPhone::dismissSharedHUD();
            const auto self = weakSelf.lock();
            if (!self) return;
            // A refusal by the service arrives as a normal reply with a code other than 200; its
            // message is shown and the member stays on the form.
            if (reply["code"].integerValue() != 200) return showError(reply["message"].stringValue());
            TipsHUD_iPhone::showWithTips(reply["message"].stringValue(), TipsHUD_iPhone::kTipsTypeSuccess);
            // Keeps the member from tapping skip or back while the success tip shows, which could
            // otherwise leave the screen before the delayed call.
            self->touchBlock_.begin();
            DispatchQueue::main()->after(kDismissDelay, [weakSelf] {
                const auto later = weakSelf.lock();
                // The screen may have gone during the delay, or the block may have been ended; in
                // either case the delegate is not told.
                if (!later || !later->touchBlock_.isHeld()) return;
                // Ended before the delegate is told, so that touches work again by the time it
                // takes over.
                later->touchBlock_.end();
                later->tellDelegate();
            });
        },
        [](const NSError&) { ProgressHUD_iPhone::dismissSharedHUD(); });
}

// Sends nothing. The delegate gets the same call as after a successful change and cannot tell the
// two apart from it.
void SettingPasswordViewController_iPhone::skipButtonAction(UIControl& /*sender*/) { tellDelegate(); }

void SettingPasswordViewController_iPhone::tellDelegate() {
    // The delegate is held weakly; locking it keeps it alive for the length of the call, and
    // without one nothing happens.
    if (const auto listener = delegate()) listener->settingPasswordViewControllerDidDissmiss(*this);
}

bool SettingPasswordViewController_iPhone::backButtonAction(UIControl* sender) {
    view()->endEditing(true);
    // Animated only when a control sent the action; a call with a null sender pops at once.
    if (const auto navigation = navigationController()) navigation->popViewControllerAnimated(sender != nullptr);
    return true;
}
