#include "app/AppDelegate_iPhone.h"

#include <string>

#include "KZLibraries/Additions/UIImage+KZLibraries.h"
#include "KZLibraries/KZRequestOperation.h"
#include "account/SessionRecord.h"
#include "app/TrafficScreen.h"
#include "app/UITabbarController_iPhone.h"
#include "common/AlertView_iPhone.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "platform/clients/WXApi.h"
#include "platform/clients/WeiboSDK.h"
#include "platform/device/Reachability.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/Settings.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"
#include "service/SystemApi.h"

namespace {

// The start-up steps.
constexpr NSInteger kIdle = 0;
constexpr NSInteger kSplashStep = 1;
constexpr NSInteger kTabBarStep = 2;
constexpr NSInteger kWelcomeStep = 3;
constexpr NSInteger kPopUpAdvertStep = 4;
constexpr NSInteger kGiftCheckStep = 5;
constexpr NSInteger kRoutingStep = 6;

// The mobile-data gift's activity.
constexpr NSInteger kTrafficActivity = 1;

// The navigation bars' background: a white level, and the bar's height with and without the status
// bar behind it.
constexpr CGFloat kNavigationBarWhite = 0.972;
constexpr CGFloat kBarHeightUnderStatusBar = 64;
constexpr CGFloat kBarHeight = 44;

double systemVersion() { return Value(UIDevice::currentDevice()->systemVersion()).doubleValue(); }

std::string localized(const std::string& key) { return NSBundle::mainBundle()->localizedStringForKey(key, std::string()); }

// The program's entry point makes its delegate by this name.
[[maybe_unused]] const bool registered = Class::registerClass<AppDelegate_iPhone>("AppDelegate_iPhone");

}  // namespace

AppDelegate_iPhone::~AppDelegate_iPhone() {
    tabBarController_.reset();
    if (internetReachability_) {
        internetReachability_->stopNotifier();
        internetReachability_->setReachableBlock(nullptr);
        internetReachability_->setUnreachableBlock(nullptr);
    }
    if (versionsRequest_) {
        versionsRequest_->setDelegate({});
        if (versionsRequest_->isExecuting()) versionsRequest_->cancel();
    }
    splashController_.reset();
    if (tipsAlertView_) {
        tipsAlertView_->setDelegate({});
        tipsAlertView_->dismiss();
    }
}

std::shared_ptr<AppDelegate_iPhone> AppDelegate_iPhone::sharedAppDelegate() {
    return std::dynamic_pointer_cast<AppDelegate_iPhone>(UIApplication::sharedApplication()->delegate());
}

bool AppDelegate_iPhone::didFinishLaunchingWithOptions(UIApplication& application, const Value& launchOptions) {
    setupReachability();
    AppDelegate::didFinishLaunchingWithOptions(application, launchOptions);

    const double version = systemVersion();
    UINavigationBar& bar = UINavigationBar::appearance();
    const CGFloat screenWidth = UIScreen::mainScreen()->bounds().size.width;
    bar.setBackgroundImage(
        KZLibraries::imageWithSolidColor(UIColor::colorWithWhite(kNavigationBarWhite, 1),
                                         CGSizeMake(screenWidth, version >= 7 ? kBarHeightUnderStatusBar : kBarHeight), 1),
        UIBarMetrics::Default);
    // Any shadow image set, an empty one included, takes the line under the bar away.
    if (version >= 6) bar.setShadowImage(nullptr);
    if (version >= 5) {
        NSTextAttributes title;
        title.foregroundColor = StyleGuide_iPhone::darkTextColor();
        title.font = StyleGuide_iPhone::boldTitleFontStyle();
        bar.setTitleTextAttributes(title);
    }

    setPageTransitionIndex(kSplashStep);
    loadSystemConfigs();
    window()->makeKeyAndVisible();

    WXApi::registerApp(Settings::shared().string("wechat_app_id"), localized("AppName"));
    WeiboSDK::registerApp(Settings::shared().string("weibo_app_key"));
    return true;
}

