// What reaches the application from outside while it runs: opened addresses, the answers of the social
// clients, pushes, version and cart-count records; and the login operations of the running app.

#include <string>
#include <string_view>
#include <vector>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/KZRequestOperation.h"
#include "account/SessionRecord.h"
#include "app/AppDelegate_iPhone.h"
#include "app/PageManager.h"
#include "app/UITabbarController_iPhone.h"
#include "common/AlertView_iPhone.h"
#include "common/ShownPanels.h"
#include "common/TipsHUD_iPhone.h"
#include "platform/clients/AlipaySDK.h"
#include "platform/clients/PayResp.h"
#include "platform/clients/QQApiInterface.h"
#include "platform/clients/SendAuthResp.h"
#include "platform/clients/SendMessageToQQResp.h"
#include "platform/clients/TencentOAuth.h"
#include "platform/clients/WBAuthorizeResponse.h"
#include "platform/clients/WBSendMessageToWeiboResponse.h"
#include "platform/clients/WXApi.h"
#include "platform/clients/WeiboSDK.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Settings.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "service/SystemApi.h"

const std::string weChatRequestDidFinishNotificationName = "weChatRequestDidFinishNotificationName";
const std::string sinaRequestDidFinishNotificationName = "sinaRequestDidFinishNotificationName";
const std::string userOrdersDidChangeNotificationName = "userOrdersDidChangeNotificationName";

namespace {

constexpr NSInteger kIdle = 0;
constexpr NSInteger kRoutingStep = 6;
constexpr std::string_view kSpecialLinkPath = "downloadPage/view/download.html";
// The tags of the delegate's two alerts.
constexpr NSInteger kVersionAlertTag = 999;
constexpr NSInteger kPushAlertTag = 200;
// What a version record asks for: 0 nothing, 1 an update the user may put off; others are forced.
constexpr NSInteger kNoUpdate = 0;
constexpr NSInteger kOptionalUpdate = 1;
// The tabs a shell can select; a page it has no tab of is answered with a larger index.
constexpr NSInteger kLastTab = 4;
// How long touches stay blocked before a push's screen opens.
constexpr double kPushRoutingDelay = 0.5;
// WeChat's answer to a payment the user cancelled.
constexpr int kWeChatUserCancel = -2;

// "molvane-plumora://": how pages and other applications open the app.
std::string appSchemePrefix() { return Settings::shared().string("app_url_scheme") + "://"; }

// The push kinds of the payload's "type" (or "t").
enum PushKind : NSInteger {
    kOrderPush = 1,
    kWebLinkPush = 2,
    kCouponPush = 4,
    kMembershipCardPush = 5,
    kMessagePush = 6,
};

// Which tab a push belongs to.
enum class PushTab { None, Home, Coupon, My };

struct PushRoute {
    Value record;
    PushTab tab = PushTab::None;
};

// The special-link record and the tab of a push payload.
PushRoute pushRouteOf(const Value& payload) {
    const NSInteger kind = payload.objectForKey("type") ? payload["type"].integerValue() : payload["t"].integerValue();
    switch (kind) {
    case kOrderPush:
        return {Value::mutableDictionary({{"type", Value("order_detail")},
                                          {"order_id", Value(payload["order_id"].longLongValue())}}),
                PushTab::Home};
    case kWebLinkPush: {
        const Value url = payload.objectForKey("url") ? payload["url"] : payload["u"];
        return {Value::mutableDictionary({{"type", Value("link")},
                                          {"content", Value(KZLibraries::trim(url.stringValue()))},
                                          {"title", Value("")}}),
                PushTab::Home};
    }
    case kCouponPush:
        switch (payload["c"].integerValue()) {
        case 1: return {Value::mutableDictionary({{"type", Value("my_coupon_list")}}), PushTab::Coupon};
        case 2:
            return {Value::mutableDictionary({{"type", Value("will_invalid_coupon")},
                                              {"listType", Value(payload["d"].integerValue())}}),
                    PushTab::Coupon};
        default: return {Value::mutableDictionary(), PushTab::None};
        }
    case kMembershipCardPush: return {Value::mutableDictionary({{"type", Value("card")}}), PushTab::My};
    case kMessagePush: return {Value::mutableDictionary({{"type", Value("message")}}), PushTab::Home};
    default: return {Value::mutableDictionary(), PushTab::None};
    }
}

NSInteger tabIndexOf(const UITabbarController_iPhone& shell, PushTab tab) {
    switch (tab) {
    case PushTab::Home: return shell.tabbarIndexHome();
    case PushTab::Coupon: return shell.tabbarIndexCoupon();
    case PushTab::My: return shell.tabbarIndexMy();
    case PushTab::None: break;
    }
    return UITabbarController_iPhone::kNoTab;
}

// The application-wide touch block of push routing: begun only when nothing blocks yet, and ended
// whole, as the request pipeline's session end does with the same state.
void startIgnoringTouches() {
    const auto application = UIApplication::sharedApplication();
    while (!application->isIgnoringInteractionEvents()) application->beginIgnoringInteractionEvents();
}

void stopIgnoringTouches() {
    const auto application = UIApplication::sharedApplication();
    while (application->isIgnoringInteractionEvents()) application->endIgnoringInteractionEvents();
}

}  // namespace

