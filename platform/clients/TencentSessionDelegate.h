#pragma once

class APIResponse;

// Hears how a QQ sign-in and the profile request went, on the main thread.
class TencentSessionDelegate {
public:
    virtual ~TencentSessionDelegate() = default;
    // The session now holds the access token, open id, expiry, local app id and redirect address.
    virtual void tencentDidLogin() {}
    virtual void tencentDidNotLogin(bool /*cancelled*/) {}
    virtual void tencentDidNotNetWork() {}
    virtual void getUserInfoResponse(const APIResponse& /*response*/) {}
};
