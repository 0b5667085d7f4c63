/*
 * Runs a login screen with two modes in one form, SMS code and password, above a row of social
 * login buttons. The views are built once in viewDidLoad; after that the selected tab is the mode,
 * and updateButtons derives from it and the typed text which buttons may be pressed. A good login
 * reply is written to SessionRecord, and the later steps read the session from there instead of
 * passing it along. From that point control goes through an optional password screen and, if no
 * store code is stored, a store chooser, both of which report back here as delegate. These paths
 * meet in loginCompleted, which closes the screen and posts the login state notification.
 */
#include "account/LoginViewController_iPhone.h"

#include <cmath>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/KZLabel.h"
#include "account/AuthApi.h"
#include "account/ForgotPasswordViewController_iPhone.h"
#include "account/LoginFormControls.h"
#include "account/PhoneNumberRule.h"
#include "account/SessionRecord.h"
#include "account/SettingPasswordViewController_iPhone.h"
#include "account/SignInViewController_iPhone.h"
#include "account/VerifyCodeCountdown.h"
#include "app/AppDelegate.h"
#include "app/AppDelegate_iPhone.h"
#include "common/ProgressHUD_iPhone.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "common/UIBarButtonItem+Addition.h"
#include "common/UIImage+Addition.h"
#include "common/WebViewController_iPhone.h"
#include "platform/clients/AnalyticsClient.h"
#include "platform/clients/QQApiInterface.h"
#include "platform/clients/TencentOAuth.h"
#include "platform/clients/WXApi.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITextField.h"
#include "service/BaseModel.h"
#include "stores/StoreListViewController_iPhone.h"

namespace {

// Initialising this constant performs the registration when the program loads. Nothing reads the
// value afterwards, hence the maybe_unused mark.
[[maybe_unused]] const bool registered = Class::registerClass<LoginViewController_iPhone>("LoginViewController_iPhone");

// The mode tabs.
constexpr CGFloat kTabInset = 16;
constexpr CGFloat kTabTop = 15;
constexpr CGFloat kTabHeight = 50;
// The form under them.
constexpr CGFloat kFieldInset = 15;
// The gaps are added up from the top by loadFormViews. The phone field, for example, starts at 15
// + 50 + 30 = 95 points.
constexpr CGFloat kPhoneGap = 30;
constexpr CGFloat kFieldGap = 16;
constexpr CGFloat kCodeButtonGap = 16;
constexpr CGFloat kLoginButtonGap = 20;
constexpr CGFloat kLoginButtonHeight = 40;
constexpr CGSize kTextButtonSize{100, 40};
constexpr CGFloat kPrivacyGap = 16;
constexpr CGFloat kPrivacyHeight = 40;
constexpr CGFloat kPrivacyLineSpace = 2;
// The social row: its title centred on a rule, the buttons 10 points below it.
constexpr CGFloat kSocialTitleHeight = 20;
constexpr CGFloat kSocialButtonsGap = 10;
constexpr CGFloat kSocialTitleLabelHeight = 16;

constexpr const char* kPrivacyLinkInfo = "PRIVACY";
constexpr const char* kShouldClearUserInfo = "should_clear_user_info";

// Returns void, so a reply handler can report an error and leave in one statement with return
// showError(...).
void showError(const std::string& text) { TipsHUD_iPhone::showWithTips(text, TipsHUD_iPhone::kTipsTypeError); }

// A field that has not been created counts as empty. The button checks and the requests both read
// text through here, so what was checked is trimmed the same way as what is sent.
std::string trimmedText(const std::shared_ptr<UITextField>& field) { return field ? KZLibraries::trim(field->text()) : ""; }

// A login type without a case of its own gets the default event, so there is a name for whatever
// type the session holds.
std::string loginEventForType(NSInteger loginType) {
    switch (loginType) {
    case LoginViewController_iPhone::kLoginTypeSina: return "EVENT_LOGIN_WITH_SINA";
    case LoginViewController_iPhone::kLoginTypeQQ: return "EVENT_LOGIN_WITH_QQ";
    case LoginViewController_iPhone::kLoginTypeWeChat: return "EVENT_LOGIN_WITH_WECHAT";
    default: return "EVENT_LOGIN_WITH_LUMEN";
    }
}

}  // namespace

LoginViewController_iPhone::~LoginViewController_iPhone() { NSNotificationCenter::defaultCenter().removeObserver(this); }

