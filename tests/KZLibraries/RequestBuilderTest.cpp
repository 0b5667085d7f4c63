#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "KZLibraries/KZJSONRequestBuilder.h"
#include "KZLibraries/KZPropertyListRequestBuilder.h"
#include "KZLibraries/KZRequestBuilder.h"
#include "platform/foundation/NSBundle.h"
#include "tests/KZLibraries/RequestWireFixture.h"

namespace {

// Gives the raw body bytes as text, for checks on a request that is not sent. A request without a
// body gives an empty string.
std::string bodyText(const NSURLRequest& request) {
    return std::string(request.HTTPBody().begin(), request.HTTPBody().end());
}

// ---- Parameters in the query and in the form body

class RequestBuilderWireTest : public RequestWireFixture {};

TEST_F(RequestBuilderWireTest, QueryMethodsAppendEscapedParametersWithTheRightSeparator) {
    struct Case {
        std::string method;
        std::string path;
        std::string expectedTarget;
    };
    // The separator depends on the path: a plain one gets "?", one that already has "x=1" gets
    // "&". The space and "&" inside the value become %20 and %26, so the value cannot split into a
    // second parameter.
    const Case cases[] = {
        {"GET", "/echo", "/echo?q=a%20b%26c"},
        {"GET", "/echo?x=1", "/echo?x=1&q=a%20b%26c"},
        {"DELETE", "/echo", "/echo?q=a%20b%26c"},
    };
    const auto builder = KZRequestBuilder::builder();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method + " " + c.path);
        const auto request = builder->requestWithURLString(standIn.url(c.path), Value::dictionary({{"q", "a b&c"}}),
                                                           c.method);
        const StandInRequest arrived = send(*request);
        EXPECT_EQ(arrived.target, c.expectedTarget);
        // Decoding on the receiving side gives back the original text, so the escaping loses
        // nothing.
        EXPECT_EQ(arrived.queryParameters["q"], "a b&c");
        EXPECT_TRUE(arrived.body.empty());
        EXPECT_FALSE(arrived.hasHeader("Content-Type"));
    }
    // The method is compared upper-cased.
    for (const std::string method : {"HEAD", "delete", "get"}) {
        // Judged on the request without sending it. The lower-case spellings must still put the
        // parameters in the query and leave the body empty.
        const auto request = builder->requestWithURLString(echoURL(), Value::dictionary({{"q", "a b&c"}}), method);
        EXPECT_EQ(request->URL()->absoluteString(), echoURL() + "?q=a%20b%26c") << method;
        EXPECT_TRUE(request->HTTPBody().empty()) << method;
    }
}

