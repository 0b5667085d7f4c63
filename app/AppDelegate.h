#pragma once

#include <memory>

#include "platform/device/CLLocation.h"
#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIApplicationDelegate.h"
#include "platform/uikit/UIResponder.h"

class Sqlite3Helper;
class UIView;
class UIWindow;

// The application's delegate and the one place every screen and service reaches for shared state:
// the window, the network status, the location fix, the database, the server clock, the shopping
// mode, the version record and the pending page transition. The concrete delegate of the running
// app derives from this class and overrides the virtual operations; here they do the base part only.
// Main thread only.
class AppDelegate : public UIResponder, public UIApplicationDelegate {
public:
    // The shared application's delegate, when it is one of these; nullptr otherwise.
    static std::shared_ptr<AppDelegate> sharedAppDelegate();

    ~AppDelegate() override = default;

    const std::shared_ptr<UIWindow>& window() const { return window_; }
    void setWindow(std::shared_ptr<UIWindow> window) { window_ = std::move(window); }

    // 0 not reachable, 1 mobile data, 2 Wi-Fi.
    NSInteger networkStatus() const { return networkStatus_; }
    void setNetworkStatus(NSInteger status) { networkStatus_ = status; }

    // The latest location fix in BD-09; (0, 0) until the first one.
    CLLocationCoordinate2D currentCoordinate() const { return currentCoordinate_; }

    bool locationEnabled() const { return locationEnabled_; }
    void setLocationEnabled(bool enabled) { locationEnabled_ = enabled; }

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
    // Ends the session: the stored session and the outside logins go, and the web agent token falls
    // back to the signed-out one.
    virtual void logout();
    virtual void showLogin() {}
    // Ends the session after the server declared it expired; the web agent token stays until the
    // next logout or launch.
    virtual void logoutAndShowLogin();
    virtual void checkVersions(bool userInitiated);

protected:
    void setCurrentCoordinate(CLLocationCoordinate2D coordinate) { currentCoordinate_ = coordinate; }

private:
    std::shared_ptr<UIWindow> window_;
    NSInteger networkStatus_ = 0;
    CLLocationCoordinate2D currentCoordinate_{};
    bool locationEnabled_ = false;
    std::shared_ptr<Sqlite3Helper> sqlite3Helper_;
    std::shared_ptr<UIView> overLayerView_;
    double timeInterval_ = 0;
    NSInteger goodsSourceType_ = 0;
    Value pageTransitionInfo_;
    NSInteger pageTransitionIndex_ = 0;
    Value versionInfo_;
    Value cartNumInfo_;
};
