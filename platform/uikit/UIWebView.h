#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/NSURLRequest.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWebViewDelegate.h"
#include "platform/uikit/WebScriptBudget.h"
#include "platform/webpage/WebPageLimits.h"

class NSURLConnection;

// The errors of a load whose page the page process could not lay out, and of a page shown already
// that it could not lay out again (it stays shown as it was drawn), their descriptions saying why.
extern const std::string WebKitErrorDomain;
constexpr NSInteger WebKitErrorPageNotLaidOut = 300;
constexpr NSInteger WebKitErrorPageNotLaidOutAgain = 301;
class UIScrollView;
class WebPageLayout;
class WebPageView;
class WebScriptContext;

// A view that shows web pages: it loads them over HTTP (on the main run loop), asks its delegate
// before every navigation, reports start, finish and failure, and runs each page's inline scripts so
// that scripts evaluated later see the page's variables, as in a browser. The page is read, styled
// and laid out at the view's width in the page process (WebPageLayout, WebContentProcess), scripted
// here (WebScriptContext) and drawn (WebPageView, inside the scroll view, with its pictures and style
// sheets as they arrive); its laid-out size is the content size of the view's scroll view and the
// body's scroll size that scripts read. A page whose content reaches past the view's width (a wide
// table, picture or campaign page) is as wide as it reaches: a view that scales pages to fit draws it
// scaled down until its width fits the view, and its scroll view's pinch zooms it from there; any
// other scrolls sideways to its right end. A new page shows from its top, scaled to fit. Scripts read
// the page but do not change what is drawn.
//
// A navigation — a load, a followed link, a script's assignment to location, back, forward,
// reload, and each server redirect on the way (as UIWebViewNavigationType::Other, with the header
// fields the request carried) — first asks the delegate; a redirect it refuses ends the load as a
// stopped one. Only http and https addresses and HTML strings load: any other
// scheme (the app's own links to its pages, "objc://" bridges) goes no further than that question.
// A load that goes ahead calls didStartLoad at once and, on a later turn of the main run loop,
// didFinishLoad with the page shown, once the page process has laid it out (an HTTP error page is a
// page like any other, and so is a page laid out only in part for its limits), or didFailLoad: with
// the URL error, or with WebKitErrorPageNotLaidOut where the page process could not lay the page out
// at all (see WebPageLayout). Until then the page before stays shown. A load that is stopped, or
// overtaken by another, fails with NSURLErrorCancelled. A page shown that the page process cannot lay
// out again later (for a style sheet that arrived, another width) keeps what it showed, and
// didFailLoad tells it, with WebKitErrorPageNotLaidOutAgain, unless another load is under way. A page,
// loaded or given as a string, is read as far as its limit of bytes (WebPageLimits::pageBytes); what
// comes after is left out.
//
// The page's scripts run once it has arrived, each on its own (an error ends only that script) but
// on one budget for them all: once a page has spent it, its remaining scripts are skipped. Scripts
// with a src are not fetched. Requests carry the user agent of the "UserAgent" default when
// one is registered, else the web view's own, unless the request names its own; a page's scripts see
// in navigator.userAgent the agent its request went out with, as a browser's do.
class UIWebView : public UIView {
public:
    UIWebView();
    ~UIWebView() override;
    void initWithFrame(CGRect frame) override;

