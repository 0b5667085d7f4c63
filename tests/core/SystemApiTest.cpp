#include "service/SystemApi.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>

#include "KZLibraries/KZRequestOperation.h"
#include "tests/core/PipelineFixture.h"

namespace {

constexpr const char* kPortalPath = "/MolVaneV2/ws/PortalAuth";
constexpr const char* kRecognitionPath = "/api/v1/scannables/search";

// The inner text goes in as it is, unescaped, so a test can supply whole elements of its own; it
// has to be well-formed for the envelope to parse.
std::string soapReply(const std::string& inner) {
    return R"(<?xml version="1.0" encoding="UTF-8"?><S:Envelope xmlns:S="http://schemas.xmlsoap.org/soap/envelope/">)"
           R"(<S:Body><ns2:portalAuthResponse xmlns:ns2="http://portal.ws.example/">)" +
           inner + "</ns2:portalAuthResponse></S:Body></S:Envelope>";
}

// The portal's reading of a request body: the text of each element with that local name, in order;
// nothing when the body is not XML.
std::optional<std::vector<std::string>> elementTexts(const std::string& body, const std::string& localName) {
    // Gives null when the text is not well-formed, which the caller sees as nullopt. A document
    // that parses but lacks the element gives an empty list instead, and the tests rely on that
    // difference.
    xmlDocPtr document = xmlReadMemory(body.data(), static_cast<int>(body.size()), nullptr, "UTF-8", 0);
    if (!document) return std::nullopt;
    std::vector<std::string> texts;
    xmlXPathContextPtr context = xmlXPathNewContext(document);
    // Matching by local name ignores namespaces. The request puts its elements in a default
    // namespace, where a plain //userIp would find nothing. The name is set between single quotes,
    // so it must not contain one.
    const std::string path = "//*[local-name()='" + localName + "']";
    xmlXPathObjectPtr result = xmlXPathEvalExpression(BAD_CAST path.c_str(), context);
    for (int i = 0; result && result->nodesetval && i < result->nodesetval->nodeNr; ++i) {
        // The text comes back with its entities decoded, in a buffer the caller owns and must
        // release with xmlFree.
        xmlChar* text = xmlNodeGetContent(result->nodesetval->nodeTab[i]);
        texts.emplace_back(reinterpret_cast<const char*>(text));
        xmlFree(text);
    }
    // The result points at nodes inside the document, so the document is freed last.
    xmlXPathFreeObject(result);
    xmlXPathFreeContext(context);
    xmlFreeDoc(document);
    return texts;
}

class SystemApiTest : public PipelineFixture {
protected:
    void portalAnswers(StandInReply reply) {
        // The reply is captured by value, because the handler runs after this method has returned.
        standIn.on(kPortalPath, [reply](const StandInRequest&) { return reply; });
    }

