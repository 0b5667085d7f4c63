// The login screen's social roads: QQ, WeChat and Weibo sign-in, the member service's answer for the
// social account, and the mobile binding of an account no member is linked to yet.

#include <optional>
#include <string>
#include <vector>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "account/AuthApi.h"
#include "account/BindingMobileViewController_iPhone.h"
#include "account/LoginViewController_iPhone.h"
#include "account/SessionRecord.h"
#include "account/WeChatOpenRequest.h"
#include "common/ProgressHUD_iPhone.h"
#include "common/StoredTencentSession.h"
#include "common/TipsHUD_iPhone.h"
#include "platform/clients/APIResponse.h"
#include "platform/clients/SendAuthReq.h"
#include "platform/clients/TencentOAuth.h"
#include "platform/clients/WBAuthorizeRequest.h"
#include "platform/clients/WBHttpRequest.h"
#include "platform/clients/WXApi.h"
#include "platform/clients/WeiboSDK.h"
#include "platform/clients/WeiboUser.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/Settings.h"
#include "platform/uikit/UINavigationController.h"

namespace {

// Names of the user-defaults domains that hold the last social account. The key for the token
// differs: "access_token" in the Weibo domain, "token" in the WeChat one.
constexpr const char* kSinaDomain = "sina";
constexpr const char* kWeChatDomain = "wechat";

const std::vector<std::string> kQQPermissions = {"get_info", "get_user_info", "get_simple_userinfo", "add_share",
                                                 "upload_pic"};

std::shared_ptr<NSUserDefaults> defaults() { return NSUserDefaults::standardUserDefaults(); }

// An empty value leaves its key out of the domain instead of being stored as an empty string.
void setIfPresent(Value& domain, const char* key, const std::string& value) {
    if (!value.empty()) domain.setObject(Value(value), key);
}

// The genders the member service knows: 1 male, 2 female, 0 anything else.
NSInteger genderOf(const std::string& value, const char* male, const char* female) {
    // The caller passes the service's own spellings, "男" and "女" for QQ, "m" and "f" for Weibo,
    // and the match is exact: "f" from Weibo gives 2, while an empty string or "F" gives 0.
    if (value == male) return 1;
    if (value == female) return 2;
    return 0;
}

// Brings the three services' profiles to one shape. The result waits in thirdPartyRegisterInfo_
// until bindingMobileViewControllerDidSubmit reads it back by these same keys, so a key renamed
// here must be renamed there. Mobile and captcha are left empty because the binding screen
// supplies them at submit time.
Value registerInfo(NSInteger loginType, const std::string& openId, const std::string& unionId,
                   const std::string& nickName, const std::string& avatar, NSInteger gender,
                   const std::string& birthday) {
    return Value::mutableDictionary({{"login_type", Value(loginType)},
                                     {"open_id", Value(openId)},
                                     {"union_id", Value(unionId)},
                                     {"nick_name", Value(nickName)},
                                     {"avatar", Value(avatar)},
                                     {"gender", Value(gender)},
                                     {"birthday", Value(birthday)},
                                     {"mobile", Value("")},
                                     {"captcha", Value("")}});
}

}  // namespace

// QQ.

void LoginViewController_iPhone::qqLoginButtonAction(UIControl& /*sender*/) {
    // The client is made on the first tap and reused on later ones.
    if (!tencentAuth_) tencentAuth_ = StoredTencentSession::makeClient(sharedAs<LoginViewController_iPhone>());
    // A session that is still valid skips authorisation. Both roads meet again in
    // getUserInfoResponse, here directly and otherwise by way of tencentDidLogin.
    if (tencentAuth_->isSessionValid()) {
        tencentAuth_->getUserInfo();
        return;
    }
    // The second argument is true just when the QQ app is missing, the case in which the app
    // itself cannot handle the sign-in.
    tencentAuth_->authorize(kQQPermissions, !TencentOAuth::iphoneQQInstalled());
}

void LoginViewController_iPhone::tencentDidLogin() {
    if (!tencentAuth_) return;
    // The session is kept before the profile is requested, so this step does not depend on that
    // request succeeding.
    StoredTencentSession::keep(*tencentAuth_);
    tencentAuth_->getUserInfo();
}

void LoginViewController_iPhone::getUserInfoResponse(const APIResponse& response) {
    if (!tencentAuth_) return;
    const Value& profile = response.jsonResponse();
    // The open id comes from the client, not from the profile answer. No union id is taken on this
    // road, so an empty one is filed below.
    const std::string openId = tencentAuth_->openId();
    thirdPartyRegisterInfo_ =
        registerInfo(kLoginTypeQQ, openId, "", profile["nickname"].stringValue(), profile["figureurl_qq_2"].stringValue(),
                     genderOf(profile["gender"].stringValue(), "男", "女"), profile["birthday"].stringValue());
    loginWithType(kLoginTypeQQ, openId);
}

