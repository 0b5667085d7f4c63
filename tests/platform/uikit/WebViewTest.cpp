#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/DispatchQueue.h"

#include "UIKitTestFixture.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSURLRequest.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIWebView.h"
#include "platform/uikit/WebPageLayout.h"
#include "platform/uikit/WebPageView.h"
#include "platform/uikit/WebScriptContext.h"
#include "tests/support/ServiceStandIn.h"
#include "tests/support/TestHome.h"

namespace {

// Writes down every question and report in order; answers should-start as allow says (no answer
// when allow is unset).
class RecordingWebViewDelegate : public UIWebViewDelegate {
public:
    std::optional<bool> shouldStartLoadWithRequest(UIWebView&, const NSURLRequest& request,
                                                   UIWebViewNavigationType type) override {
        const std::string url = request.URL() ? request.URL()->absoluteString() : "";
        events.push_back("should-start " + url + " " + std::to_string(static_cast<int>(type)));
        // Having no answer is different from refusing: the view then goes on with the load, which
        // the tests that leave allow unset rely on.
        if (!allow) return std::nullopt;
        return allow(url);
    }
    void webViewDidStartLoad(UIWebView&) override { events.push_back("start"); }
    void webViewDidFinishLoad(UIWebView&) override { events.push_back("finish"); }
    void didFailLoadWithError(UIWebView&, const NSError& error) override {
        // The code is kept as its number, so a test builds the expected text from the NSError
        // constants.
        events.push_back("fail " + error.domain() + " " + std::to_string(error.code()));
    }

    std::vector<std::string> events;
    std::function<bool(const std::string& url)> allow;
};

// The page a web view shows.
const WebPageLayout* layoutShownBy(const UIView& view) {
    // Searches depth first and ends at the first page that has a layout. A page view answers with
    // its own layout even when that is null, without its subviews being searched; the null lets
    // the caller's loop go on to the next sibling.
    if (const auto* page = dynamic_cast<const WebPageView*>(&view)) return page->layout();
    for (const auto& subview : view.subviews())
        if (const auto* layout = layoutShownBy(*subview)) return layout;
    // Null means that no page view below here has a layout, so a test has to check the result
    // before using it.
    return nullptr;
}

// Navigation types as numbers, the phone's values.
const std::string kLinkClicked = " 0";
// The space at the front is the one the recorder puts before the type, so a constant can be added
// straight after a URL.
const std::string kBackForward = " 2";
const std::string kReload = " 3";
const std::string kOther = " 5";

// Gives each test a server, a delegate and a web view of its own. The helpers below pair the start
// of a load with the wait for its end, so most tests can go straight to their checks.
class WebViewTest : public UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        // The server has to run before a test asks for url(), since pages are requested at the
        // address it gives.
        standIn.start();
        webView->setDelegate(delegate);
    }
    // The fixture lets go of its web view first, while the server and the base fixture are still
    // up, so that a load left going does not outlive what it depends on.
    void TearDown() override {
        webView.reset();
        standIn.stop();
        UIKitTest::TearDown();
    }

    // The handler runs later, when a request arrives and this call has returned, so it holds
    // copies of the page and the status. It gives the same answer however often the path is asked
    // for.
    void serve(const std::string& path, const std::string& html, int status = 200) {
        standIn.on(path, [html, status](const StandInRequest&) {
            return Reply::text(html, "text/html; charset=utf-8", status);
        });
    }
    std::string url(const std::string& path) const { return standIn.url(path); }
    static NSURLRequest requestFor(const std::string& address) { return NSURLRequest(NSURL::URLWithString(address)); }

    // Waits for the end of a load, not for its success: a refused or cancelled load also ends with
    // isLoading false. When nothing is loading the condition holds from the start, so a navigation
    // that is still to begin needs a wait of its own first.
    bool finishLoading() {
        return loop.runUntil([&] { return !webView->isLoading(); }, 60.0);
    }
    // ASSERT_TRUE needs a function that returns void, so load and show return nothing. When it
    // fails it leaves the helper and not the test that called it.
    void load(const std::string& path) {
        webView->loadRequest(requestFor(url(path)));
        ASSERT_TRUE(finishLoading());
    }
    // A page given as a string goes through the delegate and the run loop like a fetched one, so
    // it is waited for in the same way. Without a base the delegate is asked about about:blank.
    void show(const std::string& html, const std::optional<std::string>& base = std::nullopt) {
        webView->loadHTMLString(html, base ? NSURL::URLWithString(*base) : std::nullopt);
        ASSERT_TRUE(finishLoading());
    }
    std::string evaluate(const std::string& script) { return webView->stringByEvaluatingJavaScriptFromString(script); }

    // Members are built in the order declared and destroyed in reverse, so the home is there
    // before the server, the delegate and the web view, and goes after them.
    TestHome home;
    ServiceStandIn standIn;
    std::shared_ptr<RecordingWebViewDelegate> delegate = std::make_shared<RecordingWebViewDelegate>();
    // Later tests count on these numbers: 320 is the width pages are laid out in, and 480 the
    // least height of the scroll view's content.
    std::shared_ptr<UIWebView> webView = make<UIWebView>(&UIWebView::initWithFrame, CGRectMake(0, 0, 320, 480));
};

