#include <signal.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UIKitTestFixture.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIWebView.h"
#include "platform/uikit/WebContentProcess.h"
#include "platform/uikit/WebPageLayout.h"
#include "platform/uikit/WebPageView.h"
#include "platform/webpage/WebPageWire.h"
#include "tests/support/ServiceStandIn.h"
#include "tests/support/TestHome.h"
#include "tests/support/WebDescriptions.h"
#include "tests/support/ui/PagePicture.h"

namespace {

class FinishCounter : public UIWebViewDelegate {
public:
    void webViewDidFinishLoad(UIWebView&) override { ++finished; }
    void didFailLoadWithError(UIWebView&, const NSError& error) override {
        ++failed;
        lastError = error;
    }
    int finished = 0;
    int failed = 0;
    std::optional<NSError> lastError;
};

const WebPageLayout* shownPage(const UIView& view) {
    if (const auto* page = dynamic_cast<const WebPageView*>(&view)) return page->layout();
    for (const auto& subview : view.subviews())
        if (const auto* layout = shownPage(*subview)) return layout;
    return nullptr;
}

// Pages no layout finishes: every span matched against every way of choosing twelve of the 200 divs
// around it, and a selector litehtml reads in a time that grows with its parts' square.
std::string neverEnding() {
    return "<style>x div div div div div div div div div div div div span { color: red }</style>" +
           WebDescriptions::nested("<div>", "</div>", 200, WebDescriptions::repeated("<span>a</span>", 50));
}
std::string longSelector() { return "<style>" + WebDescriptions::repeated("div ", 6000) + "{ color: red }</style><p>x</p>"; }

// Pages are shown through the page process, with its limits as each test sets them.
class WebContentProcessTest : public UIKitTest, protected WebDescriptions {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        webView->setDelegate(delegate);
    }
    void TearDown() override {
        webView.reset();
        process.setLimits(WebContentProcess::defaultLimits());
        process.setProgram({});
        UIKitTest::TearDown();
    }

    void show(const std::string& html) {
        const int finished = delegate->finished;
        webView->loadHTMLString(html, NSURL::URLWithString("http://127.0.0.1/page.html"));
        ASSERT_TRUE(loop.runUntil([&] { return !webView->isLoading(); }, 120.0));
        EXPECT_EQ(delegate->finished, finished + 1);
    }
    // A goods page shown in a web view of its own beside the test's: what its delegate heard, once
    // its load has ended (nothing if it never ends).
    std::shared_ptr<FinishCounter> showInAnotherView(const std::string& html) {
        auto other = make<UIWebView>(&UIWebView::initWithFrame, CGRectMake(0, 0, 320, 480));
        auto heard = std::make_shared<FinishCounter>();
        other->setDelegate(heard);
        other->loadHTMLString(html, NSURL::URLWithString("http://127.0.0.1/goods.html"));
        if (!loop.runUntil([&] { return !other->isLoading(); }, 120.0)) return nullptr;
        return heard;
    }
    // A page the page process could not lay out fails its load, and the page before stays shown.
    void showFailing(const std::string& html) {
        const int finished = delegate->finished, failed = delegate->failed;
        const CGSize before = webView->scrollView()->contentSize();
        webView->loadHTMLString(html, NSURL::URLWithString("http://127.0.0.1/failing.html"));
        ASSERT_TRUE(loop.runUntil([&] { return !webView->isLoading(); }, 120.0));
        EXPECT_EQ(delegate->finished, finished);
        ASSERT_EQ(delegate->failed, failed + 1);
        ASSERT_TRUE(delegate->lastError);
        EXPECT_EQ(delegate->lastError->domain(), WebKitErrorDomain);
        EXPECT_EQ(delegate->lastError->code(), WebKitErrorPageNotLaidOut);
        EXPECT_EQ(delegate->lastError->userInfo()[NSURLErrorFailingURLStringErrorKey].stringValue(), "http://127.0.0.1/failing.html");
        EXPECT_EQ(webView->scrollView()->contentSize(), before);
        const auto shown = webView->request().URL();
        EXPECT_TRUE(!shown || shown->absoluteString() != "http://127.0.0.1/failing.html") << "the page before stays shown";
    }
    // Limits under which a page may spend a tenth of a second of the process (four tenths with the
    // sanitizers).
    void spendATenth() {
        WebPageLimits limits;
        limits.cpuSeconds = 0.1;
        webView->setPageLimits(limits);
    }
    // The process's own limits, changed by `change`, bound the page: its CPU time is all it wants.
    void boundByTheProcess(const std::function<void(WebContentProcess::Limits&)>& change) {
        WebPageLimits limits;
        limits.cpuSeconds = 600;
        webView->setPageLimits(limits);
        WebContentProcess::Limits bound = WebContentProcess::defaultLimits();
        change(bound);
        process.setLimits(bound);
    }
    CGFloat height() { return std::stod(webView->stringByEvaluatingJavaScriptFromString("document.body.scrollHeight")); }
    const WebPageLayout& page() {
        const WebPageLayout* shown = shownPage(*webView);
        if (!shown) throw std::logic_error("no page shown");
        return *shown;
    }
    // A page a shop writes, shown whole by a fresh process.
    void aPageShowsWhole() {
        show("<body style='margin: 0'><div style='height: 123px'></div><p style='margin: 0'>Goods 商品</p></body>");
        EXPECT_FALSE(page().cut());
        EXPECT_GT(height(), 123);
    }