// Opened addresses.

bool AppDelegate_iPhone::openURL(UIApplication& /*application*/, const NSURL& url,
                                 const std::string& /*sourceApplication*/, const Value& /*annotation*/) {
    const std::string& text = url.absoluteString();
    const auto self = sharedAs<AppDelegate_iPhone>();
    if (TencentOAuth::HandleOpenURL(url) || QQApiInterface::handleOpenURL(url, self) ||
        WXApi::handleOpenURL(url, self) || WeiboSDK::handleOpenURL(url, self))
        return true;

    // Only an address of the app's own scheme is a link into the app; one that merely mentions the
    // scheme further on is someone else's and opens nothing here.
    const std::string prefix = appSchemePrefix();
    if (NSString::lowercaseString(url.scheme()) + "://" != NSString::lowercaseString(prefix)) {
        AlipaySDK::defaultService()->processOrderWithPaymentResult(url, [](const Value&) {});
        return true;
    }

    const std::vector<std::string> parts =
        NSString::componentsSeparatedByString(NSString::lowercaseString(text), NSString::lowercaseString(prefix));
    if (parts.size() != 2 || !parts[0].empty()) return false;
    const std::string rest = text.substr(prefix.size());
    const Value info =
        PageManager::sharedManager()->specialLinkInfoWithLink(NSURL::URLWithString(std::string(kSpecialLinkPath) + "?" + rest));
    // A link that makes no record with a type (an address that does not parse, no query) is ignored:
    // it must not take the place of a push or link that waits.
    if (!info["type"].isString() || info["type"].stringValue().empty()) return false;
    setPageTransitionInfo(info);
    if (pageTransitionIndex() == kIdle) setPageTransitionIndex(kRoutingStep);
    return true;
}

// The social clients' answers.

void AppDelegate_iPhone::onReq(QQBaseReq& /*req*/) {}

void AppDelegate_iPhone::onResp(QQBaseResp& resp) {
    // QQ's logins go to the login screen directly; only shares come back here.
    if (dynamic_cast<SendMessageToQQResp*>(&resp) && resp.result() == "0")
        TipsHUD_iPhone::showWithTips(NSLocalizedString("ShareSucceed"), TipsHUD_iPhone::kTipsTypeSuccess);
}

void AppDelegate_iPhone::isOnlineResponse(const Value& /*response*/) {}

void AppDelegate_iPhone::onReq(BaseReq& /*req*/) {}

void AppDelegate_iPhone::onResp(BaseResp& resp) {
    Value result = Value::mutableDictionary();
    if (const auto* auth = dynamic_cast<SendAuthResp*>(&resp)) {
        result.setObject(Value("auth"), "method");
        if (auth->errCode() == WXSuccess) {
            result.setObject(Value("1"), "code");
            result.setObject(Value(auth->code()), "responseCode");
        } else {
            result.setObject(Value("0"), "code");
        }
    } else if (dynamic_cast<PayResp*>(&resp)) {
        result.setObject(Value("pay"), "method");
        result.setObject(Value(resp.errCode() == WXSuccess ? "1" : resp.errCode() == kWeChatUserCancel ? "2" : "0"), "code");
    }
    NSNotificationCenter::defaultCenter().postNotificationName(weChatRequestDidFinishNotificationName, nullptr, result);
}