TEST_F(WebViewTest, LoadsAPageWithTheRequestsHeadersAndAnswersItsTitleAndVariables) {
    const std::string agent = UIWebView::defaultUserAgent() + " Lumenbay(null/null/null/iOS)";
    NSUserDefaults::standardUserDefaults()->registerDefaults(Value::dictionary({{"UserAgent", Value(agent)}}));
    // The page puts several rules in one place: a title with line breaks and repeated spaces, a
    // number with a trailing zero, a script with a src, one of a type that is not JavaScript, and
    // a body script that uses what the head set and assigns a variable it never declares.
    serve("/activity.html", R"(<html><head><title>
            Spring   sale </title>
        <script>var cartPos = 2; var sharePos = 1.50; var shareImageUrl = "http://x/a.png";</script>
        <script src="/external.js"></script>
        <script type="text/template">var homePos = 2;</script>
        </head><body><p>Hello</p>
        <script>var shareImageDesc = "好货" + " " + document.title; searchPos = cartPos - 1;</script>
        </body></html>)");

    NSURLRequest request = requestFor(url("/activity.html"));
    request.setCachePolicy(NSURLRequestReloadIgnoringLocalCacheData);
    request.setTimeoutInterval(45);
    request.setValue("t0k3n", "x-http-token");
    webView->loadRequest(request);
    // The view counts as loading as soon as loadRequest returns, before the loop has turned once.
    EXPECT_TRUE(webView->isLoading());
    ASSERT_TRUE(finishLoading());

    EXPECT_EQ(delegate->events,
              (std::vector<std::string>{"should-start " + url("/activity.html") + kOther, "start", "finish"}));
    ASSERT_EQ(standIn.requestsTo("/activity.html").size(), 1u);
    const StandInRequest arrived = standIn.requestsTo("/activity.html")[0];
    EXPECT_EQ(arrived.header("x-http-token"), "t0k3n");
    EXPECT_EQ(arrived.header("User-Agent"), agent);
    EXPECT_TRUE(standIn.requestsTo("/external.js").empty()) << "scripts with a src are not fetched";
    // The next line dereferences the URL, so a missing one has to end the test here.
    ASSERT_TRUE(webView->request().URL());
    EXPECT_EQ(webView->request().URL()->absoluteString(), url("/activity.html"));
    EXPECT_EQ(webView->request().valueForHTTPHeaderField("x-http-token"), "t0k3n");

    // The title's runs of white space become single spaces and its ends are trimmed. The body
    // script below saw it in that form too, as shareImageDesc shows.
    EXPECT_EQ(evaluate("document.title"), "Spring sale");
    EXPECT_EQ(evaluate("cartPos"), "2");
    // The variable holds a number, not the text of the script, so 1.50 reads as 1.5.
    EXPECT_EQ(evaluate("sharePos"), "1.5");
    // Set in the body script from a variable of the head script: 2 - 1. Scripts of one page share
    // their globals and run in page order.
    EXPECT_EQ(evaluate("searchPos"), "1");
    EXPECT_EQ(evaluate("shareImageUrl"), "http://x/a.png");
    EXPECT_EQ(evaluate("shareImageDesc"), "好货 Spring sale");
    EXPECT_EQ(evaluate("homePos"), "") << "a script that is not JavaScript does not run";
    EXPECT_EQ(evaluate("scanPos"), "") << "an undefined variable";
    EXPECT_EQ(evaluate("navigator.userAgent"), agent);
}

TEST_F(WebViewTest, WithoutARegisteredAgentPagesGetThePhonesWebAgentUnlessTheRequestNamesOne) {
    EXPECT_EQ(evaluate("navigator.userAgent"), UIWebView::defaultUserAgent()) << "a fresh web view";
    EXPECT_NE(UIWebView::defaultUserAgent().find("iPhone OS 9_3 like Mac OS X"), std::string::npos);

    serve("/a.html", "<title>A</title>");
    load("/a.html");
    EXPECT_EQ(standIn.lastRequest().header("User-Agent"), UIWebView::defaultUserAgent());

    // A User-Agent on the request wins over the default, both on the wire and in what the page's
    // scripts read.
    NSURLRequest own = requestFor(url("/a.html"));
    own.setValue("Own/1.0", "User-Agent");
    webView->loadRequest(own);
    ASSERT_TRUE(finishLoading());
    EXPECT_EQ(standIn.lastRequest().header("User-Agent"), "Own/1.0");
    EXPECT_EQ(evaluate("navigator.userAgent"), "Own/1.0") << "the page sees the agent it was asked for with";

    // A registered agent that carries more than the page should learn stays out of a page requested
    // with another, and reaches the next page that is requested without one.
    NSUserDefaults::standardUserDefaults()->registerDefaults(
        Value::dictionary({{"UserAgent", Value(UIWebView::defaultUserAgent() + " Lumenbay(7/secret/139/iOS)")}}));
    webView->loadRequest(own);
    ASSERT_TRUE(finishLoading());
    EXPECT_EQ(evaluate("navigator.userAgent"), "Own/1.0");
    // This request names no agent, so the registered one applies, although the view was made and
    // had loaded pages before it was registered.
    load("/a.html");
    EXPECT_EQ(evaluate("navigator.userAgent"), UIWebView::defaultUserAgent() + " Lumenbay(7/secret/139/iOS)");
}