// Loading and layout.

void LoginViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    setTitle(NSLocalizedString("Login"));
    const auto self = sharedAs<LoginViewController_iPhone>();
    const CGSize size = view()->bounds().size;

    // The scroll view has to exist before the two load methods run, because they add their views
    // to it.
    scrollView_ = make<UIScrollView>(&UIView::initWithFrame, view()->bounds());
    scrollView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    scrollView_->setAlwaysBounceVertical(true);
    view()->addSubview(scrollView_);

    loadFormViews(size.width);
    loadSocialViews(size.width, size.height);

    setKeyboardEventListenersEnabled(true);
    // Must come after loadFormViews: switchMode uses the tabs, fields and buttons without null
    // checks. It also sets the first hidden and enabled states, which the building code leaves
    // alone.
    switchMode(true);
    navigationItem()->setLeftBarButtonItem(Addition::backButtonWithTarget(self, LoginFormControls::backAction(self)));

    // The handlers capture a weak pointer, so a registered observer does not keep the screen
    // alive, and a notification that arrives after it has gone is ignored.
    const std::weak_ptr<LoginViewController_iPhone> weakSelf = self;
    auto& center = NSNotificationCenter::defaultCenter();
    center.addObserver(self, weChatRequestDidFinishNotificationName, nullptr, [weakSelf](const NSNotification& n) {
        if (const auto screen = weakSelf.lock()) screen->weChatRequestDidFinish(n);
    });
    center.addObserver(self, sinaRequestDidFinishNotificationName, nullptr, [weakSelf](const NSNotification& n) {
        if (const auto screen = weakSelf.lock()) screen->sinaRequestDidFinish(n);
    });
}