void AppDelegate_iPhone::setupReachability() {
    internetReachability_ = Reachability::reachabilityForInternetConnection();
    setNetworkStatus(internetReachability_->currentReachabilityStatus());

    // The monitor calls these on its own queue: the status and the Wi-Fi flag change there; what shows
    // or asks the network goes to the main queue.
    std::weak_ptr<AppDelegate_iPhone> weakSelf = sharedAs<AppDelegate_iPhone>();
    internetReachability_->setReachableBlock([weakSelf](Reachability& reachability) {
        auto self = weakSelf.lock();
        if (!self) return;
        const bool viaWiFi = reachability.isReachableViaWiFi();
        if (viaWiFi) {
            self->setNetworkStatus(ReachableViaWiFi);
        } else {
            self->setNetworkStatus(ReachableViaWWAN);
            self->setWifiValidated(false);
        }
        DispatchQueue::main()->async([weakSelf, viaWiFi] {
            auto self = weakSelf.lock();
            if (!self) return;
            TipsHUD_iPhone::showWithTips(localized(viaWiFi ? "NetworkWifi" : "NetworkWWAN"), TipsHUD_iPhone::kTipsTypeNotice);
            if (self->versionsRequest_) self->checkVersions(false);
            if (viaWiFi) self->verifyMolvaneWiFi();
        });
    });
    internetReachability_->setUnreachableBlock([weakSelf](Reachability&) {
        auto self = weakSelf.lock();
        if (!self) return;
        self->setWifiValidated(false);
        DispatchQueue::main()->async([weakSelf] {
            auto self = weakSelf.lock();
            if (!self) return;
            self->setNetworkStatus(NotReachable);
            TipsHUD_iPhone::showWithTips(localized("NetworkNotReachable"), TipsHUD_iPhone::kTipsTypeNotice);
        });
    });
    internetReachability_->startNotifier();
}

void AppDelegate_iPhone::setPageTransitionIndex(NSInteger index) {
    AppDelegate::setPageTransitionIndex(index);
    switch (index) {
    case kSplashStep: loadMainAdvert(); break;
    case kTabBarStep: loadTabbarControllers(); break;
    case kWelcomeStep: loadWelcomePages(); break;
    case kPopUpAdvertStep: loadTinyAdvert(); break;
    case kGiftCheckStep: checkTraffics(); break;
    case kRoutingStep: processPageTransitionInfo(); break;
    default: break;
    }
}

void AppDelegate_iPhone::continueStartupWith(NSInteger nextIndex) {
    setPageTransitionIndex(pageTransitionInfo() ? kRoutingStep : nextIndex);
}

void AppDelegate_iPhone::loadSystemConfigs() {
    std::weak_ptr<AppDelegate_iPhone> weakSelf = sharedAs<AppDelegate_iPhone>();
    std::make_shared<SystemApi>()->advertAndTabbarConfig(
        [weakSelf](const Value& reply) {
            auto self = weakSelf.lock();
            if (!self || !reply.isDictionary() || reply["code"].integerValue() != 200) return;
            self->systemConfigInfo_ = reply;
        },
        [](const NSError&) {});
}

void AppDelegate_iPhone::loadMainAdvert() {}
void AppDelegate_iPhone::loadTabbarControllers() {}
void AppDelegate_iPhone::loadWelcomePages() {}
void AppDelegate_iPhone::loadTinyAdvert() {}

void AppDelegate_iPhone::checkTraffics() {
    auto defaults = NSUserDefaults::standardUserDefaults();
    const std::string deviceId = defaults->stringForKey("device_uuid").value_or("");
    const std::string phone = SessionRecord::phone();
    if (deviceId.empty()) {
        setPageTransitionIndex(kRoutingStep);
        return;
    }
    std::weak_ptr<AppDelegate_iPhone> weakSelf = sharedAs<AppDelegate_iPhone>();
    std::make_shared<SystemApi>()->whetherAllowToTakeTraffic(
        deviceId, kTrafficActivity, phone,
        [weakSelf, phone](const Value& reply) {
            auto self = weakSelf.lock();
            if (!self) return;
            if (reply["code"].integerValue() != 200 || !reply["allowed"].boolValue()) {
                self->setPageTransitionIndex(kRoutingStep);
                return;
            }
            self->presentTrafficPage(phone);
        },
        [weakSelf](const NSError&) {
            if (auto self = weakSelf.lock()) self->setPageTransitionIndex(kRoutingStep);
        });
}

void AppDelegate_iPhone::presentTrafficPage(const std::string& phone) {
    const auto trafficClass = NSClassFromString("TrafficViewController_iPhone");
    auto page = trafficClass ? trafficClass->makeAs<UIViewController>() : nullptr;
    const auto shell = std::static_pointer_cast<UIViewController>(tabBarController_);
    if (!page || !shell) {
        // Without the gift page in the program there is nothing to wait for.
        setPageTransitionIndex(kRoutingStep);
        return;
    }
    if (auto screen = std::dynamic_pointer_cast<TrafficScreen>(page)) screen->setPhoneNumber(phone);
    page->setModalPresentationStyle(UIModalPresentationStyle::CurrentContext);
    auto navigation = make<UINavigationController>(&UINavigationController::initWithRootViewController, page);
    if (systemVersion() >= 8) {
        navigation->setModalPresentationStyle(UIModalPresentationStyle::OverCurrentContext);
    } else {
        shell->setModalPresentationStyle(UIModalPresentationStyle::CurrentContext);
    }
    shell->presentViewController(navigation, false);
}

void AppDelegate_iPhone::processPageTransitionInfo() { AppDelegate::setPageTransitionIndex(kIdle); }