// The same name is asked before and after an expression that needs a script to run, and the two
// answers must agree. The view was made with the fixture, before the agent was registered, so the
// agent cannot be fixed when the view is made.
TEST_F(WebViewTest, AFreshViewTellsTheRegisteredAgentAsItsScriptsWouldSeeIt) {
    NSUserDefaults::standardUserDefaults()->registerDefaults(Value::dictionary({{"UserAgent", Value("Registered/2.0")}}));
    EXPECT_EQ(evaluate("navigator.userAgent"), "Registered/2.0") << "before anything has run";
    EXPECT_EQ(evaluate("navigator.userAgent + '|' + typeof navigator"), "Registered/2.0|object");
    EXPECT_EQ(evaluate("navigator.userAgent"), "Registered/2.0") << "once the engine runs";
}

TEST_F(WebViewTest, ScriptResultsReadAsThePhonesWebViewGivesThem) {
    show("<script>var price = 30.50; var list = [1, 2];</script>", "http://shop.example/goods/");
    // Numbers, strings and booleans come back as JavaScript writes them, with -0 as plain 0. Null,
    // undefined, arrays and objects give an empty string, even an object with a toString of its
    // own, and so does a script that throws or does not parse. A caller therefore cannot tell an
    // error from an empty value.
    struct Case {
        const char* script;
        const char* expected;
    } cases[] = {
        {"price", "30.5"},
        {"1/4", "0.25"},
        {"1e21", "1e+21"},
        {"0.1 + 0.2", "0.30000000000000004"},
        {"-0", "0"},
        {"'text'", "text"},
        {"true", "true"},
        {"price > 100", "false"},
        {"null", ""},
        {"undefined", ""},
        {"list", ""},
        {"({toString: function () { return 'x'; }})", ""},
        {"noSuchVariable", ""},
        {"throw new Error('broken')", ""},
        {"syntax error here", ""},
        {"location.href", "http://shop.example/goods/"},
        {"window === this && window.window === window && typeof document.body", "object"},
        {"typeof require + typeof Duktape + typeof XMLHttpRequest", "undefinedundefinedundefined"},
    };
    for (const auto& c : cases) EXPECT_EQ(evaluate(c.script), c.expected) << c.script;

    EXPECT_EQ(evaluate("document.title = 'Renamed'; document.title"), "Renamed");
    // 30.5 * 2 is 61, and a whole number is written without a decimal point.
    EXPECT_EQ(evaluate("price = price * 2"), "61") << "what a script sets stays for the next";
    // 1.5 seconds are 1500 milliseconds, added to a clock that stood at 1481500800000.
    clock->advance(1.5);
    EXPECT_EQ(evaluate("Date.now()"), "1481500801500") << "page time is the app's clock";
}

// A page of no script answers names without an engine of its own: every answer must be the one its
// engine would give, and once something has run there, the engine's.
TEST_F(WebViewTest, APageOfNoScriptAnswersNamesAsItsEngineWould) {
    show("<title>Plain</title><p>No script here</p>", "http://shop.example/plain/");
    // The reference to compare with: a script context made directly, with the same address, title
    // and agent as the page shown.
    WebScriptContext fresh(WebScriptContext::Page{"http://shop.example/plain/", "Plain", UIWebView::defaultUserAgent(), nullptr, nullptr});
    // The names mix plain variables, constants, built-in objects, inherited properties such as
    // toString, and text that is no valid name, such as "1abc", "a b" and the empty string.
    for (const char* name : {"shareImageUrl", "shareImageDesc", "NaN", "Infinity", "true", "false", "null", "this",
                             "undefined", "document", "location", "window", "navigator", "toString", "constructor",
                             "$share", "_x1", "1abc", "document.title", "a b", ""}) {
        EXPECT_EQ(evaluate(name), fresh.evaluate(name)) << name;
    }
    // The comparison above would also pass if both sides were wrong in the same way, so two of the
    // answers are pinned here.
    EXPECT_EQ(evaluate("NaN"), "NaN");
    EXPECT_EQ(evaluate("Infinity"), "Infinity");
    // True means the answer is known to be empty without running anything. False promises no text,
    // it just leaves the question to an engine: "x + 1" is turned down although x is not defined
    // on a new page.
    EXPECT_TRUE(WebScriptContext::isEmptyInFreshPage("shareImageUrl"));
    for (const char* answering : {"NaN", "Infinity", "true", "false", "a.b", "x + 1", " x"})
        EXPECT_FALSE(WebScriptContext::isEmptyInFreshPage(answering)) << answering;

    EXPECT_EQ(evaluate("shareImageUrl"), "");
    // From here on the page has state that a script made, so the name just found empty must now be
    // answered with its value.
    evaluate("var shareImageUrl = 'http://x/a.png'");
    EXPECT_EQ(evaluate("shareImageUrl"), "http://x/a.png") << "set by a script asked of the page";

    show("<p>Next page</p>");
    EXPECT_EQ(evaluate("shareImageUrl"), "") << "a new page starts with none";
}

