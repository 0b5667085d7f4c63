/*
 * Checks what QueueApi puts on the wire and what it makes of the answers, against a scripted HTTP
 * server and a clock that the tests move. SetUp writes the service's address, token and secret
 * into the shared settings, and a test that needs another value sets it before it makes its call.
 * A table pairs each call with the path and form it must produce. The reply tests go through
 * nearby(), which scripts one answer, sends one request and returns a ServiceOutcome that has
 * counted the response and failure callbacks.
 */
#include "stores/QueueApi.h"

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "platform/foundation/NSString.h"
#include "tests/core/PipelineFixture.h"

namespace {

constexpr const char* kToken = "0123456789abcdef0123456789abcdef01234567";
// Used only as input to the signature. The request test searches the headers, target and body to
// see that it is not sent itself.
constexpr const char* kSecret = "00112233445566778899aabbccddeeff";
// MD5 of "1481500800" followed by kSecret, worked out apart from the app.
constexpr const char* kSignatureAtStart = "6d00d8dec990469fd9387fffe35ed7c9";

// Every byte but letters and digits as %XX: how the queueing service sends its replies.
std::string percentEncodedWhole(const std::string& text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    // Read as unsigned: in a signed char the byte 0xE5 would be negative and c >> 4 would index
    // before the table. As unsigned it gives hex[14] and hex[5], so "%E5".
    for (const unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

struct QueueCase {
    const char* name;
    // Makes the call with the outcome's two callbacks, so that waitFor can see either end of it.
    std::function<void(QueueApi&, ServiceOutcome&)> call;
    const char* path;
    const char* fields;   // the form before the common "token", "t" and "sn"
};

const QueueCase kQueueCases[] = {
    {"near, in a city with its 市",
     [](QueueApi& api, ServiceOutcome& o) {
         // A nullopt master leaves its key out, 上海市 goes as 上海 without the 市, and the space in the
         // search is sent as %20, not as a plus sign. Page 0 is a real page and is sent.
         api.nearQueueInfoWithMaster(std::nullopt, CLLocationCoordinate2DMake(31.23, 121.47), 0, 10, "上海市", "小 杨",
                                     o.response(), o.failure());
     },
     "/api/queue/near/",
     "lat=31.230000&lng=121.470000&page=0&pageSize=10&cname=%E4%B8%8A%E6%B5%B7&search=%E5%B0%8F%20%E6%9D%A8&"},
    {"near, no position, page -1, page size 0",
     [](QueueApi& api, ServiceOutcome& o) {
         // A negative page, a page size of 0 and empty texts drop their keys, but a zero position
         // is still sent. The & in the master becomes %26; unescaped it would end the field.
         api.nearQueueInfoWithMaster(std::string("m&1"), CLLocationCoordinate2D{}, -1, 0, "", "", o.response(),
                                     o.failure());
     },
     "/api/queue/near/", "lat=0.000000&lng=0.000000&master=m%261&"},
    {"near, a city without 市, an empty master",
     [](QueueApi& api, ServiceOutcome& o) {
         // An empty master that is given is sent as "master=", unlike nullopt, which drops the
         // key.
         api.nearQueueInfoWithMaster(std::string(), CLLocationCoordinate2DMake(-1.5, 2), 3, 1, "北京", "", o.response(),
                                     o.failure());
     },
     "/api/queue/near/", "lat=-1.500000&lng=2.000000&master=&page=3&pageSize=1&cname=%E5%8C%97%E4%BA%AC&"},
    {"restaurant",
     [](QueueApi& api, ServiceOutcome& o) { api.shopDetailWithSid("s 1", o.response(), o.failure()); },
     "/api/queue/detail/", "sid=s%201&"},
    {"restaurant without an id",
     [](QueueApi& api, ServiceOutcome& o) { api.shopDetailWithSid("", o.response(), o.failure()); },
     "/api/queue/detail/", "sid=&"},
    {"take a number",
     [](QueueApi& api, ServiceOutcome& o) {
         // The order id and "big" are accepted but do not reach the form; the phone goes as m and
         // the number of people as p.
         api.reqQueueCodeWithSid("88", "o1", "13800138000", "4", "big", o.response(), o.failure());
     },
     "/api/queue/req/", "sid=88&m=13800138000&p=4&"},
    {"take a number with nothing given",
     [](QueueApi& api, ServiceOutcome& o) { api.reqQueueCodeWithSid("", "o1", "", "", "big", o.response(), o.failure()); },
     "/api/queue/req/", ""},
    {"my numbers",
     [](QueueApi& api, ServiceOutcome& o) {
         // Only the phone selects the numbers: neither id is in the expected form.
         api.userQueueInfoWithOrderId("o1", "s1", "13800138000", o.response(), o.failure());
     },
     "/api/queue/user/", "m=13800138000&"},
    {"my numbers without a phone",
     [](QueueApi& api, ServiceOutcome& o) { api.userQueueInfoWithOrderId("o1", "s1", "", o.response(), o.failure()); },
     "/api/queue/user/", ""},
    {"cancel",
     [](QueueApi& api, ServiceOutcome& o) {
         api.cancelQueueWithOrderId(std::string("O1"), std::string("S/1"), o.response(), o.failure());
     },
     "/api/queue/cancel/", "orderied=O1&serialid=S%2F1&"},
    {"cancel by serial id alone",
     [](QueueApi& api, ServiceOutcome& o) {
         // A nullopt id drops its key, and the serial id goes alone.
         api.cancelQueueWithOrderId(std::nullopt, std::string("S1"), o.response(), o.failure());
     },
     "/api/queue/cancel/", "serialid=S1&"},
};

class QueueApiTest : public PipelineFixture {
protected:
    void SetUp() override {
        PipelineFixture::SetUp();
        // Request paths such as "queue/near/" are appended to this, so the slash at the end is
        // needed to get "/api/queue/near/".
        Settings::shared().set("queue_service_base_url", Value(standIn.baseURL() + "/api/"));
        Settings::shared().set("queue_service_token", Value(kToken));
        Settings::shared().set("queue_service_secret", Value(kSecret));
    }

    ServiceOutcome nearby(StandInReply reply) {
        standIn.on("/api/queue/near/", [reply](const StandInRequest&) { return reply; });
        ServiceOutcome outcome;
        // The shared pointer is a temporary and is gone when the statement ends, so the callbacks
        // must arrive without the caller keeping the api.
        std::make_shared<QueueApi>()->nearQueueInfoWithMaster(std::nullopt, CLLocationCoordinate2D{}, 0, 10, "", "",
                                                              outcome.response(), outcome.failure());
        EXPECT_TRUE(waitFor(outcome));
        return outcome;
    }

    // Holds only while kSecret is the secret in the settings; the test that changes the secret
    // works out its own signature.
    static std::string signatureAt(const std::string& t) { return KZLibraries::MD5String(t + kSecret); }
};

}  // namespace

TEST_F(QueueApiTest, EveryRequestPostsItsFormSignedAtOneReadingOfTheClock) {
    signIn(42, "t0k");   // the member's session stays with the chain's own service
    // The time goes out in whole seconds, cut and not rounded: three quarters of a second after
    // the start, t is still 1481500800.
    clock->advance(0.75);
    for (const QueueCase& c : kQueueCases) {
        SCOPED_TRACE(c.name);
        standIn.clearRequests();
        standIn.on(c.path, [](const StandInRequest&) { return Reply::text(percentEncodedWhole(R"({"errno":0})")); });
        ServiceOutcome outcome;
        auto api = std::make_shared<QueueApi>();
        c.call(*api, outcome);
        // Drops the last reference held here while the request may still be out; the outcome must
        // be reached all the same.
        api.reset();
        ASSERT_TRUE(waitFor(outcome));

        ASSERT_EQ(standIn.requestCount(), 1u);
        const StandInRequest r = standIn.lastRequest();
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.target, c.path);
        // Compared as one string, so the order of the fields counts too. The signature is a
        // literal, not a result of MD5String, and so a fault in the app's own hash would show.
        EXPECT_EQ(r.body, std::string(c.fields) + "token=" + kToken + "&t=1481500800&sn=" + kSignatureAtStart);
        EXPECT_EQ(r.header("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");
        // Header names may come in any case, so they are lowered before the prefix is compared.
        // The member signed in above must not bring any "x-" header into this request.
        for (const auto& [name, value] : r.headers) {
            EXPECT_FALSE(NSString::hasPrefix(NSString::lowercaseString(name), "x-")) << name;
            EXPECT_EQ(value.find(kSecret), std::string::npos) << name;
        }
        EXPECT_EQ(r.body.find(kSecret), std::string::npos);
        EXPECT_EQ(r.target.find(kSecret), std::string::npos);

        ASSERT_EQ(outcome.responses, 1);
        EXPECT_EQ(outcome.reply["errno"].stringValue(), "0");
    }
}

TEST_F(QueueApiTest, TheSignatureFollowsTheClockAndTheSettingsSecret) {
    standIn.on("/api/queue/detail/", [](const StandInRequest&) { return Reply::text("%7B%7D"); });
    // The steps add up: the clock stands 0, then 59.999, then 86460.499 seconds after its start.
    for (const double step : {0.0, 59.999, 86400.5}) {
        clock->advance(step);
        standIn.clearRequests();
        ServiceOutcome outcome;
        std::make_shared<QueueApi>()->shopDetailWithSid("1", outcome.response(), outcome.failure());
        ASSERT_TRUE(waitFor(outcome));
        const StandInParameters form = StandInParameters::parse(standIn.lastRequest().body);
        // The clock moves only when the test advances it, so this is the reading the request was
        // signed at, cut to seconds in the same way.
        const std::string t = std::to_string(static_cast<long long>(clock->now()));
        SCOPED_TRACE(t);
        EXPECT_EQ(form["t"], t);
        EXPECT_EQ(form["sn"], signatureAt(t));
    }

    // The secret is changed while the app runs; the next request has to be signed with the new
    // one.
    Settings::shared().set("queue_service_secret", Value("ffffffffffffffffffffffffffffffff"));
    ServiceOutcome outcome;
    std::make_shared<QueueApi>()->shopDetailWithSid("1", outcome.response(), outcome.failure());
    ASSERT_TRUE(waitFor(outcome));
    const StandInParameters form = StandInParameters::parse(standIn.lastRequest().body);
    EXPECT_EQ(form["sn"], KZLibraries::MD5String(form["t"] + "ffffffffffffffffffffffffffffffff"));
}

TEST_F(QueueApiTest, APercentEncodedReplyDecodesToItsObject) {
    // The percent sign after 100 is itself sent as %25. Decoding once restores it; decoding twice
    // would meet a stray escape.
    const ServiceOutcome outcome = nearby(Reply::text(percentEncodedWhole(
        R"json({"errno":0,"errmsg":"排队 100%","result":{"shops":[{"sid":"7","name":"小杨生煎(南京路)","avg":35}]}})json")));
    ASSERT_EQ(outcome.responses, 1);
    ASSERT_TRUE(outcome.reply.isDictionary());
    EXPECT_TRUE(outcome.reply["errno"].isNumber());
    EXPECT_EQ(outcome.reply["errno"].integerValue(), 0);
    EXPECT_EQ(outcome.reply["errmsg"].stringValue(), "排队 100%");
    EXPECT_EQ(outcome.reply["result"]["shops"][0]["name"].stringValue(), "小杨生煎(南京路)");
    // Nested arrays are mutable as well, not just the outermost object.
    EXPECT_TRUE(outcome.reply["result"]["shops"].isMutable());
}

// The queueing service is not the chain's: its replies get none of the central handling.
TEST_F(QueueApiTest, RepliesGoOnUntouchedByTheCentralHandling) {
    // The reply carries a code, a timestamp and a null on purpose: the null stays in place, no
    // session expiry becomes pending and the clock offset stays 0.
    const ServiceOutcome outcome =
        nearby(Reply::text(percentEncodedWhole(R"({"errno":0,"code":10003,"timestamp":2000000,"notice":null})")));
    ASSERT_EQ(outcome.responses, 1);
    EXPECT_TRUE(outcome.reply["notice"].isNull());
    EXPECT_FALSE(BaseModel::isSessionExpiryPending());
    EXPECT_EQ(delegate->timeInterval(), 0);
}

// An answer that came but cannot be read still goes to the response, once and with nil, so callers
// have to expect nil there. In the malformed case a whole object precedes the bad escape, and even
// so nothing of it is kept. The byte FF occurs in no UTF-8 text.
TEST_F(QueueApiTest, RepliesThatDoNotDecodeReachTheResponseAsNothing) {
    const struct {
        const char* name;
        std::string body;
    } cases[] = {
        {"not JSON", percentEncodedWhole("errno=0")},
        {"a malformed escape", "%7B%22errno%22%3A0%7D%ZZ"},
        {"bytes that are not UTF-8", "%7B%22errmsg%22%3A%22%FF%22%7D"},
        {"empty", ""},
        {"JSON text that is no object or array", percentEncodedWhole("0")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ServiceOutcome outcome = nearby(Reply::text(c.body));
        EXPECT_EQ(outcome.responses, 1);
        EXPECT_TRUE(outcome.reply.isNil());
    }
    const ServiceOutcome plain = nearby(Reply::text(R"({"errno":1,"errmsg":"no"})"));
    EXPECT_EQ(plain.reply["errmsg"].stringValue(), "no") << "a reply without escapes reads as it is";
}

TEST_F(QueueApiTest, ServerAndTransportFailuresReachTheFailure) {
    // An HTTP error status becomes the error's code, and the response callback is not run.
    ServiceOutcome server = nearby(Reply::text("busy", "text/plain", 503));
    EXPECT_EQ(server.responses, 0);
    ASSERT_EQ(server.failures, 1);
    EXPECT_EQ(server.error->code(), 503);

    ServiceOutcome dropped = nearby(Reply::closeConnection());
    EXPECT_EQ(dropped.responses, 0);
    EXPECT_EQ(dropped.failures, 1);
}

TEST_F(QueueApiTest, RequestsGoToTheQueueingServicesOwnAddress) {
    // Only the joining of address and path is checked; no request is sent.
    Settings::shared().set("queue_service_base_url", Value("http://queue.example/api/"));
    EXPECT_EQ(std::make_shared<QueueApi>()->urlStringWithPath("queue/near/"), "http://queue.example/api/queue/near/");
}
