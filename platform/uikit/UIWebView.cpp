#include "platform/uikit/UIWebView.h"

#include <algorithm>
#include <cctype>

#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSURLConnection.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIPinchGestureRecognizer.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/WebPageLayout.h"
#include "platform/uikit/WebPageView.h"
#include "platform/uikit/WebScriptContext.h"
#include "platform/webpage/WebAddress.h"

namespace {

const std::string kBlankPage = "about:blank";

bool isWebScheme(const std::optional<NSURL>& url) {
    if (!url) return false;
    std::string scheme = url->scheme();
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    return scheme == "http" || scheme == "https";
}

std::string addressOf(const NSURLRequest& request) {
    return request.URL() ? request.URL()->absoluteString() : kBlankPage;
}

// The web view's scroll view zooms its page, whoever its delegate is (a screen may take the scroll
// view's delegate for its own pull to refresh), and has the page sized again at each zoom.
class PageScrollView : public UIScrollView {
public:
    std::weak_ptr<UIView> page;
    std::function<void()> zoomed;

protected:
    std::shared_ptr<UIView> viewForZooming() override { return page.lock(); }
    void zoomScaleDidChange() override {
        if (zoomed) zoomed();
    }
};

}  // namespace

const std::string WebKitErrorDomain = "WebKitErrorDomain";

// Gathers one page's answer for the web view, as far as the page's limit of bytes; the view's load
// number tells it whether the answer is still wanted.
class UIWebView::PageLoad : public NSURLConnectionDataDelegate, public std::enable_shared_from_this<PageLoad> {
public:
    PageLoad(std::weak_ptr<UIWebView> view, uint64_t load, size_t most) : view_(std::move(view)), load_(load), most_(most) {}

    std::optional<NSURLRequest> willSendRequest(NSURLConnection&, const NSURLRequest& request,
                                                const std::optional<NSHTTPURLResponse>&) override {
        auto view = view_.lock();
        if (!view) return std::nullopt;
        return view->redirectWillLoad(load_, request);
    }
    void didReceiveResponse(NSURLConnection&, const NSHTTPURLResponse& response) override {
        finalURL_ = response.URL();
        encoding_ = response.textEncodingName();
        statusCode_ = response.statusCode();
        body_.clear();
        const long long expected = response.expectedContentLength();
        if (expected > 0) body_.reserve(static_cast<size_t>(std::min<long long>(expected, static_cast<long long>(most_))));
    }
    void didReceiveData(NSURLConnection& connection, const NSData& data) override {
        const size_t room = most_ - body_.size();
        body_.append(data.begin(), data.begin() + static_cast<long>(std::min(room, data.size())));
        // A page that fills its room exactly is whole unless a byte more comes.
        if (data.size() <= room) return;
        // What comes past the page's limit is left out, as the text past its limit is: the page shows
        // as far as it came.
        const auto keepAlive = shared_from_this();
        connection.cancel();
        arrived(true);
    }
    void connectionDidFinishLoading(NSURLConnection&) override { arrived(false); }
    void didFailWithError(NSURLConnection&, const NSError& error) override {
        if (auto view = view_.lock()) view->pageFailed(load_, error);
    }

private:
    void arrived(bool cut) {
        // The page's bytes are the page's from here: not copied again on their way to the page process.
        if (auto view = view_.lock())
            view->pageArrived(load_, std::make_shared<const std::string>(std::move(body_)), finalURL_, encoding_, statusCode_, cut);
    }

    std::weak_ptr<UIWebView> view_;
    uint64_t load_;
    size_t most_;
    std::optional<NSURL> finalURL_;
    std::string encoding_;
    std::optional<NSInteger> statusCode_;
    std::string body_;
};

UIWebView::UIWebView() = default;