    TestHome home;
    WebContentProcess& process = WebContentProcess::shared();
    std::shared_ptr<FinishCounter> delegate = std::make_shared<FinishCounter>();
    std::shared_ptr<UIWebView> webView = make<UIWebView>(&UIWebView::initWithFrame, CGRectMake(0, 0, 320, 480));
};

TEST_F(WebContentProcessTest, APageThatSpendsItsLimitsTwiceFailsItsLoadAndTheNextPageShows) {
    aPageShowsWhole();
    spendATenth();
    for (const std::string& html : {
             neverEnding(),
             longSelector(),
         }) {
        SCOPED_TRACE(html.substr(0, 60));
        const uint64_t started = process.processesStarted();
        showFailing(html);
        EXPECT_GE(process.processesStarted(), started + 1) << "ended, and started again";
        ASSERT_TRUE(webView->renderedImage());
    }
    // A description whose style element is never closed, with a script's brace further on: the rest
    // of the page is all one style sheet. Whole, it may or may not take past its tenth of a second,
    // as fast as the machine is; an eighth of it never does, so it is shown either way.
    show("<p>Goods detail</p><style>p { color: red }" + repeated("<p>秋季新款羊毛大衣，限时特惠。</p>", 300) +
         "<script>if (a) { b(); }</script>" + repeated("<span>x</span>", 2000));
    EXPECT_GT(height(), 0);
    aPageShowsWhole();
}

