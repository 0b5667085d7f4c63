#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "KZLibraries/KZLabelDelegate.h"
#include "account/BindingMobileViewController_iPhoneDelegate.h"
#include "account/SettingPasswordViewController_iPhoneDelegate.h"
#include "common/BaseViewController_iPhone.h"
#include "common/TouchBlock.h"
#include "platform/clients/TencentSessionDelegate.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UITextFieldDelegate.h"
#include "stores/StoreListViewController_iPhoneDelegate.h"

class KZLabel;
class TencentOAuth;
class UIButton;
class UIImageView;
class UILabel;
class UIScrollView;
class UITextField;
class VerifyCodeCountdown;
class WeiboUser;
struct NSNotification;

// Signing in to an existing account: by phone number and SMS code (the mode it opens in), by phone
// number and password, or with a QQ, WeChat or Weibo account. It writes the session, sends a member
// without a password on to set one and one without a store on to the store chooser, and on completion
// reports the login, puts the session into the web agent, goes back to the screen that asked (or is
// dismissed when presented) and tells the app that the login state changed.
//
// A social account no member is linked to yet first binds a mobile number (the binding screen) and is
// then registered. WeChat and Weibo answer through the application delegate's notifications; only an
// answer to this screen's own pending authorisation is taken, and the first one ends it. The WeChat
// code is exchanged on the open platform with the app's id and secret from the settings, on requests
// that neither read nor fill the URL cache.
//
// Opened by name ("LoginViewController_iPhone") by the application delegate's login check. Made with
// make(); main thread only.
class LoginViewController_iPhone : public BaseViewController_iPhone,
                                   public UITextFieldDelegate,
                                   public TencentSessionDelegate,
                                   public BindingMobileViewController_iPhoneDelegate,
                                   public StoreListViewController_iPhoneDelegate,
                                   public SettingPasswordViewController_iPhoneDelegate,
                                   public KZLabelDelegate {
public:
    // Login types, also the "platform" of the member requests and the session's "login_type".
    static constexpr NSInteger kLoginTypePassword = 1;
    static constexpr NSInteger kLoginTypeQQ = 2;
    static constexpr NSInteger kLoginTypeSina = 3;
    static constexpr NSInteger kLoginTypeWeChat = 4;
    static constexpr NSInteger kLoginTypeSMSCode = 6;
    static constexpr NSInteger kSMSTemplate = 1009;
    // How long touches stay blocked, the notice showing, after a store binding answered 201.
    static constexpr double kBindingNoticeDuration = 4.0;
    static constexpr CGFloat kSocialButtonWidth = 44;
    static constexpr CGFloat kSocialButtonHeight = 66;
    // The social row's rule lies this far above the bottom of the scroll view.
    static constexpr CGFloat kSocialRuleBottomOffset = 110;

    ~LoginViewController_iPhone() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // The phone number and password fields, which the password reset fills on its way back here.
    const std::shared_ptr<UITextField>& userNameTextField() const { return userNameTextField_; }
    const std::shared_ptr<UITextField>& passwordTextField() const { return passwordTextField_; }

    // Actions.
    bool backButtonAction(UIControl* sender) override;
    void fastLoginButtonAction(UIControl& sender);
    void accountLoginButtonAction(UIControl& sender);
    void codeButtonAction(UIControl& sender);
    void loginButtonAction(UIControl& sender);
    void forgotButtonAction(UIControl& sender);
    void signInButtonAction(UIControl& sender);
    void qqLoginButtonAction(UIControl& sender);
    void wechatLoginButtonAction(UIControl& sender);
    void sinaLoginButtonAction(UIControl& sender);
    void textFieldEditingChanged(UIControl& sender);

    void loginCompleted();
    void loginWithType(NSInteger loginType, const std::string& openId);
    void registerWithType(NSInteger loginType, const std::string& openId, const std::string& unionId,
                          const std::string& nickName, const std::string& avatar, NSInteger gender,
                          const std::string& birthday, const std::string& mobile, const std::string& captcha);
    void fetchSinaUserInfoAndLoginWithUserId(const std::string& userId, const std::string& accessToken);
    void weChatRequestDidFinish(const NSNotification& notification);
    void sinaRequestDidFinish(const NSNotification& notification);

    // What the screen is told.
    bool textFieldShouldReturn(UITextField& textField) override;
    void underLineDidPressWithLinkInfo(KZLabel& label, const Value& linkInfo) override;
    void didSelectStoreWithInfo(StoreListViewController_iPhone& controller, const Value& storeInfo) override;
    void settingPasswordViewControllerDidDissmiss(SettingPasswordViewController_iPhone& controller) override;
    void bindingMobileViewControllerDidSubmit(BindingMobileViewController_iPhone& controller) override;
    void bindingMobileViewControllerDidCancel(BindingMobileViewController_iPhone& controller) override;
    void tencentDidLogin() override;
    void getUserInfoResponse(const APIResponse& response) override;

    // SMS-code mode: the fast-login tab is selected.
    bool isFastLoginMode() const;
    const std::shared_ptr<UIScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<UIButton>& fastLoginButton() const { return fastLoginButton_; }
    const std::shared_ptr<UIButton>& accountLoginButton() const { return accountLoginButton_; }
    const std::shared_ptr<UITextField>& codeTextField() const { return codeTextField_; }
    const std::shared_ptr<UIButton>& codeButton() const { return codeButton_; }
    const std::shared_ptr<UIButton>& loginButton() const { return loginButton_; }
    const std::shared_ptr<UIButton>& forgotButton() const { return forgotButton_; }
    const std::shared_ptr<UIButton>& signInButton() const { return signInButton_; }
    const std::shared_ptr<KZLabel>& privacyLabel() const { return privacyLabel_; }
    // Each nullptr while its client is missing; Weibo's is always there.
    const std::shared_ptr<UIButton>& qqButton() const { return qqButton_; }
    const std::shared_ptr<UIButton>& wechatButton() const { return wechatButton_; }
    const std::shared_ptr<UIButton>& sinaButton() const { return sinaButton_; }
    const std::shared_ptr<VerifyCodeCountdown>& countdown() const { return countdown_; }
    const std::shared_ptr<TencentOAuth>& tencentAuth() const { return tencentAuth_; }
    // The social profile of the sign-in under way.
    const Value& thirdPartyRegisterInfo() const { return thirdPartyRegisterInfo_; }
    bool isBlockingTouches() const { return bindingBlock_.isHeld(); }
    bool isWeChatAuthorizationPending() const { return weChatAuthorizationPending_; }
    bool isSinaAuthorizationPending() const { return sinaAuthorizationPending_; }

private:
    void loadFormViews(CGFloat width);
    void loadSocialViews(CGFloat width, CGFloat height);
    std::shared_ptr<UIButton> socialButton(const std::string& imageName, const std::string& titleKey,
                                           void (LoginViewController_iPhone::*action)(UIControl&));
    void switchMode(bool fastLogin);
    void updateButtons();
    // After a successful login, sign-up of a social account or registration: completion when the
    // session has a store, else the chooser.
    void continueWithStoredSession();
    void pushStoreList();
    void bindStoreCompleted(int64_t memberId, const std::string& storeCode);
    void fetchWeChatAccessToken(const std::string& code);
    void fetchWeChatUserInfo(const std::string& accessToken, const std::string& openId);
    void loginWithWeChatUserInfo(const NSData& data);
    void loginWithSinaUser(const Value& requestParams, const WeiboUser& user);
    bool isPresented() const;

    std::shared_ptr<UIScrollView> scrollView_;
    std::shared_ptr<UIButton> fastLoginButton_;
    std::shared_ptr<UIButton> accountLoginButton_;
    std::shared_ptr<UIImageView> tabLineView_;
    std::shared_ptr<UITextField> userNameTextField_;
    std::shared_ptr<UITextField> passwordTextField_;
    std::shared_ptr<UITextField> codeTextField_;
    std::shared_ptr<UIButton> codeButton_;
    std::shared_ptr<UIButton> loginButton_;
    std::shared_ptr<UIButton> forgotButton_;
    std::shared_ptr<UIButton> signInButton_;
    std::shared_ptr<KZLabel> privacyLabel_;
    std::shared_ptr<UIView> socialView_;
    std::shared_ptr<UIButton> qqButton_;
    std::shared_ptr<UIButton> wechatButton_;
    std::shared_ptr<UIButton> sinaButton_;

    std::shared_ptr<VerifyCodeCountdown> countdown_;
    std::shared_ptr<TencentOAuth> tencentAuth_;
    Value thirdPartyRegisterInfo_;
    TouchBlock bindingBlock_;
    bool weChatAuthorizationPending_ = false;
    bool sinaAuthorizationPending_ = false;
};