    ServiceOutcome verify(const std::string& address, const std::string& mobile, const std::string& secret) {
        ServiceOutcome outcome;
        // Nothing here keeps the SystemApi after the call, so the callbacks have to arrive even
        // though the caller has let go of it.
        std::make_shared<SystemApi>()->verifyOneKeyWifi(address, mobile, secret, outcome.response(),
                                                        outcome.failure());
        // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_TRUE(waitFor(outcome));
        return outcome;
    }
};

// Service requests

using SystemCase = ServiceCase<SystemApi>;

// Each row gives a name, the call, the expected path and the expected parameters. The final flag
// is true in the rows whose call returns its operation; the other calls have nothing to return, so
// their lambdas give nullptr and the flag is false.
const SystemCase kServiceCases[] = {
    {"version check", [](SystemApi& api, ServiceOutcome& o) { return api.systemVersion(o.response(), o.failure()); },
     "/v2.1/plumora/version/update", "", true},
    {"start configuration",
     [](SystemApi& api, ServiceOutcome& o) { return api.advertAndTabbarConfig(o.response(), o.failure()); },
     "/v2.1/app_init", "", true},
    {"pop-up advert",
     [](SystemApi& api, ServiceOutcome& o) {
         api.systemAdvertInfo(o.response(), o.failure());
         return nullptr;
     },
     "/v2.1/plumora/popad", "", false},
    {"sign-on status",
     [](SystemApi& api, ServiceOutcome& o) {
         api.signOnStatus(42, "t0k3n", o.response(), o.failure());
         return nullptr;
     },
     "/v2.1/plumora/customer/signin/history/today", "user_id=42&access_token=t0k3n", false},
    {"sign-on status without a token",
     [](SystemApi& api, ServiceOutcome& o) {
         // An empty token drops access_token altogether, rather than sending it with no value.
         api.signOnStatus(42, "", o.response(), o.failure());
         return nullptr;
     },
     "/v2.1/plumora/customer/signin/history/today", "user_id=42", false},
    {"sign on",
     [](SystemApi& api, ServiceOutcome& o) {
         // 4294967297 is 2^32 + 1, so an id cut to 32 bits would arrive as 1. The space in the
         // token checks the escaping, as %20 and not as a plus sign.
         api.signOn(4294967297LL, "t k", o.response(), o.failure());
         return nullptr;
     },
     "/v2.1/plumora/customer/signin", "user_id=4294967297&access_token=t%20k", false},
    {"sign on without a token",
     [](SystemApi& api, ServiceOutcome& o) {
         api.signOn(7, "", o.response(), o.failure());
         return nullptr;
     },
     "/v2.1/plumora/customer/signin", "user_id=7", false},
    {"push switch",
     [](SystemApi& api, ServiceOutcome& o) {
         api.enablePush(42, 1, 3, "oid-9", o.response(), o.failure());
         return nullptr;
     },
     "/v2.1/member/modify/push", "member_id=42&enable_app_push=1&platform=3&openid=oid-9", false},
    {"push switch without an open id",
     [](SystemApi& api, ServiceOutcome& o) {
         // Unlike an empty token, an empty open id is still sent, as "openid=".
         api.enablePush(42, 2, 0, "", o.response(), o.failure());
         return nullptr;
     },
     "/v2.1/member/modify/push", "member_id=42&enable_app_push=2&platform=0&openid=", false},
    {"gift check",
     [](SystemApi& api, ServiceOutcome& o) {
         api.whetherAllowToTakeTraffic("dev-1", 1, "13800138000", o.response(), o.failure());
         return nullptr;
     },
     "/v2.1/activity/flow/isSend", "device_token=dev-1&act_id=1&phone=13800138000", false},
    {"gift check, 10-digit phone",
     [](SystemApi& api, ServiceOutcome& o) {
         // Only the 11-digit number of the row before is passed on. 10 digits here, and 12 digits
         // or none in the next two rows, leave the phone parameter out, while the request itself
         // is still made.
         api.whetherAllowToTakeTraffic("dev-1", 1, "1380013800", o.response(), o.failure());
         return nullptr;
     },
     "/v2.1/activity/flow/isSend", "device_token=dev-1&act_id=1", false},
    {"gift check, 12-digit phone",
     [](SystemApi& api, ServiceOutcome& o) {
         api.whetherAllowToTakeTraffic("dev-1", 1, "138001380001", o.response(), o.failure());
         return nullptr;
     },
     "/v2.1/activity/flow/isSend", "device_token=dev-1&act_id=1", false},
    {"gift check, no phone",
     [](SystemApi& api, ServiceOutcome& o) {
         api.whetherAllowToTakeTraffic("dev-1", 1, "", o.response(), o.failure());
         return nullptr;
     },
     "/v2.1/activity/flow/isSend", "device_token=dev-1&act_id=1", false},
    {"take the gift",
     [](SystemApi& api, ServiceOutcome& o) {
         api.takeTraffic("dev-1", 1, "13800138000", 1, "8 8", o.response(), o.failure());
         return nullptr;
     },
     "/v2.1/activity/flow/send", "device_token=dev-1&act_id=1&phone=13800138000&need_captcha=1&captcha=8%208",
     false},
};

TEST_F(SystemApiTest, EveryServiceRequestReachesItsPathWithItsParameters) {
    for (const SystemCase& c : kServiceCases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case; otherwise the 2000000 left by the case before would satisfy the
        // last check.
        delegate->setTimeInterval(0);
        ServiceOutcome outcome;
        const auto sent = runCase(c, outcome, Reply::json(R"({"code":200,"timestamp":2000000,"gone":null})"));
        ASSERT_TRUE(sent);
        const StandInRequest& r = *sent;
        EXPECT_EQ(r.header("x-http-devicetype"), "iphone");
        // Nobody is signed in here, so the member header carries 0; it is sent all the same.
        EXPECT_EQ(r.header("x-http-member"), "0");

        ASSERT_EQ(outcome.responses, 1);
        EXPECT_EQ(outcome.reply["code"].integerValue(), 200);
        EXPECT_FALSE(outcome.reply["gone"]) << "the central handling ran";
        EXPECT_EQ(delegate->timeInterval(), 2000000);
    }
}

// The session goes to the service's own hosts only: never to the store's Wi-Fi portal (plain http on
// the store's network) nor to the recognition service.
TEST_F(SystemApiTest, OnlyServiceRequestsCarryTheCommonHeaders) {
    // The session and the device id are filled in first, so that the common headers have real
    // values that could show up in the wrong request.
    signIn(42, "t0k3n");
    defaults()->setObject(Value("device-1"), "device_uuid");
    portalAnswers(Reply::text(soapReply(R"(<return>{"errorCode":0}</return>)"), "text/xml"));
    standIn.on(kRecognitionPath, [](const StandInRequest&) { return Reply::json(R"({"code":200})"); });
    standIn.on("version/update", [](const StandInRequest&) { return Reply::json(R"({"code":200})"); });

    verify("10.0.0.8", "13800138000", "k");
    ServiceOutcome recognition;
    std::make_shared<SystemApi>()->imageRecognition(NSData{1, 2, 3}, recognition.response(), recognition.failure());
    ASSERT_TRUE(waitFor(recognition));
    ServiceOutcome version;
    std::make_shared<SystemApi>()->systemVersion(version.response(), version.failure());
    ASSERT_TRUE(waitFor(version));

    // The names are taken from the code that builds the headers, so a header added there later is
    // checked here as well.
    const std::vector<std::string> common = BaseModel::commonHeaderFields().allKeys();
    ASSERT_EQ(standIn.requests().size(), 3u);
    for (const StandInRequest& outside : {standIn.requestsTo(kPortalPath).at(0), standIn.requestsTo(kRecognitionPath).at(0)}) {
        SCOPED_TRACE(outside.path);
        for (const auto& name : common) EXPECT_FALSE(outside.hasHeader(name)) << name;
    }
    const StandInRequest service = standIn.requestsTo("version/update").at(0);
    EXPECT_EQ(service.header("x-http-token"), "t0k3n");
    EXPECT_EQ(service.header("x-http-member"), "42");
    EXPECT_EQ(service.header("x-http-deviceuid"), "device-1");
}

// In-store Wi-Fi portal

TEST_F(SystemApiTest, ThePortalLoginPostsTheSoapTextAndReadsTheReturnedObject) {
    // The return element carries JSON as its text, so the reply is read in two stages: first the
    // XML, then the object inside it.
    portalAnswers(Reply::text(soapReply(R"(<return>{"errorCode":0,"timestamp":1000001,"msg":null}</return>)"),
                              "text/xml; charset=utf-8"));
    // The key is pasted unescaped into the expected body below, while the request escapes its
    // values. The comparison therefore needs a configured key without characters such as & or <.
    const std::string key = Settings::shared().string("wifi_portal_access_key");
    const ServiceOutcome outcome = verify("10.0.0.8", "13800138000", key);

    ASSERT_EQ(outcome.responses, 1);
    EXPECT_EQ(outcome.failures, 0);
    ASSERT_TRUE(outcome.reply.isDictionary());
    // The type is checked apart from the value, because a text "0" could also read as the integer
    // 0.
    EXPECT_TRUE(outcome.reply["errorCode"].isNumber());
    EXPECT_EQ(outcome.reply["errorCode"].integerValue(), 0);
    EXPECT_FALSE(outcome.reply["msg"]) << "the central handling ran";
    EXPECT_EQ(delegate->timeInterval(), 1000001);

    const StandInRequest r = standIn.lastRequest();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, kPortalPath);
    EXPECT_EQ(r.query, "wsdl");
    // Compared character by character, line breaks included, with no line break after the closing
    // envelope tag. A change to the layout of the request text has to be made here too.
    EXPECT_EQ(r.body,
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
              "<soap:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
              "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
              "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">\n"
              "<soap:Body>\n"
              "<portalAuth xmlns=\"http://portal.ws.example/\">\n"
              "<userIp>10.0.0.8</userIp>\n"
              "<userName>13800138000</userName>\n"
              "<key>" + key + "</key>\n"
              "</portalAuth>\n"
              "</soap:Body>\n"
              "</soap:Envelope>");
    EXPECT_FALSE(r.hasHeader("Content-Type"));
    EXPECT_FALSE(r.hasHeader("x-client-pubkey"));
    EXPECT_FALSE(r.hasHeader("x-client-nonce"));
}