TEST_F(WebViewTest, ScriptsThatNeverEndOrGrowWithoutBoundAreStoppedAndThePageGoesOn) {
    // A runaway stopped by its budget spends the page's, so the page's later scripts do not run; one
    // that ends in an error (too deep, out of memory) leaves the rest of the budget to them. Those are
    // given no time limit, so that on a slow machine too it is their error that ends them.
    const WebScriptBudget instructionsOnly{WebScriptBudget{}.instructions, std::chrono::hours(1)};
    // The after column tells how the runaway ended: "undefined" when it used up the budget and the
    // last script was skipped, "2" when it failed with an error and that script still ran. In the
    // second row the continue inside finally would swallow an ordinary exception, so stopping it
    // must not depend on one. The last row drops each array it makes, so memory does not fill up
    // and the budget ends it.
    const struct {
        const char* runaway;
        WebScriptBudget budget;
        const char* after;
    } runaways[] = {
        {"while (true) {}", {}, "undefined"},
        {"for (;;) { try { while (true) {} } catch (e) {} finally { continue; } }", {}, "undefined"},
        {"function deeper(n) { return deeper(n + 1) + 1; } deeper(0)", instructionsOnly, "2"},
        {"var s = 'x'; while (true) s += s;", instructionsOnly, "2"},
        {"var kept = []; while (true) kept.push('y'.repeat(4096) + kept.length);", instructionsOnly, "2"},
        {"for (;;) new Array(20000).join('y');", {}, "undefined"},
    };
    for (const auto& [runaway, budget, after] : runaways) {
        SCOPED_TRACE(runaway);
        // Set before the page is shown, so that it holds for the scripts run while the page loads.
        webView->setScriptBudget(budget);
        // The runaway stands between two scripts. The first shows that what ran before it is kept,
        // the last, with before + 1 = 2, whether anything ran after it.
        show(std::string("<title>Runaway</title><script>var before = 1;</script><script>") + runaway +
             "</script><script>var after = before + 1;</script>");
        EXPECT_EQ(delegate->events.back(), "finish");
        // Naming an undefined variable would read as an empty string, like any error. The typeof
        // test turns that case into a text of its own.
        EXPECT_EQ(evaluate("typeof after == 'undefined' ? 'undefined' : after"), after);
        // The same runaway asked as an evaluation has to be stopped as well, and then gives an
        // empty string.
        EXPECT_EQ(evaluate(runaway), "");
        EXPECT_EQ(evaluate("before + ':' + document.title"), "1:Runaway") << "the page's engine still answers";
    }
}

