#pragma once

#include <memory>
#include <string>

#include "platform/clients/BaseReq.h"
#include "platform/clients/WXApiDelegate.h"
#include "platform/foundation/NSURL.h"

// The WeChat client: signs the user in, pays and shares through the WeChat application.
//
// A request goes to WeChat, which answers by opening the app with a URL of the registered app id's
// scheme (see ReturnToApplication); handed to handleOpenURL, that URL becomes the response the
// delegate hears. Here the local WeChat (LocalWeChat) answers as it is set. Main thread.
class WXApi {
public:
    static bool registerApp(const std::string& appid, const std::string& appdesc);
    static bool isWXAppInstalled();
    // WeChat is recent enough for this client.
    static bool isWXAppSupportApi();
    // YES when the URL is WeChat's answer; the delegate hears the response before this returns.
    static bool handleOpenURL(const NSURL& url, std::weak_ptr<WXApiDelegate> delegate);
    // A SendAuthReq, PayReq or SendMessageToWXReq. NO, with no answer to come, before registerApp,
    // without WeChat or a recent enough one, and for any other request.
    static bool sendReq(const std::shared_ptr<BaseReq>& req);
};
