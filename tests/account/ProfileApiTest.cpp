#include "account/ProfileApi.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZRequestOperation.h"
#include "tests/account/AccountServiceFixture.h"

namespace {

using std::nullopt;

class ProfileApiTest : public AccountServiceFixture {
protected:
    void SetUp() override {
        AccountServiceFixture::SetUp();
        Settings::shared().set("avatar_upload_url", Value(standIn.url("/upload/image")));
        // This setting is only a prefix: the ID card test expects /assets/upload/idcard, so the
        // class adds the rest of the path itself. The avatar address above is used whole.
        Settings::shared().set("asset_base_url", Value(standIn.baseURL() + "/assets"));
    }
};

using ProfileCase = AccountServiceCase<ProfileApi>;

// Texts are expected percent-encoded as UTF-8, with a space as %20 and not as a plus sign. The
// cases also fix, call by call, whether an empty value is sent as "key=" or dropped together with
// its key, since the calls differ in this.
TEST_F(ProfileApiTest, EveryServiceRequestReachesItsPathWithItsParameters) {
    const std::vector<ProfileCase> cases = {
        {"profile of a social login, a 64-bit member",
         [](ProfileApi& api, ServiceOutcome& o) {
             // 4294967297 is 2^32 + 1. Cut to 32 bits anywhere on the way, it would arrive as
             // member_id=1.
             api.userProfile(4294967297LL, 2, "oid", o.response(), o.failure());
         },
         "/v2.1/member/fetch/profile", "member_id=4294967297&platform=2&openid=oid"},
        {"profile without an open id",
         [](ProfileApi& api, ServiceOutcome& o) { api.userProfile(42, 1, "", o.response(), o.failure()); },
         "/v2.1/member/fetch/profile", "member_id=42&platform=1&openid="},
        {"profile save, every value",
         [](ProfileApi& api, ServiceOutcome& o) {
             // The space between the two characters must become %20, and the colon and slashes of
             // the picture address %3A and %2F. The open id is empty and still goes out as
             // "openid=".
             api.modifyProfile(42, 1, "", 2, "昵 称", "http://img.example/a.jpg", o.response(), o.failure());
         },
         "/v2.1/member/modify/profile",
         "member_id=42&platform=1&openid=&gender=2&nickname=%E6%98%B5%20%E7%A7%B0"
         "&headimgurl=http%3A%2F%2Fimg.example%2Fa.jpg"},
        {"profile save, gender 0 and empty texts left out",
         [](ProfileApi& api, ServiceOutcome& o) {
             // Gender 0 and an empty nickname or picture address mean "not part of this save", so
             // their keys are missing from the expected text. This lets the profile screen save
             // one value without sending the others.
             api.modifyProfile(42, 3, "oid", 0, "", "", o.response(), o.failure());
         },
         "/v2.1/member/modify/profile", "member_id=42&platform=3&openid=oid"},
        {"mall addresses never name a store",
         [](ProfileApi& api, ServiceOutcome& o) {
             // With address type 0 the store code is dropped although the caller passed S01.
             api.mailingAddressWithUserId(42, 0, "S01", o.response(), o.failure());
         },
         "/v2.1/member/fetch/address", "member_id=42&address_type=0"},
        {"store addresses of one store",
         [](ProfileApi& api, ServiceOutcome& o) {
             // With type 2 the same S01 is sent as store_code.
             api.mailingAddressWithUserId(42, 2, "S01", o.response(), o.failure());
         },
         "/v2.1/member/fetch/address", "member_id=42&address_type=2&store_code=S01"},
        {"store addresses of every store",
         [](ProfileApi& api, ServiceOutcome& o) {
             // An empty store code drops the key instead of sending "store_code=", which is how
             // the addresses of all stores are asked for.
             api.mailingAddressWithUserId(42, 2, "", o.response(), o.failure());
         },
         "/v2.1/member/fetch/address", "member_id=42&address_type=2"},
        {"new address, every value, an empty postal code sent empty",
         [](ProfileApi& api, ServiceOutcome& o) {
             // The postal code is an empty text, not nullopt, so it is sent as "zip_code=". The
             // ampersand inside the detail address has to become %26, otherwise the value would
             // end there and a new parameter would begin.
             api.addMailingAddressWithUserId(4294967297LL, "张三", "13800138000", "", "上海", 31, "上海市", 310100,
                                             "黄浦区", 310101, "南京东路", "S-9", "ST01", "1号 & 2室", o.response(),
                                             o.failure());
         },
         "/v2.1/member/add/address",
         "member_id=4294967297&consignee_name=%E5%BC%A0%E4%B8%89&mobile_phone_number=13800138000&zip_code="
         "&province=%E4%B8%8A%E6%B5%B7&province_code=31&city=%E4%B8%8A%E6%B5%B7%E5%B8%82&city_code=310100"
         "&area=%E9%BB%84%E6%B5%A6%E5%8C%BA&area_code=310101&street=%E5%8D%97%E4%BA%AC%E4%B8%9C%E8%B7%AF"
         "&street_code=S-9&store_code=ST01&detail_address=1%E5%8F%B7%20%26%202%E5%AE%A4"},
        {"new address, no text given",
         [](ProfileApi& api, ServiceOutcome& o) {
             // nullopt drops a text with its key. The three region codes are plain numbers without
             // an absent state, so they go out as 0.
             api.addMailingAddressWithUserId(42, nullopt, nullopt, nullopt, nullopt, 0, nullopt, 0, nullopt, 0,
                                             nullopt, nullopt, nullopt, nullopt, o.response(), o.failure());
         },
         "/v2.1/member/add/address", "member_id=42&province_code=0&city_code=0&area_code=0"},
        {"edited address, a 64-bit address id",
         [](ProfileApi& api, ServiceOutcome& o) {
             // The address id is 2^32 + 2, which would shrink to 2 in 32 bits. Both kinds of
             // missing text meet here: the three nullopt values (street, street code, store code)
             // leave no key, while the empty detail address is sent as "detail_address=".
             api.editMailingAddressWithUserId(42, 4294967298LL, "李四", "13900139000", "200120", "上海", 31,
                                              "上海市", 310100, "浦东新区", 310115, nullopt, nullopt, nullopt,
                                              "", o.response(), o.failure());
         },
         "/v2.1/member/edit/address",
         "member_id=42&member_address_id=4294967298&consignee_name=%E6%9D%8E%E5%9B%9B"
         "&mobile_phone_number=13900139000&zip_code=200120&province=%E4%B8%8A%E6%B5%B7&province_code=31"
         "&city=%E4%B8%8A%E6%B5%B7%E5%B8%82&city_code=310100&area=%E6%B5%A6%E4%B8%9C%E6%96%B0%E5%8C%BA"
         "&area_code=310115&detail_address="},
        {"deleted address",
         [](ProfileApi& api, ServiceOutcome& o) {
             api.deleteMailingAddressWithUserId(42, 9, o.response(), o.failure());
         },
         "/v2.1/member/delete/address", "member_id=42&member_address_id=9"},
        {"new default in place of another",
         [](ProfileApi& api, ServiceOutcome& o) {
             // The first id is the address that becomes the default, the second the one it
             // replaces.
             api.defultMailingAddressWithUserId(42, 9, 8, o.response(), o.failure());
         },
         "/v2.1/member/set/address", "member_id=42&member_address_id=9&default_address_id=8"},
        {"first default",
         [](ProfileApi& api, ServiceOutcome& o) {
             // A previous default of 0 means there is none. Its key is still sent, with an empty
             // value and not with the digit 0.
             api.defultMailingAddressWithUserId(42, 9, 0, o.response(), o.failure());
         },
         "/v2.1/member/set/address", "member_id=42&member_address_id=9&default_address_id="},
        {"province list, signed in",
         [](ProfileApi& api, ServiceOutcome& o) {
             // This call names the member user_id, not member_id. Signed out, as in the next case,
             // id 0 and the empty token drop both keys and the parameter text is empty.
             api.provinceList(4294967297LL, "t0k3n", o.response(), o.failure());
         },
         "/v2.1/plumora/get_province_list", "user_id=4294967297&access_token=t0k3n"},
        {"province list, signed out",
         [](ProfileApi& api, ServiceOutcome& o) { api.provinceList(0, "", o.response(), o.failure()); },
         "/v2.1/plumora/get_province_list", ""},
        {"VIP card, whose running request comes back",
         [](ProfileApi& api, ServiceOutcome& o) { EXPECT_TRUE(api.vipCardInfo(42, o.response(), o.failure())); },
         "/v2.1/member/fetch/cardinfo", "member_id=42"},
        {"VIP card binding",
         [](ProfileApi& api, ServiceOutcome& o) {
             api.bindingVipCard(42, "13800138000", "C 1", "123456", o.response(), o.failure());
         },
         "/v2.1/member/bind/card", "member_id=42&phone=13800138000&cardno=C%201&captcha=123456"},
        {"VIP card binding, empty texts left out",
         [](ProfileApi& api, ServiceOutcome& o) { api.bindingVipCard(42, "", "", "", o.response(), o.failure()); },
         "/v2.1/member/bind/card", "member_id=42"},
        {"VIP card unbinding",
         [](ProfileApi& api, ServiceOutcome& o) { api.unbindingVipCard(42, o.response(), o.failure()); },
         "/v2.1/member/unbind/card", "member_id=42"},
        {"invitation",
         [](ProfileApi& api, ServiceOutcome& o) { api.inviteContent(o.response(), o.failure()); },
         "/v2.1/plumora/invitation", ""},
        {"identity",
         [](ProfileApi& api, ServiceOutcome& o) {
             // The two photos are passed as texts, here a full address and a bare file name. Both
             // are sent as given, apart from the encoding.
             api.uploadRealInformation(42, "张三", "31010119900101123X", "https://a.example/f.jpg", "b.jpg",
                                       o.response(), o.failure());
         },
         "/v2.1/member/identity",
         "member_id=42&full_name=%E5%BC%A0%E4%B8%89&idno=31010119900101123X"
         "&id_photo_head=https%3A%2F%2Fa.example%2Ff.jpg&id_photo_tail=b.jpg"},
        {"identity, empty texts left out",
         [](ProfileApi& api, ServiceOutcome& o) {
             // Here an empty text drops its key, unlike in the address calls, where it is sent as
             // an empty value.
             api.uploadRealInformation(42, "", "", "", "", o.response(), o.failure());
         },
         "/v2.1/member/identity", "member_id=42"},
    };
    expectEachReachesItsPath(cases);
}

// Uploads

// One part of a multipart form as the asset server reads it.
struct FormPart {
    std::string name;
    // Stays nullopt when the part's header has no filename, which is how the tests tell a plain
    // field from a file.
    std::optional<std::string> fileName;
    std::string body;
};

// Returns the quoted value of one key of the Content-Disposition header, or nullopt when the key
// or its closing quote is missing. The marker starts with "; " so that a search for name cannot
// hit the end of filename: in `; filename="file.jpg"` the text `name="` occurs, but `; name="`
// does not.
std::optional<std::string> dispositionValue(const std::string& headers, const std::string& key) {
    const std::string marker = "; " + key + "=\"";
    const size_t start = headers.find(marker);
    if (start == std::string::npos) return nullopt;
    const size_t valueStart = start + marker.size();
    const size_t end = headers.find('"', valueStart);
    if (end == std::string::npos) return nullopt;
    return headers.substr(valueStart, end - valueStart);
}

// The parts of the request's form in order; nothing when the body is not a well-formed form.
std::optional<std::vector<FormPart>> formParts(const StandInRequest& r) {
    const std::string type = r.header("Content-Type");
    const std::string prefix = "multipart/form-data; boundary=";
    // rfind with position 0 can only match at the very start, so this is a "starts with" test.
    if (type.rfind(prefix, 0) != 0) return nullopt;
    // In the body the boundary is preceded by two extra dashes: boundary AB gives the delimiter
    // --AB.
    const std::string delimiter = "--" + type.substr(prefix.size());
    const std::string& body = r.body;
    // The first delimiter opens the body and has no line end before it, so it is checked apart
    // from the later ones, which the loop looks for together with a leading line end.
    if (body.rfind(delimiter + "\r\n", 0) != 0) return nullopt;

    std::vector<FormPart> parts;
    // Start of the first part, behind the delimiter and its line end: with --AB that is 4 + 2 = 6.
    size_t position = delimiter.size() + 2;
    for (;;) {
        // The line end before a delimiter belongs to the framing, so the part stops in front of
        // it. Searching for the whole delimiter keeps a bare "\r\n--" inside the picture from
        // ending the part.
        const size_t end = body.find("\r\n" + delimiter, position);
        if (end == std::string::npos) return nullopt;
        const std::string segment = body.substr(position, end - position);
        // Only the first blank line separates headers from content. Later ones, such as the one
        // inside kJpegBytes, stay in the part's body.
        const size_t headersEnd = segment.find("\r\n\r\n");
        if (headersEnd == std::string::npos) return nullopt;
        const std::string headers = segment.substr(0, headersEnd);
        const auto name = dispositionValue(headers, "name");
        if (!name || headers.rfind("Content-Disposition: form-data", 0) != 0) return nullopt;
        parts.push_back({*name, dispositionValue(headers, "filename"), segment.substr(headersEnd + 4)});

        // Skips the line end (2) and the delimiter. Since find matched all of it, after is at most
        // the body's size and the compare calls below cannot throw.
        const size_t after = end + 2 + delimiter.size();
        // Comparing up to npos demands that the closing dashes and line end are the last bytes of
        // the body. With anything behind them this test fails, the next one fails too, and the
        // form counts as malformed.
        if (body.compare(after, std::string::npos, "--\r\n") == 0) return parts;
        if (body.compare(after, 2, "\r\n") != 0) return nullopt;
        position = after + 2;
    }
}

// Bytes a careless form would break on: the line ends and dashes of its own framing, a NUL.
const std::string kJpegBytes("\xFF\xD8\xFF\xE0\r\n--\0\x01 jpeg\r\n\r\n \xFF\xD9", 22);
// Copied by iterators, so the NUL is kept. The string above needs its explicit length of 22 for
// the same reason, as construction from a bare literal would stop at the NUL.
const NSData kJpeg(kJpegBytes.begin(), kJpegBytes.end());

TEST_F(ProfileApiTest, TheAvatarIsOneFilePartWithTheSessionHeaders) {
    signIn(4294967297LL, "t0k3n");
    standIn.on("/upload/image", [](const StandInRequest&) {
        return Reply::json(R"({"code":0,"assetsUrl":"http://img.example/a.jpg","timestamp":2000000,"gone":null})");
    });
    ServiceOutcome outcome;
    auto api = std::make_shared<ProfileApi>();
    api->uploadAvatar(kJpeg, outcome.response(), outcome.failure());
    // The test gives up its reference while the upload may still be running. The outcome has to
    // arrive all the same, so a caller need not keep the object alive.
    api.reset();
    ASSERT_TRUE(waitFor(outcome));

    ASSERT_EQ(outcome.responses, 1);
    EXPECT_EQ(outcome.reply["code"].integerValue(), 0);
    EXPECT_EQ(outcome.reply["assetsUrl"].stringValue(), "http://img.example/a.jpg");
    // The reply contained "gone":null and a timestamp. That the null has vanished and the delegate
    // knows the time shows the upload reply took the shared path for replies.
    EXPECT_FALSE(outcome.reply["gone"]) << "the central handling ran";
    EXPECT_EQ(delegate->timeInterval(), 2000000);

    const StandInRequest r = standIn.lastRequest();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/upload/image");
    EXPECT_EQ(r.header("x-http-token"), "t0k3n");
    EXPECT_EQ(r.header("x-http-member"), "4294967297");
    EXPECT_FALSE(r.hasHeader("x-client-pubkey")) << "the form is not sealed";
    const auto parts = formParts(r);
    // The assertions stop the test here, because the lines below dereference the optional and
    // index into the vector.
    ASSERT_TRUE(parts) << r.body;
    ASSERT_EQ(parts->size(), 1u);
    EXPECT_EQ(parts->at(0).name, "file");
    EXPECT_EQ(parts->at(0).fileName, "file.jpg");
    // Compares length and every byte, including those after the NUL.
    EXPECT_EQ(parts->at(0).body, kJpegBytes);
}

TEST_F(ProfileApiTest, AnIdCardPhotoCarriesItsFieldsBesideTheFilePart) {
    signIn(4294967297LL, "t0k3n");
    standIn.on("/assets/upload/idcard", [](const StandInRequest&) {
        return Reply::json(R"({"code":0,"type":2,"assetsUrl":"http://assets.example/b.jpg"})");
    });
    ServiceOutcome outcome;
    // The temporary pointer is released at the end of this statement, so this upload too must
    // finish without an owner.
    std::make_shared<ProfileApi>()->uploadIdCardPhoto(4294967297LL, kJpeg, "31010119900101123X", 2,
                                                      outcome.response(), outcome.failure());
    ASSERT_TRUE(waitFor(outcome));

    ASSERT_EQ(outcome.responses, 1);
    EXPECT_EQ(outcome.reply["type"].integerValue(), 2);
    EXPECT_EQ(outcome.reply["assetsUrl"].stringValue(), "http://assets.example/b.jpg");

    const StandInRequest r = standIn.lastRequest();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/assets/upload/idcard");
    EXPECT_EQ(r.header("x-http-member"), "4294967297");
    EXPECT_FALSE(r.hasHeader("x-client-pubkey"));
    const auto parts = formParts(r);
    ASSERT_TRUE(parts) << r.body;
    // Three fields and the file. The count is asserted first because at() below would throw on a
    // shorter list.
    ASSERT_EQ(parts->size(), 4u);
    const std::vector<std::pair<std::string, std::string>> fields = {
        {"member_id", "4294967297"}, {"idno", "31010119900101123X"}, {"type", "2"}};
    // The index ties each field to its place: the plain fields come in this order and the file
    // follows as the fourth part.
    for (size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(parts->at(i).name, fields[i].first);
        EXPECT_EQ(parts->at(i).fileName, nullopt) << fields[i].first << " is a plain field";
        EXPECT_EQ(parts->at(i).body, fields[i].second);
    }
    EXPECT_EQ(parts->at(3).name, "file");
    EXPECT_EQ(parts->at(3).fileName, "file.jpg");
    EXPECT_EQ(parts->at(3).body, kJpegBytes);
}

// The class judges no reply: code 200 is a failure only to the screens, which accept 0 alone.
TEST_F(ProfileApiTest, UploadRepliesReachTheCallerAsTheyCame) {
    // One reply and how it must end. An upload ends in exactly one of the two callbacks, so the
    // expected number of failures is 1 - responses.
    struct UploadCase {
        const char* name;
        StandInReply reply;
        int responses;
        NSInteger code;     // the reply's "code", or the error's
    };
    // A reply that is not JSON still counts as a response, and its code reads as 0. With HTTP
    // status 500 the body's own code 0 plays no part: the failure callback gets an error with code
    // 500.
    const UploadCase cases[] = {
        {"a service-style success code", Reply::json(R"({"code":200,"message":"wrong server"})"), 1, 200},
        {"a refusal", Reply::json(R"({"code":1,"message":"too large"})"), 1, 1},
        {"a body that is not JSON", Reply::text("<html>"), 1, 0},
        {"an HTTP error", Reply::json(R"({"code":0,"timestamp":2000000})", 500), 0, 500},
    };
    for (const UploadCase& c : cases) {
        SCOPED_TRACE(c.name);
        standIn.on("/upload/image", [reply = c.reply](const StandInRequest&) { return reply; });
        ServiceOutcome outcome;
        std::make_shared<ProfileApi>()->uploadAvatar(kJpeg, outcome.response(), outcome.failure());
        ASSERT_TRUE(waitFor(outcome));
        EXPECT_EQ(outcome.responses, c.responses);
        EXPECT_EQ(outcome.failures, 1 - c.responses);
        // The error is only dereferenced in the case that expects a failure.
        EXPECT_EQ(c.responses ? outcome.reply["code"].integerValue() : outcome.error->code(), c.code);
    }
    // Only the HTTP 500 reply carries a timestamp. Had it been handled like a good reply, the
    // delegate would now hold 2000000.
    EXPECT_EQ(delegate->timeInterval(), 0) << "no central handling of a failed upload";
}

// The session headers go only to the service's own hosts, and the asset servers are among them.
TEST(ProfileApiSettingsTest, TheShippedUploadAddressesAreServiceHosts) {
    const std::string avatar = Settings::shared().string("avatar_upload_url");
    const std::string assets = Settings::shared().string("asset_base_url");
    // Checked before the host tests, so that a missing setting is reported as such. For the assets
    // it matters more, since a path is appended below and would hide the empty base.
    ASSERT_FALSE(avatar.empty());
    ASSERT_FALSE(assets.empty());
    EXPECT_TRUE(BaseModel::isServiceURL(avatar));
    EXPECT_TRUE(BaseModel::isServiceURL(assets + "/upload/idcard"));
}

}  // namespace
