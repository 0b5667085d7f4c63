#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSHTTPURLResponse.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSURLCache.h"
#include "platform/foundation/NSURLConnection.h"
#include "platform/foundation/NSURLRequest.h"
#include "tests/support/ServiceStandInFixture.h"
#include "tests/support/TestHome.h"

namespace {

// A delegate that is asked about each redirect and answers as the test says.
class RedirectRecorder : public NSURLConnectionDataDelegate {
public:
    // Records the proposed request before answering, so a refused redirect is recorded too. A
    // status of 0 stands for a call that came without a redirect response.
    std::optional<NSURLRequest> willSendRequest(NSURLConnection&, const NSURLRequest& request,
                                                const std::optional<NSHTTPURLResponse>& redirectResponse) override {
        asked.push_back(request);
        statuses.push_back(redirectResponse ? redirectResponse->statusCode() : 0);
        return answer ? answer(request) : std::optional<NSURLRequest>(request);
    }
    void didReceiveResponse(NSURLConnection&, const NSHTTPURLResponse& r) override { response = r; }
    void didReceiveData(NSURLConnection&, const NSData& data) override { body.append(data.begin(), data.end()); }
    void connectionDidFinishLoading(NSURLConnection&) override { ended = true; }
    void didFailWithError(NSURLConnection&, const NSError& e) override {
        error = e;
        ended = true;
    }

    // Left empty, every proposed request is followed unchanged. An answer that returns no request
    // stops at the redirect.
    std::function<std::optional<NSURLRequest>(const NSURLRequest&)> answer;
    std::vector<NSURLRequest> asked;
    std::vector<NSInteger> statuses;
    std::optional<NSHTTPURLResponse> response;
    std::string body;
    std::optional<NSError> error;
    // Set on success and on failure alike, so the wait in load() also finishes when a connection
    // fails.
    bool ended = false;
};

class URLRedirectDelegateTest : public ServiceStandInFixture {
protected:
    void SetUp() override {
        ServiceStandInFixture::SetUp();
        // The shared cache is process-wide, so each test installs one with zero capacities under
        // its own home. The tests count requests at the server, which a stored reply would upset.
        NSURLCache::setSharedURLCache(std::make_shared<NSURLCache>(0, 0, home.path() + "/URLCache"));
        standIn.on("/final", [](const StandInRequest&) { return StandInReply::text("arrived"); });
    }
    void redirect(const std::string& from, int status, const std::string& to) {
        // Captures by copy because the handler runs after this call has returned. The target goes
        // into Location as given, so a relative address stays relative.
        standIn.on(from, [status, to](const StandInRequest&) {
            return StandInReply::text("moved", "text/plain", status).withHeader("Location", to);
        });
    }
    std::shared_ptr<RedirectRecorder> load(NSURLRequest request) {
        auto recorder = std::make_shared<RedirectRecorder>();
        recorder->answer = answer;
        NSURLConnection::connectionWithRequest(request, recorder);
        // A timeout fails the test but still returns the recorder, with whatever it has gathered
        // by then.
        EXPECT_TRUE(NSRunLoop::mainRunLoop().runUntil([&] { return recorder->ended; }, 60.0));
        return recorder;
    }
    NSURLRequest requestFor(const std::string& path) const { return NSURLRequest(NSURL::URLWithString(standIn.url(path))); }

    std::function<std::optional<NSURLRequest>(const NSURLRequest&)> answer;
    TestHome home;
};

}  // namespace

