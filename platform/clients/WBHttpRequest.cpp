/*
 * Answers calls of Weibo's open interface from the settings of the local Weibo. Both factories
 * build a request, add it to the shared list of calls and queue one block that gives the handler
 * its answer. That block holds the request, which therefore lives until the handler has run even
 * if the caller drops it.
 */
#include "platform/clients/WBHttpRequest.h"

#include "platform/clients/LocalWeibo.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Settings.h"

namespace {

std::shared_ptr<DispatchQueue> orMain(std::shared_ptr<DispatchQueue> queue) { return queue ? queue : DispatchQueue::main(); }

}  // namespace

std::shared_ptr<WBHttpRequest> WBHttpRequest::requestWithURL(const std::string& url, const std::string& httpMethod,
                                                             Value params, std::shared_ptr<DispatchQueue> queue,
                                                             Handler handler) {
    auto request = std::make_shared<WBHttpRequest>(url, httpMethod, params.copy());
    auto& weibo = LocalWeibo::state();
    weibo.calls.push_back(request);
    // Result and error are captured at the call, so a change to the local Weibo affects later
    // calls only.
    orMain(std::move(queue))->async([request, handler = std::move(handler), result = weibo.openAPIResult,
                                     error = weibo.openAPIError] {
        // An error wins over a configured result: the handler then gets an empty Value.
        if (handler) handler(*request, error ? Value() : result, error);
    });
    return request;
}

std::shared_ptr<WBHttpRequest> WBHttpRequest::requestForUserProfile(const std::string& userID, const std::string& accessToken,
                                                                    Value otherProperties,
                                                                    std::shared_ptr<DispatchQueue> queue,
                                                                    UserProfileHandler handler) {
    // Anything but a dictionary counts as no extra properties.
    Value params = otherProperties.isDictionary() ? otherProperties.mutableCopy() : Value::mutableDictionary();
    // Set after the copy, so these two replace entries of the same names in otherProperties.
    params.setObject(userID, "uid");
    params.setObject(accessToken, "access_token");
    auto request = std::make_shared<WBHttpRequest>(Settings::shared().string("weibo_open_api_base_url") + "/2/users/show.json",
                                                   "GET", params.copy());
    auto& weibo = LocalWeibo::state();
    weibo.calls.push_back(request);
    orMain(std::move(queue))->async([request, handler = std::move(handler), user = weibo.user, error = weibo.profileError] {
        if (handler) handler(*request, error ? nullptr : user, error);
    });
    return request;
}
