#include "app/AppDelegate_iPhone.h"

#include <cstdint>
#include <string>
#include <vector>

#include "KZLibraries/Additions/NSDate+KZLibraries.h"
#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/Additions/UIImage+KZLibraries.h"
#include "KZLibraries/KZFileCache.h"
#include "KZLibraries/KZRequestOperation.h"
#include "account/SessionRecord.h"
#include "app/LaunchPictures.h"
#include "app/PageManager.h"
#include "app/SplashViewController_iPhone.h"
#include "app/TrafficScreen.h"
#include "app/UITabbarController_iPhone.h"
#include "app/WelcomeView_iPhone.h"
#include "common/AlertView_iPhone.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "common/WebViewController_iPhone.h"
#include "platform/clients/WXApi.h"
#include "platform/clients/WeiboSDK.h"
#include "platform/device/Reachability.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSKeyedUnarchiver.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/Settings.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWebView.h"
#include "platform/uikit/UIWindow.h"
#include "platform/webpage/WebAddress.h"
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

// Where the tab configuration for the next launch is kept, in the shared file cache.
constexpr std::string_view kTabbarConfigCacheKey = "tabbarConfigCacheDataName";
// User defaults: the first-launch guide was closed once; the pop-up advert's showings per day.
constexpr std::string_view kWelcomeSeenKey = "welcome_v2.1.0";
constexpr std::string_view kTinyAdvertKey = "system_tiny_advert_info";

// How long touches wait before a pending link, or a push opened from outside, is routed.
constexpr double kLinkRoutingDelay = 1.0;
// The push kind that only shows its text; and the tag of the alert that offers to open a push.
constexpr NSInteger kPlainMessagePush = 3;
constexpr NSInteger kPushAlertTag = 200;
constexpr NSInteger kVersionAlertTag = 999;

// The navigation bars' background: a white level, and the bar's height with and without the status
// bar behind it.
constexpr CGFloat kNavigationBarWhite = 0.972;
constexpr CGFloat kBarHeightUnderStatusBar = 64;
constexpr CGFloat kBarHeight = 44;

double systemVersion() { return Value(UIDevice::currentDevice()->systemVersion()).doubleValue(); }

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
        versionsRequest_->cancel();   // still queued or running: no answer of it may land now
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

    WXApi::registerApp(Settings::shared().string("wechat_app_id"), NSLocalizedString("AppName"));
    WeiboSDK::registerApp(Settings::shared().string("weibo_app_key"));
    return true;
}

