/*
 * Carries the outcome of an authorisation as plain values beside the inherited status code;
 * WeiboSDK::handleOpenURL fills it in before the delegate hears it.
 */
#pragma once

#include <optional>
#include <string>

#include "platform/clients/WBBaseResponse.h"
#include "platform/foundation/NSDate.h"

// The answer to an authorisation: with success, the account and its token.
class WBAuthorizeResponse : public WBBaseResponse {
public:
    const std::string& userID() const { return userID_; }
    void setUserID(std::string userID) { userID_ = std::move(userID); }
    const std::string& accessToken() const { return accessToken_; }
    void setAccessToken(std::string accessToken) { accessToken_ = std::move(accessToken); }
    const std::optional<NSDate>& expirationDate() const { return expirationDate_; }
    void setExpirationDate(std::optional<NSDate> expirationDate) { expirationDate_ = expirationDate; }

private:
    std::string userID_;
    std::string accessToken_;
    // Set by handleOpenURL just when the answer holds "expires_in", so test it before reading.
    std::optional<NSDate> expirationDate_;
};