TEST_F(SystemApiTest, EmptyPortalValuesLeaveTheirElementsOut) {
    portalAnswers(Reply::text(soapReply(R"(<return>{"errorCode":1}</return>)"), "text/xml"));
    verify("", "13800138000", "k");
    // An empty list, not nullopt: the body still parses and only the element is missing.
    EXPECT_EQ(elementTexts(standIn.lastRequest().body, "userIp"), std::vector<std::string>{});
    EXPECT_EQ(elementTexts(standIn.lastRequest().body, "userName"), std::vector<std::string>{"13800138000"});

    // With all three values empty the portalAuth element remains, holding nothing but its line
    // break.
    verify("", "", "");
    EXPECT_NE(standIn.lastRequest().body.find("<portalAuth xmlns=\"http://portal.ws.example/\">\n</portalAuth>"),
              std::string::npos);
}

TEST_F(SystemApiTest, PortalValuesAreEscapedSoTheyCannotChangeTheDocument) {
    portalAnswers(Reply::text(soapReply(R"(<return>{"errorCode":0}</return>)"), "text/xml"));
    // Unescaped, this value would close its own element and add a second key. Escaped, it must
    // read back as one userIp with exactly this text.
    const std::string address = "10.0.0.8</userIp><key>forged</key><userIp>";
    const std::string mobile = "138&00<13>";
    // This value already contains "&amp;", which has to be escaped once more to read back as the
    // same five characters instead of a lone ampersand.
    const std::string secret = "a\"b'c&amp;";
    verify(address, mobile, secret);

    const std::string body = standIn.lastRequest().body;
    EXPECT_NE(body.find("&lt;/userIp&gt;"), std::string::npos);
    EXPECT_NE(body.find("138&amp;00&lt;13&gt;"), std::string::npos);
    ASSERT_TRUE(elementTexts(body, "key")) << "the document still parses";
    EXPECT_EQ(elementTexts(body, "userIp"), std::vector<std::string>{address});
    EXPECT_EQ(elementTexts(body, "userName"), std::vector<std::string>{mobile});
    EXPECT_EQ(elementTexts(body, "key"), std::vector<std::string>{secret}) << "no forged key element";
}

