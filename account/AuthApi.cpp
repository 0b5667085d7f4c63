/*
 * Turns each account action into one request: a method fills a fresh dictionary, picks a path and
 * hands both to requestWithUrl with the caller's two handlers. No state is kept between calls and
 * no reply is read here, so results and errors are the caller's to handle. The values go out as
 * text, numbers included, through the small set helpers. Which helper a field uses decides whether
 * an empty value is sent or its key left out.
 */
#include "account/AuthApi.h"

#include "platform/foundation/NSString.h"

namespace {

// Passwords set after an SMS-code sign-in belong to that kind of account; sign-up and the reset make
// password accounts.
constexpr NSInteger kPasswordLogin = 1;
constexpr NSInteger kSMSCodeLogin = 6;

// Writes the key even for empty text, so the server receives the field with an empty value.
void setText(Value& params, const char* name, const std::string& text) { params.setObject(Value(text), name); }

// Leaves the key out when the text is empty, for fields the request can do without.
void setNonEmpty(Value& params, const char* name, const std::string& text) {
    if (!text.empty()) setText(params, name, text);
}

// Ids are 64-bit, hence %lld: 5000000000 goes out as the text "5000000000" and is not cut to 32
// bits.
void setMemberId(Value& params, int64_t memberId) {
    setText(params, "member_id", NSString::stringWithFormat("%lld", memberId));
}

// The number travels as decimal text, so 6 is sent as "6".
void setNumber(Value& params, const char* name, NSInteger number) {
    setText(params, name, NSString::stringWithFormat("%ld", number));
}

}  // namespace

void AuthApi::login(NSInteger loginType, const std::string& mobile, const std::string& password,
                    ResponseBlock response, FailureBlock failure) {
    Value params = Value::mutableDictionary();
    setNumber(params, "platform", loginType);
    setText(params, "phone", mobile);
    setText(params, "password", password);
    // Both handlers are moved into the request and must not be used here afterwards.
    requestWithUrl(baseUrlWithPath("member/login"), params, std::move(response), std::move(failure));
}

// Differs from login in its path and in sending the SMS code in place of a password.
void AuthApi::fastLogin(NSInteger loginType, const std::string& mobile, const std::string& captcha,
                        ResponseBlock response, FailureBlock failure) {
    Value params = Value::mutableDictionary();
    setNumber(params, "platform", loginType);
    setText(params, "phone", mobile);
    setText(params, "captcha", captcha);
    requestWithUrl(baseUrlWithPath("member/fast/login"), params, std::move(response), std::move(failure));
}

// Identifies the account by open id alone, with neither phone nor password.
void AuthApi::thirdpartyLogin(NSInteger loginType, const std::string& openId, ResponseBlock response,
                              FailureBlock failure) {
    Value params = Value::mutableDictionary();
    setNumber(params, "platform", loginType);
    setText(params, "openid", openId);
    requestWithUrl(baseUrlWithPath("member/thirdparty/login"), params, std::move(response), std::move(failure));
}

void AuthApi::thirdpartyRegister(NSInteger loginType, const std::string& openId, const std::string& unionId,
                                 const std::string& nickName, const std::string& avatar, NSInteger gender,
                                 const std::string& birthday, const std::string& mobile, const std::string& captcha,
                                 ResponseBlock response, FailureBlock failure) {
    Value params = Value::mutableDictionary();
    setNumber(params, "platform", loginType);
    setText(params, "openid", openId);
    // Five fields are optional and tested one by one: unionid, headimgurl, birthday, phone and
    // captcha. Registering without a phone thus sends neither phone nor captcha if both are empty,
    // while openid, nickname and gender are sent regardless.
    setNonEmpty(params, "unionid", unionId);
    setText(params, "nickname", nickName);
    setNonEmpty(params, "headimgurl", avatar);
    setNumber(params, "gender", gender);
    setNonEmpty(params, "birthday", birthday);
    setNonEmpty(params, "phone", mobile);
    setNonEmpty(params, "captcha", captcha);
    requestWithUrl(baseUrlWithPath("member/thirdparty/register"), params, std::move(response), std::move(failure));
}

