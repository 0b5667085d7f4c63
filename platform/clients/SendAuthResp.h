#pragma once

#include <string>

#include "platform/clients/BaseResp.h"

// The answer to a sign-in request: with WXSuccess, the authorisation code to trade for a token.
class SendAuthResp : public BaseResp {
public:
    const std::string& code() const { return code_; }
    void setCode(std::string code) { code_ = std::move(code); }
    const std::string& state() const { return state_; }
    void setState(std::string state) { state_ = std::move(state); }

private:
    std::string code_;
    std::string state_;
};
