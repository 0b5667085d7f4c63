#pragma once

#include <string>

#include "platform/foundation/Value.h"

// QQ's answer to a request of its open interface (the user's profile, a TCAPIRequest).
class APIResponse {
public:
    // The sequence number of the request answered.
    long long seq() const { return seq_; }
    void setSeq(long long seq) { seq_ = seq; }
    // 0 when the request succeeded.
    int retCode() const { return retCode_; }
    void setRetCode(int retCode) { retCode_ = retCode; }
    int detailRetCode() const { return detailRetCode_; }
    void setDetailRetCode(int detailRetCode) { detailRetCode_ = detailRetCode; }
    const std::string& errorMsg() const { return errorMsg_; }
    void setErrorMsg(std::string errorMsg) { errorMsg_ = std::move(errorMsg); }
    // The answer's JSON object; for the profile "nickname", "figureurl_qq_2", "gender", "birthday"…
    const Value& jsonResponse() const { return jsonResponse_; }
    void setJsonResponse(Value jsonResponse) { jsonResponse_ = std::move(jsonResponse); }

private:
    long long seq_ = 0;
    int retCode_ = 0;
    int detailRetCode_ = 0;
    std::string errorMsg_;
    Value jsonResponse_;
};
