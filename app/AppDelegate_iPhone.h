#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/AppDelegate.h"
#include "app/WelcomeView_iPhoneDelegate.h"
#include "common/AlertView_iPhoneDelegate.h"
#include "common/WebViewController_iPhoneDelegate.h"
#include "platform/clients/QQApiInterfaceDelegate.h"
#include "platform/clients/WXApiDelegate.h"
#include "platform/clients/WeiboSDKDelegate.h"
#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UINavigationControllerDelegate.h"

class AlertView_iPhone;
class BaseReq;
class BaseResp;
class KZRequestOperation;
class QQBaseReq;
class QQBaseResp;
class WBBaseRequest;
class WBBaseResponse;
class Reachability;
class SplashViewController_iPhone;
class UITabbarController_iPhone;

// What the outside clients' answers are posted as (without an object; the result dictionary is the
// notification's userInfo): WeChat {"method": "auth" or "pay", "code": "1" done, "0" failed, "2" payment
// cancelled, and for a login "responseCode"}, Weibo {"method": "auth" or "send", "code", and for a
// login "user_id" and "access_token"}.
extern const std::string weChatRequestDidFinishNotificationName;
extern const std::string sinaRequestDidFinishNotificationName;
// Posted (without an object) when a push tells of an order; userInfo is the order id as a number.
extern const std::string userOrdersDidChangeNotificationName;