// A budget of instructions alone, small enough to be spent at once: the page's scripts share it.
TEST_F(WebViewTest, APagesScriptsShareOneBudgetAndThoseAfterItAreSkipped) {
    // The hour keeps time out of the matter, so the outcome depends on the count of instructions
    // and not on the speed of the machine.
    webView->setScriptBudget({200'000, std::chrono::hours(1)});
    std::string loops;
    // The first loop spends the whole budget. If each script had one of its own, the last script
    // would run and reached would be defined.
    for (int i = 0; i < 10; ++i) loops += "<script>while (true) {}</script>";
    show("<title>Loops</title>" + loops + "<script>var reached = true;</script>");
    EXPECT_EQ(delegate->events.back(), "finish");
    EXPECT_EQ(evaluate("typeof reached"), "undefined");
    EXPECT_EQ(evaluate("document.title + (6 * 7)"), "Loops42") << "a later evaluation has a budget of its own";

    // Ten scripts that each fit the budget alone, but not all together: the first ones run to their
    // end, the rest not at all.
    std::string counted = "<script>var done = [];</script>";
    // A script pushes its number after its loop, so done holds the numbers of those that got to
    // their end.
    for (int i = 0; i < 10; ++i)
        counted += "<script>for (var i = 0; i < 20000; ++i) {} done.push(" + std::to_string(i) + ");</script>";
    show(counted);
    // How many fit depends on what a loop costs in instructions, so the test asks for at least one
    // and fewer than ten rather than an exact count.
    const int done = std::stoi(evaluate("done.length"));
    EXPECT_GE(done, 1);
    EXPECT_LT(done, 10);
    // Compares the numbers pushed with their own positions: 0,1,2 against 0,1,2. A skipped script
    // followed by one that ran would show as a difference.
    EXPECT_EQ(evaluate("done.join()"), evaluate("done.map(function (v, i) { return i; }).join()")) << "in order";
    EXPECT_EQ(evaluate("for (var j = 0; j < 20000; ++j) {} j"), "20000") << "as much as one of them took";
}

TEST_F(WebViewTest, LinksAskTheDelegateFirstAndLoadOnlyWhenAllowed) {
    // The test clicks "Next page", so the text of a link is matched with its spaces collapsed. The
    // &amp;amp; in the second address reaches the delegate as a plain ampersand.
    serve("/shop/a.html", R"(<title>A</title>
        <a href="b.html">Next   page</a> <a href="molvane-plumora://type=good&amp;goods_id=7">Goods</a>)");
    serve("/shop/b.html", "<title>B</title>");
    load("/shop/a.html");
    delegate->events.clear();

    // Refuses b.html and allows the rest, so one click below is stopped by the delegate and the
    // other by its scheme.
    delegate->allow = [](const std::string& url) { return url.find("b.html") == std::string::npos; };
    // True says that a link with this text was found, not that a load began: the refused click
    // returns true as well.
    EXPECT_TRUE(webView->clickLinkWithText("Next page"));
    EXPECT_FALSE(webView->isLoading());
    EXPECT_TRUE(webView->clickLinkWithText("Goods"));
    EXPECT_FALSE(webView->isLoading()) << "an allowed link of another scheme is not fetched";
    EXPECT_FALSE(webView->clickLinkWithText("No such link"));
    // Gives a load that was wrongly begun the chance to show itself before the events and requests
    // are compared.
    loop.runUntilIdle();
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"should-start " + url("/shop/b.html") + kLinkClicked,
                                                          "should-start molvane-plumora://type=good&goods_id=7" +
                                                              kLinkClicked}));
    EXPECT_TRUE(standIn.requestsTo("/shop/b.html").empty());
    EXPECT_FALSE(webView->canGoBack());

    // With no function set the delegate gives no answer, and the same click now loads the page.
    delegate->allow = nullptr;
    delegate->events.clear();
    webView->clickLinkWithText("Next page");
    ASSERT_TRUE(finishLoading());
    EXPECT_EQ(delegate->events,
              (std::vector<std::string>{"should-start " + url("/shop/b.html") + kLinkClicked, "start", "finish"}));
    EXPECT_EQ(evaluate("document.title"), "B");
    EXPECT_TRUE(webView->canGoBack());
    EXPECT_FALSE(webView->canGoForward());

    delegate->events.clear();
    // Going back asks the delegate like any other navigation, with its own type, and fetches the
    // page again.
    webView->goBack();
    ASSERT_TRUE(finishLoading());
    EXPECT_EQ(delegate->events,
              (std::vector<std::string>{"should-start " + url("/shop/a.html") + kBackForward, "start", "finish"}));
    EXPECT_EQ(evaluate("document.title"), "A");
    EXPECT_EQ(webView->request().URL()->absoluteString(), url("/shop/a.html"));
    EXPECT_FALSE(webView->canGoBack());
    EXPECT_TRUE(webView->canGoForward());

    webView->goForward();
    ASSERT_TRUE(finishLoading());
    EXPECT_EQ(evaluate("document.title"), "B");
    // Page a was fetched at the start and on going back, page b on the allowed click and on going
    // forward. The refused click adds nothing to the count.
    EXPECT_EQ(standIn.requestsTo("/shop/a.html").size(), 2u);
    EXPECT_EQ(standIn.requestsTo("/shop/b.html").size(), 2u);

    delegate->events.clear();
    webView->reload();
    ASSERT_TRUE(finishLoading());
    EXPECT_EQ(delegate->events.front(), "should-start " + url("/shop/b.html") + kReload);
    EXPECT_EQ(standIn.requestsTo("/shop/b.html").size(), 3u);
    EXPECT_TRUE(webView->canGoBack());
    EXPECT_FALSE(webView->canGoForward()) << "a reload adds no page";
    // Asking for the page shown once more takes its place as well: back still leads to the one before.
    webView->loadRequest(NSURLRequest(NSURL::URLWithString(url("/shop/b.html"))));
    ASSERT_TRUE(finishLoading());
    EXPECT_EQ(standIn.requestsTo("/shop/b.html").size(), 4u);
    // Had the reload or the repeated request added an entry, this step would lead to page b again
    // instead of a.
    webView->goBack();
    ASSERT_TRUE(finishLoading());
    EXPECT_EQ(evaluate("document.title"), "A");
}

TEST_F(WebViewTest, AssigningLocationInAScriptNavigatesThroughTheDelegateAfterTheScript) {
    // The script reads the title while the page is still loading, assigns an address of another
    // scheme, and then sets a variable to show that it went on.
    serve("/bridge.html", R"(<title>Bridge</title>
        <script>window.location.href = "objc://ready?from=" + document.title; var ran = "on";</script>)");
    serve("/next.html", "<title>Next</title>");
    delegate->allow = [](const std::string&) { return true; };
    load("/bridge.html");
    EXPECT_EQ(evaluate("ran"), "on") << "the script goes on after its assignment";
    // The navigation asked for by the script comes to the delegate after the page's finish, so the
    // loop has to turn once more before the events are compared.
    loop.runUntilIdle();
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"should-start " + url("/bridge.html") + kOther, "start",
                                                          "finish", "should-start objc://ready?from=Bridge" + kOther}));
    EXPECT_FALSE(webView->isLoading());
    EXPECT_EQ(standIn.requestCount(), 1u);

    delegate->events.clear();
    // The address is relative and resolves against the page shown, /bridge.html, to /next.html.
    EXPECT_EQ(evaluate("location = 'next.html'; 'assigned'"), "assigned");
    EXPECT_TRUE(delegate->events.empty()) << "not while the script runs";
    // Waits for the delegate to be asked first. Until then the view is not loading, and
    // finishLoading would return at once with the old page still shown.
    ASSERT_TRUE(loop.runUntil([&] { return !delegate->events.empty(); }, 60.0));
    ASSERT_TRUE(finishLoading());
    EXPECT_EQ(delegate->events,
              (std::vector<std::string>{"should-start " + url("/next.html") + kOther, "start", "finish"}));
    EXPECT_EQ(evaluate("document.title"), "Next");
}

