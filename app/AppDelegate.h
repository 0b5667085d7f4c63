#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/device/CLLocation.h"
#include "platform/device/CLLocationManagerDelegate.h"
#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIApplicationDelegate.h"
#include "platform/uikit/UIResponder.h"

class CLLocationManager;
class KZRequestOperation;
struct NSNotification;
class Sqlite3Helper;
class UIView;
class UIWindow;

// Posted (without an object) whenever a member signs in or out.
extern const std::string applicationLoginStateDidChangeNotificationName;

// The application's delegate and the one place every screen and service reaches for shared state:
// the window, the network status, the location fix, the database, the server clock, the shopping
// mode, the version record and the pending page transition. The concrete delegate of the running
// app derives from this class and overrides the virtual operations; here they do the base part only.
// Main thread only.
class AppDelegate : public UIResponder, public UIApplicationDelegate, public CLLocationManagerDelegate {
public:
    // The shared application's delegate, when it is one of these; nullptr otherwise.
    static std::shared_ptr<AppDelegate> sharedAppDelegate();

    // Stops what could still call back: the nearest-store request, location updates, the database.
    ~AppDelegate() override;

    // The launch work every delegate of the app does: URL cache, the nearest store of the last run
    // dropped, the web agent token, a pending session clean-up, the push and analytics clients, the
    // device identifier, the database, the window, the login-state observation and a push that
    // launched the app kept as the pending transition. Answers YES.
    bool didFinishLaunchingWithOptions(UIApplication& application, const Value& launchOptions) override;
    // Whatever blocked touches ends with the move to the background.
    void applicationDidEnterBackground(UIApplication& application) override;
    // Location and the free Wi-Fi login, once start-up is over.
    void applicationDidBecomeActive(UIApplication& application) override;
    void didRegisterForRemoteNotificationsWithDeviceToken(UIApplication& application, const NSData& deviceToken) override;
    // The push becomes the pending transition; routed at once when start-up is over.
    void didReceiveRemoteNotification(UIApplication& application, const Value& userInfo) override;
    void applicationLoginStateDidChange(const NSNotification& notification);

    // A received push as start-up and push routing read it: a mutable copy with "type" "apns", the
    // application's state under "applicationState" and the alert text merged into the JSON text under
    // "lumen" as its "message".
    static Value shapedRemoteNotification(const Value& userInfo, UIApplicationState state);

    const std::shared_ptr<UIWindow>& window() const { return window_; }
    void setWindow(std::shared_ptr<UIWindow> window) { window_ = std::move(window); }

    // 0 not reachable, 1 mobile data, 2 Wi-Fi. Written from the network monitor's queue as well.
    NSInteger networkStatus() const { return networkStatus_; }
    void setNetworkStatus(NSInteger status) { networkStatus_ = status; }

    // The latest location fix in BD-09; (0, 0) until the first one.
    CLLocationCoordinate2D currentCoordinate() const { return currentCoordinate_; }

    // Location updates run while enabled; the third fix switches them off and asks for the store
    // nearest to it.
    bool locationEnabled() const { return locationEnabled_; }
    void setLocationEnabled(bool enabled);
    // Keeps the store nearest the current coordinate as the persistent domain "nearest_store".
    void fetchNearestStore();
    // Logs the signed-in member in to the store's free Wi-Fi when the device joined it, once while
    // Wi-Fi stays up.
    void verifyMolvaneWiFi();
    bool isWifiValidated() const { return isWifiValidated_; }

    void didUpdateLocations(CLLocationManager& manager, const std::vector<CLLocation>& locations) override;
    void didFailWithError(CLLocationManager& manager, const NSError& error) override;
    void didChangeAuthorizationStatus(CLLocationManager& manager, CLAuthorizationStatus status) override;
    const std::shared_ptr<CLLocationManager>& locationManager() const { return locationManager_; }
    const std::shared_ptr<KZRequestOperation>& storeOperation() const { return storeOperation_; }

