/*
 * Runs the launch sequence, push handling, location fixes, the store Wi-Fi login and the end of a
 * session, with NSUserDefaults as the storage these steps share. Launch has to come first, as it
 * opens the database, creates the window and starts observing the login state. Becoming active
 * starts location; the third fix stops it and asks for the nearest store, whose record is saved as
 * a persistent domain. Activation and login changes both try the Wi-Fi login. A push is reshaped
 * and kept as the pending page transition, and both logout methods remove session domains and put
 * the signed-out web agent in place.
 */
#include "app/AppDelegate.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "KZLibraries/Additions/CLLocation+KZLibraries.h"
#include "KZLibraries/Additions/NSDictionary+KZLibraries.h"
#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/KZDeviceHelper.h"
#include "KZLibraries/KZImageCache.h"
#include "KZLibraries/KZRequestOperation.h"
#include "account/SessionRecord.h"
#include "common/TipsHUD_iPhone.h"
#include "platform/clients/AnalyticsClient.h"
#include "platform/clients/PushClient.h"
#include "platform/device/CLLocationManager.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSCharacterSet.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURLCache.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/Settings.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWebView.h"
#include "platform/uikit/UIWindow.h"
#include "quick_delivery/TavioViewController_iPhone.h"
#include "service/Sqlite3Helper.h"
#include "service/SystemApi.h"
#include "stores/StoreApi.h"

const std::string applicationLoginStateDidChangeNotificationName = "applicationLoginStateDidChangeNotificationName";

namespace {

// The token the app appends to the web agent so that its pages know the member; the signed-out form
// carries no member.
constexpr std::string_view kAgentToken = " Lumenbay(";
// Starts with kAgentToken, so a search for that prefix finds either form of the token, and
// replacing a signed-out token gives the same text again.
constexpr std::string_view kSignedOutAgentToken = " Lumenbay(null/null/null/iOS)";

constexpr NSUInteger kURLCacheMemoryCapacity = 20971520;   // 20 MiB
constexpr NSUInteger kURLCacheDiskCapacity = 52428800;     // 50 MiB

// The networks of the stores' free Wi-Fi.
constexpr std::string_view kStoreWiFiNames[] = {"Molvane_Free_WIFI", "Parlowind"};

// The location fix after which location stops and the nearest store is asked for.
constexpr NSInteger kFixesBeforeStoreLookup = 3;

std::shared_ptr<NSUserDefaults> defaults() { return NSUserDefaults::standardUserDefaults(); }

// What a page would read as its agent: a new web view picks up the registered "UserAgent" default.
std::string freshWebViewAgent() {
    auto webView = make<UIWebView>();
    return webView->stringByEvaluatingJavaScriptFromString("navigator.userAgent");
}

// The version text is read as a number, so "8.1" gives 8.1. The callers only compare it with 8,
// the release that changed how notification and location permission are requested.
double systemVersion() { return Value(UIDevice::currentDevice()->systemVersion()).doubleValue(); }

// The launch-time agent: the session's token is added once per run, or the signed-out one without
// a session. It is built before a pending session clean-up runs, so this run's pages still see the
// member that the clean-up removes.
void registerWebAgentToken() {
    const std::string agent = freshWebViewAgent();
    // An agent that already holds the token is left alone, so a second call would not append
    // another one.
    if (NSString::containsString(agent, kAgentToken)) return;
    const std::string token = SessionRecord::userId() > 0 ? SessionRecord::userAgentToken()
                                                          : std::string(kSignedOutAgentToken);
    auto store = defaults();
    // Registered defaults last only for the process and give way to a stored value, so the token
    // has to be built afresh at each launch.
    store->registerDefaults(Value::dictionary({{"UserAgent", Value(agent + token)}}));
    store->synchronize();
}

// The agent with the signed-out token in place of the member's, when a token is there to replace.
void registerSignedOutWebAgent() {
    std::string agent = freshWebViewAgent();
    const NSRange token = NSString::rangeOfString(agent, kAgentToken, NSCaseInsensitiveSearch);
    if (token.location == NSNotFound) return;
    // The search for the closing bracket begins at the token, because a browser agent usually has
    // brackets of its own earlier, as in "Mozilla/5.0 (iPhone; ...)", and a match there would cut
    // the wrong part.
    const NSRange rest = NSMakeRange(token.location, NSString::length(agent) - token.location);
    const NSRange close = NSString::rangeOfString(agent, ")", NSCaseInsensitiveSearch, rest);
    if (close.location == NSNotFound) return;
    // The replaced range runs from the token's leading space through its ")". In "X
    // Lumenbay(7/a/b/iOS)" the token starts at 1 and the bracket stands at 20, so NSMaxRange gives
    // 21 and 20 characters are replaced, leaving "X" before the signed-out token.
    agent = NSString::stringByReplacingCharactersInRange(
        agent, NSMakeRange(token.location, NSMaxRange(close) - token.location), kSignedOutAgentToken);
    defaults()->registerDefaults(Value::dictionary({{"UserAgent", Value(agent)}}));
}

// The push service's access id is a 10-digit number; a malformed setting starts nothing useful, so
// it is read as 0.
uint64_t pushAccessId() {
    const std::string text = Settings::shared().string("push_access_id");
    uint64_t id = 0;
    // Each digit moves the number one decimal place: "407" goes 4, 40, 407. A single character
    // that is no digit, a space or sign included, drops what was read so far and answers 0, as an
    // empty setting does.
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        id = id * 10 + static_cast<uint64_t>(c - '0');
    }
    return id;
}

}  // namespace

