/*
 * Holds the settings that decide how the local QQ answers and the record of what it was asked, all
 * in one shared state. Setters affect later reads only, and a reset restores the defaults and
 * drops the registered app id too.
 */
#include "platform/clients/LocalQQ.h"

#include "platform/clients/TCAPIRequest.h"
#include "platform/foundation/NSString.h"

LocalQQ::State& LocalQQ::state() {
    static State shared;
    return shared;
}

void LocalQQ::setInstalled(bool installed) { state().installed = installed; }
void LocalQQ::setSupportsApi(bool supports) { state().supportsApi = supports; }
void LocalQQ::setLoginAnswer(QQLoginAnswer answer) { state().loginAnswer = answer; }

void LocalQQ::setAccount(std::string accessToken, std::string openId, double expiresIn) {
    state().accessToken = std::move(accessToken);
    state().openId = std::move(openId);
    state().expiresIn = expiresIn;
}

void LocalQQ::setUserInfo(Value userInfo) { state().userInfo = std::move(userInfo); }
void LocalQQ::setShareResult(std::string result) { state().shareResult = std::move(result); }
std::vector<QQAuthorization> LocalQQ::authorizations() { return state().authorizations; }
void LocalQQ::setApiAnswer(QQApiAnswer answer) { state().apiAnswer = std::move(answer); }
std::vector<QQShare> LocalQQ::shares() { return state().shares; }
// The list is a copy, but the requests in it are shared with the state.
std::vector<std::shared_ptr<TCAPIRequest>> LocalQQ::apiRequests() { return state().apiRequests; }
const std::string& LocalQQ::registeredAppId() { return state().appId; }
void LocalQQ::reset() { state() = State(); }

std::string LocalQQ::shareScheme() {
    // The app id in uppercase hexadecimal, padded to at least eight digits: "255" gives
    // QQ000000FF.
    return NSString::stringWithFormat("QQ%08llX", static_cast<unsigned long long>(NSString::longLongValue(state().appId)));
}