    const std::shared_ptr<Sqlite3Helper>& sqlite3Helper() const { return sqlite3Helper_; }
    void setSqlite3Helper(std::shared_ptr<Sqlite3Helper> helper) { sqlite3Helper_ = std::move(helper); }

    // Nothing creates the floating cart overlay, so screens that show or hide it find it empty.
    const std::shared_ptr<UIView>& overLayerView() const { return overLayerView_; }
    void setOverLayerView(std::shared_ptr<UIView> view) { overLayerView_ = std::move(view); }

    // Server clock, seconds since 1970; 0 until a reply carried a usable "timestamp".
    double timeInterval() const { return timeInterval_; }
    void setTimeInterval(double seconds) { timeInterval_ = seconds; }

    // Shopping mode: 0 at launch, 1 mall, 2 quick delivery.
    NSInteger goodsSourceType() const { return goodsSourceType_; }
    void setGoodsSourceType(NSInteger type) { goodsSourceType_ = type; }

    // A shaped push or a special-link record waiting to be routed.
    const Value& pageTransitionInfo() const { return pageTransitionInfo_; }
    void setPageTransitionInfo(Value info) { pageTransitionInfo_ = std::move(info); }

    // Start-up step 1 to 6, 0 when idle. The running app's delegate drives its start-up chain from
    // here; the base only stores.
    NSInteger pageTransitionIndex() const { return pageTransitionIndex_; }
    virtual void setPageTransitionIndex(NSInteger index) { pageTransitionIndex_ = index; }

    // The last version record a reply carried. A copy is kept, so the reply's owner may change its
    // dictionary afterwards.
    const Value& versionInfo() const { return versionInfo_; }
    virtual void setVersionInfo(const Value& info) { versionInfo_ = info.copy(); }

    // {"cart_num_store", "cart_num_mall"} of the last successful reply. The cart counts belong to the
    // running app's delegate, which keeps them for the tab badge; the request pipeline hands them to
    // whatever delegate is installed, so the base declares them and only stores.
    const Value& cartNumInfo() const { return cartNumInfo_; }
    virtual void setCartNumInfo(const Value& info) { cartNumInfo_ = info; }

    // Whether a member is signed in; asked with YES, the running app presents login when nobody is.
    // The base knows no session and answers NO.
    virtual bool checkIsLoginAndShowLogin(bool showLogin);
    // Ends the session: the stored session and the outside logins go, the web agent token falls back
    // to the signed-out one, and a quick-delivery address of the member's own is forgotten.
    virtual void logout();
    virtual void showLogin() {}
    // Ends the session after the server declared it expired, as logout does except that WeChat's
    // login stays.
    virtual void logoutAndShowLogin();
    virtual void checkVersions(bool userInitiated);

protected:
    void setCurrentCoordinate(CLLocationCoordinate2D coordinate) { currentCoordinate_ = coordinate; }
    // Cleared from the network monitor's queue when Wi-Fi goes.
    void setWifiValidated(bool validated) { isWifiValidated_ = validated; }

    // The push client's call for a new registration with the push service.
    static void registerForRemoteNotifications();

private:
    std::shared_ptr<UIWindow> window_;
    std::atomic<NSInteger> networkStatus_ = 0;
    CLLocationCoordinate2D currentCoordinate_{};
    bool locationEnabled_ = false;
    std::shared_ptr<CLLocationManager> locationManager_;
    NSInteger locationTimes_ = 0;
    std::shared_ptr<KZRequestOperation> storeOperation_;
    std::atomic<bool> isWifiValidated_ = false;
    std::shared_ptr<Sqlite3Helper> sqlite3Helper_;
    std::shared_ptr<UIView> overLayerView_;
    double timeInterval_ = 0;
    NSInteger goodsSourceType_ = 0;
    Value pageTransitionInfo_;
    NSInteger pageTransitionIndex_ = 0;
    Value versionInfo_;
    Value cartNumInfo_;
};
