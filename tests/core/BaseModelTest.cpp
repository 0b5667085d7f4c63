#include "service/BaseModel.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KZLibraries/KZRequestBuilder.h"
#include "KZLibraries/KZRequestOperation.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Settings.h"
#include "tests/core/PipelineFixture.h"
#include "tests/support/StandInCrypto.h"

namespace {

// Parses into containers that can still be changed in place. The test of null removal depends on
// this, because processCommonResponse edits the parsed reply itself.
Value json(std::string_view text) { return Value::JSONObjectWithData(text); }

class BaseModelTest : public PipelineFixture {
protected:
    // The echo route is added after the base set-up. Its answer holds nothing but a success code,
    // so central handling finds no clock, cart count or version in it.
    void SetUp() override {
        PipelineFixture::SetUp();
        standIn.on("/v2.1/plumora/echo", [](const StandInRequest&) { return Reply::json(R"({"code":200})"); });
    }

    // Sends through a service object that the caller lets go at once, as screens do.
    StandInRequest send(const Value& params, ServiceOutcome& outcome, const std::string& path = "echo") {
        auto model = std::make_shared<BaseModel>();
        // The operation is kept in the fixture so that sentHeader can still read the outgoing
        // request after the service object is gone.
        lastOperation =
            model->requestWithUrl(model->urlStringWithPath(path), params, outcome.response(), outcome.failure());
        model.reset();
        EXPECT_TRUE(waitFor(outcome));
        return standIn.lastRequest();
    }

    // The stand-in's HTTP server drops header fields with an empty value, so those are read from the
    // request that went out.
    std::optional<std::string> sentHeader(std::string_view name) const {
        // An empty text means that the header was set without a value; nullopt means that it was
        // not set, or that nothing has been sent yet. Tests must keep the two apart.
        return lastOperation ? lastOperation->request().valueForHTTPHeaderField(name) : std::nullopt;
    }

    StandInRequest send(const Value& params, const std::string& path = "echo") {
        // The outcome may be a local because the overload called below waits for the callbacks
        // before it returns.
        ServiceOutcome outcome;
        return send(params, outcome, path);
    }

    // A reply of the stand-in at path, which the test then requests.
    ServiceOutcome replyOf(const std::string& path, StandInReply reply, int32_t format = 0) {
        // The route keeps its own copy of reply because it outlives this call. With format 0 the
        // outcome receives the parsed body; with 2, as in the raw format test, it receives the
        // bytes.
        standIn.on("/v2.1/plumora/" + path, [reply](const StandInRequest&) { return reply; });
        ServiceOutcome outcome;
        auto model = std::make_shared<BaseModel>();
        model->requestWithUrl(model->urlStringWithPath(path), Value(), format, outcome.response(), outcome.failure());
        EXPECT_TRUE(waitFor(outcome));
        return outcome;
    }

