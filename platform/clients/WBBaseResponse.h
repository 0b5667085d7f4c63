/*
 * Defines the status codes and the base that Weibo's answers share: a code and free-form user
 * info.
 */
#pragma once

#include "platform/foundation/Value.h"

// Weibo's status codes.
enum WeiboSDKResponseStatusCode : int {
    WeiboSDKResponseStatusCodeSuccess = 0,
    WeiboSDKResponseStatusCodeUserCancel = -1,
    WeiboSDKResponseStatusCodeSentFail = -2,
    WeiboSDKResponseStatusCodeAuthDeny = -3,
    WeiboSDKResponseStatusCodeUnsupport = -99,
    WeiboSDKResponseStatusCodeUnknown = -100,
};

// Weibo's answer to a request; the kinds derive from it.
class WBBaseResponse {
public:
    virtual ~WBBaseResponse() = default;

    int statusCode() const { return statusCode_; }
    void setStatusCode(int statusCode) { statusCode_ = statusCode; }
    const Value& userInfo() const { return userInfo_; }
    void setUserInfo(Value userInfo) { userInfo_ = std::move(userInfo); }

private:
    // An int rather than the enum, so a code the enum doesn't list is kept as it came. A response
    // nobody has filled in reads as success.
    int statusCode_ = WeiboSDKResponseStatusCodeSuccess;
    Value userInfo_;
};
