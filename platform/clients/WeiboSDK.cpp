/*
 * Plays Weibo's part in authorising and posting from the state in LocalWeibo. After registerApp,
 * sendRequest turns the configured status into an answer URL, records the request and opens the
 * URL. handleOpenURL reads that URL back: its host picks the response type, and the delegate hears
 * the response during the call.
 */
#include "platform/clients/WeiboSDK.h"

#include "platform/clients/LocalWeibo.h"
#include "platform/clients/ReturnToApplication.h"
#include "platform/clients/WBAuthorizeRequest.h"
#include "platform/clients/WBAuthorizeResponse.h"
#include "platform/clients/WBSendMessageToWeiboRequest.h"
#include "platform/clients/WBSendMessageToWeiboResponse.h"
#include "platform/foundation/NSString.h"

namespace {

// App key "123" gives "wb123". Sending and receiving both use this, so the schemes they build and
// accept stay the same.
std::string schemeFor(const std::string& appKey) { return "wb" + appKey; }

}  // namespace

bool WeiboSDK::registerApp(const std::string& appKey) {
    if (appKey.empty()) return false;
    LocalWeibo::state().appKey = appKey;
    return true;
}

bool WeiboSDK::isWeiboAppInstalled() { return LocalWeibo::state().installed; }

bool WeiboSDK::sendRequest(const std::shared_ptr<WBBaseRequest>& request) {
    auto& weibo = LocalWeibo::state();
    if (weibo.appKey.empty() || !request) return false;
    const std::string status = std::to_string(weibo.statusCode);
    const bool success = weibo.statusCode == WeiboSDKResponseStatusCodeSuccess;
    std::optional<NSURL> answer;
    if (std::dynamic_pointer_cast<WBAuthorizeRequest>(request)) {
        std::vector<std::pair<std::string, std::string>> items = {{"statusCode", status}};
        // Without success the answer carries the status alone, and handleOpenURL leaves the expiry
        // date unset.
        if (success) {
            items.insert(items.end(), {{"uid", weibo.userID},
                                       {"access_token", weibo.accessToken},
                                       {"expires_in", NSString::stringWithFormat("%f", weibo.expiresIn)}});
        }
        answer = ReturnToApplication::makeURL(schemeFor(weibo.appKey), "auth", items);
    } else if (std::dynamic_pointer_cast<WBSendMessageToWeiboRequest>(request) && weibo.installed) {
        // Posting needs the application itself. Without it a post falls through to the refusal
        // below, while an authorisation can still go by the browser.
        answer = ReturnToApplication::makeURL(schemeFor(weibo.appKey), "send", {{"statusCode", status}});
    } else {
        return false;
    }
    weibo.sent.push_back(request);
    ReturnToApplication::open(*answer, weibo.installed ? "com.sina.weibo" : "com.apple.mobilesafari");
    return true;
}

bool WeiboSDK::handleOpenURL(const NSURL& url, std::weak_ptr<WeiboSDKDelegate> delegate) {
    const auto& appKey = LocalWeibo::state().appKey;
    if (appKey.empty() || !ReturnToApplication::hasScheme(url, schemeFor(appKey))) return false;
    auto items = ReturnToApplication::queryItems(url);
    std::unique_ptr<WBBaseResponse> response;
    if (url.host() == "auth") {
        auto auth = std::make_unique<WBAuthorizeResponse>();
        auth->setUserID(items["uid"]);
        auth->setAccessToken(items["access_token"]);
        // The value counts seconds from now, so "3600.000000" gives a date one hour after the
        // answer is handled, not after it was sent.
        if (items.contains("expires_in"))
            auth->setExpirationDate(NSDate::dateWithTimeIntervalSinceNow(NSString::doubleValue(items["expires_in"])));
        response = std::move(auth);
    } else if (url.host() == "send") {
        response = std::make_unique<WBSendMessageToWeiboResponse>();
    } else {
        return true;   // Weibo's, but nothing to answer
    }
    response->setStatusCode(NSString::intValue(items["statusCode"]));
    // The response lives only for this call; a delegate must copy what it keeps.
    if (auto listener = delegate.lock()) listener->didReceiveWeiboResponse(*response);
    return true;
}
