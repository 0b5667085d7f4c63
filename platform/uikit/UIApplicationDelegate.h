#pragma once

#include <functional>
#include <string>

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/Value.h"

class UIApplication;

// The application's delegate: told of launch and of each change of the application's state, before
// the matching notification is posted.
class UIApplicationDelegate {
public:
    virtual ~UIApplicationDelegate() = default;
    virtual bool didFinishLaunchingWithOptions(UIApplication&, const Value& /*launchOptions*/) { return true; }
    virtual void applicationDidBecomeActive(UIApplication&) {}
    virtual void applicationWillResignActive(UIApplication&) {}
    virtual void applicationDidEnterBackground(UIApplication&) {}
    virtual void applicationWillEnterForeground(UIApplication&) {}
    virtual void applicationWillTerminate(UIApplication&) {}

    // Another application (a payment or social client, a web page) opens this one with a URL.
    // The answer says whether the URL was handled.
    virtual bool openURL(UIApplication&, const NSURL& /*url*/, const std::string& /*sourceApplication*/,
                         const Value& /*annotation*/) { return false; }

    // Push: the device token once registration succeeds or the error when it fails, each received
    // notification, and the action buttons of a notification.
    virtual void didRegisterForRemoteNotificationsWithDeviceToken(UIApplication&, const NSData& /*deviceToken*/) {}
    virtual void didFailToRegisterForRemoteNotificationsWithError(UIApplication&, const NSError& /*error*/) {}
    virtual void didReceiveRemoteNotification(UIApplication&, const Value& /*userInfo*/) {}
    virtual void handleActionWithIdentifier(UIApplication&, const std::string& /*identifier*/,
                                            const Value& /*userInfo*/, std::function<void()> completionHandler) {
        if (completionHandler) completionHandler();
    }
};