void LoginViewController_iPhone::loadFormViews(CGFloat width) {
    const auto self = sharedAs<LoginViewController_iPhone>();
    // Both tabs share the width left between the insets. At a width of 320 each is (320 - 32) / 2
    // = 144 wide, so they start at 16 and 160.
    const CGFloat tabWidth = (width - 2 * kTabInset) / 2;

    // The line lies in the last point of the tabs' height, at 15 + 50 - 1 = 64. It is added before
    // them, so the chosen tab's background image is drawn over it.
    tabLineView_ = make<UIImageView>(&UIView::initWithFrame, CGRectMake(0, kTabTop + kTabHeight - 1, width, 1));
    tabLineView_->setImage(Addition::resizeableImageNamed("icon_login_line"));
    tabLineView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    scrollView_->addSubview(tabLineView_);

    // Builds one tab and adds it to the scroll view; the caller supplies the position and the
    // resizing mask. The member function pointer is bound to this screen when the target is added.
    const auto tab = [&](const std::string& titleKey, CGFloat x, void (LoginViewController_iPhone::*action)(UIControl&)) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setFrame(CGRectMake(x, kTabTop, tabWidth, kTabHeight));
        button->setTitle(NSLocalizedString(titleKey), UIControlStateNormal);
        button->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
        button->setTitleColor(StyleGuide_iPhone::highlightedDarkTextColor(), UIControlStateHighlighted);
        button->setTitleColor(StyleGuide_iPhone::redTextColor(), UIControlStateSelected);
        // Selected and highlighted together are a state of their own. In UIKit a state with no
        // value falls back to the normal one, so without this the chosen tab would lose its red
        // while pressed. The background image below is set twice for the same reason.
        button->setTitleColor(StyleGuide_iPhone::redTextColor(), UIControlStateSelected | UIControlStateHighlighted);
        button->titleLabel()->setFont(StyleGuide_iPhone::titleFontStyle());
        // The chosen tab is marked by a red bar along its bottom; the grey line under both joins them.
        const auto chosen = Addition::resizeableImageNamed("icon_login_arrow", 3, 1, 2, 1);
        button->setBackgroundImage(chosen, UIControlStateSelected);
        button->setBackgroundImage(chosen, UIControlStateSelected | UIControlStateHighlighted);
        // While one tab is being touched the other cannot take a touch, so a two-finger tap does
        // not fire both mode changes.
        button->setExclusiveTouch(true);
        button->addTarget(self, LoginFormControls::action(self, action), UIControlEventTouchUpInside);
        scrollView_->addSubview(button);
        return button;
    };
    fastLoginButton_ = tab("QuickLogin", kTabInset, &LoginViewController_iPhone::fastLoginButtonAction);
    fastLoginButton_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleRightMargin);
    accountLoginButton_ = tab("AccountLogin", kTabInset + tabWidth, &LoginViewController_iPhone::accountLoginButtonAction);
    accountLoginButton_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleLeftMargin);

    const CGFloat fieldWidth = width - 2 * kFieldInset;
    const CGFloat fieldHeight = LoginFormControls::kFieldHeight;
    // From here y is the top of the current row, and each block moves it on by the row's height
    // and the gap that follows.
    CGFloat y = kTabTop + kTabHeight + kPhoneGap;
    userNameTextField_ = LoginFormControls::textField(CGRectMake(kFieldInset, y, fieldWidth, fieldHeight),
                                                      NSLocalizedString("LoginNamePlaceholder"), "icon_login_user");
    userNameTextField_->setKeyboardType(UIKeyboardType::NumberPad);
    userNameTextField_->setReturnKeyType(UIReturnKeyType::Next);
    scrollView_->addSubview(userNameTextField_);

    y += fieldHeight + kFieldGap;
    // The password field and the SMS code row are placed at the same y. They never show together,
    // because switchMode hides one whenever it shows the other.
    passwordTextField_ = LoginFormControls::textField(CGRectMake(kFieldInset, y, fieldWidth, fieldHeight),
                                                      NSLocalizedString("LoginPasswordPlaceholder"), "icon_login_lock");
    passwordTextField_->setSecureTextEntry(true);
    passwordTextField_->setReturnKeyType(UIReturnKeyType::Done);
    scrollView_->addSubview(passwordTextField_);

    const CGFloat codeWidth = fieldWidth / 2;
    codeTextField_ = LoginFormControls::textField(CGRectMake(kFieldInset, y, codeWidth, fieldHeight),
                                                  NSLocalizedString("SignInCodePlaceholder"), "icon_login_verification");
    codeTextField_->setKeyboardType(UIKeyboardType::NumberPad);
    codeTextField_->setReturnKeyType(UIReturnKeyType::Done);
    scrollView_->addSubview(codeTextField_);

    // The button takes what is left of the row after the code field and the gap. At a width of 320
    // the row is 290 wide: the code field covers 15 to 160, the button starts at 15 + 145 + 16 =
    // 176 and is 305 - 176 = 129 wide, ending level with the phone field.
    const CGFloat codeButtonLeft = kFieldInset + codeWidth + kCodeButtonGap;
    codeButton_ = LoginFormControls::codeButton(
        CGRectMake(codeButtonLeft, y, kFieldInset + fieldWidth - codeButtonLeft, fieldHeight));
    codeButton_->addTarget(self, LoginFormControls::action(self, &LoginViewController_iPhone::codeButtonAction),
                           UIControlEventTouchUpInside);
    scrollView_->addSubview(codeButton_);
    // Needs codeButton_, so it is created after it. updateButtons asks the countdown whether it is
    // running before it enables that button.
    countdown_ = VerifyCodeCountdown::countdownWithButton(codeButton_, kSMSTemplate);

    // The three fields report to the same handlers: each edit leads to updateButtons, and the
    // Return key to textFieldShouldReturn.
    for (const auto& field : {userNameTextField_, passwordTextField_, codeTextField_}) {
        field->setDelegate(self);
        field->addTarget(self, LoginFormControls::action(self, &LoginViewController_iPhone::textFieldEditingChanged),
                         UIControlEventEditingChanged);
    }

    y += fieldHeight + kLoginButtonGap;
    loginButton_ = LoginFormControls::redButton(CGRectMake(kFieldInset, y, fieldWidth, kLoginButtonHeight),
                                                NSLocalizedString("Login"));
    loginButton_->addTarget(self, LoginFormControls::action(self, &LoginViewController_iPhone::loginButtonAction),
                            UIControlEventTouchUpInside);
    scrollView_->addSubview(loginButton_);

    // The lambda below captures y by reference, so y has to reach the bottom of the login button
    // before the text buttons are made.
    y += kLoginButtonHeight;
    const auto textButton = [&](const std::string& titleKey, CGFloat x, const std::shared_ptr<UIColor>& colour,
                                void (LoginViewController_iPhone::*action)(UIControl&)) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setFrame(CGRectMake(x, y, kTextButtonSize.width, kTextButtonSize.height));
        button->setTitle(NSLocalizedString(titleKey), UIControlStateNormal);
        button->setTitleColor(colour, UIControlStateNormal);
        button->setTitleColor(StyleGuide_iPhone::highlightedDarkTextColor(), UIControlStateHighlighted);
        button->titleLabel()->setFont(StyleGuide_iPhone::summaryFontStyle());
        button->setExclusiveTouch(true);
        button->addTarget(self, LoginFormControls::action(self, action), UIControlEventTouchUpInside);
        scrollView_->addSubview(button);
        return button;
    };
    forgotButton_ = textButton("ForgotPassword", kFieldInset, StyleGuide_iPhone::darkTextColor(),
                               &LoginViewController_iPhone::forgotButtonAction);
    forgotButton_->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Left);
    signInButton_ = textButton("SignInNow", width - kFieldInset - kTextButtonSize.width, StyleGuide_iPhone::redTextColor(),
                               &LoginViewController_iPhone::signInButtonAction);
    signInButton_->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Right);
    signInButton_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);

    // The label overlaps the two text buttons: they cover y to y + 40, the label y + 16 to y + 56.
    // That works because switchMode shows the label in quick mode and the buttons in password
    // mode.
    privacyLabel_ = make<KZLabel>(&UIView::initWithFrame,
                                  CGRectMake(kFieldInset, y + kPrivacyGap, fieldWidth, kPrivacyHeight));
    privacyLabel_->setNormalBackgroundColor(UIColor::clearColor());
    privacyLabel_->setFont(StyleGuide_iPhone::summaryFontStyle());
    privacyLabel_->setTextColor(StyleGuide_iPhone::highlightedDarkTextColor());
    privacyLabel_->setLineSpace(kPrivacyLineSpace);
    privacyLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    const std::string tip = NSLocalizedString("QuicklyLoginTip");
    privacyLabel_->setText(tip);
    // The link is located by searching the translated tip for the translated link text. If a
    // translation of the tip does not contain that text exactly, the tip is still shown, but
    // without a link.
    const NSRange linkRange = NSString::rangeOfString(tip, NSLocalizedString("SignInPrivacyAndTerms"));
    if (linkRange.location != NSNotFound) {
        KZLabelUnderLineInfo link;
        link.range = linkRange;
        link.color = StyleGuide_iPhone::redTextColor();
        link.selectedcolor = StyleGuide_iPhone::highlightedRedTextColor();
        // This value comes back in underLineDidPressWithLinkInfo, which compares it with the same
        // constant to recognise the link.
        link.linkinfo = Value(kPrivacyLinkInfo);
        link.style = 1;
        privacyLabel_->setUnderLineInfoInRanges({link});
    }
    privacyLabel_->setDelegate(self);
    scrollView_->addSubview(privacyLabel_);
}

