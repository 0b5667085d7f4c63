#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Value.h"

// A request to QQ's open interface (a CGI of the QQ service) sent through a signed-in TencentOAuth:
// the operation's address, its parameters and the sequence number the answer carries back.
class TCAPIRequest {
public:
    static std::shared_ptr<TCAPIRequest> requestWithURL(std::string apiURL, Value params, long long seq) {
        auto request = std::make_shared<TCAPIRequest>();
        request->apiURL_ = std::move(apiURL);
        request->params_ = std::move(params);
        request->seq_ = seq;
        return request;
    }

    const std::string& apiURL() const { return apiURL_; }
    const Value& params() const { return params_; }
    long long seq() const { return seq_; }

private:
    std::string apiURL_;
    Value params_;
    long long seq_ = 0;
};
