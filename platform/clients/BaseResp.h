/*
 * Carries the outcome of a WeChat request as a code, a text and a kind number, starting out as a
 * success.
 */
#pragma once

#include <string>

// WeChat's error codes.
enum WXErrCode : int {
    WXSuccess = 0,
    WXErrCodeCommon = -1,
    WXErrCodeUserCancel = -2,
    WXErrCodeSentFail = -3,
    WXErrCodeAuthDeny = -4,
    WXErrCodeUnsupport = -5,
};

// WeChat's answer to a request; the kinds derive from it.
class BaseResp {
public:
    // Lets a derived answer be destroyed correctly through a BaseResp pointer.
    virtual ~BaseResp() = default;

    // A plain int, so codes outside WXErrCode can be held.
    int errCode() const { return errCode_; }
    void setErrCode(int errCode) { errCode_ = errCode; }
    const std::string& errStr() const { return errStr_; }
    void setErrStr(std::string errStr) { errStr_ = std::move(errStr); }
    int type() const { return type_; }
    void setType(int type) { type_ = type; }

private:
    int errCode_ = WXSuccess;
    std::string errStr_;
    int type_ = 0;
};
