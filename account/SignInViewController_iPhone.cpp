/*
 * Builds the sign-up form, checks it and carries a new member from the first request to a finished
 * session. Each edit recomputes which buttons are enabled, and the submit action checks everything
 * again before it calls the service. A good reply is written to SessionRecord first; if that
 * record then holds a store code the flow completes, otherwise a store chooser is pushed and its
 * answer is bound through a second request. Both routes end in signInCompleted, which leaves the
 * screen and announces the new login state. The service callbacks hold the screen weakly, so it
 * may be gone when a reply arrives.
 */
#include "account/SignInViewController_iPhone.h"

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/Additions/UIColor+KZLibraries.h"
#include "KZLibraries/KZLabel.h"
#include "account/AuthApi.h"
#include "account/LoginFormControls.h"
#include "account/PhoneNumberRule.h"
#include "account/SessionRecord.h"
#include "account/VerifyCodeCountdown.h"
#include "app/AppDelegate.h"
#include "common/AlertView_iPhone.h"
#include "common/ProgressHUD_iPhone.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "common/UIBarButtonItem+Addition.h"
#include "common/WebViewController_iPhone.h"
#include "platform/clients/AnalyticsClient.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITextField.h"
#include "service/BaseModel.h"
#include "stores/StoreListViewController_iPhone.h"

namespace {

// Runs during static initialization, before any screen is asked for by its class name. Only the
// call matters; the bool exists to give it a place at namespace scope.
[[maybe_unused]] const bool registered = Class::registerClass<SignInViewController_iPhone>("SignInViewController_iPhone");

constexpr CGFloat kMargin = 15;
constexpr CGFloat kAgreeWidth = 70;
constexpr CGFloat kAgreeHeight = 30;
constexpr CGFloat kButtonHeight = 40;
constexpr NSInteger kBackgroundColor = 0xF6F6F6;
// Ties the link to its handler: viewDidLoad stores this text in the link, and
// underLineDidPressWithLinkInfo opens the page only when the same text comes back.
constexpr const char* kPrivacyLinkInfo = "PRIVACY";

void showError(const std::string& text) { TipsHUD_iPhone::showWithTips(text, TipsHUD_iPhone::kTipsTypeError); }

// Button states, checks and requests all read the fields through this, so the text that was
// checked is also the text that is sent.
std::string trimmedText(const std::shared_ptr<UITextField>& field) { return KZLibraries::trim(field->text()); }

}  // namespace

void SignInViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    view()->setBackgroundColor(KZLibraries::colorWithHex(kBackgroundColor));
    setTitle(NSLocalizedString("SignIn"));
    const auto self = sharedAs<SignInViewController_iPhone>();

    scrollView_ = make<UIScrollView>(&UIView::initWithFrame, view()->bounds());
    scrollView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    view()->addSubview(scrollView_);

    const CGFloat width = view()->bounds().size.width - 2 * kMargin;
    const CGFloat height = LoginFormControls::kFieldHeight;
    // Running top edge of the current row. Each row adds its own height and a gap before the next
    // is placed, so a new row must advance it too or the rows below will overlap.
    CGFloat y = kMargin;
    mobileTextField_ = LoginFormControls::textField(CGRectMake(kMargin, y, width, height),
                                                    NSLocalizedString("SignInMobilePlaceholder"), "icon_login_user");
    mobileTextField_->setKeyboardType(UIKeyboardType::NumberPad);
    mobileTextField_->setReturnKeyType(UIReturnKeyType::Next);
    scrollView_->addSubview(mobileTextField_);

    y += height + kMargin;
    passwordTextField_ = LoginFormControls::textField(CGRectMake(kMargin, y, width, height),
                                                      NSLocalizedString("SignInPasswordPlaceholder"), "icon_login_lock");
    passwordTextField_->setSecureTextEntry(true);
    passwordTextField_->setReturnKeyType(UIReturnKeyType::Next);
    scrollView_->addSubview(passwordTextField_);

    y += height + kMargin;
    // The code field takes half the row, and the button takes the rest less one margin. On a view
    // 320 wide, width is 290 and the field 145; the button starts at 15 + 145 + 15 = 175 and is
    // 290 - 145 - 15 = 130 wide, ending at 305, level with the other fields.
    const CGFloat codeWidth = width / 2;
    codeTextField_ = LoginFormControls::textField(CGRectMake(kMargin, y, codeWidth, height),
                                                  NSLocalizedString("SignInCodePlaceholder"), "icon_login_verification");
    codeTextField_->setKeyboardType(UIKeyboardType::NumberPad);
    codeTextField_->setReturnKeyType(UIReturnKeyType::Done);
    scrollView_->addSubview(codeTextField_);

    codeButton_ = LoginFormControls::codeButton(
        CGRectMake(kMargin + codeWidth + kMargin, y, width - codeWidth - kMargin, height));
    codeButton_->addTarget(self, LoginFormControls::action(self, &SignInViewController_iPhone::codeButtonAction),
                           UIControlEventTouchUpInside);
    scrollView_->addSubview(codeButton_);
    // Has to exist before updateButtons first runs, since that method asks the countdown whether
    // it is counting without a null check.
    countdown_ = VerifyCodeCountdown::countdownWithButton(codeButton_, kSMSTemplate);

    y += height + 10;
    agreeButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    agreeButton_->setFrame(CGRectMake(kMargin, y, kAgreeWidth, kAgreeHeight));
    agreeButton_->setImage(UIImage::imageNamed("icon_box_nocheck"), UIControlStateNormal);
    agreeButton_->setImage(UIImage::imageNamed("icon_box_check"), UIControlStateSelected);
    // UIKit looks up the combined state separately and falls back to the normal image when none is
    // set. Without this line a ticked box would look unticked while a finger is on it.
    agreeButton_->setImage(UIImage::imageNamed("icon_box_check"), UIControlStateSelected | UIControlStateHighlighted);
    agreeButton_->setTitle(NSLocalizedString("Agree"), UIControlStateNormal);
    agreeButton_->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
    agreeButton_->titleLabel()->setFont(StyleGuide_iPhone::summaryFontStyle());
    agreeButton_->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Left);
    agreeButton_->setTitleEdgeInsets(UIEdgeInsets{0, 5, 0, 0});
    // Consent starts out given. The tick doesn't influence updateButtons; it is tested only when
    // the form is submitted.
    agreeButton_->setSelected(true);
    agreeButton_->addTarget(self, LoginFormControls::action(self, &SignInViewController_iPhone::agreeButtonAction),
                            UIControlEventTouchUpInside);
    scrollView_->addSubview(agreeButton_);

    privacyLabel_ = make<KZLabel>(&UIView::initWithFrame,
                                  CGRectMake(kMargin + kAgreeWidth, y, kPrivacyLabelWidth, kAgreeHeight));
    privacyLabel_->setNormalBackgroundColor(UIColor::clearColor());
    privacyLabel_->setFont(StyleGuide_iPhone::summaryFontStyle());
    privacyLabel_->setTextVerticalAlignment(1);
    const std::string terms = NSLocalizedString("SignInPrivacyAndTerms");
    privacyLabel_->setText(terms);
    KZLabelUnderLineInfo link;
    // The link covers the whole text. Its length comes from NSString::length because ranges count
    // NSString units, while std::string::size counts bytes and would overrun with non-ASCII text.
    link.range = NSMakeRange(0, NSString::length(terms));
    link.color = StyleGuide_iPhone::redTextColor();
    link.selectedcolor = StyleGuide_iPhone::highlightedRedTextColor();
    link.linkinfo = Value(kPrivacyLinkInfo);
    link.style = 1;
    privacyLabel_->setUnderLineInfoInRanges({link});
    privacyLabel_->setDelegate(self);
    scrollView_->addSubview(privacyLabel_);

    y += kAgreeHeight + 15;
    signInButton_ = LoginFormControls::redButton(CGRectMake(kMargin, y, width, kButtonHeight), NSLocalizedString("SignIn"));
    signInButton_->addTarget(self, LoginFormControls::action(self, &SignInViewController_iPhone::signInButtonAction),
                             UIControlEventTouchUpInside);
    scrollView_->addSubview(signInButton_);

    // The three fields share one delegate and one edit handler: the return key reaches
    // textFieldShouldReturn, and each change of text reaches updateButtons.
    for (const auto& field : {mobileTextField_, passwordTextField_, codeTextField_}) {
        field->setDelegate(self);
        field->addTarget(self, LoginFormControls::action(self, &SignInViewController_iPhone::textFieldEditingChanged),
                         UIControlEventEditingChanged);
    }
    // No edit event has happened yet, so the starting state is set by hand. It comes after the
    // fields, both buttons and the countdown are built, because updateButtons uses them all. With
    // an empty password and code the submit button starts disabled.
    updateButtons();
    setKeyboardEventListenersEnabled(true);
    navigationItem()->setLeftBarButtonItem(Addition::backButtonWithTarget(self, LoginFormControls::backAction(self)));
}