// These bodies are well-formed XML, so they count as a response with a nil reply and not as a
// failure. The next test has the opposite case, where the XML itself does not parse.
TEST_F(SystemApiTest, PortalRepliesWithoutAReturnedObjectReachTheCallerAsNothing) {
    const char* bodies[] = {
        "<a/>",                                     // no return element
        "<ok><return>not json</return></ok>",       // a return that is not JSON
        "<ok><return></return></ok>",               // an empty return
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        portalAnswers(Reply::text(soapReply(body), "text/xml"));
        const ServiceOutcome outcome = verify("10.0.0.8", "13800138000", "k");
        EXPECT_EQ(outcome.failures, 0);
        EXPECT_EQ(outcome.responses, 1);
        EXPECT_TRUE(outcome.reply.isNil());
    }
}

TEST_F(SystemApiTest, APortalReplyThatIsNotXMLFailsWithTheParsersError) {
    // JSON text, an unclosed element and an empty body each stop the XML parser, so the failure
    // callback runs and the response callback does not.
    for (const char* body : {"{\"errorCode\":0}", "<unclosed>", ""}) {
        SCOPED_TRACE(body);
        portalAnswers(Reply::text(body));
        const ServiceOutcome outcome = verify("10.0.0.8", "13800138000", "k");
        EXPECT_EQ(outcome.responses, 0);
        ASSERT_EQ(outcome.failures, 1);
        EXPECT_EQ(outcome.error->domain(), "libxml2");
        EXPECT_NE(outcome.error->code(), 0);
        EXPECT_FALSE(outcome.error->localizedDescription().empty());
    }
}

TEST_F(SystemApiTest, APortalTransportFailureReachesTheFailureCallback) {
    // The body is a good reply on purpose: with status 503 it must not be read, and the status
    // becomes the error code.
    portalAnswers(Reply::text(soapReply(R"(<return>{"errorCode":0}</return>)"), "text/xml", 503));
    const ServiceOutcome outcome = verify("10.0.0.8", "13800138000", "k");
    EXPECT_EQ(outcome.responses, 0);
    ASSERT_EQ(outcome.failures, 1);
    EXPECT_EQ(outcome.error->code(), 503);
}