void AppDelegate_iPhone::didReceiveWeiboRequest(WBBaseRequest& /*request*/) {}

void AppDelegate_iPhone::didReceiveWeiboResponse(WBBaseResponse& response) {
    Value result = Value::mutableDictionary();
    const bool succeeded = response.statusCode() == WeiboSDKResponseStatusCodeSuccess;
    if (dynamic_cast<WBSendMessageToWeiboResponse*>(&response)) {
        result.setObject(Value("send"), "method");
        result.setObject(Value(succeeded ? "1" : "0"), "code");
    } else if (const auto* auth = dynamic_cast<WBAuthorizeResponse*>(&response)) {
        result.setObject(Value("auth"), "method");
        result.setObject(Value(succeeded ? "1" : "0"), "code");
        if (succeeded) {
            result.setObject(Value(auth->userID()), "user_id");
            result.setObject(Value(auth->accessToken()), "access_token");
        }
    }
    NSNotificationCenter::defaultCenter().postNotificationName(sinaRequestDidFinishNotificationName, nullptr, result);
}

// Pushes.

void AppDelegate_iPhone::processRemoteNotification() {
    const Value payload = KZLibraries::jsonObject(pageTransitionInfo()["lumen"].stringValue());
    const PushRoute route = pushRouteOf(payload);

    if (route.tab != PushTab::None) {
        backToIndexPage();
        if (tabBarController_) {
            const NSInteger index = tabIndexOf(*tabBarController_, route.tab);
            if (index >= 0 && index <= kLastTab && index != static_cast<NSInteger>(tabBarController_->selectedIndex()))
                tabBarController_->setSelectedIndex(static_cast<NSUInteger>(index));
        }
        if (route.record["type"].stringValue() == "order_detail")
            NSNotificationCenter::defaultCenter().postNotificationName(userOrdersDidChangeNotificationName, nullptr,
                                                                       route.record["order_id"]);
    }

    startIgnoringTouches();
    const std::weak_ptr<AppDelegate_iPhone> weakSelf = sharedAs<AppDelegate_iPhone>();
    DispatchQueue::main()->after(kPushRoutingDelay, [weakSelf, record = route.record] {
        stopIgnoringTouches();
        const auto self = weakSelf.lock();
        if (!self) return;
        PageManager::sharedManager()->processSpecialLinkWithInfo(record);
        self->setPageTransitionInfo(Value());
    });
}

void AppDelegate_iPhone::backToIndexPage() {
    if (!tabBarController_) return;
    for (const auto& tab : tabBarController_->viewControllers()) {
        const auto stack = std::dynamic_pointer_cast<UINavigationController>(tab);
        if (!stack) continue;
        if (stack->presentedViewController()) stack->dismissViewControllerAnimated(false);
        stack->popToRootViewControllerAnimated(false);
    }
}

// The delegate's alerts.

void AppDelegate_iPhone::didDismissWithButtonIndex(AlertView_iPhone& alertView, NSInteger buttonIndex) {
    if (alertView.tag() == kVersionAlertTag) {
        if (buttonIndex != alertView.cancelButtonIndex()) {
            if (const auto store = NSURL::URLWithString(alertView.userInfo().stringValue()))
                UIApplication::sharedApplication()->openURL(*store);
        }
        // A forced update, whose one button is no cancel button, leaves nothing else to do in the
        // app. The answer to the user's own check has a single cancel button, and goes with it.
        if (alertView.numberOfButtons() == 1 && alertView.cancelButtonIndex() != 0) alertView.show();
    } else if (alertView.tag() == kPushAlertTag) {
        if (buttonIndex != alertView.cancelButtonIndex()) processRemoteNotification();
    }
}

// Versions and cart counts.

