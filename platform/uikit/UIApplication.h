#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/uikit/UIResponder.h"
#include "platform/uikit/UIUserNotificationSettings.h"

class UIApplicationDelegate;
class UIEvent;
class UIWindow;

enum class UIApplicationState : int { Active = 0, Inactive = 1, Background = 2 };
enum class UIStatusBarStyle : int { Default = 0, LightContent = 1 };
enum class UIStatusBarAnimation : int { None = 0, Fade = 1, Slide = 2 };
enum class UIInterfaceOrientation : int {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeRight = 3,
    LandscapeLeft = 4,
};

extern const std::string UIApplicationDidFinishLaunchingNotification;
extern const std::string UIApplicationDidBecomeActiveNotification;
extern const std::string UIApplicationWillResignActiveNotification;
extern const std::string UIApplicationDidEnterBackgroundNotification;
extern const std::string UIApplicationWillEnterForegroundNotification;
extern const std::string UIApplicationWillTerminateNotification;
extern const std::string UIApplicationDidChangeStatusBarOrientationNotification;

// The one application: its windows (by level), the key window, application-wide touch blocking, its
// state, the URLs it was asked to open, and the status bar. Notifications carry the application as
// their object. Main thread only.
class UIApplication : public UIResponder {
public:
    static const std::shared_ptr<UIApplication>& sharedApplication();

    // Between tests: no windows, no delegate, touches taken, active, nothing opened, default status
    // bar, badge and openable schemes, animations on.
    void reset();

    // The delegate is owned: it lives as long as the application.
    const std::shared_ptr<UIApplicationDelegate>& delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<UIApplicationDelegate> delegate) { delegate_ = std::move(delegate); }
    // Launch: the delegate's didFinishLaunching (and its notification), then the application becomes
    // active.
    bool launchWithOptions(const Value& launchOptions = {});

    // Windows that were shown or made key, lowest level first (in order of arrival within a level).
    std::vector<std::shared_ptr<UIWindow>> windows() const;
    std::shared_ptr<UIWindow> keyWindow() const { return keyWindow_.lock(); }

    // Touch blocking nests: each begin needs its end.
    void beginIgnoringInteractionEvents() { ++ignoringCount_; }
    void endIgnoringInteractionEvents() { if (ignoringCount_ > 0) --ignoringCount_; }
    bool isIgnoringInteractionEvents() const { return ignoringCount_ > 0; }
    // Hands touches to their windows, unless touches are being ignored (then the event is dropped and
    // NO is answered).
    bool sendEvent(UIEvent& event);

    // The end of the run: the delegate hears that the application will terminate, then the world does.
    void terminate();

    // A change posts what the phone posts on the way (resigning active before entering the background,
    // entering the foreground before becoming active).
    UIApplicationState applicationState() const { return state_; }
    void setApplicationState(UIApplicationState state);

    // Opening URLs is recorded; a URL opens when its scheme is among the openable ones (http, https,
    // tel, sms and mailto unless set otherwise).
    bool openURL(const NSURL& url);
    bool canOpenURL(const NSURL& url);
    const std::vector<NSURL>& openedURLs() const { return openedURLs_; }
    // The other direction: a URL by which another application opens this one, handed to the delegate.
    bool deliverOpenURL(const NSURL& url, const std::string& sourceApplication = "", const Value& annotation = {});

    // Push registration. registerForRemoteNotifications asks for a device token: the token set with
    // setRemoteNotificationsDeviceToken (tests, the runner) reaches the delegate on the main queue, or,
    // when none is set, a registration error does. deliverRemoteNotification hands a received push to
    // the delegate.
    void registerForRemoteNotifications();
    // The older way, naming the types of remote notifications at once (UIUserNotificationType bits);
    // the token or the error comes back as above.
    void registerForRemoteNotificationTypes(NSUInteger types);
    NSUInteger enabledRemoteNotificationTypes() const { return remoteNotificationTypes_; }
    // What the user is asked to allow for notifications, with their categories of actions; granted
    // as asked here.
    void registerUserNotificationSettings(UIUserNotificationSettings settings);
    const std::optional<UIUserNotificationSettings>& currentUserNotificationSettings() const {
        return userNotificationSettings_;
    }
    // Notifications the app itself scheduled for later, kept until cancelled.
    void scheduleLocalNotification(const Value& notification) { localNotifications_.push_back(notification); }
    const std::vector<Value>& scheduledLocalNotifications() const { return localNotifications_; }
    void cancelAllLocalNotifications() { localNotifications_.clear(); }
    void setRemoteNotificationsDeviceToken(std::optional<NSData> token) { deviceToken_ = std::move(token); }
    bool isRegisteredForRemoteNotifications() const { return registeredForRemoteNotifications_; }
    void deliverRemoteNotification(const Value& userInfo);
    const std::vector<NSURL>& queriedURLs() const { return queriedURLs_; }
    void setOpenableSchemes(std::set<std::string> schemes) { openableSchemes_ = std::move(schemes); }

    bool isNetworkActivityIndicatorVisible() const { return networkActivityIndicatorVisible_; }
    void setNetworkActivityIndicatorVisible(bool visible) { networkActivityIndicatorVisible_ = visible; }
    NSInteger applicationIconBadgeNumber() const { return badgeNumber_; }
    void setApplicationIconBadgeNumber(NSInteger number) { badgeNumber_ = number; }
    UIStatusBarStyle statusBarStyle() const { return statusBarStyle_; }
    void setStatusBarStyle(UIStatusBarStyle style, bool animated = false);
    bool isStatusBarHidden() const { return statusBarHidden_; }
    void setStatusBarHidden(bool hidden, UIStatusBarAnimation animation = UIStatusBarAnimation::None);
    // 20 points high across the screen; empty while hidden.
    CGRect statusBarFrame() const;
    UIInterfaceOrientation statusBarOrientation() const { return statusBarOrientation_; }
    void setStatusBarOrientation(UIInterfaceOrientation orientation);

    // The delegate, when it is a responder.
    std::shared_ptr<UIResponder> nextResponder() const override;

private:
    friend class UIWindow;
    void addWindow(const std::shared_ptr<UIWindow>& window);
    void setKeyWindow(const std::shared_ptr<UIWindow>& window) { keyWindow_ = window; }
    void post(const std::string& name);
    bool isOpenable(const NSURL& url) const;

    std::shared_ptr<UIApplicationDelegate> delegate_;
    std::optional<NSData> deviceToken_;
    bool registeredForRemoteNotifications_ = false;
    NSUInteger remoteNotificationTypes_ = 0;
    std::optional<UIUserNotificationSettings> userNotificationSettings_;
    std::vector<Value> localNotifications_;
    std::vector<std::weak_ptr<UIWindow>> windows_;
    std::weak_ptr<UIWindow> keyWindow_;
    int ignoringCount_ = 0;
    UIApplicationState state_ = UIApplicationState::Active;
    std::vector<NSURL> openedURLs_;
    std::vector<NSURL> queriedURLs_;
    std::set<std::string> openableSchemes_ = {"http", "https", "tel", "sms", "mailto"};
    bool networkActivityIndicatorVisible_ = false;
    NSInteger badgeNumber_ = 0;
    UIStatusBarStyle statusBarStyle_ = UIStatusBarStyle::Default;
    bool statusBarHidden_ = false;
    UIInterfaceOrientation statusBarOrientation_ = UIInterfaceOrientation::Portrait;
};