void UIWebView::initWithFrame(CGRect frame) {
    UIView::initWithFrame(frame);
    const std::weak_ptr<UIWebView> weak = sharedAs<UIWebView>();
    auto scrollView = make<PageScrollView>(&UIScrollView::initWithFrame, bounds());
    scrollView_ = scrollView;
    scrollView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    addSubview(scrollView_);
    pageView_ = make<WebPageView>(&WebPageView::initWithFrame, bounds());
    scrollView_->addSubview(pageView_);
    scrollView->page = pageView_;
    scrollView->zoomed = [weak] {
        if (auto view = weak.lock()) view->updateContentSize();
    };
    // Pinched, the page shows its tiles scaled; once the fingers lift it is drawn at its new zoom.
    scrollView_->pinchGestureRecognizer()->addTarget(pageView_, [page = std::weak_ptr<WebPageView>(pageView_)](UIGestureRecognizer& pinch) {
        const auto state = pinch.state();
        if (state != UIGestureRecognizerState::Ended && state != UIGestureRecognizerState::Cancelled) return;
        if (auto view = page.lock()) view->setNeedsDisplay();
    });
    pageView_->setCanvasOwner(sharedAs<UIWebView>());
    pageView_->setLinkTapped([weak](const std::string& href) {
        if (auto view = weak.lock()) view->followLink(href);
    });
}

void UIWebView::setScalesPageToFit(bool scales) {
    if (scales == scalesPageToFit_) return;
    scalesPageToFit_ = scales;
    refit_ = true;
    updateContentSize();
}

UIWebView::~UIWebView() {
    if (connection_) connection_->cancel();
}

const std::shared_ptr<UIScrollView>& UIWebView::scrollView() { return scrollView_; }

void UIWebView::setFrame(CGRect frame) {
    UIView::setFrame(frame);
    updateContentSize();
}

void UIWebView::setBounds(CGRect bounds) {
    UIView::setBounds(bounds);
    updateContentSize();
}

void UIWebView::loadRequest(const NSURLRequest& request) {
    navigate({Page{request, nullptr}, UIWebViewNavigationType::Other, std::nullopt, {}});
}

void UIWebView::loadHTMLString(const std::string& html, const std::optional<NSURL>& baseURL) {
    NSURLRequest request(baseURL ? baseURL : NSURL::URLWithString(kBlankPage));
    // Read as far as a loaded page is: only what is kept is copied.
    const size_t most = pageLimits_.pageBytes;
    auto kept = std::make_shared<const std::string>(html, 0, std::min(html.size(), most));
    navigate({Page{std::move(request), std::move(kept), html.size() > most}, UIWebViewNavigationType::Other, std::nullopt, {}});
}

void UIWebView::stopLoading() { cancelLoad(); }

void UIWebView::reload() {
    if (current_ < 0) return;
    navigate({history_[current_], UIWebViewNavigationType::Reload, std::nullopt, {}});
}

void UIWebView::goBack() {
    if (!canGoBack()) return;
    navigate({history_[current_ - 1], UIWebViewNavigationType::BackForward, current_ - 1, {}});
}

void UIWebView::goForward() {
    if (!canGoForward()) return;
    navigate({history_[current_ + 1], UIWebViewNavigationType::BackForward, current_ + 1, {}});
}

void UIWebView::followLink(const std::string& href) {
    if (auto url = WebAddress::resolve(href, shownAddress()))
        navigate({Page{NSURLRequest(url), nullptr}, UIWebViewNavigationType::LinkClicked, std::nullopt, {}});
}

bool UIWebView::clickLinkWithText(const std::string& text) {
    const WebPageLayout* page = pageView_->layout();
    if (!page) return false;
    const auto href = page->hrefOfLinkWithText(text);
    if (!href) return false;
    followLink(*href);
    return true;
}

bool UIWebView::showsLink() const {
    const WebPageLayout* page = pageView_->layout();
    return page && page->showsLink();
}

std::vector<std::string> UIWebView::linksNamed() const {
    const WebPageLayout* page = pageView_->layout();
    return page ? page->linksNamed() : std::vector<std::string>();
}

bool UIWebView::isPageSettled() const {
    const WebPageLayout* page = pageView_->layout();
    return page && page->isSettled();
}

std::vector<std::string> UIWebView::linksShown() const {
    const WebPageLayout* page = pageView_->layout();
    return page ? page->linksShown() : std::vector<std::string>();
}

std::string UIWebView::stringByEvaluatingJavaScriptFromString(const std::string& script) { return runScript(script); }

std::string UIWebView::defaultUserAgent() {
    const auto& device = UIDevice::currentDevice();
    std::string version = device->systemVersion();
    std::replace(version.begin(), version.end(), '.', '_');
    return "Mozilla/5.0 (" + device->model() + "; CPU iPhone OS " + version +
           " like Mac OS X) AppleWebKit/601.1.46 (KHTML, like Gecko) Mobile/13G36";
}

