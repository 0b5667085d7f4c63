#pragma once

class BaseReq;
class BaseResp;

// Hears what WeChat brings back with the URL handed to WXApi::handleOpenURL, during that call.
class WXApiDelegate {
public:
    virtual ~WXApiDelegate() = default;
    virtual void onReq(BaseReq& /*req*/) {}
    // A SendAuthResp, PayResp or SendMessageToWXResp, after the request of that kind.
    virtual void onResp(BaseResp& /*resp*/) {}
};