// WeChat.

void LoginViewController_iPhone::wechatLoginButtonAction(UIControl& /*sender*/) {
    auto request = std::make_shared<SendAuthReq>();
    request->setScope("snsapi_base,snsapi_userinfo");
    request->setState("WeChat_Success");
    // Pending takes the result of the send: if the request could not be sent it stays false, and a
    // later authorisation answer is ignored.
    weChatAuthorizationPending_ = WXApi::sendReq(request);
}

void LoginViewController_iPhone::weChatRequestDidFinish(const NSNotification& notification) {
    const Value& answer = notification.userInfo;
    // Payments share the notification; an authorisation answer counts only as the one to this
    // screen's own request, so an address crafted to look like WeChat's answer signs nobody in.
    if (answer["method"].stringValue() != "auth" || !weChatAuthorizationPending_) return;
    // Cleared before the code is looked at, so a refused or cancelled answer ends the request too,
    // and a repeated notification is dropped by the check above.
    weChatAuthorizationPending_ = false;
    if (answer["code"].integerValue() != 1) return;
    fetchWeChatAccessToken(answer["responseCode"].stringValue());
}

void LoginViewController_iPhone::fetchWeChatAccessToken(const std::string& code) {
    // First of two requests in a row: the code is exchanged for a token and open id, then
    // fetchWeChatUserInfo asks for the profile. The progress display raised here stays up across
    // both and is taken down by the second reply, or below if the chain stops early.
    ProgressHUD_iPhone::showWithTips(NSLocalizedString("FetchingUserInfo"));
    // A weak reference lets the screen go away while the request is running; the reply then finds
    // nothing to call.
    const std::weak_ptr<LoginViewController_iPhone> weakSelf = sharedAs<LoginViewController_iPhone>();
    const Settings& settings = Settings::shared();
    WeChatOpenRequest::get("sns/oauth2/access_token",
                           {{"appid", settings.string("wechat_app_id")},
                            {"secret", settings.string("wechat_app_secret")},
                            {"code", code},
                            {"grant_type", "authorization_code"}},
                           [weakSelf](const std::optional<NSData>& data) {
                               const auto self = weakSelf.lock();
                               // The progress display is shared and not owned by this screen, so
                               // it has to be taken down even when the screen is already gone.
                               if (!data || !self) {
                                   ProgressHUD_iPhone::dismissSharedHUD();
                                   return;
                               }
                               const Value token = KZLibraries::jsonObject(std::string(data->begin(), data->end()));
                               const std::string accessToken = token["access_token"].stringValue();
                               const std::string openId = token["openid"].stringValue();
                               auto store = defaults();
                               // Must be written before the profile request, because
                               // loginWithWeChatUserInfo reads the open id and union id back from
                               // this domain. Setting a domain replaces it whole, so nothing of an
                               // earlier account remains.
                               store->setPersistentDomain(Value::dictionary({{"token", Value(accessToken)},
                                                                             {"open_id", Value(openId)},
                                                                             {"union_id", token["unionid"].stringValue()}}),
                                                          kWeChatDomain);
                               store->synchronize();
                               self->fetchWeChatUserInfo(accessToken, openId);
                           });
}

void LoginViewController_iPhone::fetchWeChatUserInfo(const std::string& accessToken, const std::string& openId) {
    const std::weak_ptr<LoginViewController_iPhone> weakSelf = sharedAs<LoginViewController_iPhone>();
    WeChatOpenRequest::get("sns/userinfo", {{"access_token", accessToken}, {"openid", openId}},
                           [weakSelf](const std::optional<NSData>& data) {
                               // Dismissed ahead of the checks so that it happens whether or not
                               // there is data or a screen; loginWithType raises its own display
                               // afterwards.
                               ProgressHUD_iPhone::dismissSharedHUD();
                               const auto self = weakSelf.lock();
                               if (data && self) self->loginWithWeChatUserInfo(*data);
                           });
}