std::shared_ptr<AppDelegate> AppDelegate::sharedAppDelegate() {
    return std::dynamic_pointer_cast<AppDelegate>(UIApplication::sharedApplication()->delegate());
}

AppDelegate::~AppDelegate() {
    if (storeOperation_) {
        // The delegate is detached before the cancel, so whatever cancelling reports reaches no
        // delegate.
        storeOperation_->setDelegate({});
        storeOperation_->cancel();   // still queued or running: no answer of it may land now
    }
    if (sqlite3Helper_) sqlite3Helper_->closeDatabase();
    if (locationManager_) {
        locationManager_->stopUpdatingLocation();
        locationManager_->setDelegate({});
    }
    NSNotificationCenter::defaultCenter().removeObserver(this);
}

bool AppDelegate::didFinishLaunchingWithOptions(UIApplication& application, const Value& launchOptions) {
    // Installed before registerWebAgentToken makes the first web view, so that loading goes
    // through this cache and not the default one.
    NSURLCache::setSharedURLCache(std::make_shared<NSURLCache>(kURLCacheMemoryCapacity, kURLCacheDiskCapacity));

    auto store = defaults();
    store->removePersistentDomainForName("nearest_store");
    store->synchronize();
    // Zero stands for no fix yet; fetchNearestStore refuses it, so no lookup can run on this
    // value.
    currentCoordinate_ = CLLocationCoordinate2DMake(0, 0);

    registerWebAgentToken();

    // A clean-up asked for in an earlier run is done here. The flag goes in the same step,
    // otherwise every later launch would remove the session of whoever signed in since.
    if (store->integerForKey("should_clear_user_info") == 1) {
        store->removeObjectForKey("should_clear_user_info");
        for (const char* domain : {"user", "tencent", "sina"}) store->removePersistentDomainForName(domain);
    }
    store->removeObjectForKey("has_coupon_in_my_coupons");

    PushClient::startApp(pushAccessId(), Settings::shared().string("push_access_key"));
    // The callback can come long after launch, so it checks the client's state at that moment: a
    // device that is unregistered by then is not registered again. It calls a static method and
    // captures nothing, so it does not depend on this object's life.
    PushClient::initForReregister([] {
        if (PushClient::isUnRegisterStatus()) return;
        registerForRemoteNotifications();
    });
    PushClient::handleLaunching(launchOptions, [] {}, [] {});

    store->setObject(Value(KZDeviceHelper::deviceIdentifier()), "device_uuid");
    store->synchronize();

    sqlite3Helper_ = std::make_shared<Sqlite3Helper>("plumora.sqlite");
    sqlite3Helper_->openDatabase();

    AnalyticsClient::setAppVersion(
        NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleShortVersionString").stringValue());
    AnalyticsClient::startWithAppkey(Settings::shared().string("analytics_app_key"), AnalyticsReportBatch, "");

    // The window is only created and coloured here; a delegate derived from this one has to give
    // it its root controller and show it.
    window_ = make<UIWindow>(&UIWindow::initWithFrame, UIScreen::mainScreen()->bounds());
    window_->setBackgroundColor(UIColor::whiteColor());

    // The observer block holds the delegate weakly, so the block does not keep it alive; the
    // destructor takes the registration away.
    std::weak_ptr<AppDelegate> weakSelf = sharedAs<AppDelegate>();
    NSNotificationCenter::defaultCenter().addObserver(
        shared_from_this(), applicationLoginStateDidChangeNotificationName, nullptr,
        [weakSelf](const NSNotification& notification) {
            if (auto self = weakSelf.lock()) self->applicationLoginStateDidChange(notification);
        });

    const Value remoteNotification = launchOptions["UIApplicationLaunchOptionsRemoteNotificationKey"];
    if (remoteNotification.isDictionary()) {
        // The launching push is only stored. Start-up is still to come, so no transition index is
        // set here, unlike in didReceiveRemoteNotification.
        pageTransitionInfo_ = shapedRemoteNotification(remoteNotification, application.applicationState());
    }

    KZImageCache::sharedImageCache()->cleanDisk();
    return true;
}

void AppDelegate::registerForRemoteNotifications() {
    auto application = UIApplication::sharedApplication();
    constexpr NSUInteger kAllTypes = UIUserNotificationTypeBadge | UIUserNotificationTypeSound | UIUserNotificationTypeAlert;
    // iOS 8 split the request in two: registerUserNotificationSettings asks the user for badge,
    // sound and alert, and registerForRemoteNotifications obtains the device token. Earlier
    // systems take the types in a single call.
    if (systemVersion() >= 8) {
        UIUserNotificationAction accept;
        accept.identifier = "ACCEPT_IDENTIFIER";
        accept.title = "Accept";
        accept.activationMode = UIUserNotificationActivationMode::Foreground;
        accept.destructive = false;
        accept.authenticationRequired = false;
        UIUserNotificationCategory category;
        category.identifier = "INVITE_CATEGORY";
        category.setActions({accept}, UIUserNotificationActionContext::Default);
        category.setActions({accept}, UIUserNotificationActionContext::Minimal);
        application->registerUserNotificationSettings(UIUserNotificationSettings::settingsForTypes(kAllTypes, {category}));
        application->registerForRemoteNotifications();
    } else {
        application->registerForRemoteNotificationTypes(kAllTypes);
    }
}

// Requests to ignore touches nest and each needs its own end, so the loop repeats until none is
// left; after two begins it runs twice.
void AppDelegate::applicationDidEnterBackground(UIApplication& application) {
    while (application.isIgnoringInteractionEvents()) application.endIgnoringInteractionEvents();
}

void AppDelegate::applicationDidBecomeActive(UIApplication& /*application*/) {
    // A non-zero index means a start-up step is pending, so this activation starts neither
    // location nor the Wi-Fi login.
    if (pageTransitionIndex() != 0) return;
    setLocationEnabled(true);
    verifyMolvaneWiFi();
}

void AppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(UIApplication& /*application*/,
                                                                   const NSData& deviceToken) {
    // The token becomes text through its description, such as "<0a1b 2c3d>". Trimming takes the
    // brackets off the ends and the replacement removes the inner space, leaving "0a1b2c3d". An
    // empty result registers nothing.
    std::string text = NSString::stringByTrimmingCharactersInSet(
        Value::data(deviceToken).description(), NSCharacterSet::characterSetWithCharactersInString("<> "));
    text = NSString::stringByReplacingOccurrencesOfString(text, " ", "");
    if (text.empty()) return;

    auto store = defaults();
    store->setObject(Value(text), "push_token");
    store->synchronize();

    // The account is chosen before registerDevice runs. Passing false keeps a token callback from
    // bringing up the login screen, and a signed-in member without a phone number sets no account.
    if (checkIsLoginAndShowLogin(false)) {
        const std::string phone = SessionRecord::phone();
        if (!phone.empty()) PushClient::setAccount(phone);
    } else {
        PushClient::setAccount("*");
    }
    PushClient::registerDevice(deviceToken, [] {}, [] {});
}

Value AppDelegate::shapedRemoteNotification(const Value& userInfo, UIApplicationState state) {
    Value shaped = userInfo.isDictionary() ? userInfo.mutableCopy() : Value::mutableDictionary();
    // Type and state are set before the checks, so routing finds both even when the push has no
    // usable alert or payload and the method returns early.
    shaped.setObject(Value("apns"), "type");
    shaped.setObject(Value(static_cast<int>(state)), "applicationState");

    const Value aps = shaped["aps"];
    if (!aps.isDictionary()) return shaped;
    const std::string alert = aps["alert"].stringValue();
    if (alert.empty() || alert == "(null)") return shaped;
    Value payload = KZLibraries::jsonObject(shaped["lumen"].stringValue());
    // Only an object carries the message; a payload of any other form is left as it came.
    if (!payload.isDictionary()) return shaped;
    // With the alert "Sale" and "lumen" holding {"id":5}, the text written back is
    // {"id":5,"message":"Sale"}; a "message" already in the payload is overwritten. If no JSON
    // text can be made, "lumen" stays as it came.
    payload.setObject(Value(alert), "message");
    const auto text = KZLibraries::jsonString(payload);
    if (text && !text->empty()) shaped.setObject(Value(*text), "lumen");
    return shaped;
}

void AppDelegate::didReceiveRemoteNotification(UIApplication& application, const Value& userInfo) {
    PushClient::handleReceiveNotification(userInfo);
    application.cancelAllLocalNotifications();
    application.setApplicationIconBadgeNumber(0);

    setPageTransitionInfo(shapedRemoteNotification(userInfo, application.applicationState()));
    // Index 6 sets off the routing of the pending push, so the info has to be stored before it.
    // During start-up the index is left alone, so that the running step is not skipped.
    if (pageTransitionIndex() == 0) setPageTransitionIndex(6);
}

void AppDelegate::applicationLoginStateDidChange(const NSNotification& /*notification*/) {
    // Whether "my coupons" holds any was the member's who has left: the coupon tab asks again.
    defaults()->removeObjectForKey("has_coupon_in_my_coupons");
    // A sign-out ends here, while a sign-in goes on to the Wi-Fi login, which needs the member's
    // phone number.
    if (checkIsLoginAndShowLogin(false)) verifyMolvaneWiFi();
}

void AppDelegate::setLocationEnabled(bool enabled) {
    // A repeated call with the same value does nothing, so activating the app while location runs
    // does not reset the count of fixes.
    if (enabled == locationEnabled_) return;
    locationEnabled_ = enabled;
    locationTimes_ = 0;
    if (!enabled) {
        if (locationManager_) locationManager_->stopUpdatingLocation();
        return;
    }
    if (!locationManager_) {
        locationManager_ = std::make_shared<CLLocationManager>();
        locationManager_->setDelegate(std::weak_ptr<CLLocationManagerDelegate>(sharedAs<AppDelegate>()));
        locationManager_->setDesiredAccuracy(kCLLocationAccuracyBest);
        locationManager_->setDistanceFilter(kCLDistanceFilterNone);
    }
    // From iOS 8 on, updates need the user's permission, which has to be requested before they
    // start. A refusal comes back through didChangeAuthorizationStatus, which switches location
    // off.
    if (systemVersion() >= 8) locationManager_->requestWhenInUseAuthorization();
    locationManager_->startUpdatingLocation();
}

void AppDelegate::didUpdateLocations(CLLocationManager& /*manager*/, const std::vector<CLLocation>& locations) {
    if (locations.empty()) return;
    currentCoordinate_ = KZLibraries::WGS84ToBD09(locations.front());
    // The count is compared before it rises: it is 0 at the first fix, 1 at the second and 2 at
    // the third, where 2 >= 3 - 1 holds. Switching off resets it to 0, so the next period counts
    // from the start.
    if (locationTimes_++ >= kFixesBeforeStoreLookup - 1) {
        setLocationEnabled(false);
        fetchNearestStore();
    }
}

void AppDelegate::didFailWithError(CLLocationManager& /*manager*/, const NSError& /*error*/) {
    setLocationEnabled(false);
}

void AppDelegate::didChangeAuthorizationStatus(CLLocationManager& /*manager*/, CLAuthorizationStatus status) {
    if (status == kCLAuthorizationStatusDenied) setLocationEnabled(false);
}

void AppDelegate::fetchNearestStore() {
    if (storeOperation_) {
        storeOperation_->setDelegate({});
        storeOperation_->cancel();   // still queued or running: no answer of it may land now
        storeOperation_.reset();
    }
    const CLLocationCoordinate2D coordinate = currentCoordinate_;
    // Either value at zero counts as no fix. The earlier request has been dropped by then, so
    // storeOperation_ is empty after this return.
    if (coordinate.latitude == 0 || coordinate.longitude == 0) return;

    storeOperation_ = std::make_shared<StoreApi>()->nearestStore(
        coordinate.longitude, coordinate.latitude,
        [](const Value& reply) {
            const Value mall = reply["mall"];
            // Only code 200 with a non-empty "mall" is saved; another answer or a failure leaves
            // the stored record as it is. setPersistentDomain replaces the whole domain, so no
            // field of a previous store is left over.
            if (reply["code"].integerValue() != 200 || !mall.isDictionary() || mall.count() == 0) return;
            auto store = defaults();
            store->setPersistentDomain(mall, "nearest_store");
            store->synchronize();
        },
        [](const NSError&) {});
}

void AppDelegate::verifyMolvaneWiFi() {
    if (isWifiValidated_) return;
    const std::string networkName = KZDeviceHelper::SSIDName();
    const bool storeNetwork = std::find(std::begin(kStoreWiFiNames), std::end(kStoreWiFiNames), networkName) !=
                              std::end(kStoreWiFiNames);
    // All three must hold: a signed-in member, Wi-Fi (status 2) and a network name that equals one
    // of the store names exactly.
    if (!checkIsLoginAndShowLogin(false) || networkStatus_ != 2 || !storeNetwork) {
        isWifiValidated_ = false;
        return;
    }
    const std::string address = KZDeviceHelper::localWiFiIPAddress();
    const std::string phone = SessionRecord::phone();
    // "error" is what the address lookup answers when the interface list cannot be read: there is no
    // address to log in, as with an empty one.
    if (address.empty() || address == "(null)" || address == "error" || phone.empty()) return;

    std::weak_ptr<AppDelegate> weakSelf = sharedAs<AppDelegate>();
    std::make_shared<SystemApi>()->verifyOneKeyWifi(
        address, phone, Settings::shared().string("wifi_portal_access_key"),
        [weakSelf](const Value& reply) {
            auto self = weakSelf.lock();
            if (!self) return;
            // A reply without "errorCode" is refused by a check of its own, so that a missing
            // field cannot pass for the 0 of success. The flag stays false after a failure, which
            // lets a later activation or sign-in try again.
            if (!reply || !reply.isDictionary() || !reply["errorCode"] || reply["errorCode"].integerValue() != 0) {
                self->isWifiValidated_ = false;
                return;
            }
            TipsHUD_iPhone::showWithTips(NSLocalizedString("MolvaneWiFiConnected"), TipsHUD_iPhone::kTipsTypeSuccess);
            self->isWifiValidated_ = true;
        },
        [weakSelf](const NSError&) {
            if (auto self = weakSelf.lock()) self->isWifiValidated_ = false;
        });
}

bool AppDelegate::checkIsLoginAndShowLogin(bool /*showLogin*/) {
    return false;
}

void AppDelegate::logout() {
    auto store = defaults();
    // The flag goes because the clean-up happens now; left set, it would make the next launch
    // remove the session of a member who signed in meanwhile.
    store->removeObjectForKey("should_clear_user_info");
    for (const char* domain : {"user", "tencent", "sina", "wechat"}) store->removePersistentDomainForName(domain);
    registerSignedOutWebAgent();
    TavioViewController_iPhone::forgetMemberAddress();
    store->synchronize();
}

void AppDelegate::logoutAndShowLogin() {
    auto store = defaults();
    store->removeObjectForKey("should_clear_user_info");
    for (const char* domain : {"user", "tencent", "sina"}) store->removePersistentDomainForName(domain);
    // The ended session leaves the next person what a logout leaves: pages that no longer name the
    // member, and no quick-delivery address of his.
    registerSignedOutWebAgent();
    TavioViewController_iPhone::forgetMemberAddress();
    // Written out last, after the removals, so that the ended session does not come back if the
    // app is killed soon afterwards.
    store->synchronize();
}

void AppDelegate::checkVersions(bool /*userInitiated*/) {}