TEST_F(RequestBuilderWireTest, OtherMethodsSendAFormBodyInTheDictionarysOrder) {
    // The array under "list" is missing from the expected body: the form leaves it out, and the
    // entries around it keep their order. Numbers are written in their short form, and each UTF-8
    // byte of a non-ASCII character gets its own escape, so the two characters of the city become
    // six.
    const Value parameters = Value::dictionary({{"q", "a b&c"},
                                                {"n", 5},
                                                {"list", Value::array({"x"})},
                                                {"price", 30.5},
                                                {"city", "上海"}});
    for (const std::string method : {"POST", "PUT"}) {
        SCOPED_TRACE(method);
        const auto request = KZRequestBuilder::builder()->requestWithURLString(echoURL(), parameters, method);
        const StandInRequest arrived = send(*request);
        EXPECT_EQ(arrived.method, method);
        EXPECT_EQ(arrived.target, "/echo");
        EXPECT_EQ(arrived.body, "q=a%20b%26c&n=5&price=30.5&city=%E4%B8%8A%E6%B5%B7");
        EXPECT_EQ(arrived.header("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");
    }
}

TEST_F(RequestBuilderWireTest, AContentTypeOfTheCallersIsKept) {
    const auto builder = KZRequestBuilder::builder();
    builder->setHTTPHeaderField("Content-Type", "text/plain");
    const auto request = builder->requestWithURLString(echoURL(), Value::dictionary({{"q", "a b&c"}}), "POST");
    const StandInRequest arrived = send(*request);
    EXPECT_EQ(arrived.header("Content-Type"), "text/plain");
    // A count of one shows that the form type was not added beside the caller's. The body is still
    // form-encoded, as the header does not choose the encoding.
    EXPECT_EQ(arrived.headerCount("Content-Type"), 1u);
    EXPECT_EQ(arrived.body, "q=a%20b%26c");
}

TEST(RequestBuilder, WithoutParametersAPostHasNoBodyAndNoContentType) {
    const auto request = KZRequestBuilder::builder()->requestWithURLString("http://127.0.0.1/a", Value(), "POST");
    EXPECT_TRUE(request->HTTPBody().empty());
    // The form type goes with a form body: with no parameters there is neither, and the URL stays
    // as given.
    EXPECT_FALSE(request->valueForHTTPHeaderField("Content-Type"));
    EXPECT_EQ(request->URL()->absoluteString(), "http://127.0.0.1/a");
}

TEST(RequestBuilder, RequestsCarryTheBuildersSettings) {
    const auto builder = KZRequestBuilder::builder();
    auto request = builder->requestWithURLString("http://127.0.0.1/a", Value(), "GET");
    // These are the defaults of a builder on which nothing has been set.
    EXPECT_EQ(request->cachePolicy(), NSURLRequestReloadIgnoringLocalCacheData);
    EXPECT_EQ(request->timeoutInterval(), 45.0);
    EXPECT_TRUE(request->HTTPShouldHandleCookies());
    EXPECT_TRUE(request->allowsCellularAccess());
    EXPECT_FALSE(request->HTTPShouldUsePipelining());

    // Changed after the builder has already made a request, so the second one shows that settings
    // are applied at the time a request is made.
    builder->setTimeoutInterval(10);
    builder->setCachePolicy(NSURLRequestReturnCacheDataElseLoad);
    builder->setHTTPShouldHandleCookies(false);
    builder->setHTTPShouldUsePipelining(true);
    builder->setAllowsCellularAccess(false);
    builder->setNetworkServiceType(3);
    request = builder->requestWithURLString("http://127.0.0.1/a", Value(), "GET");
    EXPECT_EQ(request->timeoutInterval(), 10.0);
    EXPECT_EQ(request->cachePolicy(), NSURLRequestReturnCacheDataElseLoad);
    EXPECT_FALSE(request->HTTPShouldHandleCookies());
    EXPECT_TRUE(request->HTTPShouldUsePipelining());
    EXPECT_FALSE(request->allowsCellularAccess());
    EXPECT_EQ(request->networkServiceType(), 3u);
}

TEST(RequestBuilder, ATextThatIsNotAURLGivesARequestWithoutURL) {
    const auto request =
        KZRequestBuilder::builder()->requestWithURLString("not a url", Value::dictionary({{"q", "1"}}), "GET");
    // The caller still gets a request object, not null, so a bad address shows only in the missing
    // URL, even when there are parameters to append.
    EXPECT_FALSE(request->URL());
}

TEST(RequestBuilder, TheQueryMakerReplacesTheBuiltInQuery) {
    const auto builder = KZRequestBuilder::builder();
    Value seen;
    // The block takes over the whole encoding step: it gets the parameters unchanged, and its text
    // is used as it stands, after the "?" for GET and as the body for POST.
    builder->setQueryStringMakeBlock([&](const NSURLRequest&, const Value& parameters, std::optional<NSError>*) {
        seen = parameters;
        return std::optional<std::string>("sig=abc");
    });
    const Value parameters = Value::dictionary({{"q", "1"}});
    auto request = builder->requestWithURLString("http://127.0.0.1/a", parameters, "GET");
    EXPECT_EQ(request->URL()->absoluteString(), "http://127.0.0.1/a?sig=abc");
    EXPECT_TRUE(seen.isIdenticalTo(parameters));
    request = builder->requestWithURLString("http://127.0.0.1/a", parameters, "POST");
    EXPECT_EQ(bodyText(*request), "sig=abc");

    // Without a text from the block nothing is added: the GET keeps its bare URL, with no trailing
    // "?", and the POST has an empty body. The built-in encoding does not step in.
    builder->setQueryStringMakeBlock([](const NSURLRequest&, const Value&, std::optional<NSError>*) {
        return std::optional<std::string>();
    });
    request = builder->requestWithURLString("http://127.0.0.1/a", parameters, "GET");
    EXPECT_EQ(request->URL()->absoluteString(), "http://127.0.0.1/a");
    request = builder->requestWithURLString("http://127.0.0.1/a", parameters, "POST");
    EXPECT_TRUE(request->HTTPBody().empty());
}

// ---- Escaping

TEST(RequestBuilder, EscapesEveryDelimiterAndKeepsOnlyLettersDigitsAndThreeMarks) {
    const auto builder = KZRequestBuilder::builder();
    // Stricter than the usual unreserved set: "~" is escaped too, so only "-", "." and "_" pass
    // beside letters and digits. The space becomes %20 and not "+".
    EXPECT_EQ(builder->encodedURLString(":/?#[]@!$ &'()*+,;=\"<>%{}|\\^~`"),
              "%3A%2F%3F%23%5B%5D%40%21%24%20%26%27%28%29%2A%2B%2C%3B%3D%22%3C%3E%25%7B%7D%7C%5C%5E%7E%60");
    EXPECT_EQ(builder->encodedURLString("Az09-._"), "Az09-._");
    // Escapes are made per encoded byte: one character of three UTF-8 bytes gives three of them,
    // and the line feed gives %0A.
    EXPECT_EQ(builder->encodedURLString("中\n"), "%E4%B8%AD%0A");

    // The same character is one byte, E9, in Latin-1 and has no form in ASCII. In that case the
    // result is empty instead of a text with the character dropped or replaced.
    builder->setStringEncoding(KZISOLatin1StringEncoding);
    EXPECT_EQ(builder->encodedURLString("é"), "%E9");
    builder->setStringEncoding(KZASCIIStringEncoding);
    EXPECT_EQ(builder->encodedURLString("é"), std::nullopt);
}

TEST(RequestBuilder, TheFormCharsetFollowsTheEncoding) {
    const auto builder = KZRequestBuilder::builder();
    builder->setStringEncoding(KZISOLatin1StringEncoding);
    const auto request = builder->requestWithURLString("http://127.0.0.1/a", Value::dictionary({{"q", "é"}}), "POST");
    // Charset name and body bytes have to agree, or the receiver would decode the value wrongly.
    // In UTF-8 the same value would be %C3%A9.
    EXPECT_EQ(request->valueForHTTPHeaderField("Content-Type"), "application/x-www-form-urlencoded; charset=iso-8859-1");
    EXPECT_EQ(bodyText(*request), "q=%E9");
}

// ---- Headers and the user agent

TEST_F(RequestBuilderWireTest, TheKitsUserAgentAndTheCallersHeadersArrive) {
    const auto builder = KZRequestBuilder::builder();
    builder->setHTTPHeaderField("x-http-token", "t1");
    // Adding merges into the headers already there, and a field of the same name takes the new
    // value: the token goes from t1 to t2, while the user agent stays.
    builder->addHeaders(Value::dictionary({{"x-http-member", "42"}, {"x-http-token", "t2"}}));
    const StandInRequest arrived = send(*builder->requestWithURLString(echoURL(), Value(), "GET"));
    EXPECT_EQ(arrived.header("User-Agent"), "Plumora/1 (iPhone; iOS 9.3; Scale/2.00 QUIL)");
    EXPECT_EQ(arrived.header("x-http-token"), "t2");
    EXPECT_EQ(arrived.header("x-http-member"), "42");
}

TEST_F(RequestBuilderWireTest, ReplacingTheHeaderDictionaryDropsTheKitsUserAgent) {
    const auto builder = KZRequestBuilder::builder();
    // Unlike addHeaders(), this discards the whole set, including the builder's user agent. The
    // connection then fills in its own default, which is what arrives.
    builder->setHeaderDictionary(Value::dictionary({{"x-http-version", "2.1.0"}}));
    builder->setHTTPHeaderField("x-client-nonce", "n");   // still possible on the replacement
    const StandInRequest arrived = send(*builder->requestWithURLString(echoURL(), Value(), "GET"));
    EXPECT_EQ(arrived.header("User-Agent"), NSURLConnection::defaultUserAgent());
    EXPECT_EQ(arrived.header("x-http-version"), "2.1.0");
    EXPECT_EQ(arrived.header("x-client-nonce"), "n");
}

TEST_F(RequestBuilderWireTest, TheUserAgentDescribesTheDeviceItRunsOn) {
    // Model, system version and scale are the parts of the text that vary with the device. The
    // scale is written with two decimals, so 3 appears as 3.00.
    UIDevice::currentDevice()->setModel("iPod touch");
    UIDevice::currentDevice()->setSystemVersion("10.2.1");
    UIScreen::mainScreen()->setScale(3);
    const auto request = KZRequestBuilder::builder()->requestWithURLString(echoURL(), Value(), "GET");
    EXPECT_EQ(send(*request).header("User-Agent"), "Plumora/1 (iPod touch; iOS 10.2.1; Scale/3.00 QUIL)");
}

TEST_F(RequestBuilderWireTest, WithoutAnExecutableNameTheUserAgentNamesTheBundle) {
    const std::string resources = home.path() + "/bundle";
    std::filesystem::create_directories(resources);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the bundle path is pointed at it. It holds no executable name, which leaves the
    // identifier and version to form "com.example.shop/17".
    std::ofstream(resources + "/Info.json") << R"({"CFBundleIdentifier": "com.example.shop", "CFBundleVersion": "17"})";
    NSBundle::setMainResourcePath(resources);
    // Taken into a local first, because the path is static state that would outlast the test. It
    // is set again before the check runs.
    const std::string agent = KZRequestBuilder::defaultUserAgent();
    NSBundle::setMainResourcePath("");
    EXPECT_EQ(agent, "com.example.shop/17 (iPhone; iOS 9.3; Scale/2.00 QUIL)");
}

// ---- JSON and property-list bodies

TEST_F(RequestBuilderWireTest, TheJSONBuilderSendsTheParametersAsJSONForEveryMethod) {
    const Value parameters = Value::dictionary({{"q", "a b&c"}, {"n", 5}, {"tags", Value::array({"x", true})}});
    // Options of 0 give JSON without line breaks or padding, which can be compared as a single
    // text. The keys come out in the order the dictionary was written.
    const auto compact = KZJSONRequestBuilder::builderWithWritingOptions(0);
    const std::string json = R"({"q":"a b&c","n":5,"tags":["x",true]})";
    for (const std::string method : {"POST", "PUT"}) {
        SCOPED_TRACE(method);
        const StandInRequest arrived = send(*compact->requestWithURLString(echoURL(), parameters, method));
        EXPECT_EQ(arrived.target, "/echo");
        EXPECT_EQ(arrived.body, json);
        EXPECT_EQ(arrived.header("Content-Type"), "application/json; charset=utf-8");
    }
    // The platform's loader sends no body with a GET, so the binding is judged on the request.
    const auto get = compact->requestWithURLString(echoURL(), parameters, "GET");
    EXPECT_EQ(bodyText(*get), json);
    // Unlike the form builder, this one leaves the URL alone even for GET: the parameters are in
    // the body.
    EXPECT_EQ(get->URL()->absoluteString(), echoURL());
    const auto pretty = KZJSONRequestBuilder::builder();
    EXPECT_EQ(pretty->writingOptions(), NSJSONWritingPrettyPrinted);
    // The default layout indents by two spaces and puts a space on both sides of the colon, so it
    // differs byte for byte from the compact form.
    EXPECT_EQ(bodyText(*pretty->requestWithURLString(echoURL(), Value::dictionary({{"n", 5}}), "POST")),
              "{\n  \"n\" : 5\n}");
}

TEST(JSONRequestBuilder, AnUnwritableValueReportsAnErrorAndSendsNoBody) {
    std::optional<NSError> error;
    // Raw bytes have no JSON form. The failure comes back through the error argument while a
    // request is still returned, so a caller that looks only at the request would see one without
    // a body.
    const auto request = KZJSONRequestBuilder::builder()->requestWithURLString(
        "http://127.0.0.1/a", Value::dictionary({{"blob", Value::data({1, 2})}}), "POST", &error);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), "NSCocoaErrorDomain");
    EXPECT_TRUE(request->HTTPBody().empty());

    const auto bare = KZJSONRequestBuilder::builder()->requestWithURLString("http://127.0.0.1/a", Value(), "POST");
    // No parameters means no JSON type either, just as with the form builder, but the user agent
    // does not depend on them and stays.
    EXPECT_FALSE(bare->valueForHTTPHeaderField("Content-Type"));
    EXPECT_NE(bare->valueForHTTPHeaderField("User-Agent"), std::nullopt);
}

