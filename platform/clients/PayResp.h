#pragma once

#include <string>

#include "platform/clients/BaseResp.h"

// The answer to a payment: WXSuccess paid, WXErrCodeUserCancel cancelled, anything else failed.
class PayResp : public BaseResp {
public:
    const std::string& returnKey() const { return returnKey_; }
    void setReturnKey(std::string returnKey) { returnKey_ = std::move(returnKey); }

private:
    std::string returnKey_;
};