// Limits the number field first, so the rule judges the text that is left in it. A valid number
// alone enables the code button, unless a countdown is running; without that test, editing the
// number would re-enable the button mid-count. Submitting also needs a password and a code, but
// length isn't considered here: a three-character password enables the button and is refused in
// signInButtonAction.
void SignInViewController_iPhone::updateButtons() {
    PhoneNumberRule::limitField(*mobileTextField_);
    const bool passes = PhoneNumberRule::passes(trimmedText(mobileTextField_));
    codeButton_->setEnabled(passes && !countdown_->isCounting());
    signInButton_->setEnabled(passes && !trimmedText(passwordTextField_).empty() && !trimmedText(codeTextField_).empty());
}

void SignInViewController_iPhone::textFieldEditingChanged(UIControl& /*sender*/) { updateButtons(); }

// Finds the field by address and moves the focus in form order, from number to password to code.
// From the last one it closes the keyboard instead.
bool SignInViewController_iPhone::textFieldShouldReturn(UITextField& textField) {
    if (&textField == mobileTextField_.get()) {
        passwordTextField_->becomeFirstResponder();
    } else if (&textField == passwordTextField_.get()) {
        codeTextField_->becomeFirstResponder();
    } else {
        textField.resignFirstResponder();
    }
    return true;
}

void SignInViewController_iPhone::agreeButtonAction(UIControl& /*sender*/) {
    agreeButton_->setSelected(!agreeButton_->isSelected());
}

void SignInViewController_iPhone::underLineDidPressWithLinkInfo(KZLabel& /*label*/, const Value& linkInfo) {
    if (linkInfo.stringValue() != kPrivacyLinkInfo) return;
    auto web = make<WebViewController_iPhone>();
    web->setLinkUrl(BaseModel::baseUrlWithPath("copyright.html"));
    // UIKit reads this when the controller is pushed, so it has to be set before the push.
    web->setHidesBottomBarWhenPushed(true);
    if (const auto navigation = navigationController()) navigation->pushViewController(web, true);
}

// Repeats the number check although the button is normally disabled for a bad number, because this
// method is public and can be called directly. When the number passes, focus moves to the code
// field before the request starts, so the member can type as soon as the message arrives.
void SignInViewController_iPhone::codeButtonAction(UIControl& /*sender*/) {
    const std::string mobile = trimmedText(mobileTextField_);
    if (!PhoneNumberRule::passes(mobile)) {
        mobileTextField_->becomeFirstResponder();
        return showError(NSLocalizedString("PleaseFillOutAValidMobileNumber"));
    }
    codeTextField_->becomeFirstResponder();
    // The countdown belongs to this screen and is handed the callback. A strong pointer in it
    // could make the two keep each other alive.
    const std::weak_ptr<SignInViewController_iPhone> weakSelf = sharedAs<SignInViewController_iPhone>();
    countdown_->start(mobile, [weakSelf](const Value& reply) {
        const auto self = weakSelf.lock();
        // Only the alert needs the living screen. showError is a free function, so other replies
        // are reported even after the screen has gone.
        if (self && reply["code"].integerValue() == kMobileRegisteredCode) return self->showMobileRegisteredAlert(reply);
        showError(reply["message"].stringValue());
    });
}

// Shared by the code request and the sign-up request, which can both learn that the number is
// taken. The order of the buttons matters: the first added has index 0 and is named the cancel
// button, and didDismissWithButtonIndex treats every other index as the wish to go to the login.
void SignInViewController_iPhone::showMobileRegisteredAlert(const Value& reply) {
    auto alert = AlertView_iPhone::alertView();
    alert->setMessage(reply["message"].stringValue());
    alert->addButtonWithTitle(NSLocalizedString("ChangeMobileNumber"));
    alert->addButtonWithTitle(NSLocalizedString("GoToLogin"));
    alert->setCancelButtonIndex(0);
    alert->setDelegate(sharedAs<SignInViewController_iPhone>());
    alert->setTag(kMobileRegisteredAlertTag);
    alert->show();
}