// Whoever shows the page can read its status (none for a page given as a string) and whether it
// leaves a link to follow.
TEST_F(WebViewTest, AnHTTPErrorPageStillFinishesLoading) {
    // A 404 is an answer like any other here: its page is shown, its script runs, and the status
    // is left for the caller to read.
    serve("/missing.html", "<title>Not found</title><script>var homePos = 1;</script>", 404);
    load("/missing.html");
    EXPECT_EQ(delegate->events.back(), "finish");
    EXPECT_EQ(evaluate("document.title"), "Not found");
    EXPECT_EQ(evaluate("homePos"), "1");
    EXPECT_EQ(webView->statusCode(), 404);
    EXPECT_FALSE(webView->showsLink());
    show("<p><a href='/next.html'>Next</a></p>");
    EXPECT_EQ(webView->statusCode(), std::nullopt);
    EXPECT_TRUE(webView->showsLink());
}

// Whoever shows the page can read the links it names, laid out or not, and those a finger can follow:
// a link around a picture of no given size is laid out only once its picture has come, and a hidden
// one never.
TEST_F(WebViewTest, ThePageNamesItsLinksWhetherLaidOutOrNot) {
    // One link with text, one around a picture without a size, and one in a hidden block. The view
    // has just the first to offer a finger.
    show("<p><a href='/next.html'>Next</a> <a href='#'><img src='/missing.png'></a></p>"
         "<div style='display: none'><a href='javascript:void(0)'>Hidden</a></div>");
    // The addresses come in page order and as written in the page, not resolved against a base.
    EXPECT_EQ(webView->linksNamed(), (std::vector<std::string>{"/next.html", "#", "javascript:void(0)"}));
    EXPECT_EQ(webView->linksShown(), std::vector<std::string>{"/next.html"});
    show("<p>No link</p>");
    EXPECT_TRUE(webView->linksNamed().empty());
    EXPECT_TRUE(webView->linksShown().empty());
}

// A page, loaded or given as a string, is read as far as its limit of bytes: what comes after is left
// out, the page shows as far as it came and is marked cut. One that fills its limit exactly is whole.
TEST_F(WebViewTest, APageIsReadAsFarAsItsLimitOfBytes) {
    // With margins at zero, 400 lines of 10 points make 4000 points, and the last paragraph adds
    // its own height on top.
    std::string page = "<title>Long</title><body style='margin: 0'>";
    for (int i = 0; i < 400; ++i) page += "<p style='margin: 0; height: 10px'>Line</p>";
    page += "<p id='last'>The end</p></body>";
    serve("/long.html", page);
    struct Case {
        const char* name;
        bool loaded;   // else given as a string
        size_t limit;
        bool whole;
    };
    // Half of the bytes is about half of the lines, near 2000 points. The limit equal to the
    // page's size checks the edge: a page that just fits must not be marked cut.
    const Case cases[] = {
        {"loaded, past its limit", true, page.size() / 2, false},
        {"loaded, exactly its limit", true, page.size(), true},
        {"a string past its limit", false, page.size() / 2, false},
        {"a string of exactly its limit", false, page.size(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for each case before its page is loaded, so no case runs under the limit of the
        // one before.
        WebPageLimits limits;
        limits.pageBytes = c.limit;
        webView->setPageLimits(limits);
        if (c.loaded) load("/long.html");
        else show(page, url("/long.html"));
        EXPECT_EQ(delegate->events.back(), "finish");
        EXPECT_EQ(evaluate("document.title"), "Long");
        const double height = std::stod(evaluate("document.body.scrollHeight"));
        const WebPageLayout* shown = layoutShownBy(*webView);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->cut(), !c.whole);
        if (c.whole) {
            // More than 4000 proves that the closing paragraph is there too, since the 400 lines
            // alone come to exactly 4000.
            EXPECT_GT(height, 4000);
        } else {
            // The bounds are wide on both sides of the expected half, so they do not depend on the
            // exact byte where the page is cut.
            EXPECT_GT(height, 1000);
            EXPECT_LT(height, 4000) << "the lines past the limit are left out";
        }
    }
}

TEST_F(WebViewTest, APageIsReadInTheCharsetItsAnswerOrItsMetaNames) {
    const std::string good = "\xba\xc3";   // "好" in GBK
    standIn.on("/header.html", [&](const StandInRequest&) {
        return Reply::bytes("<title>" + good + "</title>", "text/html; charset=gbk");
    });
    // The answer gives a type without a charset, so the page's own meta has to decide how the
    // title's two bytes are read.
    standIn.on("/meta.html", [&](const StandInRequest&) {
        return Reply::bytes("<meta charset=\"gbk\"><title>" + good + "</title>", "text/html");
    });
    serve("/plain.html", "<title>好</title>");
    for (const char* path : {"/header.html", "/meta.html", "/plain.html"}) {
        load(path);
        EXPECT_EQ(evaluate("document.title"), "好") << path;
    }
}

TEST_F(WebViewTest, ARefusedConnectionFailsWithTheURLErrorAndKeepsThePageShown) {
    serve("/a.html", "<title>A</title>");
    load("/a.html");
    // A second server is started to get a real address and then stopped, so that nothing listens
    // there when the view connects.
    ServiceStandIn closed;
    closed.start();
    const std::string gone = closed.url("/page.html");
    closed.stop();

    delegate->events.clear();
    webView->loadRequest(requestFor(gone));
    ASSERT_TRUE(finishLoading());
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"should-start " + gone + kOther, "start",
                                                          "fail " + NSURLErrorDomain + " " +
                                                              std::to_string(NSURLErrorCannotConnectToHost)}));
    // The failed load has replaced nothing: the request, the title and the list of pages are those
    // of the page loaded before.
    EXPECT_EQ(webView->request().URL()->absoluteString(), url("/a.html"));
    EXPECT_EQ(evaluate("document.title"), "A");
    EXPECT_FALSE(webView->canGoBack());
}

