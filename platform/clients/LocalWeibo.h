#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/clients/WBBaseRequest.h"
#include "platform/clients/WBBaseResponse.h"
#include "platform/clients/WBHttpRequest.h"
#include "platform/clients/WeiboUser.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/Value.h"

// The local Weibo application and service that WeiboSDK and WBHttpRequest talk to: whether the
// application is there, how Weibo answers, and what it was asked. Main thread.
class LocalWeibo {
public:
    // Installed, answering with success, until set otherwise.
    static void setInstalled(bool installed);
    // The status code of every answer.
    static void setStatusCode(int statusCode);
    // The account a successful authorisation brings; the token lasts expiresIn seconds.
    static void setAccount(std::string userID, std::string accessToken, double expiresIn = 30 * 24 * 3600);
    // The profile request's answer: a user, or an error.
    static void setUserProfile(std::shared_ptr<WeiboUser> user);
    static void setUserProfileError(std::optional<NSError> error);
    // The answer of a call of an open-interface method.
    static void setOpenAPIAnswer(Value result, std::optional<NSError> error = std::nullopt);

    static std::vector<std::shared_ptr<WBBaseRequest>> sentRequests();
    static std::vector<std::shared_ptr<WBHttpRequest>> httpRequests();
    static const std::string& registeredAppKey();
    static void reset();

private:
    friend class WeiboSDK;
    friend class WBHttpRequest;
    struct State {
        bool installed = true;
        int statusCode = WeiboSDKResponseStatusCodeSuccess;
        std::string userID = "1000000001";
        std::string accessToken = "local-weibo-token";
        double expiresIn = 30 * 24 * 3600;
        std::shared_ptr<WeiboUser> user = defaultUser();
        std::optional<NSError> profileError;
        Value openAPIResult = Value::dictionary();
        std::optional<NSError> openAPIError;
        std::vector<std::shared_ptr<WBBaseRequest>> sent;
        std::vector<std::shared_ptr<WBHttpRequest>> calls;
        std::string appKey;
    };
    static State& state();
    static std::shared_ptr<WeiboUser> defaultUser();
};
