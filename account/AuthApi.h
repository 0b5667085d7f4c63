#pragma once

#include <cstdint>
#include <string>

#include "platform/foundation/NSObjCRuntime.h"
#include "service/BaseModel.h"

// The member service: password, SMS-code and social-account sign-in, social-account registration,
// SMS codes, sign-up, store binding, logout and the three password requests. Every path lies under
// the versioned service base ("/member/…"), outside the service prefix. Made for one call, like
// every service object; no method checks its arguments or hands back the running request, and the
// callers judge "code" themselves.
//
// Login types (the "platform" of these requests and the session's "login_type"): 1 password,
// 2 QQ, 3 Weibo, 4 WeChat, 6 SMS code. SMS templates: 1001 sign-up, 1002 forgotten password,
// 1003 membership card, 1005 mobile binding, 1007 mobile-data gift, 1009 SMS-code login.
class AuthApi : public BaseModel {
public:
    void login(NSInteger loginType, const std::string& mobile, const std::string& password, ResponseBlock response,
               FailureBlock failure);
    void fastLogin(NSInteger loginType, const std::string& mobile, const std::string& captcha,
                   ResponseBlock response, FailureBlock failure);
    // Code 201: no member is linked to the social account yet.
    void thirdpartyLogin(NSInteger loginType, const std::string& openId, ResponseBlock response,
                         FailureBlock failure);
    // The nickname always goes, empty or not; the other texts only when they have text.
    void thirdpartyRegister(NSInteger loginType, const std::string& openId, const std::string& unionId,
                            const std::string& nickName, const std::string& avatar, NSInteger gender,
                            const std::string& birthday, const std::string& mobile, const std::string& captcha,
                            ResponseBlock response, FailureBlock failure);
    // Code 201: bound, with a notice in "message".
    void bindStore(int64_t memberId, const std::string& storeCode, ResponseBlock response, FailureBlock failure);
    void fetchVerify(const std::string& mobile, NSInteger templateId, ResponseBlock response, FailureBlock failure);
    // Sign-up and the reset are password accounts whoever asks, as setting a password is an SMS-code one.
    void signUp(const std::string& mobile, const std::string& password, const std::string& captcha,
                ResponseBlock response, FailureBlock failure);
    void resetPassword(const std::string& mobile, const std::string& newPassword, const std::string& captcha,
                       ResponseBlock response, FailureBlock failure);
    void modifyPassword(int64_t memberId, const std::string& password, const std::string& newPassword,
                        NSInteger loginType, ResponseBlock response, FailureBlock failure);
    void settingPassword(const std::string& password, int64_t userId, const std::string& mobile,
                         const std::string& captcha, ResponseBlock response, FailureBlock failure);
    // Without a social login the open id goes as the empty text.
    void logout(int64_t memberId, NSInteger loginType, const std::string& openId, ResponseBlock response,
                FailureBlock failure);
    // Kept for the service's sake; the mobile binding asks with fetchVerify and template 1005.
    void fetchBindingMobileVerify(const std::string& mobile, NSInteger type, ResponseBlock response,
                                  FailureBlock failure);
};