void LoginViewController_iPhone::loadSocialViews(CGFloat width, CGFloat height) {
    const CGFloat ruleY = height - kSocialRuleBottomOffset;
    // The view begins half a title height, 10 points, above the rule, so the title can be centred
    // on it. Its height adds the same 10 points, which makes its bottom edge fall exactly on
    // height; the flexible top margin keeps it at the bottom when the screen resizes.
    socialView_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, ruleY - kSocialTitleHeight / 2, width,
                                                                  kSocialRuleBottomOffset + kSocialTitleHeight / 2));
    socialView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    scrollView_->addSubview(socialView_);

    const CGFloat ruleInView = kSocialTitleHeight / 2;
    auto rule = make<UIImageView>(&UIView::initWithFrame, CGRectMake(kFieldInset, ruleInView, width - 2 * kFieldInset, 1));
    rule->setImage(Addition::resizeableImageNamed("icon_login_line"));
    rule->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    socialView_->addSubview(rule);

    auto title = make<UILabel>(&UIView::initWithFrame, CGRectZero);
    title->setText(NSLocalizedString("OtherAccountsLogin"));
    title->setFont(StyleGuide_iPhone::summaryFontStyle());
    title->setTextColor(StyleGuide_iPhone::highlightedDarkTextColor());
    // The title is added after the rule and lies across it, so its filled background is what makes
    // the line appear to break around the words.
    title->setBackgroundColor(StyleGuide_iPhone::themeBackgroundColor());
    title->setTextAlignment(NSTextAlignment::Center);
    title->sizeToFit();
    // Rounds the measured width up and leaves 10 points of background on each side. A text 61.3
    // wide gives 62 + 20 = 82, placed at x = 119 on a width of 320.
    const CGFloat titleWidth = std::ceil(title->bounds().size.width) + 20;
    title->setFrame(CGRectMake((width - titleWidth) / 2, 0, titleWidth, kSocialTitleHeight));
    title->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin);
    socialView_->addSubview(title);

    // The QQ and WeChat buttons are made when the app is installed and its version supports the
    // API. Otherwise the pointer stays null and the loop below skips it. The Sina button has no
    // such condition, so the row has at least one button.
    if (QQApiInterface::isQQInstalled() && QQApiInterface::isQQSupportApi())
        qqButton_ = socialButton("icon_qq", "LoginWithQQAccount", &LoginViewController_iPhone::qqLoginButtonAction);
    if (WXApi::isWXAppInstalled() && WXApi::isWXAppSupportApi())
        wechatButton_ = socialButton("icon_weixin", "LoginWithWeChatAccount", &LoginViewController_iPhone::wechatLoginButtonAction);
    sinaButton_ = socialButton("icon_xinlang", "SinaWeibo", &LoginViewController_iPhone::sinaLoginButtonAction);

    std::vector<std::shared_ptr<UIButton>> shown;
    for (const auto& button : {qqButton_, wechatButton_, sinaButton_}) {
        if (button) shown.push_back(button);
    }
    // Evenly spread: gaps before, between and after the buttons; a lone button stands in the middle.
    const CGFloat count = static_cast<CGFloat>(shown.size());
    // With buttons 60 wide on a width of 320, three give gaps of (320 - 180) / 4 = 35 and start at
    // 35, 130 and 225. Two give 66.7, rounded up to 67, so they start at 67 and 194 and the last
    // gap is 66: the rounding is taken from the right edge.
    const CGFloat gap = shown.size() == 1 ? (width - kSocialButtonWidth) / 2
                                          : std::ceil((width - count * kSocialButtonWidth) / (count + 1));
    CGFloat x = gap;
    for (const auto& button : shown) {
        CGRect frame = button->frame();
        frame.origin = CGPointMake(x, ruleInView + kSocialButtonsGap);
        button->setFrame(frame);
        socialView_->addSubview(button);
        x += kSocialButtonWidth + gap;
    }
}

