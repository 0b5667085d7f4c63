#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/foundation/Value.h"

// The push-notification client: registers the device with the push service under the app's access
// id and key and an account, and is told of launches and received notifications.
//
// Once started and given its re-registration hook, it calls the hook (on the main queue) so that
// the app registers for remote notifications, unless the device is in its unregistered state. The
// push service here is local (LocalPush); callbacks come on the main queue. Main thread.
class PushClient {
public:
    using Callback = std::function<void()>;

    static void startApp(uint64_t accessId, const std::string& accessKey);
    static void initForReregister(Callback reregister);
    // YES after unRegisterDevice, until a device token is registered again.
    static bool isUnRegisterStatus();
    static void handleLaunching(const Value& launchOptions, Callback successCallback, Callback errorCallback);
    // The account the next device tokens are registered under ("*" for nobody).
    static void setAccount(const std::string& account);
    // Registers under the account set; answers the token as lower-case hexadecimal text. Fails before
    // startApp.
    static std::string registerDevice(const NSData& deviceToken, Callback successCallback, Callback errorCallback);
    static void handleReceiveNotification(const Value& userInfo);
    static void unRegisterDevice(Callback successCallback, Callback errorCallback);
};