// The running application's delegate. Over the shared state of its base it runs the start-up chain
// (splash, tab bar shell, welcome pages, pop-up advert, mobile-data gift check, then the pending push
// or link), receives what reaches the application from outside (opened URLs, the social and payment
// clients' answers, pushes, version and cart-count records) and owns the tab bar shell.
//
// The chain is a state machine on pageTransitionIndex: setting an index runs that step, and each
// step sets the index of the next when it is done. Once idle (0), a push or a link of the app's own
// scheme starts the routing step (6) directly. Main thread only, except where the network monitor's
// callbacks say otherwise.
class AppDelegate_iPhone : public AppDelegate,
                           public QQApiInterfaceDelegate,
                           public WXApiDelegate,
                           public WeiboSDKDelegate,
                           public UINavigationControllerDelegate,
                           public AlertView_iPhoneDelegate,
                           public WelcomeView_iPhoneDelegate,
                           public WebViewController_iPhoneDelegate {
public:
    ~AppDelegate_iPhone() override;

    // The shared delegate when the application runs with this class; nullptr otherwise.
    static std::shared_ptr<AppDelegate_iPhone> sharedAppDelegate();

    bool didFinishLaunchingWithOptions(UIApplication& application, const Value& launchOptions) override;

    // Stores the index, then runs its step: 1 splash, 2 tab bar shell, 3 welcome pages, 4 pop-up
    // advert, 5 mobile-data gift check, 6 route the pending transition. Any other value only stores.
    void setPageTransitionIndex(NSInteger index) override;

    // The start configuration ("app_init"), asked once per launch right after step 1 has begun.
    void loadSystemConfigs();

    // The first-launch guide was seen: it is not shown again, location starts and the chain goes on.
    void welcomeViewDidClose(WelcomeView_iPhone& welcomeView) override;
    // The pop-up advert page. Over the app it leaves no way on but its own links, so a page that cannot
    // load or be laid out (then or later), one the server answered with an error, and one that names no
    // link leading somewhere (a special link, or another web page: not "#", a place on the page or
    // "javascript:") all go, and the chain goes on; so does a shown page that has laid out no such link
    // once all its pictures that came are laid out (a close button whose picture never came). Until its page is shown it
    // goes where its address leads; then a link to another web page closes it, and the page opens
    // pushed onto the selected tab, with its back button, as the router's "link" opens one.
    std::optional<bool> shouldStartLoadWithUrl(WebViewController_iPhone& controller, const std::string& url) override;
    void webViewControllerDidLoadSuccess(WebViewController_iPhone& controller) override;
    void didFailLoadWithError(WebViewController_iPhone& controller, const NSError& error) override;

    const std::shared_ptr<UITabbarController_iPhone>& tabBarController() const { return tabBarController_; }
    const std::shared_ptr<Reachability>& internetReachability() const { return internetReachability_; }
    const std::shared_ptr<KZRequestOperation>& versionsRequest() const { return versionsRequest_; }
    void setVersionsRequest(std::shared_ptr<KZRequestOperation> request) { versionsRequest_ = std::move(request); }
    // The splash screen while step 1 runs; gone once step 2 begins.
    const std::shared_ptr<SplashViewController_iPhone>& splashController() const { return splashController_; }
    // The last start configuration answered with code 200; nil before.
    const Value& systemConfigInfo() const { return systemConfigInfo_; }
    // The one alert the delegate holds: a version alert (tag 999) or a push alert (tag 200).
    const std::shared_ptr<AlertView_iPhone>& tipsAlertView() const { return tipsAlertView_; }
    void setTipsAlertView(std::shared_ptr<AlertView_iPhone> alert) { tipsAlertView_ = std::move(alert); }

    // What reaches the application from outside while it runs, and the login operations.

    // The root tab bar shell, once start-up has built it.
    void setTabBarController(std::shared_ptr<UITabbarController_iPhone> shell) { tabBarController_ = std::move(shell); }

    // An address another application or a page opened the app with: the social clients' answers go
    // to them; an address of the app's own scheme becomes the pending special link, routed at once
    // when start-up is over; anything else is offered to the Alipay client. NO for an address of the
    // app's scheme that makes no link.
    bool openURL(UIApplication& application, const NSURL& url, const std::string& sourceApplication,
                 const Value& annotation) override;
    // QQ's and WeChat's requests are not answered; their answers, and Weibo's, are posted (a QQ share
    // shows its success).
    void onReq(QQBaseReq& req) override;
    void onResp(QQBaseResp& resp) override;
    void isOnlineResponse(const Value& response) override;
    void onReq(BaseReq& req) override;
    void onResp(BaseResp& resp) override;
    void didReceiveWeiboRequest(WBBaseRequest& request) override;
    void didReceiveWeiboResponse(WBBaseResponse& response) override;

    // Routes the pending push: its tab selected, every tab back at its root, and half a second later,
    // with touches blocked meanwhile, its screen opened through the link router.
    void processRemoteNotification();
    // Every tab back to its root, what a tab presents dismissed.
    void backToIndexPage();
    // The version alert (tag 999) opens the store; a forced update shows it again. The push alert's
    // "View" (tag 200) routes the pending push.
    void didDismissWithButtonIndex(AlertView_iPhone& alertView, NSInteger buttonIndex) override;

    // Asks the server for the current version; asked by the user, an up-to-date answer is shown too.
    void checkVersions(bool userInitiated) override;
    // A version record of a reply: an update alert unless the record asks for none or an alert is
    // already held.
    void setVersionInfo(const Value& info) override;
    // The cart counts of a reply, shown on the shell's cart badge.
    void setCartNumInfo(const Value& info) override;

    // Signed in while the session holds a user id and an access token; otherwise NO, and the login
    // screen when asked to show it.
    bool checkIsLoginAndShowLogin(bool showLogin) override;
    // The login screen pushed onto the selected tab.
    void showLogin() override;
    void logout() override;
    void logoutAndShowLogin() override;

    // The navigation bar and the tab strip of every stack the tab bar shells and the link router make:
    // the bar hidden over the tab shells, the home and the account screen; its look and the status
    // bar's per screen; the snapshot a pushed screen swipes back over; and the strip slid away under
    // screens that hide the bottom bar.
    void willShowViewController(UINavigationController& navigationController,
                                const std::shared_ptr<UIViewController>& viewController, bool animated) override;

protected:
    // The steps of the chain, in order.
    void loadMainAdvert();
    void loadTabbarControllers();
    void loadWelcomePages();
    void loadTinyAdvert();
    void checkTraffics();
    void processPageTransitionInfo();

    // Watches the internet connection; the callbacks keep networkStatus and show the change.
    void setupReachability();

    // The step after a finished one: routing when a transition waits, else the given next step.
    void continueStartupWith(NSInteger nextIndex);
    // The mobile-data gift page over the tab bar shell; it moves the chain on when it goes.
    void presentTrafficPage(const std::string& phone);
    // The pop-up advert page over the tab bar shell.
    void presentTinyAdvert(const std::string& pageUrl);
    // The advert page gone as a failed one goes: the chain moves on from the advert's step.
    void closeTinyAdvert(WebViewController_iPhone& page);
    // Stores a new tab configuration of the start configuration for the next launch.
    void cacheTabbarConfig(const Value& cached);
    // The pending push shown in an alert rather than routed.
    void showPushAlert(const Value& payload, NSInteger kind);

private:
    std::shared_ptr<UITabbarController_iPhone> tabBarController_;
    std::shared_ptr<Reachability> internetReachability_;
    std::shared_ptr<KZRequestOperation> versionsRequest_;
    std::shared_ptr<SplashViewController_iPhone> splashController_;
    Value systemConfigInfo_;
    std::shared_ptr<AlertView_iPhone> tipsAlertView_;
    // The pop-up advert's page has loaded with a way out, and is the person's.
    bool tinyAdvertShown_ = false;
};