// Returns a button that is sized but stands at the origin and has no parent view. loadSocialViews
// places and adds it once it knows how many buttons share the row.
std::shared_ptr<UIButton> LoginViewController_iPhone::socialButton(const std::string& imageName,
                                                                   const std::string& titleKey,
                                                                   void (LoginViewController_iPhone::*action)(UIControl&)) {
    const auto self = sharedAs<LoginViewController_iPhone>();
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(CGRectMake(0, 0, kSocialButtonWidth, kSocialButtonHeight));
    button->setImage(UIImage::imageNamed(imageName + "_default"), UIControlStateNormal);
    button->setImage(UIImage::imageNamed(imageName + "_pressed"), UIControlStateHighlighted);
    // The button is taller than its picture needs; aligning to the top leaves the space beneath
    // for the title.
    button->setContentVerticalAlignment(UIControlContentVerticalAlignment::Top);
    button->setExclusiveTouch(true);
    button->addTarget(self, LoginFormControls::action(self, action), UIControlEventTouchUpInside);
    // The title under the picture, free to be wider than the button.
    auto title = make<UILabel>(&UIView::initWithFrame,
                               CGRectMake(-kSocialButtonWidth / 2, kSocialButtonWidth + 4, 2 * kSocialButtonWidth,
                                          kSocialTitleLabelHeight));
    title->setText(NSLocalizedString(titleKey));
    title->setFont(StyleGuide_iPhone::smallFontStyle());
    title->setTextColor(StyleGuide_iPhone::darkTextColor());
    title->setTextAlignment(NSTextAlignment::Center);
    // Touches on the title pass through to the button instead of stopping at the label.
    title->setUserInteractionEnabled(false);
    button->addSubview(title);
    return button;
}

void LoginViewController_iPhone::viewWillAppear(bool animated) {
    BaseViewController_iPhone::viewWillAppear(animated);
    // Brings the bar back if the screen before this one had hidden it; the back button sits in it.
    if (const auto navigation = navigationController()) navigation->setNavigationBarHidden(false, animated);
}