void UIWebView::navigate(Navigation navigation) {
    // The delegate may let the last reference to this view go.
    const auto keepAlive = sharedAs<UIWebView>();
    if (auto d = delegate()) {
        const auto answer = d->shouldStartLoadWithRequest(*this, navigation.page.request, navigation.type);
        if (answer && !*answer) return;
    }
    // Other schemes are the app's own ways of talking to its pages: the question above was all.
    if (!navigation.page.html && !isWebScheme(navigation.page.request.URL())) return;

    cancelLoad();
    const uint64_t load = ++load_;
    pending_ = std::move(navigation);
    loading_ = true;
    if (auto d = delegate()) d->webViewDidStartLoad(*this);
    if (load != load_) return;   // the delegate has started or stopped another load meanwhile

    const std::weak_ptr<UIWebView> weak = keepAlive;
    if (pending_->page.html) {
        // Shown on a later turn, as a loaded page is.
        NSRunLoop::mainRunLoop().enqueue([weak, load, html = pending_->page.html, cut = pending_->page.htmlCut] {
            if (auto view = weak.lock()) view->pageArrived(load, html, std::nullopt, "utf-8", std::nullopt, cut);
        });
        return;
    }
    NSURLRequest request = pending_->page.request;
    if (!request.valueForHTTPHeaderField("User-Agent")) request.setValue(userAgent(), "User-Agent");
    pending_->userAgent = request.valueForHTTPHeaderField("User-Agent").value_or(std::string());
    connection_ = NSURLConnection::connectionWithRequest(request, std::make_shared<PageLoad>(weak, load, pageLimits_.pageBytes));
}

std::optional<NSURLRequest> UIWebView::redirectWillLoad(uint64_t load, const NSURLRequest& request) {
    if (load != load_ || !pending_) return std::nullopt;
    // The delegate may let the last reference to this view go, or start another load.
    const auto keepAlive = sharedAs<UIWebView>();
    bool allowed = isWebScheme(request.URL());
    if (auto d = delegate()) {
        const auto answer = d->shouldStartLoadWithRequest(*this, request, UIWebViewNavigationType::Other);
        if (answer && !*answer) allowed = false;
    }
    if (load != load_) return std::nullopt;   // another load has taken this one's place
    if (!allowed) {
        cancelLoad();
        return std::nullopt;
    }
    return request;
}

// Loading the address already shown (a page asked again, or a link to itself) takes the place of the
// current entry, as a reload does, instead of adding one to go back to.
bool UIWebView::isSameAsCurrent(const Page& page) const {
    if (current_ < 0 || page.html || history_[current_].html || page.request.HTTPMethod() != "GET") return false;
    const auto& shown = history_[current_].request.URL();
    const auto& asked = page.request.URL();
    return shown && asked && shown->absoluteString() == asked->absoluteString();
}

void UIWebView::pageArrived(uint64_t load, std::shared_ptr<const std::string> body, const std::optional<NSURL>& finalURL,
                            const std::string& encoding, std::optional<NSInteger> statusCode, bool cut) {
    if (load != load_ || !pending_) return;
    connection_.reset();
    if (finalURL) pending_->page.request.setURL(*finalURL);
    pending_->statusCode = statusCode;
    // The page's pictures and style sheets go out with the agent the page itself went out with.
    const std::string agent = pending_->userAgent.empty() ? userAgent() : pending_->userAgent;
    const std::string address = addressOf(pending_->page.request);
    arriving_ = std::make_unique<WebPageLayout>(std::move(body), address, encoding, agent, pageLimits_, cut);
    const std::weak_ptr<UIWebView> weak = sharedAs<UIWebView>();
    arriving_->setReady([weak, load] {
        // Shown on a turn of its own: the page process's answer may come while others are told of it.
        NSRunLoop::mainRunLoop().enqueue([weak, load] {
            if (auto view = weak.lock()) view->pageReady(load);
        });
    });
    arriving_->setSettled([weak, load] {
        auto view = weak.lock();
        // Only the page shown: one still arriving is judged once shown.
        if (!view || load != view->shownLoad_ || !view->pageSettled_) return;
        const auto settled = view->pageSettled_;
        settled();
    });
    arriving_->setFailed([weak, load, address](const std::string& reason) {
        NSRunLoop::mainRunLoop().enqueue([weak, load, address, reason] {
            if (auto view = weak.lock()) view->layoutFailed(load, address, reason);
        });
    });
    // A page in a window is shown from its first load: it shows from its top once laid out, and its
    // pictures are a shown page's before its first frame is drawn.
    if (window()) arriving_->setShown(CGRectMake(0, 0, bounds().size.width, bounds().size.height));
    arriving_->layOut(bounds().size);   // before the scripts, which may read its height
}