TEST_F(WebViewTest, ARedirectedLoadShowsTheURLItEndedAt) {
    standIn.on("/old.html", [this](const StandInRequest&) {
        return Reply::status(302).withHeader("Location", url("/new.html"));
    });
    serve("/new.html", "<title>New</title>");
    load("/old.html");
    // The address where the redirect ended is what the view, and the page's own location, report.
    EXPECT_EQ(webView->request().URL()->absoluteString(), url("/new.html"));
    EXPECT_EQ(evaluate("location.href"), url("/new.html"));
    EXPECT_EQ(evaluate("document.title"), "New");
}

TEST_F(WebViewTest, AStoppedOrOvertakenLoadFailsAsCancelledAndNeverFinishes) {
    standIn.on("/slow.html", [](const StandInRequest&) {
        // The reply is held until the test clock has moved 10 seconds, which leaves the load in
        // flight for as long as the test needs.
        return Reply::text("<title>Slow</title>", "text/html").delayedOnClock(10);
    });
    const std::string cancelled = "fail " + NSURLErrorDomain + " " + std::to_string(NSURLErrorCancelled);

    // Waiting until the server holds a reply makes sure that the request has arrived, so the stop
    // or the new load meets a load under way.
    const auto heldReplies = [&](size_t n) { return loop.runUntil([&] { return standIn.heldReplies() == n; }, 60.0); };
    webView->loadRequest(requestFor(url("/slow.html")));
    ASSERT_TRUE(heldReplies(1));
    webView->stopLoading();
    EXPECT_FALSE(webView->isLoading());
    // Compared without a turn of the loop in between: the cancellation is reported before
    // stopLoading returns.
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"should-start " + url("/slow.html") + kOther, "start", cancelled}));

    delegate->events.clear();
    webView->loadRequest(requestFor(url("/slow.html")));
    // Two, because the reply to the stopped load is still held as well.
    ASSERT_TRUE(heldReplies(2));
    webView->loadHTMLString("<title>Instead</title>", std::nullopt);
    ASSERT_TRUE(finishLoading());
    // Releases both held replies. Once none is left and the loop is idle, a late answer would have
    // had its chance to add an event or change the page.
    clock->advance(10);
    ASSERT_TRUE(heldReplies(0));
    loop.runUntilIdle();
    // The new page is asked about before the old load is cancelled, so its should-start stands
    // before the failure and its start after it.
    EXPECT_EQ(delegate->events,
              (std::vector<std::string>{"should-start " + url("/slow.html") + kOther, "start",
                                        "should-start about:blank" + kOther, cancelled, "start", "finish"}));
    EXPECT_EQ(evaluate("document.title"), "Instead");
    EXPECT_FALSE(webView->canGoBack()) << "neither stopped load became a page";
}

TEST_F(WebViewTest, AnHTMLStringWithABaseURLResolvesItsRelativeLinks) {
    serve("/dir/next.html", "<title>Next</title>");
    // The spaces around the address are dropped before it is resolved against the base.
    show("<p><a href=' next.html?from=home '>Next</a></p>", url("/dir/index.html"));
    EXPECT_EQ(webView->request().URL()->absoluteString(), url("/dir/index.html"));

    delegate->events.clear();
    ASSERT_TRUE(webView->clickLinkWithText("Next"));
    ASSERT_TRUE(finishLoading());
    EXPECT_EQ(delegate->events.front(), "should-start " + url("/dir/next.html?from=home") + kLinkClicked);
    // The server finds a handler by path alone and keeps the query apart, so one handler answers
    // with or without a query.
    ASSERT_EQ(standIn.requestsTo("/dir/next.html").size(), 1u);
    EXPECT_EQ(standIn.requestsTo("/dir/next.html")[0].query, "from=home");
    EXPECT_EQ(evaluate("document.title"), "Next");
    // A page given as a string takes its place in the list of pages, so there is one to go back
    // to.
    EXPECT_TRUE(webView->canGoBack());
}

