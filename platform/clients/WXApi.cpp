/*
 * Plays WeChat's part in sign-in, payment and sharing from the state in LocalWeChat. registerApp
 * must come first, as its app id is the scheme of the answers. sendReq builds the answer URL for
 * the kind of request, records the request and opens the URL; in handleOpenURL the URL's host
 * picks the response type.
 */
#include "platform/clients/WXApi.h"

#include <optional>

#include "platform/clients/LocalWeChat.h"
#include "platform/clients/PayReq.h"
#include "platform/clients/PayResp.h"
#include "platform/clients/ReturnToApplication.h"
#include "platform/clients/SendAuthReq.h"
#include "platform/clients/SendAuthResp.h"
#include "platform/clients/SendMessageToWXReq.h"
#include "platform/clients/SendMessageToWXResp.h"
#include "platform/foundation/NSString.h"

bool WXApi::registerApp(const std::string& appid, const std::string& appdesc) {
    if (appid.empty()) return false;
    LocalWeChat::state().appId = appid;
    LocalWeChat::state().description = appdesc;
    return true;
}

bool WXApi::isWXAppInstalled() { return LocalWeChat::state().installed; }

bool WXApi::isWXAppSupportApi() { return LocalWeChat::state().installed && LocalWeChat::state().supportsApi; }

bool WXApi::sendReq(const std::shared_ptr<BaseReq>& req) {
    auto& weChat = LocalWeChat::state();
    if (weChat.appId.empty() || !isWXAppSupportApi() || !req) return false;
    const std::string ret = std::to_string(weChat.errCode);
    std::optional<NSURL> answer;
    if (auto auth = std::dynamic_pointer_cast<SendAuthReq>(req)) {
        // A sign-in that didn't succeed comes back with an empty code, and ret tells why.
        const std::string code = weChat.errCode == WXSuccess ? weChat.authCode : "";
        answer = ReturnToApplication::makeURL(weChat.appId, "oauth", {{"code", code}, {"state", auth->state()}, {"ret", ret}});
    } else if (std::dynamic_pointer_cast<PayReq>(req)) {
        answer = ReturnToApplication::makeURL(weChat.appId, "pay", {{"returnKey", ""}, {"ret", ret}});
    } else if (std::dynamic_pointer_cast<SendMessageToWXReq>(req)) {
        answer = ReturnToApplication::makeURL(weChat.appId, "sendmessage", {{"ret", ret}});
    } else {
        // Leaves before the request is recorded or anything is opened.
        return false;
    }
    weChat.sent.push_back(req);
    ReturnToApplication::open(*answer, "com.tencent.xin");
    return true;
}

bool WXApi::handleOpenURL(const NSURL& url, std::weak_ptr<WXApiDelegate> delegate) {
    const auto& appId = LocalWeChat::state().appId;
    // A URL of another scheme gives false, so the caller can offer it to another client.
    if (appId.empty() || !ReturnToApplication::hasScheme(url, appId)) return false;
    auto items = ReturnToApplication::queryItems(url);
    // The number sendReq wrote as text: an errCode of -2 travels as ret "-2" and is read back as
    // -2.
    const int errCode = NSString::intValue(items["ret"]);
    std::unique_ptr<BaseResp> resp;
    if (url.host() == "oauth") {
        auto auth = std::make_unique<SendAuthResp>();
        auth->setCode(items["code"]);
        auth->setState(items["state"]);
        resp = std::move(auth);
    } else if (url.host() == "pay") {
        auto pay = std::make_unique<PayResp>();
        pay->setReturnKey(items["returnKey"]);
        resp = std::move(pay);
    } else if (url.host() == "sendmessage") {
        resp = std::make_unique<SendMessageToWXResp>();
    } else {
        return true;   // WeChat's, but nothing to answer
    }
    resp->setErrCode(errCode);
    // The response is destroyed when this function returns, so the delegate must copy what it
    // wants to keep. With the delegate gone the URL still counts as handled.
    if (auto listener = delegate.lock()) listener->onResp(*resp);
    return true;
}