void UIWebView::pageReady(uint64_t load) {
    if (load != load_ || !pending_ || !arriving_) return;
    const auto keepAlive = sharedAs<UIWebView>();
    Navigation navigation = std::move(*pending_);
    pending_.reset();

    if (navigation.historyIndex) {
        current_ = *navigation.historyIndex;
        history_[current_] = navigation.page;
    } else if ((navigation.type == UIWebViewNavigationType::Reload || isSameAsCurrent(navigation.page)) && current_ >= 0) {
        history_[current_] = navigation.page;
    } else {
        history_.resize(current_ + 1);
        history_.push_back(navigation.page);
        current_ = static_cast<long>(history_.size()) - 1;
    }
    request_ = navigation.page.request;
    statusCode_ = navigation.statusCode;
    shownUserAgent_ = navigation.userAgent;
    shownLoad_ = load;

    pageView_->showPage(std::move(arriving_), [weak = std::weak_ptr<UIWebView>(keepAlive)] {
        if (auto view = weak.lock()) view->updateContentSize();
    });
    // A new page shows fitted, from its top: zoomed first, as zooming moves the offset.
    refit_ = true;
    updateContentSize();
    scrollView_->setContentOffset(CGPointZero);
    scripts_.reset();
    ++shownPage_;
    // Copied: a script may lead to another page being shown. A page of no script sets up no engine
    // (a hundred-odd kilobytes, and milliseconds) until something is asked of it.
    const std::vector<std::string> scripts = pageView_->layout()->inlineScripts();
    if (!scripts.empty()) {
        scriptContext().openSharedBudget();
        for (const auto& script : scripts) runScript(script);
        scriptContext().closeSharedBudget();
    }
    updateContentSize();

    loading_ = false;
    if (auto d = delegate()) d->webViewDidFinishLoad(*this);
}

void UIWebView::layoutFailed(uint64_t load, const std::string& address, const std::string& reason) {
    // A page not shown yet fails its load as one that did not arrive: the page before stays shown,
    // and whoever shows it takes the road of a failed page.
    if (load == load_ && pending_) {
        pageFailed(load, NSError(WebKitErrorDomain, WebKitErrorPageNotLaidOut,
                                 Value::dictionary({{NSURLErrorFailingURLStringErrorKey, Value(address)},
                                                    {NSLocalizedDescriptionKey, Value("The page could not be shown: " + reason)}})));
        return;
    }
    // One shown already stays as it was drawn, and its delegate hears of it after its finish, as the
    // phone's web view may tell a failure after a finish. While another load is under way that load's
    // end is what the delegate waits for, and its page replaces this one.
    if (load != shownLoad_ || loading_) return;
    const auto keepAlive = sharedAs<UIWebView>();
    const NSError error(WebKitErrorDomain, WebKitErrorPageNotLaidOutAgain,
                        Value::dictionary({{NSURLErrorFailingURLStringErrorKey, Value(address)},
                                           {NSLocalizedDescriptionKey, Value("The page could not be laid out again: " + reason)}}));
    if (auto d = delegate()) d->didFailLoadWithError(*this, error);
}

void UIWebView::pageFailed(uint64_t load, const NSError& error) {
    if (load != load_ || !pending_) return;
    const auto keepAlive = sharedAs<UIWebView>();
    pending_.reset();
    connection_.reset();
    arriving_.reset();
    loading_ = false;
    if (auto d = delegate()) d->didFailLoadWithError(*this, error);
}

void UIWebView::cancelLoad() {
    if (!loading_) return;
    const auto keepAlive = sharedAs<UIWebView>();
    const std::string address = pending_ ? addressOf(pending_->page.request) : kBlankPage;
    ++load_;
    pending_.reset();
    arriving_.reset();   // its answer is not wanted any more
    loading_ = false;
    if (connection_) connection_->cancel();
    connection_.reset();
    const NSError cancelled(NSURLErrorDomain, NSURLErrorCancelled,
                            Value::dictionary({{NSURLErrorFailingURLStringErrorKey, Value(address)}}));
    if (auto d = delegate()) d->didFailLoadWithError(*this, cancelled);
}