void LoginViewController_iPhone::loginWithWeChatUserInfo(const NSData& data) {
    const Value user = KZLibraries::jsonObject(std::string(data.begin(), data.end()));
    // The profile data supplies name, picture and sex, while the two ids come from what the token
    // reply stored.
    const Value account = defaults()->persistentDomainForName(kWeChatDomain);
    const std::string openId = account["open_id"].stringValue();
    const NSInteger sex = user["sex"].integerValue();
    // WeChat's 1 and 2 already match the member service's numbers, so they pass through unchanged;
    // any other number, such as 3, becomes 0.
    thirdPartyRegisterInfo_ = registerInfo(kLoginTypeWeChat, openId, account["union_id"].stringValue(),
                                           user["nickname"].stringValue(), user["headimgurl"].stringValue(),
                                           sex == 1 || sex == 2 ? sex : 0, user["birthday"].stringValue());
    loginWithType(kLoginTypeWeChat, openId);
}

// Weibo.

void LoginViewController_iPhone::sinaLoginButtonAction(UIControl& /*sender*/) {
    const Value stored = defaults()->persistentDomainForName(kSinaDomain);
    // An account stored by an earlier sign-in skips Weibo's authorisation and goes straight to the
    // profile request with the stored id and token.
    if (stored.isDictionary()) {
        fetchSinaUserInfoAndLoginWithUserId(stored["open_id"].stringValue(), stored["access_token"].stringValue());
        return;
    }
    auto request = WBAuthorizeRequest::request();
    request->setRedirectURI(Settings::shared().string("weibo_redirect_uri"));
    request->setScope("all");
    // As with WeChat, a request that could not be sent leaves nothing pending.
    sinaAuthorizationPending_ = WeiboSDK::sendRequest(request);
}

void LoginViewController_iPhone::sinaRequestDidFinish(const NSNotification& notification) {
    const Value& answer = notification.userInfo;
    // Shares share the notification; as with WeChat, only the answer to this screen's own request.
    if (answer["method"].stringValue() != "auth" || !sinaAuthorizationPending_) return;
    // Ends the request whatever its outcome; a code other than 1 then stops here without a
    // message.
    sinaAuthorizationPending_ = false;
    if (answer["code"].integerValue() != 1) return;
    const std::string userId = answer["user_id"].stringValue();
    const std::string accessToken = answer["access_token"].stringValue();
    // Built from an empty dictionary and stored as the whole domain, so a value absent from this
    // answer does not survive from a previous account.
    Value domain = Value::mutableDictionary();
    setIfPresent(domain, "access_token", accessToken);
    setIfPresent(domain, "open_id", userId);
    defaults()->setPersistentDomain(domain, kSinaDomain);
    defaults()->synchronize();
    // The values are passed on directly instead of being read back from the domain.
    fetchSinaUserInfoAndLoginWithUserId(userId, accessToken);
}

void LoginViewController_iPhone::fetchSinaUserInfoAndLoginWithUserId(const std::string& userId,
                                                                     const std::string& accessToken) {
    ProgressHUD_iPhone::showWithTips(NSLocalizedString("FetchingUserInfo"));
    const std::weak_ptr<LoginViewController_iPhone> weakSelf = sharedAs<LoginViewController_iPhone>();
    WBHttpRequest::requestForUserProfile(
        userId, accessToken, Value(), nullptr,
        [weakSelf](WBHttpRequest& request, const std::shared_ptr<WeiboUser>& user, const std::optional<NSError>& error) {
            ProgressHUD_iPhone::dismissSharedHUD();
            const auto self = weakSelf.lock();
            if (!self) return;
            // A reported error and a reply without a user are treated alike: the tip is shown, no
            // member login is tried, and the stored account is left as it was.
            if (error || !user) {
                TipsHUD_iPhone::showWithTips(NSLocalizedString("FailedToFetchUserInfo"), TipsHUD_iPhone::kTipsTypeError);
                return;
            }
            self->loginWithSinaUser(request.params(), *user);
        });
}

void LoginViewController_iPhone::loginWithSinaUser(const Value& requestParams, const WeiboUser& user) {
    Value domain = Value::mutableDictionary();
    // The token is taken from the parameters of the request that fetched the profile, since the
    // user object is the only other thing passed in. The id stored next to it is the one the
    // profile reports.
    setIfPresent(domain, "access_token", requestParams["access_token"].stringValue());
    setIfPresent(domain, "open_id", user.userID());
    defaults()->setPersistentDomain(domain, kSinaDomain);
    defaults()->synchronize();
    // No union id or birthday is taken from Weibo, so both are filed as empty strings. A gender of
    // "m" is filed as 1.
    thirdPartyRegisterInfo_ = registerInfo(kLoginTypeSina, user.userID(), "", user.screenName(), user.avatarLargeUrl(),
                                           genderOf(user.gender(), "m", "f"), "");
    loginWithType(kLoginTypeSina, user.userID());
}

// The member service.