void AuthApi::bindStore(int64_t memberId, const std::string& storeCode, ResponseBlock response,
                        FailureBlock failure) {
    Value params = Value::mutableDictionary();
    setMemberId(params, memberId);
    // With an empty store code the request carries the member id alone.
    setNonEmpty(params, "store_code", storeCode);
    requestWithUrl(baseUrlWithPath("member/bind/storecode"), params, std::move(response), std::move(failure));
}

void AuthApi::fetchVerify(const std::string& mobile, NSInteger templateId, ResponseBlock response,
                          FailureBlock failure) {
    Value params = Value::mutableDictionary();
    setText(params, "phone", mobile);
    setNumber(params, "sms_template", templateId);
    requestWithUrl(baseUrlWithPath("member/sms/captcha"), params, std::move(response), std::move(failure));
}

// The login type is fixed to the password kind, so callers cannot choose another.
void AuthApi::signUp(const std::string& mobile, const std::string& password, const std::string& captcha,
                     ResponseBlock response, FailureBlock failure) {
    Value params = Value::mutableDictionary();
    setText(params, "phone", mobile);
    setText(params, "password", password);
    setText(params, "captcha", captcha);
    setNumber(params, "platform", kPasswordLogin);
    requestWithUrl(baseUrlWithPath("member/register"), params, std::move(response), std::move(failure));
}

// Sends the same four fields as signUp, with the new password under "password". The path is what
// tells the two apart, and the captcha takes the place of the old password.
void AuthApi::resetPassword(const std::string& mobile, const std::string& newPassword, const std::string& captcha,
                            ResponseBlock response, FailureBlock failure) {
    Value params = Value::mutableDictionary();
    setText(params, "phone", mobile);
    setText(params, "password", newPassword);
    setText(params, "captcha", captcha);
    setNumber(params, "platform", kPasswordLogin);
    requestWithUrl(baseUrlWithPath("member/forget/pwd"), params, std::move(response), std::move(failure));
}

void AuthApi::modifyPassword(int64_t memberId, const std::string& password, const std::string& newPassword,
                             NSInteger loginType, ResponseBlock response, FailureBlock failure) {
    Value params = Value::mutableDictionary();
    setMemberId(params, memberId);
    // The old password comes first among the arguments but the new one is written first here. Both
    // are plain strings, so a swap would compile unnoticed; the keys new_pwd and old_pwd must keep
    // matching them.
    setText(params, "new_pwd", newPassword);
    setText(params, "old_pwd", password);
    setNumber(params, "platform", loginType);
    requestWithUrl(baseUrlWithPath("member/modify/pwd"), params, std::move(response), std::move(failure));
}

// Takes the password before the id, unlike modifyPassword, and asks for no old password. The phone
// and captcha go along instead, and the login type is fixed to the SMS-code kind.
void AuthApi::settingPassword(const std::string& password, int64_t userId, const std::string& mobile,
                              const std::string& captcha, ResponseBlock response, FailureBlock failure) {
    Value params = Value::mutableDictionary();
    setMemberId(params, userId);
    setText(params, "password", password);
    setText(params, "phone", mobile);
    setText(params, "captcha", captcha);
    setNumber(params, "platform", kSMSCodeLogin);
    requestWithUrl(baseUrlWithPath("member/set/pwd"), params, std::move(response), std::move(failure));
}

void AuthApi::logout(int64_t memberId, NSInteger loginType, const std::string& openId, ResponseBlock response,
                     FailureBlock failure) {
    Value params = Value::mutableDictionary();
    setMemberId(params, memberId);
    setNumber(params, "platform", loginType);
    // Sent even when empty, so an account without an open id still has the field in its logout
    // request.
    setText(params, "openid", openId);
    requestWithUrl(baseUrlWithPath("member/logout"), params, std::move(response), std::move(failure));
}

// Unlike fetchVerify, this goes to a path under customer/ and names the kind of message in "type"
// rather than "sms_template", so the two are not interchangeable.
void AuthApi::fetchBindingMobileVerify(const std::string& mobile, NSInteger type, ResponseBlock response,
                                       FailureBlock failure) {
    Value params = Value::mutableDictionary();
    setText(params, "phone", mobile);
    setNumber(params, "type", type);
    requestWithUrl(baseUrlWithPath("customer/captcha/sns/login"), params, std::move(response),
                   std::move(failure));
}
