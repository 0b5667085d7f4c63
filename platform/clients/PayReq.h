/*
 * Carries the values of one payment as plain storage. Strings are moved in and read back by
 * reference, so a reference from a getter must not outlive the request.
 */
#pragma once

#include <cstdint>
#include <string>

#include "platform/clients/BaseReq.h"

// A payment in WeChat Pay, with the parameters the app's server prepared and signed.
class PayReq : public BaseReq {
public:
    const std::string& partnerId() const { return partnerId_; }
    void setPartnerId(std::string partnerId) { partnerId_ = std::move(partnerId); }
    const std::string& prepayId() const { return prepayId_; }
    void setPrepayId(std::string prepayId) { prepayId_ = std::move(prepayId); }
    const std::string& nonceStr() const { return nonceStr_; }
    void setNonceStr(std::string nonceStr) { nonceStr_ = std::move(nonceStr); }
    uint32_t timeStamp() const { return timeStamp_; }
    void setTimeStamp(uint32_t timeStamp) { timeStamp_ = timeStamp; }
    const std::string& package() const { return package_; }
    void setPackage(std::string package) { package_ = std::move(package); }
    const std::string& sign() const { return sign_; }
    void setSign(std::string sign) { sign_ = std::move(sign); }

private:
    std::string partnerId_;
    std::string prepayId_;
    std::string nonceStr_;
    // Zero until set; nothing here fills it in from a clock.
    uint32_t timeStamp_ = 0;
    std::string package_;
    // Neither computed nor checked here, so the values that were signed have to be set exactly as
    // the server gave them.
    std::string sign_;
};