void LoginViewController_iPhone::loginWithType(NSInteger loginType, const std::string& openId) {
    // All three services end here. thirdPartyRegisterInfo_ must be filled before the call, because
    // a 201 reply opens the binding screen and its submit takes the social identity from that
    // field alone.
    ProgressHUD_iPhone::showWithTips(NSLocalizedString("LoginingPleaseWait"));
    const std::weak_ptr<LoginViewController_iPhone> weakSelf = sharedAs<LoginViewController_iPhone>();
    std::make_shared<AuthApi>()->thirdpartyLogin(
        loginType, openId,
        [weakSelf, loginType](const Value& reply) {
            ProgressHUD_iPhone::dismissSharedHUD();
            const auto self = weakSelf.lock();
            if (!self) return;
            switch (reply["code"].integerValue()) {
            // The social account has no member yet. This screen becomes the binding screen's
            // delegate, so the mobile number and code come back through
            // bindingMobileViewControllerDidSubmit, which registers the account. No session is
            // written at this point.
            case 201: {
                auto binding = make<BindingMobileViewController_iPhone>();
                binding->setDelegate(self);
                // UIKit reads this flag during the push, so it has to be set beforehand.
                binding->setHidesBottomBarWhenPushed(true);
                if (const auto navigation = self->navigationController()) navigation->pushViewController(binding, true);
                return;
            }
            case 200:
                // The record is written first because continueWithStoredSession is not given the
                // reply and has to find the session already stored. The login type is kept with
                // it.
                SessionRecord::writeLoginReply(reply, loginType);
                self->continueWithStoredSession();
                return;
            // Any other code leaves the user on this screen with the service's own message.
            default: TipsHUD_iPhone::showWithTips(reply["message"].stringValue(), TipsHUD_iPhone::kTipsTypeError);
            }
        },
        [](const NSError&) { ProgressHUD_iPhone::dismissSharedHUD(); });
}

void LoginViewController_iPhone::bindingMobileViewControllerDidSubmit(BindingMobileViewController_iPhone& controller) {
    // With either value empty nothing is sent, and the binding screen stays as it is.
    if (controller.mobileString().empty() || controller.captchaString().empty()) return;
    // The identity is the one filed by the last social sign-in; mobile and captcha come from the
    // controller, not from the empty entries in this dictionary.
    const Value& info = thirdPartyRegisterInfo_;
    registerWithType(info["login_type"].integerValue(), info["open_id"].stringValue(), info["union_id"].stringValue(),
                     info["nick_name"].stringValue(), info["avatar"].stringValue(), info["gender"].integerValue(),
                     info["birthday"].stringValue(), controller.mobileString(), controller.captchaString());
}

void LoginViewController_iPhone::registerWithType(NSInteger loginType, const std::string& openId,
                                                  const std::string& unionId, const std::string& nickName,
                                                  const std::string& avatar, NSInteger gender,
                                                  const std::string& birthday, const std::string& mobile,
                                                  const std::string& captcha) {
    // Second attempt at the member service, now with a verified mobile number to link. The reply
    // is handled as in loginWithType, except that 201 has no special meaning here.
    ProgressHUD_iPhone::showWithTips(NSLocalizedString("LoginingPleaseWait"));
    const std::weak_ptr<LoginViewController_iPhone> weakSelf = sharedAs<LoginViewController_iPhone>();
    std::make_shared<AuthApi>()->thirdpartyRegister(
        loginType, openId, unionId, nickName, avatar, gender, birthday, mobile, captcha,
        [weakSelf, loginType](const Value& reply) {
            ProgressHUD_iPhone::dismissSharedHUD();
            const auto self = weakSelf.lock();
            if (!self) return;
            // A refusal, for instance of a wrong code, shows the service's message and leaves
            // thirdPartyRegisterInfo_ untouched, so the user can submit again without repeating
            // the social sign-in.
            if (reply["code"].integerValue() != 200) {
                TipsHUD_iPhone::showWithTips(reply["message"].stringValue(), TipsHUD_iPhone::kTipsTypeError);
                return;
            }
            // Same order as after a direct login: store the session, then continue from it.
            SessionRecord::writeLoginReply(reply, loginType);
            self->continueWithStoredSession();
        },
        [](const NSError&) { ProgressHUD_iPhone::dismissSharedHUD(); });
}

// On the 201 road writeLoginReply has not run, so leaving the binding screen gives up a login that
// was never recorded. thirdPartyRegisterInfo_ is not cleared; the next social sign-in overwrites
// it before it is needed again.
void LoginViewController_iPhone::bindingMobileViewControllerDidCancel(BindingMobileViewController_iPhone& /*controller*/) {
    SessionRecord::discardSessionWithoutStore();
}