// Image recognition

TEST_F(SystemApiTest, TheRecognitionUploadIsOneMultipartDataPart) {
    standIn.on(kRecognitionPath, [](const StandInRequest&) {
        return Reply::json(R"({"code":200,"found":1,"id":"6901234567890","extra":null})");
    });
    // The bytes include a line break followed by two dashes, which resembles the start of a
    // multipart delimiter, and a zero byte, at which string functions would stop.
    static const char kJpeg[] = "\xFF\xD8\xFF\xE0\r\n--\0\x01 jpeg \xFF\xD9";
    // The length comes from sizeof, less one for the literal's own terminator, so the zero byte in
    // the middle is kept.
    const std::string jpegBytes(kJpeg, sizeof kJpeg - 1);
    const NSData jpeg(jpegBytes.begin(), jpegBytes.end());
    ServiceOutcome outcome;
    const auto operation = std::make_shared<SystemApi>()->imageRecognition(jpeg, outcome.response(), outcome.failure());
    EXPECT_TRUE(operation);
    ASSERT_TRUE(waitFor(outcome));

    ASSERT_EQ(outcome.responses, 1);
    EXPECT_EQ(outcome.reply["found"].integerValue(), 1);
    EXPECT_EQ(outcome.reply["id"].stringValue(), "6901234567890");
    EXPECT_FALSE(outcome.reply["extra"]) << "the central handling ran";

    const StandInRequest r = standIn.lastRequest();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, kRecognitionPath);
    EXPECT_FALSE(r.hasHeader("x-client-pubkey"));

    const std::string type = r.header("Content-Type");
    const std::string prefix = "multipart/form-data; boundary=";
    ASSERT_EQ(type.rfind(prefix, 0), 0u) << type;
    // A delimiter line is two dashes and the boundary from the header: boundary=abc gives --abc,
    // and --abc-- closes the body.
    const std::string delimiter = "--" + type.substr(prefix.size());
    const std::string& body = r.body;
    ASSERT_EQ(body.rfind(delimiter + "\r\n", 0), 0u) << "the part opens the body";
    // The first blank line ends the headers of the part; the data starts 4 bytes further on, after
    // both line breaks.
    const size_t headersEnd = body.find("\r\n\r\n");
    ASSERT_NE(headersEnd, std::string::npos);
    const std::string partHeaders = body.substr(0, headersEnd);
    EXPECT_NE(partHeaders.find("Content-Disposition: form-data; name=\"image_file\"; filename=\"image_file.jpg\""),
              std::string::npos);
    EXPECT_NE(partHeaders.find("Content-Type: application/octet-stream"), std::string::npos);
    const std::string closing = "\r\n" + delimiter + "--\r\n";
    // Without this check a short body would make the unsigned subtraction below wrap round to a
    // huge length.
    ASSERT_GE(body.size(), headersEnd + 4 + closing.size());
    // What lies between the part's headers and the closing delimiter must be the picture byte for
    // byte, which leaves no room for a second part.
    EXPECT_EQ(body.substr(headersEnd + 4, body.size() - headersEnd - 4 - closing.size()), jpegBytes);
    EXPECT_EQ(body.substr(body.size() - closing.size()), closing) << "one part only";
}

TEST_F(SystemApiTest, ARecognitionFailureReachesOnlyTheFailureCallback) {
    standIn.on(kRecognitionPath, [](const StandInRequest&) {
        // The body carries a timestamp although the status is 500, so the unchanged time interval
        // at the end shows that a failed reply is not handled as a normal one.
        return Reply::json(R"({"code":200,"timestamp":2000000})", 500);
    });
    ServiceOutcome outcome;
    std::make_shared<SystemApi>()->imageRecognition(NSData{1, 2, 3}, outcome.response(), outcome.failure());
    ASSERT_TRUE(waitFor(outcome));
    EXPECT_EQ(outcome.responses, 0);
    ASSERT_EQ(outcome.failures, 1);
    EXPECT_EQ(outcome.error->code(), 500);
    EXPECT_EQ(delegate->timeInterval(), 0);
}

}  // namespace