void LoginViewController_iPhone::viewDidLayoutSubviews() {
    BaseViewController_iPhone::viewDidLayoutSubviews();
    // The content is kept the same size as the visible area, so there is nothing to scroll to and
    // the view merely bounces. It is set again on each layout pass because the bounds may have
    // changed.
    if (scrollView_) scrollView_->setContentSize(scrollView_->bounds().size);
}

// The form.

bool LoginViewController_iPhone::isFastLoginMode() const { return fastLoginButton_ && fastLoginButton_->isSelected(); }

void LoginViewController_iPhone::fastLoginButtonAction(UIControl& /*sender*/) { switchMode(true); }

void LoginViewController_iPhone::accountLoginButtonAction(UIControl& /*sender*/) { switchMode(false); }

void LoginViewController_iPhone::switchMode(bool fastLogin) {
    // Ends editing first, so the keyboard does not stay attached to a field that is about to be
    // hidden.
    view()->endEditing(true);
    fastLoginButton_->setSelected(fastLogin);
    accountLoginButton_->setSelected(!fastLogin);
    passwordTextField_->setHidden(fastLogin);
    forgotButton_->setHidden(fastLogin);
    signInButton_->setHidden(fastLogin);
    codeTextField_->setHidden(!fastLogin);
    codeButton_->setHidden(!fastLogin);
    privacyLabel_->setHidden(!fastLogin);
    // Has to follow the setSelected calls above, since updateButtons reads the mode from the tab.
    // Text typed in the other mode is kept, so the buttons must be judged again against the fields
    // now showing.
    updateButtons();
}

void LoginViewController_iPhone::updateButtons() {
    // Runs before the number is read, so the check below sees the text as limitField leaves it.
    PhoneNumberRule::limitField(*userNameTextField_);
    const bool passes = PhoneNumberRule::passes(trimmedText(userNameTextField_));
    if (isFastLoginMode()) {
        loginButton_->setEnabled(passes && !trimmedText(codeTextField_).empty());
        // A valid number is not enough while the countdown runs; the button stays disabled so that
        // a second start cannot overlap the first.
        codeButton_->setEnabled(passes && !countdown_->isCounting());
    } else {
        loginButton_->setEnabled(passes && !trimmedText(passwordTextField_).empty());
        codeButton_->setEnabled(false);
    }
}

void LoginViewController_iPhone::textFieldEditingChanged(UIControl& /*sender*/) { updateButtons(); }

bool LoginViewController_iPhone::textFieldShouldReturn(UITextField& textField) {
    // Fields are told apart by address. Return in the phone field moves on to whichever second
    // field the mode shows; in the other two it closes the keyboard.
    if (&textField == userNameTextField_.get()) {
        (isFastLoginMode() ? codeTextField_ : passwordTextField_)->becomeFirstResponder();
    } else {
        textField.resignFirstResponder();
    }
    return true;
}

void LoginViewController_iPhone::codeButtonAction(UIControl& /*sender*/) {
    codeTextField_->becomeFirstResponder();
    // Passes on the trimmed number without checking it again: the button is enabled by
    // updateButtons just when that number passes the rule.
    countdown_->start(trimmedText(userNameTextField_));
}

