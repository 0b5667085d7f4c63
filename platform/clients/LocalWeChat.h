#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/clients/BaseReq.h"
#include "platform/clients/BaseResp.h"

// The local WeChat application that WXApi talks to: whether it is there, how it answers, and what
// it was sent. Main thread.
class LocalWeChat {
public:
    // Installed and recent enough until set otherwise.
    static void setInstalled(bool installed);
    static void setSupportsApi(bool supports);
    // The error code of every answer: WXSuccess until set otherwise.
    static void setErrCode(int errCode);
    // The authorisation code a successful sign-in brings.
    static void setAuthCode(std::string code);

    static std::vector<std::shared_ptr<BaseReq>> sentRequests();
    static const std::string& registeredAppId();
    static const std::string& registeredDescription();
    static void reset();

private:
    friend class WXApi;
    struct State {
        bool installed = true;
        bool supportsApi = true;
        int errCode = WXSuccess;
        std::string authCode = "local-wechat-code";
        std::vector<std::shared_ptr<BaseReq>> sent;
        std::string appId;
        std::string description;
    };
    static State& state();
};
