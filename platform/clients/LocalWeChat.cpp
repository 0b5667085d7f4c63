/*
 * Stores how the local WeChat behaves and what the app registered and sent, in one shared state
 * that lives until the program ends.
 */
#include "platform/clients/LocalWeChat.h"

LocalWeChat::State& LocalWeChat::state() {
    static State shared;
    return shared;
}

void LocalWeChat::setInstalled(bool installed) { state().installed = installed; }
void LocalWeChat::setSupportsApi(bool supports) { state().supportsApi = supports; }
void LocalWeChat::setErrCode(int errCode) { state().errCode = errCode; }
void LocalWeChat::setAuthCode(std::string code) { state().authCode = std::move(code); }
// Copies the list only; the requests themselves stay shared with the state.
std::vector<std::shared_ptr<BaseReq>> LocalWeChat::sentRequests() { return state().sent; }
const std::string& LocalWeChat::registeredAppId() { return state().appId; }
const std::string& LocalWeChat::registeredDescription() { return state().description; }
void LocalWeChat::reset() { state() = State(); }
