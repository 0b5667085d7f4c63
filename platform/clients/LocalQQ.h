#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/clients/SendMessageToQQReq.h"
#include "platform/foundation/Value.h"

class TCAPIRequest;
class TencentOAuth;

// How the user answers QQ's sign-in.
enum class QQLoginAnswer { Success, Cancel, Failure, NoNetwork };

struct QQAuthorization {
    std::vector<std::string> permissions;
    bool inSafari = false;
};

// How QQ's open interface answers a TCAPIRequest.
struct QQApiAnswer {
    int retCode = 0;
    int detailRetCode = 0;
    std::string errorMsg;
    Value jsonResponse = Value::dictionary({{"ret", 0}});
};

struct QQShare {
    std::shared_ptr<SendMessageToQQReq> request;
    bool toQZone = false;
};

// The local QQ application and service that TencentOAuth and QQApiInterface talk to: whether QQ is
// there, how it answers, and what it was asked. Main thread.
class LocalQQ {
public:
    // Installed and recent enough, signing in, a share going through, until set otherwise.
    static void setInstalled(bool installed);
    static void setSupportsApi(bool supports);
    static void setLoginAnswer(QQLoginAnswer answer);
    // The account a successful sign-in brings; the token lasts expiresIn seconds.
    static void setAccount(std::string accessToken, std::string openId, double expiresIn = 90 * 24 * 3600);
    // The profile's JSON object.
    static void setUserInfo(Value userInfo);
    static void setShareResult(std::string result);
    static void setApiAnswer(QQApiAnswer answer);

    static std::vector<QQAuthorization> authorizations();
    static std::vector<QQShare> shares();
    static std::vector<std::shared_ptr<TCAPIRequest>> apiRequests();
    static const std::string& registeredAppId();
    static void reset();

private:
    friend class TencentOAuth;
    friend class QQApiInterface;
    struct State {
        bool installed = true;
        bool supportsApi = true;
        QQLoginAnswer loginAnswer = QQLoginAnswer::Success;
        std::string accessToken = "local-qq-token";
        std::string openId = "local-qq-openid";
        double expiresIn = 90 * 24 * 3600;
        Value userInfo = Value::dictionary({{"ret", 0}});
        std::string shareResult = "0";
        std::vector<QQAuthorization> authorizations;
        std::vector<QQShare> shares;
        QQApiAnswer apiAnswer;
        std::vector<std::shared_ptr<TCAPIRequest>> apiRequests;
        std::string appId;
        std::weak_ptr<TencentOAuth> authorizing;   // the session waiting for QQ's answer
    };
    static State& state();
    // The scheme QQ's share answers come back with.
    static std::string shareScheme();
};