void AppDelegate_iPhone::setupReachability() {
    internetReachability_ = Reachability::reachabilityForInternetConnection();
    setNetworkStatus(internetReachability_->currentReachabilityStatus());

    // The monitor calls these on its own queue: the status and the Wi-Fi flag change there; what shows
    // or asks the network goes to the main queue. The delegate reached from there is handed on to the
    // main queue, so that it is never let go, and torn down, off the main thread.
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
        DispatchQueue::main()->async([self = std::move(self), viaWiFi] {
            TipsHUD_iPhone::showWithTips(NSLocalizedString(viaWiFi ? "NetworkWifi" : "NetworkWWAN"), TipsHUD_iPhone::kTipsTypeNotice);
            if (self->versionsRequest_) self->checkVersions(false);
            if (viaWiFi) self->verifyMolvaneWiFi();
        });
    });
    internetReachability_->setUnreachableBlock([weakSelf](Reachability&) {
        auto self = weakSelf.lock();
        if (!self) return;
        self->setWifiValidated(false);
        DispatchQueue::main()->async([self = std::move(self)] {
            self->setNetworkStatus(NotReachable);
            TipsHUD_iPhone::showWithTips(NSLocalizedString("NetworkNotReachable"), TipsHUD_iPhone::kTipsTypeNotice);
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
            if (self->splashController_) self->splashController_->setAdvertInfo(reply["startAd"]);
        },
        [](const NSError&) {});
}

void AppDelegate_iPhone::loadMainAdvert() {
    // Systems up to 7.0 laid a screen out below the status bar unless it asked for the whole screen;
    // the platform's screens always reach under the status bar, so the splash needs no such request.
    if (!splashController_) splashController_ = make<SplashViewController_iPhone>();
    window()->setRootViewController(splashController_);
}

void AppDelegate_iPhone::loadTabbarControllers() {
    splashController_.reset();

    const auto fileCache = KZFileCache::sharedFileCache();
    Value cached;
    if (const auto data = fileCache->fileFromDiskCacheForKey(kTabbarConfigCacheKey)) {
        // A damaged file reads as no configuration: the built-in layout, and a fresh one is stored.
        cached = NSKeyedUnarchiver::unarchiveObjectWithData(*data);
        if (!cached.isDictionary()) cached = Value();
    }
    tabBarController_ = make<UITabbarController_iPhone>();
    tabBarController_->loadPageControllersWithConfig(cached);
    window()->setRootViewController(tabBarController_);

    cacheTabbarConfig(cached);
    continueStartupWith(kWelcomeStep);
}

void AppDelegate_iPhone::cacheTabbarConfig(const Value& cached) {
    const Value fresh = systemConfigInfo_["footNav"];
    if (!fresh.isDictionary() || fresh.count() == 0) return;
    const Value cachedVersion = cached["version"];
    const Value freshVersion = fresh["version"];
    const bool newer = !cachedVersion || (freshVersion && freshVersion != cachedVersion);
    if (!newer) return;

    Value record = Value::mutableDictionary();
    for (const char* key : {"version", "navs", "background_color"}) {
        if (fresh[key]) record.setObject(fresh[key], key);
    }
    const auto escapedImage = fresh["img"] ? KZLibraries::utf8StringEncoding(fresh["img"].stringValue()) : std::nullopt;
    if (escapedImage) record.setObject(Value(*escapedImage), "img");

    const auto fileCache = KZFileCache::sharedFileCache();
    fileCache->removeForKey(kTabbarConfigCacheKey, true);
    const NSData archive = NSKeyedArchiver::archivedDataWithRootObject(record);
    if (!archive.empty()) fileCache->storeFile(archive, kTabbarConfigCacheKey, true);
    if (escapedImage && !escapedImage->empty()) LaunchPictures::fetchForNextLaunch(*escapedImage);
}

void AppDelegate_iPhone::loadWelcomePages() {
    auto defaults = NSUserDefaults::standardUserDefaults();
    if (defaults->boolForKey(kWelcomeSeenKey)) {
        setLocationEnabled(true);
        continueStartupWith(kPopUpAdvertStep);
        return;
    }
    auto welcome = make<WelcomeView_iPhone>(&WelcomeView_iPhone::initWithFrame, UIScreen::mainScreen()->bounds());
    welcome->setDelegate(std::weak_ptr<WelcomeView_iPhoneDelegate>(sharedAs<AppDelegate_iPhone>()));
    window()->addSubview(welcome);
}

void AppDelegate_iPhone::welcomeViewDidClose(WelcomeView_iPhone& /*welcomeView*/) {
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setBool(true, std::string(kWelcomeSeenKey));
    defaults->synchronize();
    setLocationEnabled(true);
    continueStartupWith(kPopUpAdvertStep);
}

void AppDelegate_iPhone::loadTinyAdvert() {
    const Value advert = systemConfigInfo_["popAd"];
    if (!advert.isDictionary() || advert.count() == 0) {
        continueStartupWith(kGiftCheckStep);
        return;
    }
    const std::string pageVersion = advert["page_version"].stringValue();
    const NSInteger dayShowTimes = advert["day_show_times"].integerValue();
    const std::string pageUrl = advert["page_url"].stringValue();
    if (pageVersion.empty() || dayShowTimes < 1 || pageUrl.empty()) {
        setPageTransitionIndex(kGiftCheckStep);
        return;
    }

    auto defaults = NSUserDefaults::standardUserDefaults();
    const std::string today =
        KZLibraries::dateStringWithFormat(NSDate::dateWithTimeIntervalSince1970(timeInterval()), "yyyy-MM-dd").value_or("");
    const Value kept = defaults->dictionaryForKey(kTinyAdvertKey);
    Value stored = kept ? kept.mutableCopy() : Value::mutableDictionary();

    const std::string storedVersion = stored["page_version"].stringValue();
    if (storedVersion.empty() || storedVersion != pageVersion) {
        stored = Value::mutableDictionary({{"page_version", Value(pageVersion)},
                                           {"page_url", Value(pageUrl)},
                                           {"last_show_date", Value(today)},
                                           {"day_show_times", Value(1)}});
    } else if (stored["last_show_date"].stringValue() == today) {
        const NSInteger shown = stored["day_show_times"].integerValue();
        if (shown >= dayShowTimes) {
            // Today's showings are used up.
            continueStartupWith(kGiftCheckStep);
            return;
        }
        stored.setObject(Value(shown + 1), "day_show_times");
    } else {
        stored.setObject(Value(1), "day_show_times");
        stored.setObject(Value(today), "last_show_date");
    }
    defaults->setObject(stored, std::string(kTinyAdvertKey));
    defaults->synchronize();
    presentTinyAdvert(pageUrl);
}

void AppDelegate_iPhone::presentTinyAdvert(const std::string& pageUrl) {
    tinyAdvertShown_ = false;
    auto page = make<WebViewController_iPhone>();
    page->setLinkUrl(pageUrl);
    page->view()->setBackgroundColor(UIColor::colorWithWhite(0, 0.7));
    page->view()->setOpaque(false);
    if (const auto& webView = page->webView()) {
        webView->setBackgroundColor(UIColor::clearColor());
        webView->setOpaque(false);
    }
    page->setHidesBottomBarWhenPushed(true);
    page->setDelegate(std::weak_ptr<WebViewController_iPhoneDelegate>(sharedAs<AppDelegate_iPhone>()));
    page->setModalPresentationStyle(UIModalPresentationStyle::CurrentContext);
    if (systemVersion() >= 8) {
        page->setModalPresentationStyle(UIModalPresentationStyle::OverCurrentContext);
    } else if (tabBarController_) {
        tabBarController_->setModalPresentationStyle(UIModalPresentationStyle::CurrentContext);
    }
    if (tabBarController_) tabBarController_->presentViewController(page, false);
}

namespace {

// The address of the page a web view shows, "about:blank" before any.
std::string shownAddress(const UIWebView& webView) {
    const auto& url = webView.request().URL();
    return url ? url->absoluteString() : std::string("about:blank");
}

bool isWebAddress(const NSURL& url) {
    const std::string scheme = NSString::lowercaseString(url.scheme());
    return scheme == "http" || scheme == "https";
}

// The address without its fragment: "#", "#top" and the page's own address are all the page itself.
std::string documentOf(const NSURL& url) {
    const std::string& text = url.absoluteString();
    return text.substr(0, text.find('#'));
}

bool isSamePage(const NSURL& target, const std::string& pageAddress) {
    const auto page = WebAddress::resolve(pageAddress, pageAddress);
    return page && documentOf(target) == documentOf(*page);
}

// Whether a link of the advert's page (its href as the page has it, resolved as a tap resolves it)
// leads the person anywhere: a special link does (the router closes the advert, whatever the link
// opens), and so does another web page (opened in a tab). The page itself and a place on it ("#",
// "#top") do not, nor does an address the web view does not load ("javascript:" in any case, "tel:").
bool leadsSomewhere(const std::string& href, const std::string& pageAddress) {
    const auto target = WebAddress::resolve(href, pageAddress);
    if (!target) return false;
    if (PageManager::sharedManager()->specialLinkInfoWithLink(target)) return true;
    return isWebAddress(*target) && !isSamePage(*target, pageAddress);
}

bool anyLeadsSomewhere(const std::vector<std::string>& hrefs, const std::string& pageAddress) {
    for (const std::string& href : hrefs)
        if (leadsSomewhere(href, pageAddress)) return true;
    return false;
}

}  // namespace

std::optional<bool> AppDelegate_iPhone::shouldStartLoadWithUrl(WebViewController_iPhone& controller,
                                                              const std::string& url) {
    // Until its page is shown the advert goes where its address leads: redirects, and what its
    // scripts send it to as the page arrives.
    const auto& webView = controller.webView();
    if (!tinyAdvertShown_ || !webView) return true;
    const std::string page = shownAddress(*webView);
    const auto target = WebAddress::resolve(url, page);
    // A place on the page itself stays; an address the web view does not load goes nowhere anyway.
    if (!target || !isWebAddress(*target) || isSamePage(*target, page)) return true;
    // Another page is not followed under the advert's veil, with no bar, no back and no tabs: the
    // advert closes and the page opens as the router's "link" opens it, pushed onto the selected tab
    // with its back button; the router moves the chain on from the advert's step.
    PageManager::sharedManager()->processSpecialLinkWithInfo(
        Value::dictionary({{"type", Value("link")}, {"content", Value(target->absoluteString())}}));
    return false;
}

void AppDelegate_iPhone::webViewControllerDidLoadSuccess(WebViewController_iPhone& controller) {
    const auto& webView = controller.webView();
    if (!webView) return;
    const std::string page = shownAddress(*webView);
    // A server's error page, or a page without a link that leads somewhere (an empty one among them,
    // and one whose only links are "#" or "javascript:"), holds no way out. Judged by the links the
    // page names: one around a picture of no given size is laid out only once its picture has come.
    if (webView->statusCode().value_or(0) >= 400 || !anyLeadsSomewhere(webView->linksNamed(), page)) {
        closeTinyAdvert(controller);
        return;
    }
    tinyAdvertShown_ = true;
    // Its way out must come to show: once the page has laid out all its pictures that came (a close
    // button that is a picture of no given size is laid out only then), one that shows no link that
    // leads somewhere (its pictures never came, its links are hidden) closes. What the page does
    // decides it, not a clock: a slow picture is waited for.
    const std::weak_ptr<AppDelegate_iPhone> weakSelf = sharedAs<AppDelegate_iPhone>();
    const std::weak_ptr<WebViewController_iPhone> weakPage = controller.sharedAs<WebViewController_iPhone>();
    const auto judge = [weakSelf, weakPage] {
        const auto self = weakSelf.lock();
        const auto advert = weakPage.lock();
        if (!self || !advert || !advert->presentingViewController()) return;
        const auto& view = advert->webView();
        if (!view || view->isLoading() || !view->isPageSettled()) return;
        if (!anyLeadsSomewhere(view->linksShown(), shownAddress(*view))) self->closeTinyAdvert(*advert);
    };
    webView->setPageSettled(judge);
    judge();
}

void AppDelegate_iPhone::didFailLoadWithError(WebViewController_iPhone& controller, const NSError& /*error*/) {
    closeTinyAdvert(controller);
}

void AppDelegate_iPhone::closeTinyAdvert(WebViewController_iPhone& page) {
    // Dismissed from under it, with whatever it shows over itself.
    if (const auto presenting = page.presentingViewController()) presenting->dismissViewControllerAnimated(false);
    // A page shown can fail long after it was shown: only while the advert's step runs does it move
    // the chain on.
    if (pageTransitionIndex() == kPopUpAdvertStep) setPageTransitionIndex(kGiftCheckStep);
}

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

void AppDelegate_iPhone::processPageTransitionInfo() {
    setPageTransitionIndex(kIdle);
    const Value pending = pageTransitionInfo();
    if (!pending) return;

    if (pending["type"].stringValue() != "apns") {
        // A special link: touches wait a second, then every tab goes back to its root and the link opens.
        window()->setUserInteractionEnabled(false);
        std::weak_ptr<AppDelegate_iPhone> weakSelf = sharedAs<AppDelegate_iPhone>();
        DispatchQueue::main()->after(kLinkRoutingDelay, [weakSelf, pending] {
            auto self = weakSelf.lock();
            if (!self) return;
            self->window()->setUserInteractionEnabled(true);
            self->backToIndexPage();
            PageManager::sharedManager()->processSpecialLinkWithInfo(pending);
            // A push or link that arrived meanwhile is pending now, and is not this one to clear.
            if (self->pageTransitionInfo().isIdenticalTo(pending)) self->setPageTransitionInfo(Value());
        });
        return;
    }

    // A push that cannot be read stays pending, and is not shown.
    const Value payload = KZLibraries::jsonObject(pending["lumen"].stringValue());
    if (!payload.isDictionary() || payload.count() == 0) return;
    const NSInteger kind = payload["type"] ? payload["type"].integerValue() : payload["t"].integerValue();
    const NSInteger state = pending["applicationState"].integerValue();
    if (kind == 0 || !payload["message"]) return;

    if (kind != kPlainMessagePush && state == static_cast<NSInteger>(UIApplicationState::Inactive)) {
        // Opened from outside: touches wait a second before the push's screen opens.
        window()->setUserInteractionEnabled(false);
        std::weak_ptr<AppDelegate_iPhone> weakSelf = sharedAs<AppDelegate_iPhone>();
        DispatchQueue::main()->after(kLinkRoutingDelay, [weakSelf] {
            auto self = weakSelf.lock();
            if (!self) return;
            self->window()->setUserInteractionEnabled(true);
            self->processRemoteNotification();
        });
    } else if (kind != kPlainMessagePush && state != static_cast<NSInteger>(UIApplicationState::Active)) {
        processRemoteNotification();
    } else {
        showPushAlert(payload, kind);
    }
}

void AppDelegate_iPhone::showPushAlert(const Value& payload, NSInteger kind) {
    if (tipsAlertView_) {
        // A version alert keeps the slot; the push stays pending. A plain message's alert (no tag) is
        // replaced like a push alert: held for good, it would keep every later push from asking.
        if (tipsAlertView_->tag() == kVersionAlertTag) return;
        tipsAlertView_->setDelegate({});
        tipsAlertView_->dismiss();
        tipsAlertView_.reset();
    }
    auto alert = AlertView_iPhone::alertView();
    alert->setAlertViewType(0);
    alert->setMessage(payload["message"].stringValue());
    if (kind == kPlainMessagePush) {
        alert->addButtonWithTitle(NSLocalizedString("Confirm"));
    } else {
        alert->setTag(kPushAlertTag);
        alert->setDelegate(std::weak_ptr<AlertView_iPhoneDelegate>(sharedAs<AppDelegate_iPhone>()));
        alert->addButtonWithTitle(NSLocalizedString("Close"));
        alert->addButtonWithTitle(NSLocalizedString("View"));
        alert->setCancelButtonIndex(0);
    }
    alert->show();
    tipsAlertView_ = alert;
}
