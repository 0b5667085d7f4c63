#pragma once

#include "platform/foundation/Value.h"

// A request to Weibo; the kinds derive from it.
class WBBaseRequest {
public:
    virtual ~WBBaseRequest() = default;

    const Value& userInfo() const { return userInfo_; }
    void setUserInfo(Value userInfo) { userInfo_ = std::move(userInfo); }

private:
    Value userInfo_;
};