TEST_F(URLRedirectDelegateTest, EachRedirectIsAskedAboutWithTheRequestThatWouldFollowIt) {
    redirect("/a", 302, "/b");   // a relative address
    redirect("/b", 307, standIn.url("/final"));
    NSURLRequest request = requestFor("/a");
    request.setValue("s3cret", "x-http-token");
    const auto recorder = load(request);
    // Three requests are made, to /a, /b and /final, but only the two redirects are asked about;
    // the first request is not.
    ASSERT_EQ(recorder->asked.size(), 2u);
    EXPECT_EQ(recorder->statuses, (std::vector<NSInteger>{302, 307}));
    EXPECT_EQ(recorder->asked[0].URL()->absoluteString(), standIn.url("/b"));
    EXPECT_EQ(recorder->asked[0].valueForHTTPHeaderField("x-http-token"), "s3cret") << "the fields go along";
    EXPECT_EQ(recorder->asked[1].URL()->absoluteString(), standIn.url("/final"));
    ASSERT_TRUE(recorder->response);
    EXPECT_EQ(recorder->response->statusCode(), 200);
    EXPECT_EQ(recorder->response->URL().absoluteString(), standIn.url("/final"));
    EXPECT_EQ(recorder->body, "arrived");
    EXPECT_EQ(standIn.requestsTo("/final").at(0).header("x-http-token"), "s3cret");
}

TEST_F(URLRedirectDelegateTest, TheDelegateChangesTheNextRequestOrStopsAtTheRedirect) {
    redirect("/a", 302, standIn.url("/final"));
    answer = [](const NSURLRequest& next) {
        NSURLRequest changed = next;
        changed.setValue(std::nullopt, "x-http-token");
        return std::optional<NSURLRequest>(changed);
    };
    NSURLRequest request = requestFor("/a");
    request.setValue("s3cret", "x-http-token");
    load(request);
    // at(0) throws if nothing reached /final, so the empty string means the request arrived
    // without the field.
    EXPECT_EQ(standIn.requestsTo("/final").at(0).header("x-http-token"), "");

    // The load above left a request at /final, which would break the emptiness check below.
    standIn.clearRequests();
    // With the redirect refused, the 302 becomes the final response: its own body is delivered and
    // the load finishes without an error.
    answer = [](const NSURLRequest&) { return std::optional<NSURLRequest>(); };
    const auto stopped = load(requestFor("/a"));
    ASSERT_TRUE(stopped->response);
    EXPECT_EQ(stopped->response->statusCode(), 302);
    EXPECT_EQ(stopped->body, "moved");
    EXPECT_FALSE(stopped->error);
    EXPECT_TRUE(standIn.requestsTo("/final").empty());
}

TEST_F(URLRedirectDelegateTest, MethodsAndLimitsFollowTheLoader) {
    struct Case {
        int status;
        const char* method;
        const char* methodAtTarget;
    };
    // A POST turns into a GET after 301, 302 or 303 and loses its body, while 307 and 308 keep
    // both. The PUT row shows that 302 rewrites POST but leaves PUT alone.
    for (const Case& c : {Case{301, "POST", "GET"}, Case{302, "POST", "GET"}, Case{303, "POST", "GET"},
                          Case{307, "POST", "POST"}, Case{308, "POST", "POST"}, Case{302, "PUT", "PUT"}}) {
        SCOPED_TRACE(c.status);
        standIn.clearRequests();
        redirect("/a", c.status, standIn.url("/final"));
        NSURLRequest request = requestFor("/a");
        request.setHTTPMethod(c.method);
        request.setHTTPBody(NSData{'q', '=', '1'});
        request.setValue("application/x-www-form-urlencoded", "Content-Type");
        const auto recorder = load(request);
        const auto at = standIn.requestsTo("/final");
        ASSERT_EQ(at.size(), 1u);
        EXPECT_EQ(at[0].method, c.methodAtTarget);
        EXPECT_EQ(at[0].body, std::string(c.methodAtTarget) == "GET" ? "" : "q=1");
        // The delegate is shown the method already rewritten, not the one first sent.
        EXPECT_EQ(recorder->asked.at(0).HTTPMethod(), c.methodAtTarget);
    }

    // A loop ends after the loader's number of redirects.
    redirect("/loop", 302, "/loop");
    const auto looping = load(requestFor("/loop"));
    ASSERT_TRUE(looping->error);
    EXPECT_EQ(looping->error->code(), NSURLErrorHTTPTooManyRedirects);
    // The first request plus 16 followed redirects makes 17; the redirect in the 17th reply ends
    // the load with the error.
    EXPECT_EQ(standIn.requestsTo("/loop").size(), 17u);
}
