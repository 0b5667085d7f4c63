#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/clients/WeiboUser.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/Value.h"

class DispatchQueue;

// A call of Weibo's open interface: a method of it with parameters (posting a status with a picture
// address), or an account's profile.
//
// Here the local Weibo (LocalWeibo) answers as it is set and keeps every call. The handler runs once
// on the given queue, the main queue when none is given.
class WBHttpRequest : public std::enable_shared_from_this<WBHttpRequest> {
public:
    using Handler = std::function<void(WBHttpRequest& request, const Value& result, const std::optional<NSError>& error)>;
    using UserProfileHandler = std::function<void(WBHttpRequest& request, const std::shared_ptr<WeiboUser>& user,
                                                  const std::optional<NSError>& error)>;

    static std::shared_ptr<WBHttpRequest> requestWithURL(const std::string& url, const std::string& httpMethod,
                                                         Value params, std::shared_ptr<DispatchQueue> queue,
                                                         Handler handler);
    // The request's parameters hold "uid", "access_token" and the other properties.
    static std::shared_ptr<WBHttpRequest> requestForUserProfile(const std::string& userID, const std::string& accessToken,
                                                                Value otherProperties, std::shared_ptr<DispatchQueue> queue,
                                                                UserProfileHandler handler);

    WBHttpRequest(std::string url, std::string httpMethod, Value params)
        : url_(std::move(url)), httpMethod_(std::move(httpMethod)), params_(std::move(params)) {}

    const std::string& url() const { return url_; }
    const std::string& httpMethod() const { return httpMethod_; }
    const Value& params() const { return params_; }

private:
    std::string url_;
    std::string httpMethod_;
    Value params_;
};
