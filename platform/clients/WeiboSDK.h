#pragma once

#include <memory>
#include <string>

#include "platform/clients/WBBaseRequest.h"
#include "platform/clients/WeiboSDKDelegate.h"
#include "platform/foundation/NSURL.h"

// The Weibo client: authorises the app and posts messages through the Weibo application (or, for an
// authorisation, Weibo's page when the application is missing).
//
// Weibo answers by opening the app with a URL of the scheme "wb<app key>" (see ReturnToApplication);
// handed to handleOpenURL, it becomes the response the delegate hears. Here the local Weibo
// (LocalWeibo) answers as it is set. Main thread.
class WeiboSDK {
public:
    static bool registerApp(const std::string& appKey);
    static bool isWeiboAppInstalled();
    // YES when the URL is Weibo's answer; the delegate hears the response before this returns.
    static bool handleOpenURL(const NSURL& url, std::weak_ptr<WeiboSDKDelegate> delegate);
    // A WBAuthorizeRequest, or a WBSendMessageToWeiboRequest while the application is there. NO, with
    // no answer to come, before registerApp and for anything else.
    static bool sendRequest(const std::shared_ptr<WBBaseRequest>& request);
};
