/*
 * Shows a linked web page inside the browser screen it derives from and lets a pull reload it. The
 * link has to be set before the view loads for viewDidLoad to open it; a link set later waits for
 * the next loadPage. The screen makes itself the delegate of both the web screen and the page's
 * scroll view, and passes scroll events on to the KZLibraries refresh helpers, which report a pull
 * back through scrollViewDidRefresh.
 */
#include "goods/HaiTaoViewController_iPhone.h"

#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "common/GoodsListScreen.h"
#include "common/PullDownRefreshView_iPhone.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/NSURLRequest.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIWebView.h"
#include "service/BaseModel.h"

namespace {

// Runs during static initialisation for its side effect, making the class known by name; the flag
// itself is not read.
[[maybe_unused]] const bool registered =
    Class::registerClass<HaiTaoViewController_iPhone>("HaiTaoViewController_iPhone");

}  // namespace

HaiTaoViewController_iPhone::~HaiTaoViewController_iPhone() {
    // The scroll view may outlive this screen if something else holds it, so it is detached here.
    // The web view is null when the view was never loaded.
    if (const auto& page = webView()) page->scrollView()->setDelegate({});
}

void HaiTaoViewController_iPhone::viewDidLoad() {
    // The fallback title goes in ahead of the base viewDidLoad, so that one already finds a title
    // when it runs.
    if (titleString().empty())
        setTitleString(NSBundle::mainBundle()->localizedStringForKey("HaiTaoGoods", std::string()));
    WebViewController_iPhone::viewDidLoad();
    const auto self = sharedAs<HaiTaoViewController_iPhone>();
    // Dereferenced without a check: this relies on the base viewDidLoad having made the web view,
    // so it must stay after that call.
    auto& scrollView = *webView()->scrollView();
    KZLibraries::setRefreshClass(scrollView, PullDownRefreshView_iPhone::kClassName);
    KZLibraries::setNetworkRequiredToRefresh(scrollView, true);
    KZLibraries::setPullDownRefreshEnabled(scrollView, true);
    // A short page can be pulled down too.
    scrollView.setAlwaysBounceVertical(true);
    scrollView.setDelegate(std::weak_ptr<UIScrollViewDelegate>(self));
    setDelegate(std::weak_ptr<WebViewController_iPhoneDelegate>(self));
    if (linkString_.empty()) {
        hideLoading();   // an empty page: nothing will finish loading
        return;
    }
    loadPage();
}

void HaiTaoViewController_iPhone::loadPage() {
    // A call before the view has loaded does nothing, as there is no web view to load into yet.
    if (linkString_.empty() || !webView()) return;
    NSURLRequest request(NSURL::URLWithString(linkString_), NSURLRequestReloadIgnoringLocalCacheData, kRequestTimeout);
    // The common headers and the registered agent carry the session: they go to the service's own
    // hosts only, never to whatever host a link names.
    if (BaseModel::isServiceURL(linkString_)) {
        request.setAllHTTPHeaderFields(BaseModel::commonHeaderFields());
    } else {
        request.setValue(UIWebView::defaultUserAgent(), "User-Agent");
    }
    webView()->loadRequest(request);
}

void HaiTaoViewController_iPhone::showGoodsList(const std::string& keyword) {
    if (keyword.empty()) return;
    const auto navigation = navigationController();
    // The list screen is looked up by its registered name, which spares this file its header. If
    // the class is not registered, or this screen is in no navigation controller, nothing is
    // opened.
    const auto list = Class::classNamed("GoodsListViewController_iPhone");
    const auto screen = list ? list->makeAs<UIViewController>() : nullptr;
    if (!navigation || !screen) return;
    // The keyword is handed over through the GoodsListScreen interface before the push, so the
    // list has it by the time its view is shown.
    if (auto* goodsList = dynamic_cast<GoodsListScreen*>(screen.get())) goodsList->setKeyword(keyword);
    screen->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(screen, true);
}

void HaiTaoViewController_iPhone::webViewControllerDidLoadSuccess(WebViewController_iPhone&) {}

void HaiTaoViewController_iPhone::didFailLoadWithError(WebViewController_iPhone&, const NSError&) {}

void HaiTaoViewController_iPhone::scrollViewDidScroll(UIScrollView& scrollView) { KZLibraries::detectScrolling(scrollView); }

void HaiTaoViewController_iPhone::scrollViewDidEndDragging(UIScrollView& scrollView, bool) {
    KZLibraries::detectDragging(scrollView);
}

std::optional<bool> HaiTaoViewController_iPhone::scrollViewIsLoading(UIScrollView&) {
    // With no web view this answers false rather than an empty optional.
    return webView() && webView()->isLoading();
}

void HaiTaoViewController_iPhone::scrollViewDidRefresh(UIScrollView& scrollView) {
    loadPage();
    // The page takes its own time; the pull ends at once.
    KZLibraries::refreshCompleted(scrollView);
}
