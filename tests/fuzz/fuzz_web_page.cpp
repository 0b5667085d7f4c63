// Web pages as servers send them, shown by the web view: read and laid out in the page process
// (WebContentProcess), a page a quarter of a second of its time at most (a second with the
// sanitizers), their inline scripts run (WebScriptContext), drawn (WebPageView), their title, links and
// height read. Every navigation the page asks for (a script assigning location, a followed link) is
// refused; the pictures and style sheets it names are asked of a proxy that is not there, except on
// 127.0.0.1, so nothing reaches the network.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Clock.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIWebView.h"
#include "platform/uikit/UIWebViewDelegate.h"
#include "tests/support/TestHome.h"

namespace {

class OwnPagesOnly : public UIWebViewDelegate {
public:
    std::optional<bool> shouldStartLoadWithRequest(UIWebView&, const NSURLRequest&,
                                                          UIWebViewNavigationType) override {
        return showing;
    }
    bool showing = false;
};

struct Browser {
    Browser() {
        setenv("http_proxy", "http://127.0.0.1:9", 1);
        setenv("https_proxy", "http://127.0.0.1:9", 1);
    }
    TestHome home;
    std::shared_ptr<ManualClock> clock = ManualClock::installNew();
    std::shared_ptr<OwnPagesOnly> delegate = std::make_shared<OwnPagesOnly>();
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Browser browser;
    const std::string html(reinterpret_cast<const char*>(data), size);
    auto webView = make<UIWebView>(&UIWebView::initWithFrame, CGRectMake(0, 0, 320, 480));
    webView->setDelegate(browser.delegate);
    WebPageLimits limits;
    limits.cpuSeconds = 0.25;
    webView->setPageLimits(limits);
    browser.delegate->showing = true;
    webView->loadHTMLString(html, NSURL::URLWithString("http://127.0.0.1/pages/fuzz.html"));
    browser.delegate->showing = false;
    NSRunLoop::mainRunLoop().runUntil([&] { return !webView->isLoading(); }, 60.0);

    (void)webView->stringByEvaluatingJavaScriptFromString("document.title");
    (void)webView->stringByEvaluatingJavaScriptFromString("document.body.scrollHeight + ',' + location.href");
    (void)webView->scrollView()->contentSize();
    (void)webView->renderedImage();
    webView->scrollView()->setContentOffset(CGPointMake(0, 400));
    (void)webView->renderedImage();
    webView->clickLinkWithText("next");
    NSRunLoop::mainRunLoop().runUntilIdle();
    return 0;
}