// Alerts with another tag go to the base class. For this one, cancel puts the cursor back in the
// number field, while the other button pops one level to the screen that pushed this one. The size
// test skips the pop when this is the root, as there is nothing beneath it.
void SignInViewController_iPhone::didDismissWithButtonIndex(AlertView_iPhone& alertView, NSInteger buttonIndex) {
    if (alertView.tag() != kMobileRegisteredAlertTag) {
        BaseViewController_iPhone::didDismissWithButtonIndex(alertView, buttonIndex);
        return;
    }
    if (buttonIndex == alertView.cancelButtonIndex()) {
        mobileTextField_->becomeFirstResponder();
        return;
    }
    const auto navigation = navigationController();
    if (navigation && navigation->viewControllers().size() > 1) navigation->popViewControllerAnimated(true);
}

// Checks run in the order of the form and stop at the first failure, so one message shows at a
// time. An empty password is caught before the length test and gets its own prompt. Both limits
// are inclusive: 6 and 16 characters pass, 5 and 17 do not.
void SignInViewController_iPhone::signInButtonAction(UIControl& /*sender*/) {
    view()->endEditing(true);
    const std::string mobile = trimmedText(mobileTextField_);
    const std::string password = trimmedText(passwordTextField_);
    const std::string captcha = trimmedText(codeTextField_);
    if (!PhoneNumberRule::passes(mobile)) return showError(NSLocalizedString("PleaseFillOutAValidMobileNumber"));
    if (password.empty()) return showError(NSLocalizedString("SignInPasswordPlaceholder"));
    const NSUInteger length = NSString::length(password);
    if (length < kMinimumPasswordLength || length > kMaximumPasswordLength)
        return showError(NSLocalizedString("PasswordLengthIsInvalid"));
    if (captcha.empty()) return showError(NSLocalizedString("SignInCodePlaceholder"));
    if (!agreeButton_->isSelected()) return showError(NSLocalizedString("PleaseAgreeThePrivacyAndTerms"));

    // Begun only after the last check, because the early returns above would otherwise leave
    // touches blocked. Both callbacks release it.
    requestBlock_.begin();
    const std::weak_ptr<SignInViewController_iPhone> weakSelf = sharedAs<SignInViewController_iPhone>();
    std::make_shared<AuthApi>()->signUp(
        mobile, password, captcha,
        [weakSelf](const Value& reply) {
            const auto self = weakSelf.lock();
            // Tested before anything is stored, so a successful reply that arrives after the
            // screen is gone writes no session.
            if (!self) return;
            // Released ahead of the branches, so the alert, the error and the chooser all appear
            // with touches working again.
            self->requestBlock_.endAll();
            const NSInteger code = reply["code"].integerValue();
            if (code == kMobileRegisteredCode) return self->showMobileRegisteredAlert(reply);
            if (code != 200) return showError(reply["message"].stringValue());
            // Must come before the next line, which reads the store code from the same record to
            // decide whether a store still has to be chosen.
            SessionRecord::writeLoginReply(reply, 1);
            if (!SessionRecord::storeCode().empty()) return self->signInCompleted();
            auto chooser = make<StoreListViewController_iPhone>();
            // The choice comes back through didSelectStoreWithInfo on this screen, which stays on
            // the stack under the chooser.
            chooser->setDelegate(self);
            chooser->setHidesBottomBarWhenPushed(true);
            if (const auto navigation = self->navigationController()) navigation->pushViewController(chooser, true);
        },
        [weakSelf](const NSError&) {
            if (const auto self = weakSelf.lock()) self->requestBlock_.endAll();
        });
}

