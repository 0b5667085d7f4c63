#include "account/AuthApi.h"

#include <vector>

#include <gtest/gtest.h>

#include "tests/account/AccountServiceFixture.h"

namespace {

class AuthApiTest : public AccountServiceFixture {};

using Case = AccountServiceCase<AuthApi>;

TEST_F(AuthApiTest, EveryRequestReachesItsMemberPathWithItsParameters) {
    // The expected text lists the parameters in order and percent-encoded. In the first case
    // "p&w=1 +" must become p%26w%3D1%20%2B: a bare "&" or "=" would split the password into other
    // parameters, and a bare "+" could be read as a space.
    const std::vector<Case> cases = {
        {"password login, reserved characters in the password",
         [](AuthApi& api, ServiceOutcome& o) { api.login(1, "13800138000", "p&w=1 +", o.response(), o.failure()); },
         "/v2.1/member/login", "platform=1&phone=13800138000&password=p%26w%3D1%20%2B"},
        {"SMS-code login",
         [](AuthApi& api, ServiceOutcome& o) { api.fastLogin(6, "13800138000", "123456", o.response(), o.failure()); },
         "/v2.1/member/fast/login", "platform=6&phone=13800138000&captcha=123456"},
        {"social login",
         [](AuthApi& api, ServiceOutcome& o) { api.thirdpartyLogin(2, "OPEN/ID", o.response(), o.failure()); },
         "/v2.1/member/thirdparty/login", "platform=2&openid=OPEN%2FID"},
        {"social registration, every value",
         [](AuthApi& api, ServiceOutcome& o) {
             // The two characters of the nickname are six bytes in UTF-8, and each byte is escaped
             // by itself, hence six %XX groups.
             api.thirdpartyRegister(4, "oid", "uid", "小明", "http://a.example/b.jpg", 1, "1990-01-01", "13800138000",
                                    "123456", o.response(), o.failure());
         },
         "/v2.1/member/thirdparty/register",
         "platform=4&openid=oid&unionid=uid&nickname=%E5%B0%8F%E6%98%8E&headimgurl=http%3A%2F%2Fa.example%2Fb.jpg"
         "&gender=1&birthday=1990-01-01&phone=13800138000&captcha=123456"},
        {"social registration, empty texts: the nickname stays, the others go",
         [](AuthApi& api, ServiceOutcome& o) {
             // Five empty texts (union id, picture, birthday, phone, captcha) leave no trace in
             // the request, while the empty nickname is still sent as "nickname=" and gender 0
             // counts as a value.
             api.thirdpartyRegister(3, "oid", "", "", "", 0, "", "", "", o.response(), o.failure());
         },
         "/v2.1/member/thirdparty/register", "platform=3&openid=oid&nickname=&gender=0"},
        {"store binding, a 64-bit member",
         [](AuthApi& api, ServiceOutcome& o) { api.bindStore(4294967297LL, "S001", o.response(), o.failure()); },
         "/v2.1/member/bind/storecode", "member_id=4294967297&store_code=S001"},
        {"store binding without a store",
         [](AuthApi& api, ServiceOutcome& o) { api.bindStore(7, "", o.response(), o.failure()); },
         "/v2.1/member/bind/storecode", "member_id=7"},
        {"SMS code",
         [](AuthApi& api, ServiceOutcome& o) { api.fetchVerify("13800138000", 1009, o.response(), o.failure()); },
         "/v2.1/member/sms/captcha", "phone=13800138000&sms_template=1009"},
        {"sign-up",
         [](AuthApi& api, ServiceOutcome& o) { api.signUp("13800138000", "pw", "123456", o.response(), o.failure()); },
         "/v2.1/member/register", "phone=13800138000&password=pw&captcha=123456&platform=1"},
        {"forgotten password",
         [](AuthApi& api, ServiceOutcome& o) {
             // The call names no platform, yet platform=1 is expected at the end: the method adds
             // it, as sign-up does.
             api.resetPassword("13800138000", "new pw", "654321", o.response(), o.failure());
         },
         "/v2.1/member/forget/pwd", "phone=13800138000&password=new%20pw&captcha=654321&platform=1"},
        {"password change: the new one first, the login type as given",
         [](AuthApi& api, ServiceOutcome& o) {
             // 4294967297 is 2^32 + 1, so an id narrowed to 32 bits on its way would arrive as 1
             // and fail the case.
             api.modifyPassword(4294967297LL, "old", "new", 6, o.response(), o.failure());
         },
         "/v2.1/member/modify/pwd", "member_id=4294967297&new_pwd=new&old_pwd=old&platform=6"},
        {"password setting after an SMS-code login",
         [](AuthApi& api, ServiceOutcome& o) {
             // Here the added platform is 6, the same value the SMS-code login case passes in.
             api.settingPassword("pw", 4294967297LL, "13800138000", "123456", o.response(), o.failure());
         },
         "/v2.1/member/set/pwd", "member_id=4294967297&password=pw&phone=13800138000&captcha=123456&platform=6"},
        {"logout of a social login",
         [](AuthApi& api, ServiceOutcome& o) { api.logout(4294967297LL, 2, "oid", o.response(), o.failure()); },
         "/v2.1/member/logout", "member_id=4294967297&platform=2&openid=oid"},
        {"logout without an open id",
         [](AuthApi& api, ServiceOutcome& o) { api.logout(42, 1, "", o.response(), o.failure()); },
         "/v2.1/member/logout", "member_id=42&platform=1&openid="},
        {"binding-mobile code",
         [](AuthApi& api, ServiceOutcome& o) {
             api.fetchBindingMobileVerify("13800138000", 2, o.response(), o.failure());
         },
         "/v2.1/customer/captcha/sns/login", "phone=13800138000&type=2"},
    };
    expectEachReachesItsPath(cases);
}

TEST_F(AuthApiTest, ATransportFailureReachesOnlyTheFailureCallback) {
    // The body alone reads like a success, with code 200 and a timestamp; only the HTTP status
    // makes it a failure.
    standIn.on("/v2.1/member/login", [](const StandInRequest&) {
        return Reply::json(R"({"code":200,"timestamp":2000000})", 503);
    });
    ServiceOutcome outcome;
    // The test keeps no reference to the AuthApi object, so the failure has to arrive without the
    // caller holding on to it.
    std::make_shared<AuthApi>()->login(1, "13800138000", "pw", outcome.response(), outcome.failure());
    ASSERT_TRUE(waitFor(outcome));
    EXPECT_EQ(outcome.responses, 0);
    // Asserted rather than expected, because the next check dereferences the error.
    ASSERT_EQ(outcome.failures, 1);
    EXPECT_EQ(outcome.error->code(), 503);
    EXPECT_EQ(delegate->timeInterval(), 0) << "no central handling";
}

}  // namespace
