#pragma once

#include <string>

#include "platform/clients/BaseReq.h"

// Asks the user to let the app sign in with the WeChat account.
class SendAuthReq : public BaseReq {
public:
    const std::string& scope() const { return scope_; }
    void setScope(std::string scope) { scope_ = std::move(scope); }
    // Comes back unchanged in the answer.
    const std::string& state() const { return state_; }
    void setState(std::string state) { state_ = std::move(state); }

private:
    std::string scope_;
    std::string state_;
};