    std::shared_ptr<UIWebViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<UIWebViewDelegate>& delegate) { delegate_ = delegate; }

    void loadRequest(const NSURLRequest& request);
    // Shows the HTML; relative links resolve against the base URL ("about:blank" without one).
    void loadHTMLString(const std::string& html, const std::optional<NSURL>& baseURL);

    // The request of the page shown, with the URL it was finally answered from after redirects; one
    // without a URL before anything was shown. It changes when a load finishes.
    const NSURLRequest& request() const { return request_; }
    // The HTTP status the page shown was answered with; none for a page given as a string, or before
    // any. It changes when a load finishes.
    std::optional<NSInteger> statusCode() const { return statusCode_; }
    bool isLoading() const { return loading_; }
    void stopLoading();
    void reload();

    bool canGoBack() const { return current_ > 0; }
    bool canGoForward() const { return current_ + 1 < static_cast<long>(history_.size()); }
    void goBack();
    void goForward();

    // Pages are laid out at the view's width either way. Scaling to fit, a page wider than the view
    // is drawn as small as fits its width into the view (no smaller than kLeastZoom), and a pinch on
    // the scroll view zooms it from there up to kMostZoom; not scaling, it is drawn as laid out and
    // does not zoom.
    bool scalesPageToFit() const { return scalesPageToFit_; }
    void setScalesPageToFit(bool scales);
    static constexpr CGFloat kLeastZoom = 0.1;
    static constexpr CGFloat kMostZoom = 5;

    // Fills the web view and follows its size; after each load its content is the page's size at its
    // zoom, never smaller than the view.
    const std::shared_ptr<UIScrollView>& scrollView();

    // Evaluates the script in the page shown (an empty page before any) and gives the result as text:
    // see WebScriptContext::evaluate. Each evaluation has a budget of its own.
    std::string stringByEvaluatingJavaScriptFromString(const std::string& script);

    // What a page load's scripts may spend between them, and each later evaluation; taken by the
    // pages shown after it is set.
    const WebScriptBudget& scriptBudget() const { return scriptBudget_; }
    void setScriptBudget(const WebScriptBudget& budget) { scriptBudget_ = budget; }
    // How much of a page is laid out and loaded (WebPageLimits); taken by the pages shown after it is set.
    const WebPageLimits& pageLimits() const { return pageLimits_; }
    void setPageLimits(const WebPageLimits& limits) { pageLimits_ = limits; }

    // A finger on a link of the page follows it; so do these, for tests and the runner: a link (an
    // href as the page has it, resolved against the page's address) as a tapped link; or the first
    // link on the page with that text, answering whether there is one.
    void followLink(const std::string& href);
    bool clickLinkWithText(const std::string& text);
    // Whether the page shown has a link where a finger can follow it.
    bool showsLink() const;
    // The hrefs, as the page shown has them, of every link it names, in document order, laid out or not
    // (a link around a picture of no given size is laid out once the picture has come); and of those
    // laid out where a finger can follow them. Relative ones resolve against the request's URL.
    std::vector<std::string> linksNamed() const;
    std::vector<std::string> linksShown() const;
    // Told, on the main thread, whenever the page shown has been laid out with all of its pictures and
    // style sheets that came, and nothing more of them is on its way (what failed for the network waits
    // to be asked again): what it shows is what it shows until something else happens. For whoever
    // judges a page by what it shows; no clock decides it.
    void setPageSettled(std::function<void()> settled) { pageSettled_ = std::move(settled); }
    bool isPageSettled() const;

    // The agent the phone's web view sends when the app registers none.
    static std::string defaultUserAgent();

    void setFrame(CGRect frame) override;
    void setBounds(CGRect bounds) override;

private:
    class PageLoad;

    // One entry of the page history: what to load again to show it.
    struct Page {
        NSURLRequest request;
        std::shared_ptr<const std::string> html;   // shown from a string, not loaded
        bool htmlCut = false;                      // the string went past the page's limit of bytes
    };
    struct Navigation {
        Page page;
        UIWebViewNavigationType type = UIWebViewNavigationType::Other;
        std::optional<long> historyIndex;   // back or forward to this entry; a reload stays
        std::string userAgent;              // the agent the request went out with; none for HTML
        std::optional<NSInteger> statusCode = std::nullopt;   // the answer's; none for HTML
    };

    void navigate(Navigation navigation);
    bool isSameAsCurrent(const Page& page) const;
    // The request a redirect of the load leads to, when the delegate lets it go on; nothing stops.
    std::optional<NSURLRequest> redirectWillLoad(uint64_t load, const NSURLRequest& request);
    // cut: the page's bytes stop at its limit.
    void pageArrived(uint64_t load, std::shared_ptr<const std::string> body, const std::optional<NSURL>& finalURL,
                     const std::string& encoding, std::optional<NSInteger> statusCode, bool cut);
    // The page process has answered for the page of the load: it is shown.
    void pageReady(uint64_t load);
    // The page process gave up on the page of the load, before it was shown or after.
    void layoutFailed(uint64_t load, const std::string& address, const std::string& reason);
    void pageFailed(uint64_t load, const NSError& error);
    void cancelLoad();
    std::string runScript(const std::string& script);
    // The content's size, the page's zoom and its limits, for the page shown and the view's size.
    void updateContentSize();
    std::string userAgent() const;
    // The address of the page shown, "about:blank" before any.
    std::string shownAddress() const;
    WebScriptContext& scriptContext();

    std::weak_ptr<UIWebViewDelegate> delegate_;
    std::shared_ptr<UIScrollView> scrollView_;
    std::shared_ptr<WebPageView> pageView_;
    bool scalesPageToFit_ = false;
    bool refit_ = true;      // the next sizing scales the page to fit, however it was zoomed (a new page)
    bool sizing_ = false;    // updateContentSize is under way: the zoom it sets tells it nothing new
    WebScriptBudget scriptBudget_;
    WebPageLimits pageLimits_;

    NSURLRequest request_;
    std::optional<NSInteger> statusCode_;
    std::vector<Page> history_;
    long current_ = -1;

    bool loading_ = false;
    std::optional<Navigation> pending_;
    uint64_t load_ = 0;   // counts loads, so that the reports of an abandoned one are dropped
    std::shared_ptr<NSURLConnection> connection_;

    std::function<void()> pageSettled_;
    std::unique_ptr<WebPageLayout> arriving_;   // the page of the load, laid out in the page process
    std::unique_ptr<WebScriptContext> scripts_;
    std::string shownUserAgent_;   // the agent the page shown was requested with; none for HTML
    uint64_t shownPage_ = 0;   // counts pages shown, so that a script's late navigation finds its page gone
    uint64_t shownLoad_ = 0;   // the load whose page is shown
};
