/*
 * Runs a QQ sign-in and the calls that need a signed-in session against the shared LocalQQ state.
 * authorize notes the asking session there and queues an answer URL; HandleOpenURL finds that
 * session again, and completeLogin stores the token and tells the delegate. getUserInfo and
 * sendAPIRequest then work until the token expires, with their answers queued on the main queue.
 */
#include "platform/clients/TencentOAuth.h"

#include "platform/clients/APIResponse.h"
#include "platform/clients/LocalQQ.h"
#include "platform/clients/ReturnToApplication.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSString.h"

TencentOAuth::TencentOAuth(std::string appId, std::weak_ptr<TencentSessionDelegate> delegate)
    : delegate_(std::move(delegate)) {
    // Goes through the setter so that LocalQQ learns the id as well.
    setAppId(std::move(appId));
}

void TencentOAuth::setAppId(std::string appId) {
    appId_ = std::move(appId);
    // One id is shared by all sessions, so the last one set decides which URL scheme HandleOpenURL
    // accepts.
    LocalQQ::state().appId = appId_;
}

bool TencentOAuth::isSessionValid() const {
    return !accessToken_.empty() && expirationDate_ && expirationDate_->timeIntervalSinceNow() > 0;
}

bool TencentOAuth::authorize(const std::vector<std::string>& permissions, bool inSafari) {
    auto& qq = LocalQQ::state();
    // The browser route works without QQ installed, but no route works without an app id.
    if (appId_.empty() || (!qq.installed && !inSafari)) return false;
    qq.authorizations.push_back({permissions, inSafari});
    // Weak, so a pending sign-in does not keep the session alive; if it is gone by then, nobody is
    // told.
    std::weak_ptr<TencentOAuth> weak = weak_from_this();
    if (qq.loginAnswer == QQLoginAnswer::NoNetwork) {
        DispatchQueue::main()->async([weak] {
            auto self = weak.lock();
            if (!self) return;
            if (auto delegate = self->sessionDelegate()) delegate->tencentDidNotNetWork();
        });
        // True means only that the sign-in was started; the missing network is reported through
        // the delegate.
        return true;
    }
    // Only one sign-in can be pending: a second authorize takes the place of the first, whose
    // delegate then hears nothing.
    qq.authorizing = weak;
    std::vector<std::pair<std::string, std::string>> items;
    switch (qq.loginAnswer) {
    case QQLoginAnswer::Success:
        items = {{"ret", "0"},
                 {"access_token", qq.accessToken},
                 {"openid", qq.openId},
                 {"expires_in", NSString::stringWithFormat("%f", qq.expiresIn)}};
        break;
    case QQLoginAnswer::Cancel: items = {{"ret", "cancel"}}; break;
    default: items = {{"ret", "fail"}}; break;
    }
    ReturnToApplication::open(ReturnToApplication::makeURL("tencent" + appId_, "auth", items),
                              inSafari ? "com.apple.mobilesafari" : "com.tencent.mqq");
    return true;
}

bool TencentOAuth::getUserInfo() {
    if (!isSessionValid()) return false;
    std::weak_ptr<TencentOAuth> weak = weak_from_this();
    DispatchQueue::main()->async([weak, userInfo = LocalQQ::state().userInfo] {
        auto self = weak.lock();
        if (!self) return;
        APIResponse response;
        response.setJsonResponse(userInfo);
        if (auto delegate = self->sessionDelegate()) delegate->getUserInfoResponse(response);
    });
    return true;
}

bool TencentOAuth::sendAPIRequest(const std::shared_ptr<TCAPIRequest>& request,
                                  std::weak_ptr<TCAPIRequestDelegate> callback) {
    if (!request || !isSessionValid()) return false;
    auto& qq = LocalQQ::state();
    qq.apiRequests.push_back(request);
    // The block owns the request but not the listener or the session, so the answer still arrives
    // if the session has gone, and is dropped if the listener has.
    DispatchQueue::main()->async([request, callback = std::move(callback), answer = qq.apiAnswer] {
        APIResponse response;
        // Lets the listener match the answer to its request when several are under way.
        response.setSeq(request->seq());
        response.setRetCode(answer.retCode);
        response.setDetailRetCode(answer.detailRetCode);
        response.setErrorMsg(answer.errorMsg);
        response.setJsonResponse(answer.jsonResponse);
        if (auto listener = callback.lock()) listener->didResponse(*request, response);
    });
    return true;
}

bool TencentOAuth::iphoneQQInstalled() { return LocalQQ::state().installed; }

bool TencentOAuth::HandleOpenURL(const NSURL& url) {
    auto& qq = LocalQQ::state();
    if (qq.appId.empty() || !ReturnToApplication::hasScheme(url, "tencent" + qq.appId)) return false;
    auto session = qq.authorizing.lock();
    // Cleared before the delegate is called, so a repeated URL cannot complete the sign-in twice
    // and a delegate that calls authorize again does not lose its new entry.
    qq.authorizing.reset();
    if (session && url.host() == "auth") session->completeLogin(url);
    return true;
}

void TencentOAuth::completeLogin(const NSURL& url) {
    auto items = ReturnToApplication::queryItems(url);
    auto delegate = sessionDelegate();
    // A missing "ret" reads as empty and counts as a failure. The delegate gets true for "cancel"
    // and false for anything else, and an earlier token stays in place.
    if (items["ret"] != "0") {
        if (delegate) delegate->tencentDidNotLogin(items["ret"] == "cancel");
        return;
    }
    accessToken_ = items["access_token"];
    openId_ = items["openid"];
    // Counted from the moment the answer is handled: "3600.000000" gives a session that ends an
    // hour from now.
    expirationDate_ = NSDate::dateWithTimeIntervalSinceNow(NSString::doubleValue(items["expires_in"]));
    localAppId_ = appId_;
    // Comes last so that the delegate already finds the new token, open id and expiry in the
    // session.
    if (delegate) delegate->tencentDidLogin();
}