// Does no validation of its own and relies on updateButtons having enabled the button. Mode and
// texts are copied before the request, so switching tabs while it runs does not change how the
// reply is handled.
void LoginViewController_iPhone::loginButtonAction(UIControl& /*sender*/) {
    view()->endEditing(true);
    const std::string mobile = trimmedText(userNameTextField_);
    const std::string password = trimmedText(passwordTextField_);
    const std::string captcha = trimmedText(codeTextField_);
    const bool fastLogin = isFastLoginMode();
    const NSInteger loginType = fastLogin ? kLoginTypeSMSCode : kLoginTypePassword;

    ProgressHUD_iPhone::showWithTips(NSLocalizedString("LoginingPleaseWait"));
    const std::weak_ptr<LoginViewController_iPhone> weakSelf = sharedAs<LoginViewController_iPhone>();
    auto response = [weakSelf, loginType, captcha](const Value& reply) {
        // The HUD is shared, so it is taken down before the check for the screen. Done afterwards,
        // it would stay up if the screen had gone while the request ran.
        ProgressHUD_iPhone::dismissSharedHUD();
        const auto self = weakSelf.lock();
        if (!self) return;
        if (reply["code"].integerValue() != 200) return showError(reply["message"].stringValue());
        // The session is stored before the next step is chosen, because both ways on look up the
        // store code in SessionRecord. If the screen has gone, the return above means nothing is
        // stored.
        SessionRecord::writeLoginReply(reply, loginType);
        // A nonzero value sends the user to the password screen first. The return leaves the login
        // half done on purpose: settingPasswordViewControllerDidDissmiss picks it up again.
        if (reply["isSetPwd"].integerValue() != 0) {
            auto setting = make<SettingPasswordViewController_iPhone>();
            setting->setDelegate(self);
            setting->setCaptcha(captcha);
            setting->setHidesBottomBarWhenPushed(true);
            if (const auto navigation = self->navigationController()) navigation->pushViewController(setting, true);
            return;
        }
        self->continueWithStoredSession();
    };
    auto failure = [](const NSError&) { ProgressHUD_iPhone::dismissSharedHUD(); };
    auto api = std::make_shared<AuthApi>();
    if (fastLogin) {
        api->fastLogin(loginType, mobile, captcha, response, failure);
    } else {
        api->login(loginType, mobile, password, response, failure);
    }
}

// Decides from the stored session alone, so it must run after writeLoginReply. An account with a
// store is finished; one without has to choose.
void LoginViewController_iPhone::continueWithStoredSession() {
    if (!SessionRecord::storeCode().empty()) {
        loginCompleted();
    } else {
        pushStoreList();
    }
}

void LoginViewController_iPhone::pushStoreList() {
    auto chooser = make<StoreListViewController_iPhone>();
    // As delegate, this screen receives the choice in didSelectStoreWithInfo.
    chooser->setDelegate(sharedAs<LoginViewController_iPhone>());
    chooser->setHidesBottomBarWhenPushed(true);
    if (const auto navigation = navigationController()) navigation->pushViewController(chooser, true);
}

// The store step.

void LoginViewController_iPhone::didSelectStoreWithInfo(StoreListViewController_iPhone& /*controller*/,
                                                        const Value& storeInfo) {
    const std::string storeCode = storeInfo["mall_id"].stringValue();
    if (storeCode.empty()) return;
    // The member id is taken now and carried through the request, so bindStoreCompleted can tell
    // whether the same account is still signed in when the answer comes.
    const int64_t memberId = SessionRecord::userId();
    ProgressHUD_iPhone::showWithTips(NSLocalizedString("LoadingPleaseWait"));
    const std::weak_ptr<LoginViewController_iPhone> weakSelf = sharedAs<LoginViewController_iPhone>();
    std::make_shared<AuthApi>()->bindStore(
        memberId, storeCode,
        [weakSelf, memberId, storeCode](const Value& reply) {
            ProgressHUD_iPhone::dismissSharedHUD();
            const auto self = weakSelf.lock();
            if (!self) return;
            const NSInteger code = reply["code"].integerValue();
            // Three outcomes: 200 completes at once, 201 completes after a notice has been shown
            // for kBindingNoticeDuration, and any other code shows the message and leaves the user
            // on the chooser.
            if (code == 200) return self->bindStoreCompleted(memberId, storeCode);
            if (code != 201) return showError(reply["message"].stringValue());
            // The block is held for the whole wait. The delayed step runs only if it is still
            // held, so ending the block early also cancels the completion.
            self->bindingBlock_.begin();
            TipsHUD_iPhone::showWithTips(reply["message"].stringValue(), TipsHUD_iPhone::kTipsTypeNotice)
                ->setDuration(kBindingNoticeDuration);
            // Captures the weak pointer again rather than self, so the wait does not keep the
            // screen alive. The delay equals the notice's duration, which lets the message be read
            // before the screen closes.
            DispatchQueue::main()->after(kBindingNoticeDuration, [weakSelf, memberId, storeCode] {
                const auto later = weakSelf.lock();
                if (!later || !later->bindingBlock_.isHeld()) return;
                later->bindingBlock_.end();
                later->bindStoreCompleted(memberId, storeCode);
            });
        },
        [](const NSError&) { ProgressHUD_iPhone::dismissSharedHUD(); });
}

