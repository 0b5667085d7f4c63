#pragma once

#include <memory>

#include "app/AppDelegate.h"
#include "common/AlertView_iPhoneDelegate.h"
#include "platform/clients/QQApiInterfaceDelegate.h"
#include "platform/clients/WXApiDelegate.h"
#include "platform/clients/WeiboSDKDelegate.h"
#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UINavigationControllerDelegate.h"

class AlertView_iPhone;
class KZRequestOperation;
class Reachability;
class SplashViewController_iPhone;
class UITabbarController_iPhone;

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
                           public AlertView_iPhoneDelegate {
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

private:
    std::shared_ptr<UITabbarController_iPhone> tabBarController_;
    std::shared_ptr<Reachability> internetReachability_;
    std::shared_ptr<KZRequestOperation> versionsRequest_;
    std::shared_ptr<SplashViewController_iPhone> splashController_;
    Value systemConfigInfo_;
    std::shared_ptr<AlertView_iPhone> tipsAlertView_;
};