void AppDelegate_iPhone::checkVersions(bool userInitiated) {
    if (versionsRequest_) {
        versionsRequest_->setDelegate({});
        versionsRequest_->cancel();   // still queued or running: no answer of it may land now
        versionsRequest_.reset();
    }
    const std::weak_ptr<AppDelegate_iPhone> weakSelf = sharedAs<AppDelegate_iPhone>();
    versionsRequest_ = std::make_shared<SystemApi>()->systemVersion(
        [weakSelf, userInitiated](const Value& reply) {
            const auto self = weakSelf.lock();
            // Any other answer keeps the request, so that the check is repeated when the network
            // comes back.
            if (!self || reply["code"].integerValue() != 200) return;
            if (self->tipsAlertView_) {
                self->tipsAlertView_->setDelegate({});
                self->tipsAlertView_->dismiss();
                self->tipsAlertView_.reset();
            }
            if (userInitiated && reply["update_type"].integerValue() == kNoUpdate) {
                auto alert = AlertView_iPhone::alertView();
                alert->setMessage(reply["message"].stringValue());
                alert->setTag(kVersionAlertTag);
                alert->setDelegate(self);
                alert->addButtonWithTitle(NSLocalizedString("Confirm"));
                alert->setCancelButtonIndex(0);
                alert->show();
                self->tipsAlertView_ = std::move(alert);
            }
            self->setVersionInfo(reply);
            if (self->versionsRequest_) {
                self->versionsRequest_->setDelegate({});
                self->versionsRequest_.reset();
            }
        },
        [](const NSError&) {});
}

void AppDelegate_iPhone::setVersionInfo(const Value& info) {
    AppDelegate::setVersionInfo(info);
    const NSInteger updateType = info["update_type"].integerValue();
    if (updateType == kNoUpdate || tipsAlertView_) return;

    auto alert = AlertView_iPhone::alertView();
    alert->setMessage(info["message"].stringValue());
    if (updateType == kOptionalUpdate) {
        const std::string cancel = info["cancel_btn"].stringValue();
        alert->addButtonWithTitle(cancel.empty() ? NSLocalizedString("Cancel") : cancel);
        alert->setCancelButtonIndex(0);
    }
    const std::string ok = info["ok_btn"].stringValue();
    alert->addButtonWithTitle(ok.empty() ? NSLocalizedString("UpdateNow") : ok);
    alert->setTag(kVersionAlertTag);
    alert->setDelegate(sharedAs<AppDelegate_iPhone>());
    alert->setUserInfo(info["ios_app_url"]);
    alert->show();
    tipsAlertView_ = std::move(alert);
}

void AppDelegate_iPhone::setCartNumInfo(const Value& info) {
    if (!(cartNumInfo() == info)) AppDelegate::setCartNumInfo(info);
    if (tabBarController_) tabBarController_->updateShoppingCartQuantity();
}

// Login.

bool AppDelegate_iPhone::checkIsLoginAndShowLogin(bool showLogin) {
    if (SessionRecord::isSignedIn()) return true;
    if (showLogin) this->showLogin();
    return false;
}

void AppDelegate_iPhone::showLogin() {
    const auto loginClass = NSClassFromString("LoginViewController_iPhone");
    const auto login = loginClass ? loginClass->makeAs<UIViewController>() : nullptr;
    const auto selected =
        tabBarController_ ? std::dynamic_pointer_cast<UINavigationController>(tabBarController_->selectedViewController()) : nullptr;
    if (!login || !selected) return;
    login->setHidesBottomBarWhenPushed(true);
    selected->pushViewController(login, true);
}

void AppDelegate_iPhone::logout() {
    AppDelegate::logout();
    backToIndexPage();
    setCartNumInfo(Value());
    NSNotificationCenter::defaultCenter().postNotificationName(applicationLoginStateDidChangeNotificationName);
}

void AppDelegate_iPhone::logoutAndShowLogin() {
    AppDelegate::logoutAndShowLogin();
    // A panel a screen laid over itself would stay over the login screen, as over a link's screen.
    ShownPanels::dismissAll();
    backToIndexPage();
    // The cart badge counted the cart of the member whose session ended, as after a logout.
    setCartNumInfo(Value());
    NSNotificationCenter::defaultCenter().postNotificationName(applicationLoginStateDidChangeNotificationName);
    showLogin();
}