std::string UIWebView::shownAddress() const { return current_ < 0 ? kBlankPage : addressOf(request_); }

WebScriptContext& UIWebView::scriptContext() {
    if (!scripts_) {
        const WebPageLayout* page = pageView_->layout();
        scripts_ = std::make_unique<WebScriptContext>(WebScriptContext::Page{
            shownAddress(), page ? page->title() : std::string(), shownUserAgent_.empty() ? userAgent() : shownUserAgent_,
            [this] { return CGSize{bounds().size.width, pageView_->pageHeight()}; },
            [this] { return std::max(bounds().size.width, pageView_->pageSize().width); }},
            scriptBudget_);
    }
    return *scripts_;
}

std::string UIWebView::runScript(const std::string& script) {
    // Apps read a fresh web view's agent this way, at launch among other times. Before anything has
    // run here nothing can have changed it, and it is what the engine would be set up with: setting
    // the engine up costs milliseconds.
    if (!scripts_ && script == "navigator.userAgent") return shownUserAgent_.empty() ? userAgent() : shownUserAgent_;
    if (!scripts_ && WebScriptContext::isEmptyInFreshPage(script)) return {};
    auto& context = scriptContext();
    std::string result = context.evaluate(script);

    // A browser leaves the page only once the script is done, so the question to the delegate comes
    // on a later turn, and only while the page that asked is still the one shown.
    const auto target = context.takeRequestedNavigation();
    const auto url = target ? WebAddress::resolve(*target, shownAddress()) : std::nullopt;
    if (!url) return result;
    NSRunLoop::mainRunLoop().enqueue(
        [weak = std::weak_ptr<UIWebView>(sharedAs<UIWebView>()), page = shownPage_, request = NSURLRequest(url)] {
            auto view = weak.lock();
            if (!view || view->shownPage_ != page) return;
            view->navigate({Page{request, nullptr}, UIWebViewNavigationType::Other, std::nullopt, {}});
        });
    return result;
}

void UIWebView::updateContentSize() {
    if (sizing_ || !scrollView_) return;
    sizing_ = true;
    const CGSize size = bounds().size;
    scrollView_->setFrame({CGPointZero, size});
    pageView_->layOutPage(size);
    const CGSize page = pageView_->pageSize();
    const CGFloat width = std::max(page.width, size.width);
    // Scaled to fit, a page wider than the view is drawn as small as fits its width in; a page no
    // wider is drawn as laid out. A pinch zooms it from there, and a page zoomed stays at its zoom
    // when it changes (a picture that came widens it) unless it was fitted.
    const CGFloat fit = scalesPageToFit_ && width > size.width && size.width > 0 ? std::max(size.width / width, kLeastZoom) : 1;
    const bool fitted = refit_ || scrollView_->zoomScale() <= scrollView_->minimumZoomScale();
    refit_ = false;
    scrollView_->setMinimumZoomScale(fit);
    scrollView_->setMaximumZoomScale(scalesPageToFit_ ? std::max(kMostZoom, fit) : fit);
    const CGFloat zoom = fitted ? fit : std::clamp(scrollView_->zoomScale(), fit, scrollView_->maximumZoomScale());
    // The page view is never smaller than the view, at whatever zoom.
    const CGSize bounds{width, std::max(page.height, size.height / zoom)};
    pageView_->setBounds({CGPointZero, bounds});
    if (zoom != scrollView_->zoomScale()) scrollView_->setZoomScale(zoom);
    pageView_->setTransform(CGAffineTransformMakeScale(zoom, zoom));
    CGSize content{bounds.width * zoom, bounds.height * zoom};
    // Fitted, as wide as the view, to the point: a hair more would scroll sideways.
    if (std::abs(content.width - size.width) < 1e-6) content.width = size.width;
    if (std::abs(content.height - size.height) < 1e-6) content.height = size.height;
    pageView_->setCenter({content.width / 2, content.height / 2});
    scrollView_->setContentSize(content);
    sizing_ = false;
}

std::string UIWebView::userAgent() const {
    const auto registered = NSUserDefaults::standardUserDefaults()->stringForKey("UserAgent");
    return registered && !registered->empty() ? *registered : defaultUserAgent();
}