void SignInViewController_iPhone::didSelectStoreWithInfo(StoreListViewController_iPhone& /*controller*/,
                                                         const Value& storeInfo) {
    const std::string storeCode = storeInfo["mall_id"].stringValue();
    if (storeCode.empty()) return;
    // Taken when the request is made, not when it is answered, so bindStoreCompleted can tell
    // whether the same member is still signed in.
    const int64_t memberId = SessionRecord::userId();
    ProgressHUD_iPhone::showWithTips(NSLocalizedString("LoadingPleaseWait"));
    const std::weak_ptr<SignInViewController_iPhone> weakSelf = sharedAs<SignInViewController_iPhone>();
    std::make_shared<AuthApi>()->bindStore(
        memberId, storeCode,
        [weakSelf, memberId, storeCode](const Value& reply) {
            // The progress display is shared by the app, so it is taken down before the screen is
            // tested; otherwise it would stay up when the screen has gone.
            ProgressHUD_iPhone::dismissSharedHUD();
            const auto self = weakSelf.lock();
            if (!self) return;
            const NSInteger code = reply["code"].integerValue();
            // 200 completes at once. 201 also leads to completion, but first shows the service's
            // message with touches blocked for kBindingNoticeDuration. Any other code is an error
            // and leaves the session without the new store.
            if (code == 200) return self->bindStoreCompleted(memberId, storeCode);
            if (code != 201) return showError(reply["message"].stringValue());
            self->bindingBlock_.begin();
            TipsHUD_iPhone::showWithTips(reply["message"].stringValue(), TipsHUD_iPhone::kTipsTypeNotice);
            // The screen may disappear during the wait, so it is locked a second time. If the
            // block is no longer held by then, the completion is dropped. The number and the store
            // code are captured by value because they must outlive the reply callback.
            DispatchQueue::main()->after(kBindingNoticeDuration, [weakSelf, memberId, storeCode] {
                const auto later = weakSelf.lock();
                if (!later || !later->bindingBlock_.isHeld()) return;
                later->bindingBlock_.end();
                later->bindStoreCompleted(memberId, storeCode);
            });
        },
        [](const NSError&) { ProgressHUD_iPhone::dismissSharedHUD(); });
}

// Compares the member who asked with the one signed in now: if 7 asked and 9 is signed in when the
// answer comes, nothing is stored. When the record refuses the store, the flow stops too, and no
// login change is announced.
void SignInViewController_iPhone::bindStoreCompleted(int64_t memberId, const std::string& storeCode) {
    // Nothing to bind into once the session that asked has been discarded.
    if (!SessionRecord::isSignedIn() || SessionRecord::userId() != memberId) return;
    if (!SessionRecord::bindStore(storeCode)) return;
    signInCompleted();
}

void SignInViewController_iPhone::signInCompleted() {
    // Leaving the screen can release the navigation stack's reference to it. This one keeps the
    // object alive until the method returns.
    const auto keepAlive = sharedAs<SignInViewController_iPhone>();
    AnalyticsClient::event("EVENT_SIGN_IN");
    // Done before the notification below, so observers that react to it find the web agent already
    // updated.
    SessionRecord::updateUserAgentToken();
    if (const auto navigation = navigationController()) {
        if (navigation->presentingViewController()) {
            navigation->dismissViewControllerAnimated(true);
        } else {
            const auto stack = navigation->viewControllers();
            // Starts at 1 because the root has no screen beneath it to return to. For a stack of
            // home, login and this screen, i is 2 and stack[1] is the login, so it pops to home at
            // stack[0]. For home and this screen, i is 1 and it also pops to stack[0]. If the
            // login itself is the root, i is 1 and it returns to the login.
            for (size_t i = 1; i < stack.size(); ++i) {
                if (stack[i].get() != this) continue;
                if (i >= 2 && stack[i - 1]->isKindOfClass("LoginViewController_iPhone")) {
                    navigation->popToViewController(stack[i - 2], true);
                } else {
                    navigation->popToViewController(stack[i - 1], true);
                }
                break;
            }
        }
    }
    // Posted last and in all cases, whether the screen was dismissed, popped or had no navigation
    // controller.
    NSNotificationCenter::defaultCenter().postNotificationName(applicationLoginStateDidChangeNotificationName);
}

// A null sender means that no control was pressed, and the pop is then not animated.
bool SignInViewController_iPhone::backButtonAction(UIControl* sender) {
    view()->endEditing(true);
    if (const auto navigation = navigationController()) navigation->popViewControllerAnimated(sender != nullptr);
    return true;
}