// A page shown already that the page process cannot lay out again keeps what it showed, and the
// view's delegate hears of it once, after the finish: asked again for a style sheet that arrives later
// and spends the page's limits whole and cut short, or for another width when no process starts.
TEST_F(WebContentProcessTest, AShownPageThatCannotBeLaidOutAgainKeepsWhatItShowed) {
    ServiceStandIn standIn;
    standIn.start();
    standIn.on("/late.css", [](const StandInRequest&) {
        return Reply::text(repeated("div ", 6000) + "{ color: red }", "text/css").delayedOnClock(1);
    });
    const std::string address = standIn.url("/goods.html");
    const Pixel orange{255, 136, 0, 255};
    struct Case {
        const char* name;
        const char* head;
        std::function<void()> layOutAgain;
    };
    const Case cases[] = {
        {"a style sheet that arrives later", "<link rel='stylesheet' href='/late.css'>",
         [&] {
             ASSERT_TRUE(loop.runUntil([&] { return standIn.heldReplies() == 1; }, 60.0));
             clock->advance(1);
         }},
        {"another width, no process starting", "",
         [&] {
             process.setProgram({"/nonexistent/plumora-web-content"});
             webView->setFrame(CGRectMake(0, 0, 300, 480));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        webView->setFrame(CGRectMake(0, 0, 320, 480));
        spendATenth();
        const int finished = delegate->finished, failed = delegate->failed;
        webView->loadHTMLString(std::string("<head>") + c.head +
                                    "</head><body style='margin: 0'><div style='height: 600px; background-color: #ff8800'></div>"
                                    "<p>Goods 商品</p></body>",
                                NSURL::URLWithString(address));
        ASSERT_TRUE(loop.runUntil([&] { return !webView->isLoading(); }, 120.0));
        ASSERT_EQ(delegate->finished, finished + 1);
        ASSERT_TRUE(near(PagePicture(webView->renderedImage()).at(10, 100), orange));
        const CGFloat shownHeight = height();
        const uint64_t drawn = page().drawingSerial();

        c.layOutAgain();
        ASSERT_TRUE(loop.runUntil([&] { return delegate->failed > failed || page().drawingSerial() != drawn; }, 120.0));
        loop.runUntilIdle();
        EXPECT_EQ(page().drawingSerial(), drawn);
        EXPECT_TRUE(near(PagePicture(webView->renderedImage()).at(10, 100), orange)) << "drawn as it was";
        EXPECT_EQ(height(), shownHeight);
        EXPECT_FALSE(webView->isLoading());
        EXPECT_EQ(webView->request().URL()->absoluteString(), address);
        EXPECT_EQ(delegate->finished, finished + 1);
        ASSERT_EQ(delegate->failed, failed + 1);
        EXPECT_EQ(delegate->lastError->domain(), WebKitErrorDomain);
        EXPECT_EQ(delegate->lastError->code(), WebKitErrorPageNotLaidOutAgain);
        EXPECT_EQ(delegate->lastError->userInfo()[NSURLErrorFailingURLStringErrorKey].stringValue(), address);
        process.setProgram({});
    }
    standIn.stop();
    webView->setPageLimits({});
    aPageShowsWhole();
}

TEST_F(WebContentProcessTest, PastItsRealTimeThePageProcessIsStoppedAndThePageAskedAgainAtFullLimitsFirst) {
    // As on a machine too starved to give the process its time: its real time runs out first. Nothing
    // says the page was at fault, so it is asked again as it was, twice, before it is cut short.
    boundByTheProcess([](WebContentProcess::Limits& limits) { limits.wallSeconds = 0.3; });
    const uint64_t started = process.processesStarted(), sent = process.requestsSent();
    showFailing(neverEnding());
    EXPECT_EQ(process.requestsSent(), sent + 4) << "whole, whole again twice, then cut short";
    EXPECT_GE(process.processesStarted(), started + 4) << "each ended its process";
    process.setLimits(WebContentProcess::defaultLimits());
    aPageShowsWhole();
}

TEST_F(WebContentProcessTest, PastItsMemoryThePageProcessIsStoppedAndThePageShownCutShort) {
    // Every word and space of a quarter of a megabyte an element of the layout's: far more than
    // the process may hold. Cut short to an eighth, it fits.
    boundByTheProcess([](WebContentProcess::Limits& limits) { limits.memoryBytes = 48u << 20; });
    const uint64_t started = process.processesStarted();
    show("<p>" + repeated("a ", 128 * 1024) + "</p>");
    EXPECT_TRUE(page().cut());
    EXPECT_GT(height(), 480) << "what fits of it";
    EXPECT_GE(process.processesStarted(), started + 1);
    process.setLimits(WebContentProcess::defaultLimits());
    aPageShowsWhole();
}

// A process killed from outside while it works on a page (its usage says the page did not spend its
// limits) is started again and the page asked again at its full limits, twice; killed a third time,
// the page is asked cut short. Stand-ins for the page process keep what they are asked and answer
// nothing, so that each kill lands while the page is under way.
TEST_F(WebContentProcessTest, AProcessKilledFromOutsideMidPageIsAskedAgainAtFullLimits) {
    const std::string folder = home.path();
    process.setProgram({"/bin/sh", "-c", "exec cat <&3 > '" + folder + "/request-'$$", "keeper"});
    // The request the process under way has read whole.
    const auto requestOf = [&](pid_t pid) -> std::optional<WebPageRequest> {
        std::ifstream file(folder + "/request-" + std::to_string(pid), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (bytes.size() < WebPageWire::kHeaderBytes || bytes.size() != WebPageWire::kHeaderBytes + WebPageWire::frameLength(bytes.data()))
            return std::nullopt;
        return WebPageWire::readRequest(std::string_view(bytes).substr(WebPageWire::kHeaderBytes));
    };
    const uint64_t sent = process.requestsSent();
    webView->loadHTMLString("<p>Goods 商品</p>", NSURL::URLWithString("http://127.0.0.1/goods.html"));
    std::vector<bool> cutShort;
    for (int kill = 0; kill < 4; ++kill) {
        std::optional<WebPageRequest> request;
        pid_t pid = 0;
        ASSERT_TRUE(loop.runUntil([&] {
            pid = process.pid();
            request = pid ? requestOf(pid) : std::nullopt;
            return request.has_value();
        }, 60.0));
        cutShort.push_back(request->cutShort);
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        ASSERT_TRUE(loop.runUntil([&] { return process.pid() != pid; }, 60.0));
    }
    EXPECT_EQ(cutShort, (std::vector<bool>{false, false, false, true}));
    EXPECT_EQ(process.requestsSent(), sent + 4);
    ASSERT_TRUE(loop.runUntil([&] { return !webView->isLoading(); }, 60.0));
    EXPECT_EQ(delegate->failed, 1) << "killed cut short too, the page fails";
    process.setProgram({});
    aPageShowsWhole();
}

// No page process can be started: the page fails at once, without being asked again cut short.
TEST_F(WebContentProcessTest, APageFailsWhenNoPageProcessCanBeStarted) {
    aPageShowsWhole();
    process.setProgram({"/nonexistent/plumora-web-content"});
    const uint64_t sent = process.requestsSent();
    showFailing("<p>Goods</p>");
    EXPECT_EQ(process.requestsSent(), sent + 1);
    EXPECT_NE(delegate->lastError->userInfo()[NSLocalizedDescriptionKey].stringValue().find("/nonexistent/plumora-web-content"),
              std::string::npos)
        << "the error says where the program was looked for";
    process.setProgram({});
    aPageShowsWhole();
}

// A page that takes all of its process's time holds up no other view's page: that goes to another
// process. With one process only, it would wait.
TEST_F(WebContentProcessTest, APageThatNeverEndsInOneViewHoldsUpNoOtherView) {
    boundByTheProcess([](WebContentProcess::Limits&) {});
    webView->loadHTMLString(neverEnding(), NSURL::URLWithString("http://127.0.0.1/hostile.html"));
    ASSERT_TRUE(loop.runUntil([&] { return process.processesAlive() > 0 && process.pid() != 0; }, 60.0));
    const auto other = showInAnotherView("<p style='height: 600px'>Goods 商品</p>");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->finished, 1);
    EXPECT_TRUE(webView->isLoading()) << "the first page is still being laid out";
    EXPECT_GE(process.processesAlive(), 2u);
    webView->stopLoading();
}

// Beside the processes at work one more is kept started: a page asked for while another takes all of
// its process's time goes to it at once, and no process is started for it.
TEST_F(WebContentProcessTest, ASpareProcessIsKeptStartedForTheNextPage) {
    process.setMostProcesses(2);
    aPageShowsWhole();
    EXPECT_EQ(process.processesAlive(), 2u) << "the one that showed the page, and a spare";
    boundByTheProcess([](WebContentProcess::Limits&) {});
    webView->loadHTMLString(neverEnding(), NSURL::URLWithString("http://127.0.0.1/hostile.html"));
    ASSERT_TRUE(loop.runUntil([&] { return process.pid() != 0 && DispatchQueue::backgroundWorkCount() > 0; }, 60.0));
    const uint64_t started = process.processesStarted();
    const auto other = showInAnotherView("<p>Goods 商品</p>");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->finished, 1);
    EXPECT_TRUE(webView->isLoading()) << "the first page is still being laid out";
    EXPECT_EQ(process.processesStarted(), started) << "the spare was started before it was wanted";
    webView->stopLoading();
}

// Processes beyond the spare are stopped once they have had no request for a while, each holding
// tens of megabytes; the spare is kept however long it waits, and a process at work is never stopped.
TEST_F(WebContentProcessTest, ProcessesBeyondTheSpareAreStoppedOnceIdleForAWhile) {
    process.end();
    int answered = 0;
    const auto decode = [&] {
        process.decode(std::make_shared<const NSData>(NSData(16, 'x')), 4, 4, WebContentProcess::cpuSecondsFor(5),
                       [&](WebContentProcess::Outcome) { ++answered; });
    };
    decode();
    ASSERT_TRUE(loop.runUntil([&] { return answered == 1; }, 60.0));
    ASSERT_EQ(process.processesAlive(), 2u) << "the one that decoded, and the spare";
    clock->advance(WebContentProcess::kIdleSeconds - 1);
    EXPECT_EQ(process.processesAlive(), 2u) << "not idle long enough";
    clock->advance(1);
    EXPECT_EQ(process.processesAlive(), 1u) << "the spare stays";
    clock->advance(10 * WebContentProcess::kIdleSeconds);
    EXPECT_EQ(process.processesAlive(), 1u);
    aPageShowsWhole();

    // Stand-ins that never answer: one works for as long as the test waits, beside its spare.
    process.setProgram({"/bin/sh", "-c", "exec cat <&3 >/dev/null", "at-work"});
    decode();
    ASSERT_EQ(process.processesAlive(), 2u);
    const pid_t working = process.pid();
    clock->advance(10 * WebContentProcess::kIdleSeconds);
    EXPECT_EQ(process.processesAlive(), 2u);
    EXPECT_EQ(process.pid(), working);
    EXPECT_EQ(answered, 1);
    process.setProgram({});
}

// Programs that stand in for the page process and answer with what is no answer: the answer is
// refused, the process ended, the page asked once more cut short in a fresh one, and then it fails.
TEST_F(WebContentProcessTest, AnAnswerThatIsNoAnswerIsRefusedAndThePageFails) {
    aPageShowsWhole();
    WebPageAnswer answer;
    answer.page = 1;
    answer.height = 100;
    answer.width = 320;
    answer.drawing.fonts = {{"Helvetica-Regular", 16, 0, 15, 4}};
    answer.drawing.texts = "x";
    answer.drawing.operations = {{WebDrawingList::Kind::Text, 0, 0, {0, 0, 10, 20}, {0, 0, 0, 255}, 0, 1}};
    const std::string valid = WebPageWire::frame(answer);
    std::string leftOver = valid + "!";
    leftOver[0] = static_cast<char>(leftOver[0] + 1);
    WebPageAnswer otherFont = answer;
    otherFont.drawing.operations[0].index = 1;
    const std::string pointsElsewhere = WebPageWire::frameAsIs(otherFont);
    WebPageAnswer otherPage = answer;
    otherPage.page = 0;
    struct Case {
        const char* name;
        std::string bytes;   // what the stand-in writes as it starts
        bool ends;           // and then ends; else it reads on, answering nothing more
    };
    const Case cases[] = {
        {"bytes that are no answer", std::string("\x05\x00\x00\x00hello", 9), false},
        {"a length past the most an answer may be", std::string("\xff\xff\xff\x7f", 4), false},
        {"an answer cut short", valid.substr(0, valid.size() / 2), true},
        {"an answer with a byte left over", leftOver, false},
        {"an answer drawing in a face it does not have", pointsElsewhere, false},
        {"an answer for another page, and more answers than were asked for", WebPageWire::frame(otherPage) + WebPageWire::frame(otherPage), false},
        {"nothing: the process ends at once", "", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A file of each case's own: a spare process of the case before may be starting as it is written.
        const std::string file = home.path() + "/answer-" + std::to_string(n++);
        std::ofstream(file, std::ios::binary) << c.bytes;
        process.setProgram({"/bin/sh", "-c", "cat '" + file + "' >&3; " + (c.ends ? "exit 0" : "exec cat <&3 >/dev/null"), "stand-in"});
        showFailing("<p>x</p>");
        ASSERT_TRUE(webView->renderedImage());
    }
    process.setProgram({});
    aPageShowsWhole();
}

// Pages a shop would never write, each as large as the web view reads: each ends its load, shown as
// far as its limits allow or failed where an eighth of it is still past them, and the process goes on.
TEST_F(WebContentProcessTest, HostileShapesAreShownAsFarAsTheirLimitsAllowOrFail) {
    spendATenth();
    for (const std::string& html : {
             "<p>" + repeated("a ", 262'144) + "</p>",
             "<p>" + repeated("<b>词</b> ", 16'000) + "</p>",
             nested("<span>", "</span>", 250, repeated("w ", 20'000)),
             "<p>" + repeated("词", 500 * 1024 / 3) + "</p>",
             repeated("<br>", 10'000),
             "<style>b::before { content: \"" + repeated("w1 w2 w3 ", 200) + "\" }</style>" + repeated("<b></b>", 4000),
             "<style>" + repeated("p:nth-last-child(3n+1) { color: red }", 1000) + "</style>" + repeated("<p>x</p>", 4000),
         }) {
        SCOPED_TRACE(html.substr(0, 60));
        const int finished = delegate->finished, failed = delegate->failed;
        webView->loadHTMLString(html, NSURL::URLWithString("http://127.0.0.1/hostile.html"));
        ASSERT_TRUE(loop.runUntil([&] { return !webView->isLoading(); }, 120.0));
        ASSERT_EQ(delegate->finished + delegate->failed, finished + failed + 1);
        if (delegate->finished > finished) {
            EXPECT_TRUE(page().cut());
        }
        ASSERT_TRUE(webView->renderedImage());
    }
    aPageShowsWhole();
}

}  // namespace
