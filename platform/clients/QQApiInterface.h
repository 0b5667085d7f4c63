#pragma once

#include <memory>

#include "platform/clients/QQApiInterfaceDelegate.h"
#include "platform/clients/SendMessageToQQReq.h"
#include "platform/foundation/NSURL.h"

// Why a share was not sent.
enum QQApiSendResultCode : int {
    QQApiSendSuccess = 0,
    QQApiQQNotInstalled = 1,
    QQApiQQNotSupportApi = 2,
    QQApiMessageTypeInvalid = 3,
    QQApiMessageContentNull = 4,
    QQApiMessageContentInvalid = 5,
    QQApiAppNotRegistered = 6,   // no TencentOAuth was made yet
};

// The QQ share client: shares links to QQ friends or QZone through the QQ application.
//
// QQ answers by opening the app with a URL of the scheme "QQ" and the app id in eight or more
// upper-case hexadecimal digits (see ReturnToApplication); handed to handleOpenURL, it becomes the
// response the delegate hears. Here the local QQ (LocalQQ) answers as it is set. Main thread.
class QQApiInterface {
public:
    static bool isQQInstalled();
    // QQ is recent enough for this client.
    static bool isQQSupportApi();
    static QQApiSendResultCode sendReq(const std::shared_ptr<SendMessageToQQReq>& req);
    static QQApiSendResultCode SendReqToQZone(const std::shared_ptr<SendMessageToQQReq>& req);
    // YES when the URL is QQ's answer; the delegate hears the response before this returns.
    static bool handleOpenURL(const NSURL& url, std::weak_ptr<QQApiInterfaceDelegate> delegate);

private:
    static QQApiSendResultCode send(const std::shared_ptr<SendMessageToQQReq>& req, bool toQZone);
};