    // For calls that start no request, such as encryptMessage and processCommonResponse. Requests
    // go through short-lived shared objects instead, some of which hide this member behind a local
    // of the same name.
    BaseModel model;
    std::shared_ptr<KZRequestOperation> lastOperation;
};

// Sealing and the body on the wire

TEST_F(BaseModelTest, TheOpenedBodyIsTheParameterTextWithValuesEscapedAndNamesAsTheyStand) {
    // The pairs keep this order in the text. In the keyword, & becomes %26, = becomes %3D, +
    // becomes %2B, / becomes %2F and the space becomes %20 rather than +. The brackets in
    // goods[name] stay because names are not escaped, and 好物 goes out as its six UTF-8 bytes.
    const Value params = Value::mutableDictionary({{"user_id", "42"},
                                                   {"keyword", "a&b=c+d/e f"},
                                                   {"goods[name]", "好物"},
                                                   {"count", Value(12)},
                                                   {"price", Value(30.5)}});
    ServiceOutcome outcome;
    const StandInRequest r = send(params, outcome);

    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/v2.1/plumora/echo");
    ASSERT_TRUE(r.sealed) << r.sealError;
    EXPECT_EQ(r.parameterText,
              "user_id=42&keyword=a%26b%3Dc%2Bd%2Fe%20f&goods[name]=%E5%A5%BD%E7%89%A9&count=12&price=30.5");
    EXPECT_EQ(r.parameters["keyword"], "a&b=c+d/e f");
    // The key travels as hex, 64 digits for 32 bytes. The nonce travels as Base64, so it is
    // decoded before its 24 bytes are counted.
    EXPECT_TRUE(std::regex_match(r.header("x-client-pubkey"), std::regex("[0-9a-f]{64}")));
    std::string nonce;
    ASSERT_TRUE(StandInCrypto::fromBase64(r.header("x-client-nonce"), nonce));
    EXPECT_EQ(nonce.size(), 24u);
    EXPECT_FALSE(r.hasHeader("Content-Type")) << "the body goes out as the Base64 text alone";
    EXPECT_EQ(r.body.find("--"), std::string::npos) << "no multipart framing";
    EXPECT_EQ(outcome.responses, 1);
    EXPECT_EQ(outcome.reply["code"].integerValue(), 200);
}

TEST_F(BaseModelTest, ARequestWithoutParametersHasAnEmptyBodyAndNoClientKeyHeaders) {
    // A nil Value and an empty dictionary must behave alike: there is no text to seal, so neither
    // a key nor a nonce is sent.
    for (const Value& params : {Value(), Value::mutableDictionary()}) {
        const StandInRequest r = send(params);
        EXPECT_TRUE(r.body.empty());
        EXPECT_FALSE(r.sealed);
        // sealed is false after a failed opening too; the empty error tells an unsealed request
        // from one that could not be opened.
        EXPECT_TRUE(r.sealError.empty());
        EXPECT_FALSE(r.hasHeader("x-client-pubkey"));
        EXPECT_FALSE(r.hasHeader("x-client-nonce"));
        for (const char* header : {"x-http-version", "x-http-devicetype", "x-http-member", "x-http-timestamp"}) {
            EXPECT_TRUE(r.hasHeader(header)) << header;
        }
        EXPECT_EQ(sentHeader("x-http-token"), "");
        EXPECT_EQ(sentHeader("x-http-devicetoken"), "");
    }
    EXPECT_FALSE(model.encryptMessage("")) << "nothing to seal";
}

TEST_F(BaseModelTest, TwoEqualRequestsDifferInKeyNonceAndBody) {
    const Value params = Value::mutableDictionary({{"user_id", "42"}, {"access_token", "t0k3n"}});
    const StandInRequest first = send(params);
    const StandInRequest second = send(params);
    ASSERT_TRUE(first.sealed && second.sealed);
    // The plain text is the same both times, so the different bodies below come from the key and
    // nonce made anew for each request.
    EXPECT_EQ(first.parameterText, second.parameterText);
    EXPECT_NE(first.header("x-client-pubkey"), second.header("x-client-pubkey"));
    EXPECT_NE(first.header("x-client-nonce"), second.header("x-client-nonce"));
    EXPECT_NE(first.body, second.body);
}

TEST_F(BaseModelTest, TheBodyIsTheBase64OfTheBoxSixteenBytesLongerThanTheText) {
    // "k=" takes two characters, so the value gets n - 2 and is empty at n = 2. The sizes cover
    // every remainder modulo 3, on which the Base64 padding depends: n = 2 gives 18 bytes and 24
    // characters, n = 3 gives 19 bytes and 28.
    for (size_t n : {2u, 3u, 4u, 13u, 14u, 15u, 1000u}) {
        const Value params = Value::mutableDictionary({{"k", Value(std::string(n - 2, 'x'))}});
        const StandInRequest r = send(params);
        ASSERT_TRUE(r.sealed) << r.sealError;
        ASSERT_EQ(r.parameterText.size(), n);
        EXPECT_EQ(r.body.size(), 4 * ((n + 16 + 2) / 3)) << "n = " << n;
        // At n = 1000 the text is long enough for an encoder that wraps its lines to show itself.
        EXPECT_EQ(r.body.find('\n'), std::string::npos);
    }
}

TEST_F(BaseModelTest, TheSealedMessageOpensWithTheServerKey) {
    // The result is a dictionary of message, nonce and key. Together with the server's key pair
    // these three are enough to open the text, so no request is needed.
    const Value sealed = model.encryptMessage("a=1");
    ASSERT_TRUE(sealed.isDictionary());
    const auto opened = StandInCrypto::open(sealed["message"].stringValue(), sealed["nonce"].stringValue(),
                                            sealed["key"].stringValue(), standIn.keyPair());
    ASSERT_TRUE(opened.ok) << opened.error;
    EXPECT_EQ(opened.text, "a=1");
}

TEST_F(BaseModelTest, TheServiceObjectLivesUntilItsReplyHasBeenHandled) {
    // This local hides the fixture's member of the same name. It has to be a shared object so that
    // a weak pointer can tell when the last owner lets go.
    auto model = std::make_shared<BaseModel>();
    std::weak_ptr<BaseModel> weak = model;
    ServiceOutcome outcome;
    model->requestWithUrl(model->urlStringWithPath("echo"), Value(), outcome.response(), outcome.failure());
    model.reset();
    EXPECT_FALSE(weak.expired()) << "the running request holds it";
    ASSERT_TRUE(waitFor(outcome));
    // The callback may come before the request drops its reference, so the loop runs on until the
    // object is gone instead of checking at once.
    loop.runUntil([&] { return weak.expired(); }, 60.0);
    EXPECT_TRUE(weak.expired());
}

// Common headers

TEST_F(BaseModelTest, SignedInCommonHeadersCarryTheSessionInTheirOrder) {
    // The member id is 2^32 + 1. Held in 32 bits anywhere between the stored user record and the
    // header, it would come out as 1.
    signIn(4294967297LL, "t0k3n");
    defaults()->setObject(Value("device-1"), "device_uuid");
    defaults()->setObject(Value("abcd01"), "push_token");
    // The extra 0.6 s puts the clock between two whole seconds, so that the timestamp below tells
    // rounding from cutting off.
    clock->advance(0.6);

    const Value headers = BaseModel::commonHeaderFields();
    EXPECT_EQ(headers.allKeys(), (std::vector<std::string>{"x-http-version", "x-http-deviceuid", "x-http-devicetype",
                                                           "x-http-token", "x-http-member", "x-http-devicetoken",
                                                           "x-http-timestamp"}));
    // Compared before the request goes out, so that the list holds just the question asked by the
    // direct call above.
    EXPECT_EQ(delegate->loginQuestions, std::vector<bool>{false}) << "asked without presenting login";

    const StandInRequest r = send(Value());
    EXPECT_EQ(r.header("x-http-version"), "2.1.0");
    EXPECT_EQ(r.header("x-http-deviceuid"), "device-1");
    EXPECT_EQ(r.header("x-http-devicetype"), "iphone");
    EXPECT_EQ(r.header("x-http-token"), "t0k3n");
    EXPECT_EQ(r.header("x-http-member"), "4294967297");
    EXPECT_EQ(r.header("x-http-devicetoken"), "abcd01");
    EXPECT_EQ(r.header("x-http-timestamp"), "1481500801") << "the device clock, rounded";
    EXPECT_NE(r.header("User-Agent"), KZRequestBuilder::defaultUserAgent()) << "the kit's agent is replaced";
}

TEST_F(BaseModelTest, TheServicesHostsAreItsAddressesAndThoseListed) {
    const std::string port = std::to_string(standIn.port());
    // API.example is listed in capitals and found as api.example, so case does not count on either
    // side. The number and the empty text name no host; they must match nothing and must not
    // disturb the entries around them.
    Settings::shared().set("service_hosts", Value::array({Value("m.molvanecn.example"), Value("API.example:8443"),
                                                          Value("[::1]:9000"), Value(7), Value("")}));
    // Scheme and path play no part: the service's own address matches even with no path, and a
    // listed name matches under http and https. The port counts for the service address and for
    // entries that give one. Text without a host is never a service address.
    const struct {
        std::string url;
        bool service;
    } cases[] = {
        {"http://127.0.0.1:" + port + "/v2.1/plumora/echo", true},
        {"http://127.0.0.1:" + port, true},
        {"http://127.0.0.1:1/v2.1", false},                 // the service address's host on another port
        {"http://localhost:" + port + "/v2.1", false},      // the same machine under another name
        {"http://m.molvanecn.example/page.html", true},     // listed without a port: any
        {"https://M.MolvaneCN.example:8080/", true},
        {"http://api.example:8443/x", true},
        {"https://api.example/x", false},                   // 443, not the port listed
        {"http://[::1]:9000/", true},
        {"http://shop.m.molvanecn.example/", false},        // names match whole
        {"http://m.molvanecn.example.evil.example/", false},
        {"http://10.10.10.1:8080/MolVaneV2/ws/PortalAuth?wsdl", false},
        {"/v2.1/plumora/echo", false},
        {"not a url", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(BaseModel::isServiceURL(c.url), c.service) << c.url;

    // As shipped: the service's address and its pages.
    Settings::shared().set("service_base_url", Value());
    // A nil Value takes the test's setting away, so the string() calls below read the built-in
    // addresses.
    Settings::shared().set("service_hosts", Value());
    EXPECT_TRUE(BaseModel::isServiceURL(Settings::shared().string("service_base_url") + "/plumora/popad"));
    EXPECT_TRUE(BaseModel::isServiceURL(Settings::shared().string("mobile_site_base_url") + "/goods.html"));
    for (const char* outside : {"wifi_portal_base_url", "image_recognition_base_url"})
        EXPECT_FALSE(BaseModel::isServiceURL(Settings::shared().string(outside) + "/")) << outside;
}

TEST_F(BaseModelTest, SignedOutCommonHeadersCarryNoMember) {
    struct Case {
        const char* name;
        bool installDelegate;
        Value deviceId;
    };
    const Case cases[] = {
        {"delegate says signed out, no device id", true, Value()},
        {"no application delegate, empty device id", false, Value("")},
    };
    // A stored user record is left behind on purpose. The headers must go by the delegate's
    // answer, so neither member 42 nor the token "t" may appear, whether the delegate says signed
    // out or is missing.
    defaults()->setPersistentDomain(Value::dictionary({{"user_id", Value(42)}, {"access_token", "t"}}), "user");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.setDelegate(c.installDelegate ? delegate : nullptr);
        defaults()->setObject(c.deviceId, "device_uuid");
        const StandInRequest r = send(Value());
        // A missing or empty device id leaves this header out altogether, on the wire and in the
        // request. The two token headers differ: they stay in the request with empty text.
        EXPECT_FALSE(r.hasHeader("x-http-deviceuid"));
        EXPECT_FALSE(sentHeader("x-http-deviceuid"));
        EXPECT_EQ(sentHeader("x-http-token"), "");
        EXPECT_EQ(r.header("x-http-member"), "0");
        EXPECT_EQ(sentHeader("x-http-devicetoken"), "");
        EXPECT_EQ(r.header("x-http-devicetype"), "iphone");
        EXPECT_EQ(r.header("x-http-version"), "2.1.0");
    }
}

// Central reply handling

TEST_F(BaseModelTest, ATimestampAboveOneMillionBecomesTheServerClock) {
    // The date text is read in this zone. 08:00 in Shanghai, at UTC+8, is midnight UTC, which
    // gives 1481500800 for 2016-12-12.
    Settings::shared().set("time_zone", "Asia/Shanghai");
    struct Case {
        const char* name;
        Value timestamp;
        double expected;   // 0: ignored
    };
    // The limit itself is left out: 1000000 is ignored and 1000001 is taken. 1e999 overflows a
    // double to infinity, which is above the limit and must still be refused. The 70-digit text is
    // a finite number above the limit, so neither of those two checks would stop it. A date needs
    // its time as well, and a hundred trailing spaces spoil a form that is otherwise accepted.
    const Case cases[] = {
        {"exactly 1,000,000", Value(1000000), 0},
        {"1,000,001", Value(1000001), 1000001},
        {"a fraction", Value(1481500800.25), 1481500800.25},
        {"seconds as text", Value("1481500800"), 1481500800},
        {"a date text", Value("2016-12-12 08:00:00"), 1481500800},
        {"a dash text of another form", Value("2016-12-12"), 0},
        {"a malformed dash text", Value("12-ab"), 0},
        {"negative", Value(-2000000), 0},
        {"null", Value::null(), 0},
        {"not a number", Value("soon"), 0},
        {"a dictionary", Value::mutableDictionary({{"t", Value(2000000)}}), 0},
        {"an infinite text", Value("1e999"), 0},
        {"an infinite number", Value(HUGE_VAL), 0},
        {"a text longer than any clock", Value("1481500800" + std::string(60, '0')), 0},
        {"a date text among many spaces", Value("2016-12-12 08:00:00" + std::string(100, ' ')), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to 0 before each case, so that an ignored timestamp reads as 0 and no clock carries
        // over from the case before.
        delegate->setTimeInterval(0);
        model.processCommonResponse(Value::mutableDictionary({{"code", Value(200)}, {"timestamp", c.timestamp}}));
        EXPECT_DOUBLE_EQ(delegate->timeInterval(), c.expected);
    }
    // 5 differs from the 0 used above, so a reply that cleared the clock would be noticed.
    delegate->setTimeInterval(5);
    model.processCommonResponse(json(R"({"code":200})"));
    EXPECT_EQ(delegate->timeInterval(), 5) << "a reply without one leaves the clock";
}

TEST_F(BaseModelTest, ATimestampOfDeepNestingCostsNothingAndIsNoClock) {
    // 200,000 zeros 500 arrays deep: as text 400 MB of indentation.
    std::string timestamp = std::string(499, '[') + "[0";
    // Starts at 1 because the first zero is already there behind the innermost bracket. The 499
    // brackets and that one make 500, matched by the closing ones.
    for (int i = 1; i < 200000; ++i) timestamp += ",0";
    timestamp += std::string(500, ']');
    const Value reply = json(R"({"code":200,"cart_num_mall":2,"timestamp":)" + timestamp + "}");
    ASSERT_TRUE(reply.isDictionary());
    delegate->setTimeInterval(5);

    // Real time is measured here, since the fixture's clock stands still unless advanced. Parsing
    // is finished by now and does not count towards the limit.
    const auto started = std::chrono::steady_clock::now();
    model.processCommonResponse(reply);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_LT(seconds, 1.0) << "describing it took 3 s and half a gigabyte";
    EXPECT_EQ(delegate->timeInterval(), 5);
    ASSERT_EQ(delegate->cartNumCalls.size(), 1u) << "the rest of the reply is handled";
}

TEST_F(BaseModelTest, CartCountsAreTakenOnlyOnSuccessAndOnlyThosePresent) {
    struct Case {
        const char* reply;
        const char* handedOn;   // nullptr: no hand-over
    };
    // A code given as the text "200" counts as success, while another code or a missing one hands
    // nothing on, even with counts present. Keys other than the two counts are left behind, and a
    // success without counts makes no call at all.
    const Case cases[] = {
        {R"({"code":200,"cart_num_store":3,"cart_num_mall":5})", R"({"cart_num_store":3,"cart_num_mall":5})"},
        {R"({"code":200,"cart_num_mall":5,"other":1})", R"({"cart_num_mall":5})"},
        {R"({"code":"200","cart_num_store":1})", R"({"cart_num_store":1})"},
        {R"({"code":200})", nullptr},
        {R"({"code":201,"cart_num_store":1,"cart_num_mall":1})", nullptr},
        {R"({"cart_num_mall":2})", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        delegate->cartNumCalls.clear();
        model.processCommonResponse(json(c.reply));
        if (c.handedOn) {
            ASSERT_EQ(delegate->cartNumCalls.size(), 1u);
            EXPECT_EQ(delegate->cartNumCalls[0], json(c.handedOn));
            EXPECT_EQ(delegate->cartNumCalls[0].count(), json(c.handedOn).count());
        } else {
            EXPECT_TRUE(delegate->cartNumCalls.empty());
        }
    }
}

// A request goes out for member 42 and its answer is held on the clock; whoever is signed in when it
// comes decides whether its cart counts and its session expiry still count.
TEST_F(BaseModelTest, CartCountsAndExpiryCountOnlyWhileTheMemberTheRequestWentOutForIsSignedIn) {
    const char* const counts = R"({"code":200,"cart_num_mall":5})";
    const char* const expired = R"({"code":10003})";
    // The signed-in state lives in two places, the delegate's answer and the stored "user" record,
    // and both have to go.
    const auto signOut = [this] {
        delegate->signedIn = false;
        defaults()->removePersistentDomainForName("user");
    };
    struct Case {
        const char* what;
        const char* reply;
        std::function<void()> meanwhile;
        bool counts;
    };
    // What must stay the same is the member, not the session: member 42 with a renewed token still
    // gets the reply, while member 43 does not.
    const Case cases[] = {
        {"counts, still signed in", counts, [] {}, true},
        {"counts, signed in again with a new token", counts, [&] { signOut(); signIn(42, "renewed"); }, true},
        {"counts, signed out since", counts, signOut, false},
        {"counts, another member signed in since", counts, [&] { signOut(); signIn(43, "other"); }, false},
        {"expiry, still signed in", expired, [] {}, true},
        {"expiry, signed out since", expired, signOut, false},
        {"expiry, another member signed in since", expired, [&] { signOut(); signIn(43, "other"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts with member 42 signed in, whatever the case before did to the session.
        signIn(42, "t0k3n");
        delegate->cartNumCalls.clear();
        delegate->forcedLogouts = 0;
        standIn.on("/v2.1/plumora/slow", [reply = std::string(c.reply)](const StandInRequest&) {
            return Reply::json(reply).delayedOnClock(5);
        });
        ServiceOutcome outcome;
        auto service = std::make_shared<BaseModel>();
        service->requestWithUrl(service->urlStringWithPath("slow"), Value(), outcome.response(), outcome.failure());
        service.reset();
        ASSERT_TRUE(loop.runUntil([&] { return standIn.heldReplies() == 1; }));
        c.meanwhile();

        clock->advance(5);
        ASSERT_TRUE(waitFor(outcome));
        // The caller gets the reply only while its member is signed in; else its request fails as
        // cancelled, so that the screen ends its wheels without showing another member's data.
        EXPECT_EQ(outcome.responses, c.counts ? 1 : 0);
        EXPECT_EQ(outcome.failures, c.counts ? 0 : 1);
        if (!c.counts) {
            EXPECT_EQ(outcome.error ? outcome.error->code() : 0, NSURLErrorCancelled);
        }
        clock->advance(2);   // when a forced logout runs
        // This compares pointers, not text. It works because every case stores one of the two
        // constants declared at the top of the test.
        const bool handled = c.reply == counts ? !delegate->cartNumCalls.empty() : delegate->forcedLogouts > 0;
        EXPECT_EQ(handled, c.counts);
        // Handled or dropped, an expiry may leave neither blocked touches nor a waiting logout
        // behind; either would spill into the next case.
        EXPECT_FALSE(app.isIgnoringInteractionEvents());
        EXPECT_FALSE(BaseModel::isSessionExpiryPending());
    }
}

TEST_F(BaseModelTest, TheVersionRecordIsHandedOnWhateverTheCode) {
    // Each code is pasted into the JSON as it stands, so the last one brings its own quotes and
    // arrives as a text that is no number.
    for (const char* code : {"200", "500", "\"x\""}) {
        SCOPED_TRACE(code);
        delegate->versionCalls.clear();
        model.processCommonResponse(
            json(std::string(R"({"code":)") + code + R"(,"version":{"update_type":1,"message":"new"}})"));
        ASSERT_EQ(delegate->versionCalls.size(), 1u);
        EXPECT_EQ(delegate->versionInfo(), json(R"({"update_type":1,"message":"new"})"));
    }
    delegate->versionCalls.clear();
    model.processCommonResponse(json(R"({"code":200})"));
    EXPECT_TRUE(delegate->versionCalls.empty());
}

TEST_F(BaseModelTest, NullsDisappearAndNullTextsBecomeEmptyAllTheWayDown) {
    const Value reply = json(R"({"code":200,"a":null,"b":"NULL","c":"Null","d":"<null>","e":"<NULL>",
        "f":"nul","g":0,"h":[null,"null",1,{"x":null,"y":"<Null>"},[null,null]],"i":{"j":{"k":null,"l":"ok"}}})");
    // The const protects only this handle. The containers behind it are shared and edited in
    // place, which is why reply itself is compared afterwards. Array h drops from five entries to
    // four: its null goes, "null" turns into an empty text, and the inner array stays although
    // nothing is left in it.
    model.processCommonResponse(reply);
    EXPECT_EQ(reply, json(R"({"code":200,"b":"","c":"","d":"","e":"","f":"nul","g":0,
        "h":["",1,{"y":""},[]],"i":{"j":{"l":"ok"}}})"));
    EXPECT_FALSE(reply["a"]);

    // Containers made immutable are not touched.
    const Value frozen = Value::array({Value::null(), Value("null")});
    // The dictionary can be changed, so "gone" is removed from it, but the frozen array inside
    // keeps both its null and its "null" text.
    Value holder = Value::mutableDictionary({{"list", frozen}, {"gone", Value::null()}});
    model.removeEmptyObject(holder);
    EXPECT_EQ(holder, Value::dictionary({{"list", Value::array({Value::null(), Value("null")})}}));
}

TEST_F(BaseModelTest, ATopLevelArrayGetsNoHandling) {
    standIn.on("/v2.1/plumora/list", [](const StandInRequest&) {
        // The element holds a clock, a cart count, a version and a null, each of which would leave
        // a mark if central handling looked inside the array.
        return Reply::json(R"([{"code":200,"timestamp":2000000,"cart_num_mall":1,"a":null,"version":{}}])");
    });
    ServiceOutcome outcome;
    send(Value(), outcome, "list");
    ASSERT_EQ(outcome.responses, 1);
    ASSERT_TRUE(outcome.reply.isArray());
    EXPECT_TRUE(outcome.reply[0]["a"].isNull());
    EXPECT_EQ(delegate->timeInterval(), 0);
    EXPECT_TRUE(delegate->cartNumCalls.empty());
    EXPECT_TRUE(delegate->versionCalls.empty());
}

TEST_F(BaseModelTest, ARawFormatHandsTheBytesOnWithoutCentralHandling) {
    const std::string body = R"({"code":200,"timestamp":2000000,"a":null})";
    // The timestamp is above one million, so any central handling of the raw reply would show in
    // the delegate's clock.
    const ServiceOutcome outcome = replyOf("raw", Reply::json(body), 2);
    ASSERT_EQ(outcome.responses, 1);
    ASSERT_TRUE(outcome.reply.isData());
    EXPECT_EQ(std::string(outcome.reply.dataValue().begin(), outcome.reply.dataValue().end()), body);
    EXPECT_EQ(delegate->timeInterval(), 0);
}

TEST_F(BaseModelTest, FailuresOnlyReachTheFailureCallback) {
    // Each field would leave its own trace if a failed reply were handled: a waiting logout, a new
    // clock, a cart call or a version call. The checks after the loop look for all four.
    const std::string envelope =
        R"({"code":10003,"timestamp":2000000,"cart_num_mall":1,"version":{"update_type":2}})";
    struct Case {
        const char* name;
        StandInReply reply;
        NSInteger code;   // 0: any transport error
    };
    const Case cases[] = {
        {"HTTP 500", Reply::json(envelope, 500), 500},
        {"HTTP 404", Reply::json(envelope, 404), 404},
        {"connection closed", Reply::closeConnection(), 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter gives each case a path of its own, so no case meets a route set by an
        // earlier one.
        const ServiceOutcome outcome = replyOf("fail" + std::to_string(n++), c.reply);
        EXPECT_EQ(outcome.responses, 0);
        ASSERT_EQ(outcome.failures, 1);
        EXPECT_EQ(outcome.error->domain(), NSURLErrorDomain);
        // An HTTP status is passed on as the error's code, while transport errors have negative
        // codes. The closed connection is held only to the sign, as its exact code is left open.
        if (c.code) EXPECT_EQ(outcome.error->code(), c.code);
        else EXPECT_LT(outcome.error->code(), 0);
    }
    EXPECT_EQ(delegate->timeInterval(), 0);
    EXPECT_TRUE(delegate->cartNumCalls.empty());
    EXPECT_TRUE(delegate->versionCalls.empty());
    EXPECT_FALSE(BaseModel::isSessionExpiryPending());
    EXPECT_FALSE(app.isIgnoringInteractionEvents());
}

TEST_F(BaseModelTest, ABodyThatIsNotJSONReachesTheCallerAsNothing) {
    const ServiceOutcome outcome = replyOf("html", Reply::text("<html>busy</html>", "text/html"));
    // The exchange itself succeeded, so this counts as a response with a nil reply and not as a
    // failure.
    EXPECT_EQ(outcome.responses, 1);
    EXPECT_TRUE(outcome.reply.isNil());
}

// Session expiry

TEST_F(BaseModelTest, AnExpiredSessionBlocksTouchesAndLogsOutOnceTwoSecondsLater) {
    signIn(42, "t0k3n");
    standIn.on("/v2.1/plumora/expired", [](const StandInRequest&) {
        return Reply::json(R"({"code":10003,"message":"expired","data":null})");
    });
    standIn.on("/v2.1/plumora/fine", [](const StandInRequest&) { return Reply::json(R"({"code":200,"data":null})"); });

    ServiceOutcome first;
    send(Value(), first, "expired");
    ASSERT_EQ(first.responses, 1) << "the caller gets the reply at once";
    EXPECT_TRUE(first.reply["data"].isNull()) << "the reply that ends the session keeps its nulls";
    EXPECT_TRUE(app.isIgnoringInteractionEvents());

    // The second expiry arrives halfway through the wait. If it started a wait of its own, that
    // one would end 3 s after the first expiry.
    clock->advance(1);
    ServiceOutcome second;
    send(Value(), second, "expired");
    ServiceOutcome during;
    send(Value(), during, "fine");
    EXPECT_TRUE(second.reply["data"].isNull());
    EXPECT_TRUE(during.reply["data"].isNull()) << "replies while the logout waits keep their nulls";

    // 1 s and 0.999 s leave the clock just short of the two seconds; the 0.001 s further down
    // completes them. The pair pins the delay from both sides.
    clock->advance(0.999);
    EXPECT_EQ(delegate->forcedLogouts, 0);
    EXPECT_TRUE(app.isIgnoringInteractionEvents());

    clock->advance(0.001);
    EXPECT_EQ(delegate->forcedLogouts, 1);
    EXPECT_FALSE(delegate->touchesBlockedAtLogout) << "touches come back before login is shown";
    EXPECT_FALSE(app.isIgnoringInteractionEvents());
    EXPECT_FALSE(defaults()->persistentDomainForName("user")) << "the base logout ended the session";

    // Runs well past the 3 s mark, where a logout scheduled by the second expiry would have shown
    // up.
    clock->advance(5);
    EXPECT_EQ(delegate->forcedLogouts, 1) << "the second expiry within the 2 s changed nothing";

    ServiceOutcome after;
    send(Value(), after, "fine");
    EXPECT_FALSE(after.reply["data"]) << "nulls are removed again";

    // Nobody is signed in any more, neither when this request goes out nor when its reply comes,
    // so the member has not changed and the expiry counts. A finished logout therefore does not
    // prevent another one.
    ServiceOutcome later;
    send(Value(), later, "expired");
    clock->advance(2);
    EXPECT_EQ(delegate->forcedLogouts, 2);
}

TEST_F(BaseModelTest, TheForcedLogoutUndoesEveryLevelOfTouchBlocking) {
    app.beginIgnoringInteractionEvents();
    app.beginIgnoringInteractionEvents();
    // Handed over directly, so there is no request whose member could be compared with the one
    // signed in; the expiry is taken as it comes.
    model.processCommonResponse(json(R"({"code":10003})"));
    app.endIgnoringInteractionEvents();
    EXPECT_TRUE(app.isIgnoringInteractionEvents()) << "no level was added to the two already there";
    clock->advance(2);
    EXPECT_EQ(delegate->forcedLogouts, 1);
    EXPECT_FALSE(app.isIgnoringInteractionEvents());
    EXPECT_FALSE(BaseModel::isSessionExpiryPending());
}

}  // namespace

namespace {

// Values that go into a path stay one segment whatever they hold.
TEST(BaseModelAddresses, PathSegmentsEscapeAllButUnreserved) {
    // "." and ".." are escaped although dots are unreserved, because as whole segments a URL would
    // resolve them to the current or the parent level. Inside a longer value, as in a..b, dots
    // stay. Other text is escaped byte by byte from UTF-8, so 上 becomes %E4%B8%8A.
    const struct {
        std::string value, segment;
    } cases[] = {
        {"310100", "310100"},
        {"a/b c", "a%2Fb%20c"},
        {"..", "%2E%2E"},
        {".", "%2E"},
        {"a..b", "a..b"},
        {"A-z._~9", "A-z._~9"},
        {"7,8", "7%2C8"},
        {"?x=1#f&%", "%3Fx%3D1%23f%26%25"},
        {"上海", "%E4%B8%8A%E6%B5%B7"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(BaseModel::pathSegment(c.value), c.segment) << c.value;
}

// However the base ends and the path begins, one slash joins them.
TEST(BaseModelAddresses, BasePathsLieOutsideTheServicePrefixBehindOneSlash) {
    // The four cases cover a slash on neither side, on the base only, on the path only and on
    // both. All must give the same address.
    const struct {
        const char* base;
        const char* path;
    } cases[] = {
        {"http://127.0.0.1:1/v2.1", "member/login"},
        {"http://127.0.0.1:1/v2.1/", "member/login"},
        {"http://127.0.0.1:1/v2.1", "/member/login"},
        {"http://127.0.0.1:1/v2.1/", "/member/login"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " + " + c.path);
        Settings::shared().set("service_base_url", Value(c.base));
        EXPECT_EQ(BaseModel::baseUrlWithPath(c.path), "http://127.0.0.1:1/v2.1/member/login");
        // The service's own paths get the plumora segment between base and path, which
        // baseUrlWithPath leaves out.
        EXPECT_EQ(BaseModel().urlStringWithPath("cart/list"), "http://127.0.0.1:1/v2.1/plumora/cart/list");
    }
    // The base still set here is the one from the last case, which ends in a slash. An empty path
    // leaves it as it is, without a second slash.
    EXPECT_EQ(BaseModel::baseUrlWithPath(""), "http://127.0.0.1:1/v2.1/");
}

}  // namespace
