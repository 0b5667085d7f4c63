#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSURLRequest.h"
#include "platform/uikit/UIWebView.h"
#include "platform/uikit/UIWebViewDelegate.h"
#include "tests/platform/uikit/UIKitTestFixture.h"
#include "tests/support/ServiceStandIn.h"

namespace {

// Asked before each navigation, redirects included; refuses what the test says, and may load a
// request of its own instead.
class RedirectJudge : public UIWebViewDelegate {
public:
    std::optional<bool> shouldStartLoadWithRequest(UIWebView& webView, const NSURLRequest& request,
                                                   UIWebViewNavigationType type) override {
        asked.push_back(request);
        types.push_back(type);
        // A replacement comes before a refusal: once another request is loading, false drops the
        // one asked about, and refuse is not consulted.
        if (instead) {
            if (auto other = instead(request)) {
                webView.loadRequest(*other);
                return false;
            }
        }
        // With neither hook set the answer is nullopt, not true, and the load goes on.
        return refuse && refuse(request) ? std::optional<bool>(false) : std::nullopt;
    }
    void webViewDidFinishLoad(UIWebView&) override { ++finished; }
    void didFailLoadWithError(UIWebView&, const NSError& error) override { failures.push_back(error.code()); }

    std::function<bool(const NSURLRequest&)> refuse;
    std::function<std::optional<NSURLRequest>(const NSURLRequest&)> instead;
    std::vector<NSURLRequest> asked;
    std::vector<UIWebViewNavigationType> types;
    int finished = 0;
    std::vector<NSInteger> failures;
};

class WebViewRedirectTest : public UIKitTest {
protected:
    void SetUp() override {
        standIn.start();
        webView->setDelegate(judge);
        standIn.on("/old.html", [this](const StandInRequest&) {
            return Reply::status(302).withHeader("Location", standIn.url("/new.html"));
        });
        standIn.on("/new.html", [](const StandInRequest&) { return Reply::text("<title>New</title>", "text/html"); });
    }
    void TearDown() override {
        // The view is dropped while the server still runs, so the server never stops under a live
        // view.
        webView.reset();
        standIn.stop();
    }
    // False means the view was still loading after 60 seconds, so callers assert on it.
    bool settle() { return loop.runUntil([&] { return !webView->isLoading(); }, 60.0); }
    NSURLRequest withToken(const std::string& path) const {
        NSURLRequest request(NSURL::URLWithString(standIn.url(path)));
        request.setValue("t0k", "x-http-token");
        return request;
    }

    ServiceStandIn standIn;
    std::shared_ptr<UIWebView> webView = make<UIWebView>(&UIWebView::initWithFrame, CGRectMake(0, 0, 320, 480));
    std::shared_ptr<RedirectJudge> judge = std::make_shared<RedirectJudge>();
};

}  // namespace

TEST_F(WebViewRedirectTest, TheDelegateIsAskedAboutARedirectWithTheFieldsItWouldCarry) {
    webView->loadRequest(withToken("/old.html"));
    ASSERT_TRUE(settle());
    // asked[0] is /old.html itself, asked[1] the redirect to /new.html.
    ASSERT_EQ(judge->asked.size(), 2u);
    EXPECT_EQ(judge->asked[1].URL()->absoluteString(), standIn.url("/new.html"));
    EXPECT_EQ(judge->types[1], UIWebViewNavigationType::Other);
    EXPECT_EQ(judge->asked[1].valueForHTTPHeaderField("x-http-token"), "t0k");
    EXPECT_EQ(judge->finished, 1);
    EXPECT_EQ(webView->request().URL()->absoluteString(), standIn.url("/new.html"));
}

TEST_F(WebViewRedirectTest, ARefusedRedirectEndsTheLoadAndAReplacementLoadsInstead) {
    judge->refuse = [](const NSURLRequest& r) { return r.URL()->path() == "/new.html"; };
    webView->loadRequest(withToken("/old.html"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(judge->finished, 0);
    EXPECT_EQ(judge->failures, std::vector<NSInteger>{NSURLErrorCancelled});
    // The refusal comes before anything is sent, so the server never sees the redirect's target.
    EXPECT_TRUE(standIn.requestsTo("/new.html").empty());

    // The delegate goes there again without the token.
    judge->refuse = nullptr;
    judge->instead = [](const NSURLRequest& r) -> std::optional<NSURLRequest> {
        // The replacement is asked about too. It has no token, so it passes here; without this
        // check it would be replaced again and again.
        if (!r.valueForHTTPHeaderField("x-http-token") || r.URL()->path() != "/new.html") return std::nullopt;
        return NSURLRequest(r.URL());
    };
    webView->loadRequest(withToken("/old.html"));
    ASSERT_TRUE(settle());
    // finished is still 0 after the refused load, so 1 can only be the replacement's.
    loop.runUntil([&] { return judge->finished == 1; }, 60.0);
    EXPECT_EQ(judge->finished, 1);
    const auto arrived = standIn.requestsTo("/new.html");
    // The server's record spans both loads: one arrival means neither redirect was followed with
    // the token.
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_EQ(arrived[0].header("x-http-token"), "");
    EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("document.title"), "New");
}
