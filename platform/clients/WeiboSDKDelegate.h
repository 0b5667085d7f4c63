#pragma once

class WBBaseRequest;
class WBBaseResponse;

// Hears what Weibo brings back with the URL handed to WeiboSDK::handleOpenURL, during that call.
class WeiboSDKDelegate {
public:
    virtual ~WeiboSDKDelegate() = default;
    virtual void didReceiveWeiboRequest(WBBaseRequest& /*request*/) {}
    // A WBAuthorizeResponse or WBSendMessageToWeiboResponse, after the request of that kind.
    virtual void didReceiveWeiboResponse(WBBaseResponse& /*response*/) {}
};
