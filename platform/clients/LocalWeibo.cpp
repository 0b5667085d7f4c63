/*
 * Keeps one shared record of how the local Weibo answers and what it was asked. The setters write
 * the answers into it, WeiboSDK and WBHttpRequest reach it as friends, and the list getters return
 * copies, which do not grow with later requests.
 */
#include "platform/clients/LocalWeibo.h"

LocalWeibo::State& LocalWeibo::state() {
    static State shared;
    return shared;
}

std::shared_ptr<WeiboUser> LocalWeibo::defaultUser() {
    auto user = std::make_shared<WeiboUser>();
    user->setUserID("1000000001");
    user->setScreenName("weibo");
    user->setGender("n");
    return user;
}

void LocalWeibo::setInstalled(bool installed) { state().installed = installed; }
void LocalWeibo::setStatusCode(int statusCode) { state().statusCode = statusCode; }

void LocalWeibo::setAccount(std::string userID, std::string accessToken, double expiresIn) {
    state().userID = std::move(userID);
    state().accessToken = std::move(accessToken);
    state().expiresIn = expiresIn;
}

void LocalWeibo::setUserProfile(std::shared_ptr<WeiboUser> user) { state().user = std::move(user); }
void LocalWeibo::setUserProfileError(std::optional<NSError> error) { state().profileError = std::move(error); }

// Replaces both halves of the answer: a call that leaves the error out also clears one set
// earlier.
void LocalWeibo::setOpenAPIAnswer(Value result, std::optional<NSError> error) {
    state().openAPIResult = std::move(result);
    state().openAPIError = std::move(error);
}

std::vector<std::shared_ptr<WBBaseRequest>> LocalWeibo::sentRequests() { return state().sent; }
std::vector<std::shared_ptr<WBHttpRequest>> LocalWeibo::httpRequests() { return state().calls; }
const std::string& LocalWeibo::registeredAppKey() { return state().appKey; }
// A fresh State brings back the member defaults and drops the recorded requests and app key.
void LocalWeibo::reset() { state() = State(); }