TEST_F(RequestBuilderWireTest, ThePropertyListBuilderSendsAnXMLPropertyList) {
    // One entry for each kind of value the writer is checked on, including an empty dictionary
    // nested in an array and an empty array.
    const Value parameters = Value::dictionary({
        {"name", "a<b & \"c\""},
        {"count", 5},
        {"ratio", 0.5},
        {"on", true},
        {"off", false},
        {"when", NSDate::dateWithTimeIntervalSince1970(0)},
        {"blob", Value::data({'h', 'i'})},
        {"list", Value::array({"x", Value::dictionary()})},
        {"none", Value::array()},
    });
    const auto builder = KZPropertyListRequestBuilder::builder();
    EXPECT_EQ(builder->format(), KZPropertyListXMLFormat_v1_0);
    const StandInRequest arrived = send(*builder->requestWithURLString(echoURL(), parameters, "POST"));
    EXPECT_EQ(arrived.header("Content-Type"), "application/x-plist; charset=utf-8");
    // Text escapes "<" and "&" but leaves quotes alone. Booleans and empty containers become
    // self-closing elements, the date is written in UTC, and the two bytes of the blob become
    // base64 "aGk=". Nesting is shown with tabs, and the keys keep the order of the dictionary.
    EXPECT_EQ(arrived.body,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
              "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
              "<plist version=\"1.0\">\n"
              "<dict>\n"
              "\t<key>name</key>\n"
              "\t<string>a&lt;b &amp; \"c\"</string>\n"
              "\t<key>count</key>\n"
              "\t<integer>5</integer>\n"
              "\t<key>ratio</key>\n"
              "\t<real>0.5</real>\n"
              "\t<key>on</key>\n"
              "\t<true/>\n"
              "\t<key>off</key>\n"
              "\t<false/>\n"
              "\t<key>when</key>\n"
              "\t<date>1970-01-01T00:00:00Z</date>\n"
              "\t<key>blob</key>\n"
              "\t<data>aGk=</data>\n"
              "\t<key>list</key>\n"
              "\t<array>\n"
              "\t\t<string>x</string>\n"
              "\t\t<dict/>\n"
              "\t</array>\n"
              "\t<key>none</key>\n"
              "\t<array/>\n"
              "</dict>\n"
              "</plist>\n");
}

TEST(PropertyListRequestBuilder, FormatsItCannotWriteAndNullValuesReportErrors) {
    struct Case {
        const char* what;
        NSUInteger format;
        Value parameters;
    };
    // The first two cases hold values the XML format could write, so the format alone causes the
    // error. The third uses the XML format with a null inside an array, so it shows that nested
    // values are checked too.
    const Case cases[] = {
        {"the OpenStep format", KZPropertyListOpenStepFormat, Value::dictionary({{"a", "b"}})},
        {"the binary format", KZPropertyListBinaryFormat_v1_0, Value::dictionary({{"a", "b"}})},
        {"a null value", KZPropertyListXMLFormat_v1_0, Value::dictionary({{"a", Value::array({Value::null()})}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared inside the loop so that an error left by one case cannot satisfy the check of
        // the next.
        std::optional<NSError> error;
        const auto request = KZPropertyListRequestBuilder::builderWithFormat(c.format, 0)->requestWithURLString(
            "http://127.0.0.1/a", c.parameters, "POST", &error);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain(), "NSCocoaErrorDomain");
        // The error comes with no partial body, even though a request is returned.
        EXPECT_TRUE(request->HTTPBody().empty());
    }
}

}  // namespace