void LoginViewController_iPhone::bindStoreCompleted(int64_t memberId, const std::string& storeCode) {
    // The session that asked may have been discarded meanwhile (the chooser left, a forced logout):
    // then there is nothing to put the store into and no login to complete.
    if (!SessionRecord::isSignedIn() || SessionRecord::userId() != memberId) return;
    if (!SessionRecord::bindStore(storeCode)) return;
    loginCompleted();
}

// Resumes the login that loginButtonAction paused. The session was stored before the password
// screen opened, so the store code can be checked here directly.
void LoginViewController_iPhone::settingPasswordViewControllerDidDissmiss(SettingPasswordViewController_iPhone& /*controller*/) {
    if (!SessionRecord::storeCode().empty()) return loginCompleted();
    const auto navigation = navigationController();
    if (!navigation) return;
    // Removes the password screen before the chooser is pushed, so going back from the chooser
    // leads to this form. The pop is not animated, which leaves a single visible transition.
    navigation->popToViewController(sharedAs<LoginViewController_iPhone>(), false);
    pushStoreList();
}

// Completion.

bool LoginViewController_iPhone::isPresented() const {
    if (const auto navigation = navigationController()) return navigation->presentingViewController() != nullptr;
    return presentingViewController() != nullptr;
}

void LoginViewController_iPhone::loginCompleted() {
    // Dismissing or popping below may drop the last other reference to this screen. The local
    // pointer keeps it valid until the notification has been posted.
    const auto keepAlive = sharedAs<LoginViewController_iPhone>();
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->removeObjectForKey(kShouldClearUserInfo);
    defaults->synchronize();
    // Reads the login type back from the session, so the session must have been written before
    // this method is called.
    AnalyticsClient::event(loginEventForType(SessionRecord::loginType()));
    SessionRecord::updateUserAgentToken();

    if (const auto navigation = navigationController()) {
        if (isPresented()) {
            navigation->dismissViewControllerAnimated(true);
        } else {
            const auto& stack = navigation->viewControllers();
            // Pops to the screen just below this one, which also removes what lies above it. With
            // a stack of home, login and chooser, the login is found at index 1 and home becomes
            // the top. The search starts at 1 because the root has nothing below it to return to.
            for (size_t i = 1; i < stack.size(); ++i) {
                if (stack[i].get() == this) {
                    navigation->popToViewController(stack[i - 1], true);
                    break;
                }
            }
        }
    }
    // Posted last, so observers run once the session is complete and the closing of this screen
    // has been requested.
    NSNotificationCenter::defaultCenter().postNotificationName(applicationLoginStateDidChangeNotificationName);
}

// Other ways on.

void LoginViewController_iPhone::underLineDidPressWithLinkInfo(KZLabel& /*label*/, const Value& linkInfo) {
    // Other link values are ignored, so a further link in the label would need its own branch
    // here.
    if (linkInfo.stringValue() != kPrivacyLinkInfo) return;
    auto web = make<WebViewController_iPhone>();
    web->setLinkUrl(BaseModel::baseUrlWithPath("copyright.html"));
    web->setHidesBottomBarWhenPushed(true);
    if (const auto navigation = navigationController()) navigation->pushViewController(web, true);
}

void LoginViewController_iPhone::forgotButtonAction(UIControl& /*sender*/) {
    auto forgot = make<ForgotPasswordViewController_iPhone>();
    const std::string mobile = trimmedText(userNameTextField_);
    // The number is handed over when it is a full eleven digits; a partly typed one is left out
    // and the next screen opens without a default.
    if (PhoneNumberRule::isElevenDigits(mobile)) forgot->setDefaultMobileNumber(mobile);
    forgot->setHidesBottomBarWhenPushed(true);
    if (const auto navigation = navigationController()) navigation->pushViewController(forgot, true);
}

void LoginViewController_iPhone::signInButtonAction(UIControl& /*sender*/) {
    auto signIn = make<SignInViewController_iPhone>();
    signIn->setHidesBottomBarWhenPushed(true);
    if (const auto navigation = navigationController()) navigation->pushViewController(signIn, true);
}

bool LoginViewController_iPhone::backButtonAction(UIControl* sender) {
    const auto navigation = navigationController();
    if (isPresented() && navigation) {
        navigation->dismissViewControllerAnimated(true);
    } else if (navigation) {
        // Animates the pop when a control triggered it; a call with a null sender pops without
        // animation.
        navigation->popViewControllerAnimated(sender != nullptr);
    }
    return true;
}