// The page's height is its laid-out height: the body's default 8-point margins, and what the style
// sheet gives each element (block margins collapse through the body, as in a browser). Its width is
// the view's, or as far as a picture wider than the view reaches; the body itself stays as wide as
// the view.
TEST_F(WebViewTest, TheBodysHeightIsThePagesLaidOutHeight) {
    // The two body margins make 16, and the contents add to that: 30 + 10 + 45 + 16 = 101, or 30 +
    // 2 * 5 + 2 * 2 + 16 = 60 with padding and border. Margins of 20 collapse with the body's 8,
    // so that case is 20 + 30 + 20 = 70 and not 86. The wide picture begins after the left margin
    // and reaches 8 + 608 = 616.
    struct Case {
        std::string body;
        int height;
        int scrollWidth = 320;
    } cases[] = {
        {"", 16},
        {"<div style='height: 100px'></div>", 116},
        {"<div style='height: 30px'></div><div style='height: 45px; margin-top: 10px'></div>", 101},
        {"<div style='height: 30px; margin: 20px 0'></div>", 70},
        {"<div style='height: 30px; padding: 5px; border: 2px solid black'></div>", 60},
        {"<img src='a.png' width='608' height='400' style='display: block'>", 416, 616},
        {"<div style='display: none; height: 500px'>hidden</div><p hidden>also</p><script>var x = 1;</script>", 16},
        {"<table style='border-spacing: 0'><tr><td style='height: 50px; padding: 0'>cell</td></tr></table>", 66},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        show("<html><head><title>t</title></head><body>" + c.body + "</body></html>");
        // The space at the end of the scrollHeight and scrollWidth scripts must make no difference
        // to the answer.
        EXPECT_EQ(evaluate("document.body.scrollHeight "), std::to_string(c.height));
        EXPECT_EQ(evaluate("document.body.offsetHeight"), std::to_string(c.height));
        EXPECT_EQ(evaluate("document.body.scrollWidth "), std::to_string(c.scrollWidth));
        EXPECT_EQ(evaluate("document.body.offsetWidth"), "320");
    }
}

TEST_F(WebViewTest, TheScrollViewsContentSizeFollowsThePageAndTheViewsWidth) {
    const auto& scrollView = webView->scrollView();
    EXPECT_EQ(scrollView->superview(), webView);
    std::vector<CGSize> sizes;
    // The pointer only tells the scroll view who is observing, and its value is not read. The
    // callback keeps the second of the two sizes it is given.
    auto observer = std::make_shared<int>();
    scrollView->addContentSizeObserver(observer, [&](CGSize, CGSize size) { sizes.push_back(size); });

    show("<body style='margin: 0'><div style='height: 1234px'></div></body>");
    EXPECT_EQ(scrollView->contentSize(), CGSizeMake(320, 1234));
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back(), CGSizeMake(320, 1234));

    show("<p>Short</p>");
    // The width is the view's and the height is raised to the view's 480, as the page itself is
    // shorter.
    EXPECT_EQ(scrollView->contentSize(), CGSizeMake(320, 480)) << "never less than the view";

    // Narrower, the same text takes more lines.
    std::string words;
    for (int i = 0; i < 60; ++i) words += "word ";
    show("<body style='margin: 0'><div style='height: 40px'></div><p style='margin: 0'>" + words + "</p></body>");
    const CGFloat wide = std::stod(evaluate("document.body.scrollHeight"));
    EXPECT_GT(wide, 40);
    // The scroll view takes the new frame at once, while the page's new height has to be waited
    // for.
    webView->setFrame(CGRectMake(0, 0, 96, 100));
    EXPECT_EQ(scrollView->frame(), CGRectMake(0, 0, 96, 100));
    // Laid out again at the new width in the page process: its answer comes on a later turn.
    ASSERT_TRUE(loop.runUntil([] { return DispatchQueue::backgroundWorkCount() == 0; }));
    loop.runUntilIdle();
    const CGFloat narrow = std::stod(evaluate("document.body.scrollHeight"));
    // 320 / 96 is a little over three times as many lines, but the block of 40 does not grow with
    // them, so the test asks for just over double.
    EXPECT_GT(narrow, 2 * wide);
    EXPECT_EQ(scrollView->contentSize(), CGSizeMake(96, narrow));
    EXPECT_EQ(evaluate("document.body.scrollWidth"), "96");
}

TEST_F(WebViewTest, HugeOrBrokenLengthsLeaveTheContentSizeFinite) {
    const auto& scrollView = webView->scrollView();
    // These lengths are infinite or no number at all, and none of them may reach the content size.
    show("<img height='1e999'><img height='nan'><img height='infinity'><div style='height: nan; width: -1e999px'>x</div>");
    EXPECT_TRUE(std::isfinite(scrollView->contentSize().height));
    EXPECT_LT(scrollView->contentSize().height, 1000);

    // Each is a number, but no layout holds them: the page stays within the longest a layout holds.
    for (const std::string huge : {"<div style='height: 1.7e308px'></div>", "<div style='height: 1e12px'></div>",
                                   "<div style='height: 2000000000px'></div><div style='height: 2000000000px'></div>",
                                   "<div style='margin-top: -1e12px; height: 50px'></div>",
                                   "<p style='font-size: 1e9px; line-height: 1e9px'>big</p>"}) {
        SCOPED_TRACE(huge);
        show(huge);
        // Both ends are checked: the size does not fall below the view's 480, even with a large
        // negative margin, and does not pass kMostLength. In the third case each height fits a
        // signed 32-bit integer but their sum, 4000000000, does not.
        const CGSize size = scrollView->contentSize();
        EXPECT_TRUE(std::isfinite(size.height));
        EXPECT_GE(size.height, 480);
        EXPECT_LE(size.height, WebPageLimits::kMostLength);
        // Drawing has to cope with such a page as well, not just its layout.
        ASSERT_TRUE(webView->renderedImage());
    }
}

}  // namespace
