/*
 * Shows one merchant's shop as a table: a header with logo, coupon strip and web page, then goods
 * two to a row under a sort bar. A refresh, sort, word or sign-in change sets the page to 0 and
 * goes to loadData(), which sends the page, sort and word; handleReply() or handleFailure() takes
 * the answer and ends the load. These steps share pageIndex_, isLoading_, requestOperation_ and
 * listKey_, so the order in which they change matters. The header's parts report heights at
 * different times, and layoutHeaderView() stacks them from the stored values. The search field
 * lives in the navigation bar, where it takes turns with the ordinary buttons, and a word found
 * there starts the list again.
 */
#include "stores/MerchantHomeViewController_iPhone.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "KZLibraries/KZImageView.h"
#include "KZLibraries/KZRequestOperation.h"
#include "account/SessionRecord.h"
#include "app/AppDelegate.h"
#include "app/LinkedGoodsScreen.h"
#include "common/BadgeButton.h"
#include "common/ListStateView.h"
#include "common/PopoverView.h"
#include "common/ProgressHUD_iPhone.h"
#include "common/PullDownRefreshView_iPhone.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "common/UIBarButtonItem+Addition.h"
#include "common/UIImage+Addition.h"
#include "common/WebViewController_iPhone.h"
#include "coupons/CouponApi.h"
#include "goods/GoodsApi.h"
#include "goods/GoodsBlockInfoView_iPhone.h"
#include "goods/GoodsCouponInfoView_iPhone.h"
#include "goods/GoodsInfoTableViewCell_iPhone.h"
#include "goods/SearchHistoryDao.h"
#include "goods/SearchHistoryEntity.h"
#include "goods/SearchPromptView_iPhone.h"
#include "orders/GoodsSKUView_iPhone.h"
#include "platform/clients/AnalyticsClient.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Settings.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWebView.h"
#include "platform/uikit/UIWindow.h"
#include "service/BaseModel.h"
#include "stores/SearchContainerView.h"

namespace {

// Runs during static initialization and enters the class under its name; nothing here reads the
// constant itself, hence maybe_unused.
[[maybe_unused]] const bool registered =
    Class::registerClass<MerchantHomeViewController_iPhone>("MerchantHomeViewController_iPhone");

const std::string kShoppingCartDidChangeNotificationName = "userShoppingCartDidChangeNotificationName";
constexpr const char* kMerchantPagePath = "/bbc/app.html?storeId=";
constexpr NSInteger kMallMode = 1;
constexpr NSInteger kSuccessCode = 200;
// Height for headers and footers that should not be seen: above zero, yet less than a pixel on
// screen.
constexpr CGFloat kNothing = 0.01;
constexpr CGSize kLogoSize{90, 30};
constexpr CGFloat kShopNameGap = 5;
constexpr CGFloat kShopNameHeight = 20;
constexpr uint32_t kShopNameColor = 0x6B3906;
// Space at the foot of the table header, under the web page: 8 points when the page has a height,
// 1 when it has none.
constexpr CGFloat kPageGap = 8;
constexpr CGFloat kNoPageGap = 1;
constexpr CGFloat kSortButtonWidth = 60;
constexpr CGFloat kSortTitleInset = 5;
constexpr CGFloat kRowGap = 8;
constexpr CGFloat kTileTextHeight = 85;
// The next page is asked for once no more than this many visible heights are left below.
constexpr CGFloat kPagesAhead = 3.5;
constexpr CGFloat kBarButtonWidening = 6;
constexpr CGFloat kBadgeInset = 7;
constexpr CGFloat kBadgeTop = -8;
constexpr CGFloat kBadgeSide = 14;
constexpr double kBadgeFontSize = 10;
// The "more" menu's rows, as the base screen's rows.
constexpr NSInteger kMenuRows[] = {BaseViewController_iPhone::kRowSearch, BaseViewController_iPhone::kRowScan,
                                   BaseViewController_iPhone::kRowHome};

// Strings and numbers become text; anything else, such as a null or a list, becomes an empty
// string, so callers can set labels and tips without checking the reply's types.
std::string textOf(const Value& value) { return value.isString() || value.isNumber() ? value.stringValue() : std::string(); }

// Without an application delegate this is 0, which is not kMallMode, so the cart button and its
// count are left out.
NSInteger goodsSourceType() {
    const auto delegate = AppDelegate::sharedAppDelegate();
    return delegate ? delegate->goodsSourceType() : 0;
}

// Closes the gap a slash leaves: "T/shirt" becomes "Tshirt". Blanks around a slash stay, so
// callers trim afterwards.
std::string withoutSlashes(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '/'), text.end());
    return text;
}

void widen(UIView& view, CGFloat by) {
    CGRect frame = view.frame();
    frame.size.width += by;
    view.setFrame(frame);
}

// URL schemes ignore case, so "HTTPS" counts as well. A missing address and schemes such as "tel"
// or "about" give false, which keeps shouldStartLoadWithRequest() from sending them again.
bool isWebAddress(const std::optional<NSURL>& url) {
    if (!url) return false;
    const std::string scheme = NSString::lowercaseString(url->scheme());
    return scheme == "http" || scheme == "https";
}

// One header whose name starts with "x-http-" is enough. Names are compared in lower case because
// HTTP header names ignore case.
bool carriesCommonHeaders(const NSURLRequest& request) {
    for (const auto& [name, value] : request.headerFields()) {
        if (NSString::hasPrefix(NSString::lowercaseString(name), "x-http-")) return true;
    }
    return false;
}

// The request without the service's headers, with the web view's plain agent.
NSURLRequest plainRequest(const NSURLRequest& request) {
    // Address, cache policy, timeout, method and body are carried over, so a form sent by POST
    // remains a POST with its data.
    NSURLRequest plain(request.URL(), request.cachePolicy(), request.timeoutInterval());
    plain.setHTTPMethod(request.HTTPMethod());
    plain.setHTTPBody(request.HTTPBody());
    for (const auto& [name, value] : request.headerFields()) {
        const std::string lower = NSString::lowercaseString(name);
        // The old agent is left out here and the plain one set after the loop. A name such as
        // "X-Http-Abc" is dropped, while "Accept-Language" is copied.
        if (NSString::hasPrefix(lower, "x-http-") || NSString::hasPrefix(lower, "x-client-") || lower == "user-agent") continue;
        plain.addValue(value, name);
    }
    plain.setValue(UIWebView::defaultUserAgent(), "User-Agent");
    return plain;
}

// Each step may be missing: no delegate, no window, or a root controller that is not a tab bar
// controller all give null, which the caller has to check.
std::shared_ptr<UITabBarController> tabBarShell() {
    const auto delegate = AppDelegate::sharedAppDelegate();
    const auto window = delegate ? delegate->window() : nullptr;
    return window ? std::dynamic_pointer_cast<UITabBarController>(window->rootViewController()) : nullptr;
}

// Half the table width less 24 points, plus the text under the picture and the gap between rows. A
// table 320 wide gives 148 + 85 + 8 = 241; one 375 wide gives 175.5 + 85 + 8 = 268.5.
CGFloat rowHeightFor(CGFloat tableWidth) { return (tableWidth - 24) / 2 + kTileTextHeight + kRowGap; }

}  // namespace

// Cuts the ties through which other objects could still call this screen. The views are checked
// for null because they exist only once loadView() has run. The observers are named by a raw
// pointer since shared_from_this() cannot be used in a destructor, and the cast picks one base, as
// the class has several.
MerchantHomeViewController_iPhone::~MerchantHomeViewController_iPhone() {
    // The flag stands for both notification observers added in viewDidLoad(), the login one
    // included.
    if (observingCart_) NSNotificationCenter::defaultCenter().removeObserver(static_cast<UIResponder*>(this));
    dropRequest();
    if (webView_) {
        webView_->scrollView()->removeObserver(static_cast<UIResponder*>(this));
        // The delegate goes before the load is stopped, so that stopping cannot report back to a
        // screen that is being destroyed.
        webView_->setDelegate({});
        webView_->stopLoading();
        webView_->removeFromSuperview();
    }
    if (tableView_) {
        tableView_->setDataSource(std::weak_ptr<UITableViewDataSource>());
        tableView_->setDelegate(std::weak_ptr<UITableViewDelegate>());
    }
    if (searchContainer_) searchContainer_->textField()->setDelegate({});
    if (searchPromptView_) searchPromptView_->setDelegate({});
}

// Needs loadView() to have run: it dereferences searchContainer_ without a check. The container
// owns the field, and the reference is to its pointer.
const std::shared_ptr<UITextField>& MerchantHomeViewController_iPhone::searchTextField() const {
    return searchContainer_->textField();
}

// Turns the sort number into the word sent with the request. The sort buttons set 0, 2, 3 and
// kSortBySales; a number without a case of its own, 4 for one, means best selling first.
std::string MerchantHomeViewController_iPhone::sortText(NSInteger sortStatus) {
    switch (sortStatus) {
        case 0: return "sort_time_desc";
        case 1: return "sort_time_asc";
        case 2: return "sort_price_desc";
        case 3: return "sort_price_asc";
        case 5: return "sort_totalsales_asc";
        default: return "sort_totalsales_desc";
    }
}

// Building the screen.

void MerchantHomeViewController_iPhone::loadView() {
    BaseViewController_iPhone::loadView();
    const CGRect b = view()->bounds();
    const CGFloat width = b.size.width;
    const auto self = sharedAs<MerchantHomeViewController_iPhone>();

    tableView_ = make<UITableView>(&UITableView::initWithFrameStyle, b, UITableViewStyle::Plain);
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    tableView_->setBackgroundColor(UIColor::clearColor());
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    // A row holds two goods, so selecting a whole row would not say which was meant. Taps come
    // from the tiles instead, through didSelectGoodsWithData().
    tableView_->setAllowsSelection(false);
    tableView_->registerClass<GoodsInfoTableViewCell_iPhone>(kCellIdentifier);
    tableView_->setDataSource(std::weak_ptr<UITableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<UITableViewDelegate>(self));
    KZLibraries::setRefreshClass(*tableView_, PullDownRefreshView_iPhone::kClassName);
    KZLibraries::setNetworkRequiredToRefresh(*tableView_, true);
    KZLibraries::setPullDownRefreshEnabled(*tableView_, true);
    view()->addSubview(tableView_);

    // One point taller than the logo background, the same height layoutHeaderView() gives with no
    // coupons, no page and kNoPageGap.
    tableHeadView_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, width, kLogoBackgroundHeight + 1));
    tableHeadView_->setBackgroundColor(UIColor::clearColor());
    tableHeadView_->setClipsToBounds(true);
    logoBackgroundView_ = make<UIImageView>(&UIImageView::initWithFrame, CGRectMake(0, 0, width, kLogoBackgroundHeight));
    logoBackgroundView_->setImage(UIImage::imageNamed("bg_shop_logo"));
    logoBackgroundView_->setContentMode(UIViewContentMode::ScaleAspectFill);
    logoBackgroundView_->setClipsToBounds(true);
    tableHeadView_->addSubview(logoBackgroundView_);
    logoImageView_ = make<KZImageView>(&KZImageView::initWithFrame, CGRectMake(0, 0, kLogoSize.width, kLogoSize.height));
    logoImageView_->setCenter(CGPointMake(width / 2, kLogoBackgroundHeight / 2));
    logoImageView_->setContentMode(UIViewContentMode::ScaleAspectFit);
    logoImageView_->setImage(UIImage::imageNamed("image_logo_default"));
    tableHeadView_->addSubview(logoImageView_);
    shopNameLabel_ = make<UILabel>(&UILabel::initWithFrame,
                                   CGRectMake(0, CGRectGetMaxY(logoImageView_->frame()) + kShopNameGap, width, kShopNameHeight));
    shopNameLabel_->setBackgroundColor(UIColor::clearColor());
    shopNameLabel_->setFont(StyleGuide_iPhone::normalFontStyle());
    shopNameLabel_->setTextColor(UIColor::colorWithHex(kShopNameColor));
    shopNameLabel_->setTextAlignment(NSTextAlignment::Center);
    tableHeadView_->addSubview(shopNameLabel_);

    // Has no height until a reply brings coupons; handleReply() then works out couponStripHeight_
    // and layoutHeaderView() applies it.
    goodsCouponView_ = make<GoodsCouponInfoView_iPhone>(&GoodsCouponInfoView_iPhone::initWithFramePortType,
                                                        CGRectMake(0, kLogoBackgroundHeight, width, 0), 1);
    tableHeadView_->addSubview(goodsCouponView_);

    // Starts hidden and one point high. webViewDidFinishLoad() measures the page, makes room for
    // it in the header and shows it.
    webView_ = make<UIWebView>(&UIWebView::initWithFrame, CGRectMake(0, kLogoBackgroundHeight, width, 1));
    webView_->setHidden(true);
    webView_->setBackgroundColor(UIColor::clearColor());
    // As tall as its page, it scrolls up and down with the table; a page wider than the phone moves
    // sideways under the finger, while an upright drag, which it cannot take, goes on to the table.
    webView_->scrollView()->setScrollsToTop(false);
    webView_->setDelegate(std::weak_ptr<UIWebViewDelegate>(self));
    tableHeadView_->addSubview(webView_);
    tableView_->setTableHeaderView(tableHeadView_);

    // Built once and kept aside, not added to a view here: the table receives it from
    // viewForHeaderInSection() whenever the bar is to be shown.
    headerContainer_ = sortBar();

    // Also kept aside, until loadSearchItems() makes it the title view of the navigation bar.
    searchContainer_ = make<SearchContainerView>(&SearchContainerView::initWithFrame,
                                                 CGRectMake(0, 0, width, SearchContainerView::kHeight));
    searchTextField()->setPlaceholder(NSLocalizedString("SearchPlaceholder"));
    searchTextField()->setDelegate(std::weak_ptr<UITextFieldDelegate>(self));
    // The control keeps this closure, so it holds the screen weakly; a strong pointer would form a
    // ring of screen, container, field and closure that is never released.
    const std::weak_ptr<MerchantHomeViewController_iPhone> weakSelf = self;
    searchTextField()->addTarget(
        weakSelf, [weakSelf](UIControl& sender) {
            if (auto screen = weakSelf.lock()) screen->searchTextDidChanged(sender);
        },
        UIControlEventEditingChanged);
    // Created here but put on screen by textFieldShouldBeginEditing() and taken off again by
    // removeSearchPrompt().
    searchPromptView_ = make<SearchPromptView_iPhone>(&SearchPromptView_iPhone::initWithFrame, b);
    searchPromptView_->setGoodsSourceType(goodsSourceType());
    searchPromptView_->setDelegate(std::weak_ptr<SearchPromptView_iPhoneDelegate>(self));
}

std::shared_ptr<UIView> MerchantHomeViewController_iPhone::sortBar() {
    const CGFloat width = view()->bounds().size.width;
    auto bar = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, width, kSortBarHeight));
    bar->setBackgroundColor(StyleGuide_iPhone::themeBackgroundColor());
    bar->layer()->setBorderWidth(0.5);
    bar->layer()->setBorderColor(StyleGuide_iPhone::highlightBackgroundColor());
    // Four equal gaps around three buttons, rounded up to whole points. At a width of 320 the gap
    // is 140 / 4 = 35 and the buttons start at 35, 130 and 225; at 375 it is 48.75, rounded to 49,
    // with starts at 49, 158 and 267.
    const CGFloat space = std::ceil((width - 3 * kSortButtonWidth) / 4);
    const std::weak_ptr<MerchantHomeViewController_iPhone> weakSelf = sharedAs<MerchantHomeViewController_iPhone>();
    const std::pair<const char*, NSInteger> buttons[] = {
        {"Sales", kSalesButtonTag}, {"Newest", kNewestButtonTag}, {"Price", kPriceButtonTag}};
    for (int i = 0; i < 3; ++i) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setFrame(CGRectMake(space * (i + 1) + kSortButtonWidth * i, 0, kSortButtonWidth, kSortBarHeight));
        // sortButtonAction() tells the buttons apart by this tag.
        button->setTag(buttons[i].second);
        button->setTitle(NSLocalizedString(buttons[i].first), UIControlStateNormal);
        button->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
        button->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
        button->setTitleColor(StyleGuide_iPhone::highlightedDarkTextColor(), UIControlStateHighlighted);
        button->setTitleColor(StyleGuide_iPhone::redTextColor(), UIControlStateSelected);
        button->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Left);
        button->setContentEdgeInsets(UIEdgeInsetsMake(0, kSortTitleInset, 0, 0));
        // Keeps two sort buttons from being pressed at the same time, which would start two sorts
        // one upon the other.
        button->setExclusiveTouch(true);
        button->addTarget(
            weakSelf, [weakSelf](UIControl& sender) {
                if (auto self = weakSelf.lock()) self->sortButtonAction(sender);
            },
            UIControlEventTouchUpInside);
        bar->addSubview(button);
        if (i == 0) salesButton_ = button;
        if (i == 1) newestButton_ = button;
        if (i == 2) priceButton_ = button;
    }
    priceButton_->setImage(UIImage::imageNamed("icon_triangle_default"), UIControlStateNormal);
    // A button lays its image before its title. Moving the title 10 points left and the image 35
    // points right puts the triangle behind the word.
    priceButton_->setTitleEdgeInsets(UIEdgeInsetsMake(0, -10, 0, 10));
    priceButton_->setImageEdgeInsets(UIEdgeInsetsMake(0, 35, 0, -35));
    return bar;
}

void MerchantHomeViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    setTitle("");
    // Has to be set before refreshData() below, because loadData() reads it for the request; the
    // selected sales button further down shows the same choice.
    sortStatus_ = kSortBySales;
    loadNavigationItems();
    setKeyboardEventListenersEnabled(true);
    setViewForScrollingToTop(tableView_);
    const std::weak_ptr<MerchantHomeViewController_iPhone> weakSelf = sharedAs<MerchantHomeViewController_iPhone>();
    // The page may go on growing after it is first laid out, for instance as pictures arrive. Each
    // change of content size measures the body again and fits the header to it, so the page does
    // not need to scroll by itself inside the table.
    webView_->scrollView()->addContentSizeObserver(shared_from_this(), [weakSelf](CGSize, CGSize) {
        const auto self = weakSelf.lock();
        if (!self) return;
        self->webViewHeight_ = pageHeight(self->webView_->stringByEvaluatingJavaScriptFromString("document.body.offsetHeight"));
        self->webViewGap_ = self->webViewHeight_ > 0 ? kPageGap : kNoPageGap;
        self->layoutHeaderView();
    });
    salesButton_->setSelected(true);
    // Must be an array before refreshData(), as loadData() may empty it and the table counts its
    // rows from it.
    goodsList_ = Value::mutableArray();
    refreshData();
    // Set together with the two observers that follow. Their closures hold a bare this, which
    // stays valid because the destructor removes the observers when this flag is set.
    observingCart_ = true;
    NSNotificationCenter::defaultCenter().addObserver(
        shared_from_this(), kShoppingCartDidChangeNotificationName, nullptr,
        [this](const NSNotification& notification) { shoppingCartDidChange(notification); });
    NSNotificationCenter::defaultCenter().addObserver(
        shared_from_this(), applicationLoginStateDidChangeNotificationName, nullptr,
        [this](const NSNotification& notification) { applicationLoginStateDidChange(notification); });
}

void MerchantHomeViewController_iPhone::viewDidAppear(bool animated) {
    BaseViewController_iPhone::viewDidAppear(animated);
    // The cart may have changed while another screen was on top, so the count is read again at
    // each appearance.
    if (goodsSourceType() == kMallMode) updateShoppingCartQuantity();
}

// The header.

CGFloat MerchantHomeViewController_iPhone::pageHeight(const std::string& answer) {
    // The script's answer is text: "1234" gives 1234, while an empty answer, a word such as
    // "undefined", a negative or an infinite number gives 0. A bad answer therefore cannot put an
    // impossible height into the header's frames.
    const double height = NSString::doubleValue(answer);
    return std::isfinite(height) && height > 0 ? height : 0;
}

// Stacks the header from the stored heights: logo background, coupon strip, web page, gap. With a
// strip of 60, a page of 500 and a gap of 8, the header is 568 points taller than the logo
// background, and the page starts 60 points below it. Code that changes one of these heights has
// to call this afterwards.
void MerchantHomeViewController_iPhone::layoutHeaderView() {
    const CGFloat width = tableView_->bounds().size.width;
    goodsCouponView_->setFrame(CGRectMake(0, kLogoBackgroundHeight, width, couponStripHeight_));
    webView_->setFrame(CGRectMake(0, kLogoBackgroundHeight + couponStripHeight_, width, webViewHeight_));
    tableHeadView_->setFrame(
        CGRectMake(0, 0, width, kLogoBackgroundHeight + couponStripHeight_ + webViewHeight_ + webViewGap_));
    // UITableView takes the header's height at the moment the header is assigned, so resizing the
    // view alone would leave the goods where they were.
    tableView_->setTableHeaderView(tableHeadView_);
}

NSURLRequest MerchantHomeViewController_iPhone::merchantPageRequest(const std::string& address) const {
    NSURLRequest request(NSURL::URLWithString(address), NSURLRequestUseProtocolCachePolicy, kRequestTimeout);
    // The common headers and the registered agent carry the session: they go to the service's own
    // pages only.
    if (BaseModel::isServiceURL(address)) {
        request.setAllHTTPHeaderFields(BaseModel::commonHeaderFields());
    } else {
        // The agent must be named even here: shouldStartLoadWithRequest() sends a request off the
        // service's hosts round again when it has no User-Agent, and this spares the first load
        // that detour.
        request.setValue(UIWebView::defaultUserAgent(), "User-Agent");
    }
    return request;
}

// Stops a load still running, then asks for the shop's page by id: for merchant 42 the address
// ends in "/bbc/app.html?storeId=42". The answer comes through webViewDidFinishLoad(), apart from
// the goods reply, and either may come first.
void MerchantHomeViewController_iPhone::loadWebView() {
    webView_->stopLoading();
    const std::string address = NSString::stringWithFormat(
        "%@%@%lld", Settings::shared().string("web_site_base_url"), kMerchantPagePath, static_cast<long long>(merchantId_));
    webView_->loadRequest(merchantPageRequest(address));
}

std::optional<bool> MerchantHomeViewController_iPhone::shouldStartLoadWithRequest(UIWebView& webView,
                                                                                 const NSURLRequest& request,
                                                                                 UIWebViewNavigationType /*navigationType*/) {
    // The rules common to the application's web pages come first; what they refuse is not looked
    // at further.
    if (!WebViewController_iPhone::shouldStartLoadWithRequest(request)) return false;
    // Whatever the page leads to off the service's hosts goes again without the session.
    if (isWebAddress(request.URL()) && !BaseModel::isServiceURL(request.URL()->absoluteString()) &&
        (carriesCommonHeaders(request) || !request.valueForHTTPHeaderField("User-Agent"))) {
        // The load is refused and a plain copy started in its place. The copy passes through this
        // method too, but has no "x-http-" header and does name its agent, so it is let through
        // and the exchange ends after one round.
        webView.loadRequest(plainRequest(request));
        return false;
    }
    return true;
}

void MerchantHomeViewController_iPhone::webViewDidFinishLoad(UIWebView& webView) {
    const CGFloat contentWidth = pageHeight(webView.stringByEvaluatingJavaScriptFromString("document.body.scrollWidth "));
    const CGFloat contentHeight = pageHeight(webView.stringByEvaluatingJavaScriptFromString("document.body.scrollHeight "));
    // The observer added in viewDidLoad() watches this same size and stores heights of its own, so
    // the fields are set after this call and the values measured here are the ones that stay.
    webView.scrollView()->setContentSize(CGSizeMake(contentWidth, contentHeight));
    webViewHeight_ = contentHeight;
    webViewGap_ = contentHeight > 1 ? kPageGap : kNoPageGap;
    layoutHeaderView();
    webView.setHidden(false);
}

// A page that fails leaves the header as it is: the web view stays hidden if no page has finished
// yet, and the goods load is not affected.
void MerchantHomeViewController_iPhone::didFailLoadWithError(UIWebView& /*webView*/, const NSError& /*error*/) {}

// Goods.

void MerchantHomeViewController_iPhone::refreshData() {
    pageIndex_ = 0;
    showLoading();
    // A change of sort concerns the goods alone, so the web page is left as it is. isFilter_ is
    // set by sortButtonAction() and cleared by handleReply() when a first page lands.
    if (!isFilter_) loadWebView();
    loadData();
}

// Called before each new load and from the destructor, which keeps at most one goods request
// alive. The delegate is taken away first, so cancelling cannot call back.
void MerchantHomeViewController_iPhone::dropRequest() {
    if (!requestOperation_) return;
    requestOperation_->setDelegate({});
    requestOperation_->cancel();   // still queued or running: no answer of it may land now
    requestOperation_.reset();
}

// Asks for the page in pageIndex_ with the current sort and word; callers set these first. The
// answer handlers read pageIndex_ again to learn which page was answered, so it must not change
// while the request is out unless a new load replaces it.
void MerchantHomeViewController_iPhone::loadData() {
    dropRequest();
    isLoading_ = true;
    // The key joins sort and word, "3\nshoes" for example. The number holds no line break, so two
    // different choices cannot give the same key. Next pages skip the call, since their key is
    // that of the rows above them.
    if (pageIndex_ == 0 && listKey_.firstPageAsked(std::to_string(sortStatus_) + "\n" + keyWord_)) {
        // The goods were of another sort or word: they go now, and no next page follows them.
        goodsList_.removeAllObjects();
        tableView_->reloadData();
        tableView_->setTableFooterView(make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 0, kNothing)));
        // This also stops scrollViewDidScroll(), which would otherwise ask for a second page of an
        // empty list.
        KZLibraries::setPullUpShowMoreEnabled(*tableView_, false);
    }
    // Held weakly: an answer that arrives after the screen has gone finds nothing to call.
    const std::weak_ptr<MerchantHomeViewController_iPhone> weakSelf = sharedAs<MerchantHomeViewController_iPhone>();
    requestOperation_ = std::make_shared<GoodsApi>()->merchantInfo(
        merchantId_, static_cast<NSInteger>(pageIndex_), sortText(sortStatus_), keyWord_,
        [weakSelf](const Value& reply) {
            if (auto self = weakSelf.lock()) self->handleReply(reply);
        },
        [weakSelf](const NSError&) {
            if (auto self = weakSelf.lock()) self->handleFailure();
        });
}

void MerchantHomeViewController_iPhone::endPullAnimation() {
    // The page decides which of the two animations ends, so this has to run before pageIndex_ is
    // stepped back or replaced by the reply's number.
    if (pageIndex_ == 0) {
        KZLibraries::refreshCompleted(*tableView_);
    } else {
        KZLibraries::showMoreCompleted(*tableView_);
    }
}

void MerchantHomeViewController_iPhone::stepPageBack() {
    // The next attempt adds one again: after a failed page 3 the index is 2, and scrolling asks
    // for 3 once more. Page 0 stays 0, because the index is unsigned and would wrap round.
    if (pageIndex_ > 0) --pageIndex_;
}

// Takes an answer that arrived, whether it was accepted or refused by its code. The header is
// filled first, then the goods, then the paging state.
void MerchantHomeViewController_iPhone::handleReply(const Value& reply) {
    hideLoading();
    if (reply["code"].integerValue() != kSuccessCode) {
        if (pageIndex_ == 0) listKey_.firstPageFailed();
        // Nothing was added, but the section header and footer depend on listKey_ and the network,
        // so the table has to ask for them again.
        tableView_->reloadData();
        endPullAnimation();
        stepPageBack();
        isLoading_ = false;
        requestOperation_.reset();
        return;
    }

    const Value info = reply["merchant_info"];
    // A reply without merchant details keeps the logo and name already shown.
    if (info.isDictionary() && info.count() > 0) {
        const auto logo = KZLibraries::utf8StringEncoding(textOf(info["merchant_logo"]));
        logoImageView_->setImageWithURL(logo && !logo->empty() ? NSURL::URLWithString(*logo) : std::nullopt,
                                        UIImage::imageNamed("image_logo_default"));
        titleString_ = textOf(info["merchant_name"]);
        shopNameLabel_->setText(titleString_);
        setTitle(titleString_);
    }

    const Value coupons = reply["coupons"];
    if (coupons.isArray() && coupons.count() > 0) {
        // Wrapped in the shape the coupon strip reads. didSelectedItemAtIndex() takes the same
        // "goods_coupon" list back out to find the coupon that was tapped.
        const Value record = Value::dictionary({{"type", Value("merchant")}, {"goods_coupon", coupons}});
        goodsCouponView_->setGoodsInfo(record);
        // Measured from the same record the strip shows, so height and content agree;
        // layoutHeaderView() below puts it into effect.
        couponStripHeight_ = GoodsCouponInfoView_iPhone::cellHeightWithGoodsInfo(record, std::string());
        isRefresh_ = false;
        goodsCouponView_->reloadCollectionViewData();
    }
    // Whatever changed, and a header dropped while offline comes back.
    layoutHeaderView();

    const NSUInteger page = pageIndex_;
    // A sort shows its goods from the first, whether the last sort's were still listed or went as it
    // was chosen.
    bool toFirstGoods = false;
    if (page == 0) {
        if ((goodsList_.count() > 0 || listKey_.isChanging()) && isFilter_) {
            isFilter_ = false;
            toFirstGoods = true;
        }
        // A first page replaces the goods, and later pages are added behind them. Emptying the
        // list now and not at the start of a plain refresh keeps the old goods in view until the
        // new ones are here.
        goodsList_.removeAllObjects();
        listKey_.firstPageLanded();
    }
    const Value goodses = reply["goodses"];
    if (goodses.isArray()) {
        for (NSUInteger i = 0; i < goodses.count(); ++i) {
            // Entries that are not dictionaries are left out, so the tiles and goods actions can
            // read fields by name.
            if (goodses[i].isDictionary()) goodsList_.addObject(goodses[i]);
        }
    }
    tableView_->reloadData();
    // Scrolling to a row that does not exist is an error in UITableView, so the row count is
    // checked, and only after reloadData() has brought it up to date.
    if (toFirstGoods && tableView_->numberOfSections() > 0 && tableView_->numberOfRowsInSection(0) > 0)
        tableView_->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0), UITableViewScrollPosition::Top, false);
    endPullAnimation();
    tableView_->setTableFooterView(make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 0, kNothing)));

    const Value pagination = reply["pagination"];
    // The reply's own page number is taken over, with a negative one counted as 0. After an answer
    // for page 2 the next scroll asks for 3.
    pageIndex_ = static_cast<NSUInteger>(std::max<long long>(pagination["page_index"].longLongValue(), 0));
    if (pagination["has_next"].boolValue()) {
        KZLibraries::setPullUpShowMoreEnabled(*tableView_, true);
    } else {
        KZLibraries::setPullUpShowMoreEnabled(*tableView_, false);
        // An empty list gets no closing line, since there is nothing for it to stand under.
        if (goodsList_.count() > 0) tableView_->setTableFooterView(noMoreView());
    }
    // Cleared at the end: reloading and scrolling above can lead to scroll callbacks, and while
    // the flag is set those cannot start another page on half-updated state.
    isLoading_ = false;
    requestOperation_.reset();
}

// Goods already listed stay. As in a refused reply, the pull animation ends before the page is
// stepped back, because it depends on the page that was asked.
void MerchantHomeViewController_iPhone::handleFailure() {
    hideLoading();
    if (pageIndex_ == 0) listKey_.firstPageFailed();
    tableView_->reloadData();
    const auto delegate = AppDelegate::sharedAppDelegate();
    // Offline with nothing listed, the header makes way so that the no-network footer, as tall as
    // the screen's view, can fill the screen. The next accepted reply brings the header back
    // through layoutHeaderView().
    if (delegate && delegate->networkStatus() == 0 && goodsList_.count() == 0)
        tableView_->setTableHeaderView(make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 0, kNothing)));
    endPullAnimation();
    stepPageBack();
    isLoading_ = false;
    requestOperation_.reset();
}

void MerchantHomeViewController_iPhone::scrollViewDidRefresh(UIScrollView& /*scrollView*/) {
    // A pull-down over the shop's goods is the way back from a word to the whole shop; over a word whose
    // first page failed, nothing of it is listed yet, so the pull-down asks that word again.
    if (!listKey_.isKeyChosenWithoutRows()) keyWord_.clear();
    isRefresh_ = true;
    refreshData();
}

void MerchantHomeViewController_iPhone::scrollViewDidShowMore(UIScrollView& /*scrollView*/) {
    // Scrolling may have asked for the next page already. Without this test the index would go up
    // twice, loadData() would drop the running request, and one page of goods would be missing
    // from the list.
    if (isLoading_) return;
    ++pageIndex_;
    loadData();
}

void MerchantHomeViewController_iPhone::scrollViewDidScroll(UIScrollView& scrollView) {
    KZLibraries::detectScrolling(scrollView);
    // Other scroll views, a load under way and a list without further pages ask for nothing.
    if (&scrollView != tableView_.get() || isLoading_ || !KZLibraries::pullUpShowMoreEnabled(scrollView)) return;
    const CGFloat offset = scrollView.contentOffset().y;
    // With content 3000 high and 500 visible, the next page is asked for from offset 3000 - 1750 =
    // 1250 on. Content shorter than 3.5 visible heights passes at once. loadData() sets isLoading_
    // straight away, so the scroll events that follow do not ask again.
    if (offset >= scrollView.contentSize().height - kPagesAhead * scrollView.bounds().size.height) {
        ++pageIndex_;
        loadData();
    }
}

void MerchantHomeViewController_iPhone::scrollViewDidEndDragging(UIScrollView& scrollView, bool /*willDecelerate*/) {
    KZLibraries::detectDragging(scrollView);
}

// Sorting.

void MerchantHomeViewController_iPhone::sortButtonAction(UIControl& sender) {
    // Exactly the tapped button ends up selected, even when the switch below finds that its sort
    // is already the current one and returns.
    for (const auto& button : {salesButton_, newestButton_, priceButton_}) button->setSelected(button.get() == &sender);
    switch (sender.tag()) {
        case kSalesButtonTag:
            if (sortStatus_ == kSortBySales) return;
            priceSortStatus_ = 0;
            sortStatus_ = kSortBySales;
            break;
        case kNewestButtonTag:
            if (sortStatus_ == 0) return;
            priceSortStatus_ = 0;
            sortStatus_ = 0;
            break;
        case kPriceButtonTag:
            // Each tap on the price turns its order round: the first sets sort 3, lowest price
            // first, the second sort 2, highest first, the third 3 again. Choosing sales or newest
            // resets priceSortStatus_ to 0, so a later tap on the price starts with the lowest.
            if (priceSortStatus_ == 1) {
                priceSortStatus_ = 2;
                sortStatus_ = 2;
            } else {
                priceSortStatus_ = 1;
                sortStatus_ = 3;
            }
            break;
        default: return;
    }
    // Must be set before refreshData(): it keeps the web page from being loaded again and has
    // handleReply() go to the first goods.
    isFilter_ = true;
    const char* images[] = {"icon_triangle_default", "icon_triangle_selected_up", "icon_triangle_selected_down"};
    // priceSortStatus_ serves as the index here and has to stay within 0 to 2.
    priceButton_->setImage(UIImage::imageNamed(images[priceSortStatus_]), UIControlStateNormal);
    refreshData();
}

// Coupons.

void MerchantHomeViewController_iPhone::didSelectedItemAtIndex(GoodsCouponInfoView_iPhone& view, NSInteger index) {
    const Value coupons = view.goodsInfo()["goods_coupon"];
    // The index comes from the strip, and is checked against the list it now holds before the cast
    // to unsigned, where a negative number would become a huge one.
    if (index < 0 || !coupons.isArray() || static_cast<NSUInteger>(index) >= coupons.count()) return;
    const Value coupon = coupons[static_cast<NSUInteger>(index)];
    // The merchant is read from the coupon itself, not from merchantId_.
    fetchOnlineCouponWithTemplateId(coupon["templateId"].longLongValue(), coupon["merchantId"].longLongValue(), index);
}

void MerchantHomeViewController_iPhone::fetchOnlineCouponWithTemplateId(int64_t templateId, int64_t merchantId,
                                                                       NSInteger index) {
    const auto delegate = AppDelegate::sharedAppDelegate();
    // Nobody signed in: the login screen is called up and this take ends here.
    if (!delegate || !delegate->checkIsLoginAndShowLogin(true)) return;
    // One take at a time: the touches it holds keep a second from starting.
    if (touchBlock_.isHeld()) return;
    // From here on both answers have to release the block, since a later take returns early for as
    // long as it is held.
    touchBlock_.begin();
    ProgressHUD_iPhone::showWithTips(NSLocalizedString("OperatingPleaseWait"));
    const std::weak_ptr<MerchantHomeViewController_iPhone> weakSelf = sharedAs<MerchantHomeViewController_iPhone>();
    std::make_shared<CouponApi>()->fetchOnlineCoupon(
        SessionRecord::userId(), SessionRecord::accessToken(), merchantId, templateId,
        [weakSelf, index](const Value& reply) {
            // The progress display is shared by the application, so it is dismissed even if the
            // screen has gone meanwhile.
            ProgressHUD_iPhone::dismissSharedHUD();
            const auto self = weakSelf.lock();
            if (!self) return;
            self->touchBlock_.endAll();
            if (reply["code"].integerValue() == kSuccessCode) {
                AnalyticsClient::event("EVENT_GET_COUPONS");
                // The strip redraws this coupon only when the reply says "getover"; after other
                // successful answers it stays as it was.
                if (reply["getstatus"].stringValue() == "getover") self->goodsCouponView_->reloadCollectionViewDataWithIndex(index);
                TipsHUD_iPhone::showWithTips(textOf(reply["message"]), TipsHUD_iPhone::kTipsTypeSuccess);
            } else {
                TipsHUD_iPhone::showWithTips(textOf(reply["message"]), TipsHUD_iPhone::kTipsTypeError);
            }
        },
        [weakSelf](const NSError&) {
            ProgressHUD_iPhone::dismissSharedHUD();
            if (const auto self = weakSelf.lock()) self->touchBlock_.endAll();
        });
}

// Goods actions.

void MerchantHomeViewController_iPhone::didSelectGoodsWithData(GoodsInfoTableViewCell_iPhone& /*cell*/, const Value& goodsData) {
    const auto navigation = navigationController();
    // The detail screen is found by its registered name, so this code does not depend on its
    // header. If the name is unknown, or the record is no dictionary, the tap does nothing.
    const auto named = NSClassFromString("GoodsDetailViewController_iPhone");
    const auto detail = named ? named->makeAs<UIViewController>() : nullptr;
    if (!navigation || !detail || !goodsData.isDictionary()) return;
    if (auto* goods = dynamic_cast<LinkedGoodsScreen*>(detail.get())) goods->setGoodsId(goodsData["goods_id"].longLongValue());
    // Has to be set before the push, when the navigation controller decides about the tab bar.
    detail->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(detail, true);
}

void MerchantHomeViewController_iPhone::addCartButtonAction(UIControl& sender) {
    // The tag is the index in goodsList_ given by cellForRowAtIndexPath(). The list may have been
    // emptied or replaced since then, so it is checked again.
    const NSInteger position = sender.tag();
    if (position < 0 || static_cast<NSUInteger>(position) >= goodsList_.count()) return;
    // The sheet goes onto the tab bar controller's view so that it covers the tab bar as well; the
    // window's root serves when this screen has no tab bar controller of its own.
    const auto shell = tabBarController() ? tabBarController() : tabBarShell();
    const auto navigation = navigationController();
    if (!shell || !navigation) return;
    auto sheet = make<GoodsSKUView_iPhone>(&GoodsSKUView_iPhone::initWithFrame, navigation->view()->bounds());
    sheet->setGoodsId(goodsList_[static_cast<NSUInteger>(position)]["goods_id"].longLongValue());
    sheet->setIsAddToShoppingCart(true);
    shell->view()->addSubview(sheet);
    sheet->show();
}

// The goods list.

NSInteger MerchantHomeViewController_iPhone::numberOfRowsInSection(UITableView& /*tableView*/, NSInteger /*section*/) {
    // Two goods to a row, rounded up: 5 goods make 3 rows, the last half filled, and none make 0.
    return static_cast<NSInteger>((goodsList_.count() + 1) / 2);
}

std::shared_ptr<UITableViewCell> MerchantHomeViewController_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                                         const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<GoodsInfoTableViewCell_iPhone>(tableView.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) return cell;
    cell->setDelegate(std::weak_ptr<GoodsInfoTableViewCell_iPhoneDelegate>(sharedAs<MerchantHomeViewController_iPhone>()));
    const std::weak_ptr<MerchantHomeViewController_iPhone> weakSelf = sharedAs<MerchantHomeViewController_iPhone>();
    // Row 3 shows goods 6 and 7. With 5 goods, row 2 has number 4 on the left and nothing for
    // number 5.
    const NSUInteger first = static_cast<NSUInteger>(std::max<NSInteger>(indexPath.row(), 0)) * 2;
    const std::shared_ptr<GoodsBlockInfoView_iPhone> halves[] = {cell->leftGoodsView(), cell->rightGoodsView()};
    for (NSUInteger i = 0; i < 2; ++i) {
        const auto& half = halves[i];
        if (!half) continue;
        const Value goods = goodsList_[first + i];
        // Set both ways because cells are reused: a half hidden in an odd last row has to reappear
        // when the cell serves a full one. The code counts on a nil value for the index past the
        // end.
        half->setHidden(goods.isNil());
        if (goods.isNil()) continue;
        half->setGoodsData(goods);
        if (const auto& add = half->operationButton()) {
            add->setTag(static_cast<NSInteger>(first + i));
            // The tag changes with each reuse, but the target is added just once; adding it each
            // time would open several sheets for one tap.
            if (add->allTargets().empty()) {
                add->addTarget(
                    weakSelf, [weakSelf](UIControl& sender) {
                        if (auto self = weakSelf.lock()) self->addCartButtonAction(sender);
                    },
                    UIControlEventTouchUpInside);
            }
        }
    }
    return cell;
}

std::optional<CGFloat> MerchantHomeViewController_iPhone::heightForRowAtIndexPath(UITableView& tableView,
                                                                                 const NSIndexPath& /*indexPath*/) {
    return rowHeightFor(tableView.bounds().size.width);
}

// The sort bar heads the goods, and stays while another sort or word is asked and after its first page
// failed, to choose by again; the empty list offline offers to load again once that page has failed.
std::optional<CGFloat> MerchantHomeViewController_iPhone::heightForHeaderInSection(UITableView& /*tableView*/,
                                                                                  NSInteger /*section*/) {
    return goodsList_.count() > 0 || listKey_.isKeyChosenWithoutRows() ? kSortBarHeight : kNothing;
}

std::shared_ptr<UIView> MerchantHomeViewController_iPhone::viewForHeaderInSection(UITableView& /*tableView*/,
                                                                                 NSInteger /*section*/) {
    // The same test as in heightForHeaderInSection(). The two have to change together, or the bar
    // would be given no height or an empty space would be left.
    if (goodsList_.count() > 0 || listKey_.isKeyChosenWithoutRows()) return headerContainer_;
    return make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 0, kNothing));
}

// While another sort or word is being asked for, the list is empty for that reason alone, so
// isChanging() holds the no-network view back until the load has ended.
bool MerchantHomeViewController_iPhone::showsNoNetwork() const {
    const auto delegate = AppDelegate::sharedAppDelegate();
    return delegate && delegate->networkStatus() == 0 && goodsList_.count() == 0 && !listKey_.isChanging();
}

std::optional<CGFloat> MerchantHomeViewController_iPhone::heightForFooterInSection(UITableView& /*tableView*/,
                                                                                  NSInteger /*section*/) {
    return showsNoNetwork() ? view()->bounds().size.height : kNothing;
}

std::shared_ptr<UIView> MerchantHomeViewController_iPhone::viewForFooterInSection(UITableView& /*tableView*/,
                                                                                 NSInteger /*section*/) {
    if (showsNoNetwork()) return noNetworkView();
    return make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 0, kNothing));
}

std::shared_ptr<UIView> MerchantHomeViewController_iPhone::noNetworkView() {
    const std::weak_ptr<MerchantHomeViewController_iPhone> weakSelf = sharedAs<MerchantHomeViewController_iPhone>();
    // Tapping the view loads the first page again; the closure is weak because the view belongs to
    // the table this screen owns.
    return ListStateView::noNetworkView(view()->bounds().size, weakSelf, [weakSelf](UIControl&) {
        if (auto self = weakSelf.lock()) self->refreshData();
    });
}

// The navigation bar.

void MerchantHomeViewController_iPhone::loadNavigationItems() {
    const auto item = navigationItem();
    setTitle(titleString_);
    // Takes the search field off the bar, so that the title shows again. This method also runs
    // when editing ends, to undo loadSearchItems().
    item->setTitleView(nullptr);
    const std::weak_ptr<MerchantHomeViewController_iPhone> weakSelf = sharedAs<MerchantHomeViewController_iPhone>();
    auto back = Addition::backButtonWithTarget(weakSelf, [weakSelf](UIControl& sender) {
        if (auto self = weakSelf.lock()) self->backButtonAction(&sender);
    });
    item->setLeftBarButtonItems(back ? std::vector<std::shared_ptr<UIBarButtonItem>>{back}
                                     : std::vector<std::shared_ptr<UIBarButtonItem>>{});

    // UINavigationItem places the first right item at the outer edge, so the "more" button stands
    // outside and the cart to its left.
    std::vector<std::shared_ptr<UIBarButtonItem>> right;
    if (auto more = moreBarButtonItem()) {
        if (more->customView()) widen(*more->customView(), kBarButtonWidening);
        right.push_back(more);
    }
    bool hasCart = false;
    if (goodsSourceType() == kMallMode) {
        if (const auto image = UIImage::imageNamed("icon_nav_shopcar")) {
            auto cart = make<BadgeButton>(&BadgeButton::initWithFrame, CGRectMake(0, 0, image->size().width, image->size().height));
            cart->setImage(image, UIControlStateNormal);
            cart->setExclusiveTouch(true);
            cart->addTarget(
                weakSelf, [weakSelf](UIControl& sender) {
                    if (auto self = weakSelf.lock()) self->cartButtonAction(sender);
                },
                UIControlEventTouchUpInside);
            widen(*cart, kBarButtonWidening);
            // Reckoned from the widened button: an image 24 wide makes a button of 30, and the
            // badge starts at 23, reaching past the right edge and, at -8, above the top.
            cart->setBadgeRect(CGRectMake(cart->frame().size.width - kBadgeInset, kBadgeTop, kBadgeSide, kBadgeSide));
            cart->setBadgeFontSize(kBadgeFontSize);
            right.push_back(Addition::barButtonItemWithCustomView(cart));
            hasCart = true;
        }
    }
    item->setRightBarButtonItems(right, false);
    // Waits until the items are on the bar, because the update finds the badge by looking through
    // them.
    if (hasCart) updateShoppingCartQuantity();
}

// Replaces both sides of the bar and puts the field in the middle. It can run twice in a row, from
// the menu and again as editing begins, and the second run gives the same result.
void MerchantHomeViewController_iPhone::loadSearchItems() {
    const auto item = navigationItem();
    item->setLeftBarButtonItems({});
    CGRect frame = searchContainer_->frame();
    frame.size.width = view()->bounds().size.width;
    searchContainer_->setFrame(frame);
    item->setTitleView(searchContainer_);
    const std::weak_ptr<MerchantHomeViewController_iPhone> weakSelf = sharedAs<MerchantHomeViewController_iPhone>();
    auto cancel = Addition::barButtonItemWithTitle(NSLocalizedString("Cancel"), weakSelf, [weakSelf](UIControl& sender) {
        if (auto self = weakSelf.lock()) self->cancelButtonAction(sender);
    });
    item->setRightBarButtonItems(cancel ? std::vector<std::shared_ptr<UIBarButtonItem>>{cancel}
                                        : std::vector<std::shared_ptr<UIBarButtonItem>>{},
                                 false);
}

void MerchantHomeViewController_iPhone::updateShoppingCartQuantity() {
    const auto delegate = AppDelegate::sharedAppDelegate();
    const long count = delegate ? static_cast<long>(delegate->cartNumInfo()["cart_num_mall"].integerValue()) : 0;
    for (const auto& item : navigationItem()->rightBarButtonItems()) {
        if (auto badge = std::dynamic_pointer_cast<BadgeButton>(item->customView())) {
            badge->setBadgeValue(NSString::stringWithFormat("%ld", count));
            // The bar holds one badge at most. While the search field is shown there is none and
            // nothing is set; loadNavigationItems() sets the count when the buttons return.
            return;
        }
    }
}

void MerchantHomeViewController_iPhone::shoppingCartDidChange(const NSNotification& /*notification*/) {
    if (goodsSourceType() == kMallMode) updateShoppingCartQuantity();
}

void MerchantHomeViewController_iPhone::applicationLoginStateDidChange(const NSNotification& /*notification*/) {
    // Which coupons are taken comes with the goods' first page, and the shop's page carries the
    // session: both are asked again for whoever is signed in now. A goods load under way, asked for
    // the one before, is dropped for it, so its coupons are never shown.
    pageIndex_ = 0;
    // These steps are not left to refreshData(), which would pass over the web page while
    // isFilter_ is set.
    showLoading();
    loadWebView();
    loadData();
    if (goodsSourceType() == kMallMode) updateShoppingCartQuantity();
}

void MerchantHomeViewController_iPhone::cartButtonAction(UIControl& /*sender*/) {
    // The base acts on the row alone; a popover is needed only to say which menu asked.
    const auto popover = popoverView() ? popoverView() : make<PopoverView>(&PopoverView::initWithFrame, CGRectZero);
    BaseViewController_iPhone::didSelectRowAtIndex(*popover, kRowShoppingCart);
}

bool MerchantHomeViewController_iPhone::backButtonAction(UIControl* sender) {
    view()->endEditing(true);
    // The pop is animated when a control asked for it and immediate when the caller passes no
    // sender.
    if (const auto navigation = navigationController()) navigation->popViewControllerAnimated(sender != nullptr);
    return true;
}

bool MerchantHomeViewController_iPhone::gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) {
    // While the search field has the keyboard, pan gestures that ask this screen do not begin;
    // other gestures follow the base screen's rule.
    if (dynamic_cast<UIPanGestureRecognizer*>(&recognizer)) return !searchTextField()->isFirstResponder();
    return BaseViewController_iPhone::gestureRecognizerShouldBegin(recognizer);
}

// The "more" menu.

NSInteger MerchantHomeViewController_iPhone::numberOfRowsInPopoverView(PopoverView& /*popoverView*/) {
    return static_cast<NSInteger>(std::size(kMenuRows));
}

std::shared_ptr<UIView> MerchantHomeViewController_iPhone::viewForRowAtIndex(PopoverView& popoverView, NSInteger row) {
    if (row < 0 || static_cast<size_t>(row) >= std::size(kMenuRows)) {
        // A row outside the menu still gets a view of the usual height, so the popover has
        // something to lay out.
        auto empty = UIButton::buttonWithType(UIButtonType::Custom);
        empty->setFrame(CGRectMake(0, 0, popoverView.contentSize().width, kPopoverRowHeight));
        return empty;
    }
    // The menu's position is translated into the base screen's row number: position 0 is
    // kRowSearch, 2 is kRowHome.
    return BaseViewController_iPhone::viewForRowAtIndex(popoverView, kMenuRows[row]);
}

void MerchantHomeViewController_iPhone::didSelectRowAtIndex(PopoverView& popoverView, NSInteger row) {
    if (row < 0 || static_cast<size_t>(row) >= std::size(kMenuRows)) return;
    if (kMenuRows[row] == kRowSearch) {
        // The field has to be on the bar first, since a view outside a window cannot take the
        // keyboard.
        loadSearchItems();
        searchTextField()->becomeFirstResponder();
        return;
    }
    BaseViewController_iPhone::didSelectRowAtIndex(popoverView, kMenuRows[row]);
}

// Search.

std::string MerchantHomeViewController_iPhone::trimmedSearchText() const { return KZLibraries::trim(searchTextField()->text()); }

bool MerchantHomeViewController_iPhone::textFieldShouldBeginEditing(UITextField& /*textField*/) {
    loadSearchItems();
    searchPromptView_->refreshData();
    searchPromptView_->setKeyword(trimmedSearchText());
    searchPromptView_->setFrame(view()->bounds());
    // Starts transparent and fades in. The end value of an animation is set at once, so a fade-out
    // still running then finds an alpha other than 0 and leaves the prompt in place.
    searchPromptView_->setAlpha(0);
    view()->addSubview(searchPromptView_);
    const auto prompt = searchPromptView_;
    UIView::animateWithDuration(kSearchPromptFadeDuration, 0, UIViewAnimationOptionCurveEaseOut, [prompt] { prompt->setAlpha(1); },
                                nullptr);
    return true;
}

void MerchantHomeViewController_iPhone::searchTextDidChanged(UIControl& /*sender*/) {
    // Marked text is still being composed with an input method, such as the letters typed for a
    // Chinese word, and is not yet what the user means to search for.
    if (searchTextField()->markedTextRange()) return;
    if (searchPromptView_->superview()) searchPromptView_->setKeyword(trimmedSearchText());
}

bool MerchantHomeViewController_iPhone::textFieldShouldClear(UITextField& /*textField*/) {
    // The field still holds its old text until this method returns, so the prompt is told the
    // empty word directly.
    searchPromptView_->setKeyword("");
    return true;
}

bool MerchantHomeViewController_iPhone::textFieldShouldReturn(UITextField& /*textField*/) {
    // A keyword of slashes and blanks alone is no keyword.
    const std::string keyword = KZLibraries::trim(withoutSlashes(searchTextField()->text()));
    if (!keyword.empty()) {
        // Giving up the keyboard leads to textFieldDidEndEditing(), which restores the bar and
        // fades the prompt. With an empty word this is skipped, and the user goes on typing.
        searchTextField()->resignFirstResponder();
        searchWithKeyword(keyword);
    }
    return false;
}

// Return, Cancel and a chosen suggestion all come through here as the field loses the keyboard, so
// the bar and prompt are put back in one place.
void MerchantHomeViewController_iPhone::textFieldDidEndEditing(UITextField& /*textField*/) {
    loadNavigationItems();
    removeSearchPrompt();
}

void MerchantHomeViewController_iPhone::removeSearchPrompt() {
    const auto prompt = searchPromptView_;
    // Nothing to fade when the prompt is not on screen.
    if (!prompt->superview()) return;
    const std::weak_ptr<SearchPromptView_iPhone> weakPrompt = prompt;
    UIView::animateWithDuration(
        kSearchPromptFadeDuration, 0, UIViewAnimationOptionCurveEaseIn, [prompt] { prompt->setAlpha(0); },
        [weakPrompt](bool) {
            // Unless editing began again meanwhile and brought it back.
            if (auto fading = weakPrompt.lock(); fading && fading->alpha() == 0) fading->removeFromSuperview();
        });
}

// Ends the search without starting another: keyWord_ and the listed goods stay as they were, and
// the text is cleared for the next time.
void MerchantHomeViewController_iPhone::cancelButtonAction(UIControl& /*sender*/) {
    view()->endEditing(true);
    searchTextField()->resignFirstResponder();
    searchTextField()->setText("");
}

void MerchantHomeViewController_iPhone::searchPromptViewDidSelect(SearchPromptView_iPhone& searchPromptView) {
    // Slashes go before the trim: "/ shoes" becomes " shoes" and then "shoes", while trimming
    // first would leave the blank in front.
    const std::string keyword = KZLibraries::trim(withoutSlashes(searchPromptView.keyword()));
    searchTextField()->resignFirstResponder();
    if (!keyword.empty()) searchWithKeyword(keyword);
}

void MerchantHomeViewController_iPhone::searchWithKeyword(const std::string& keyword) {
    auto entry = std::make_shared<SearchHistoryEntity>();
    entry->setUserId(SessionRecord::userId());
    entry->setContent(keyword);
    // Milliseconds since 1970 written as text with six decimals: 1000.5 seconds become
    // "1000500.000000".
    entry->setDate(NSString::stringWithFormat("%f", NSDate::date().timeIntervalSince1970 * 1000));
    SearchHistoryDao::dao()->insertSearchHistory(entry);
    // Set before refreshData(), where loadData() puts it into the key and the request. The sort
    // chosen earlier stays in force for the new word.
    keyWord_ = keyword;
    isRefresh_ = true;
    refreshData();
    searchTextField()->setText("");
}

void MerchantHomeViewController_iPhone::keyboardWillShowFromRect(CGRect /*fromRect*/, CGRect toRect, double duration,
                                                                 NSInteger curve) {
    const auto window = view()->window();
    // The keyboard's rectangle arrives in window coordinates, while the prompt's frame is in this
    // view's; without a window it is used as it came.
    const CGRect keyboard = window ? view()->convertRectFromView(toRect, window) : toRect;
    const auto prompt = searchPromptView_;
    // The prompt ends where the keyboard begins: with its top at 0 and the keyboard at 300 it
    // becomes 300 high. A keyboard above the prompt's top gives 0 and not a negative height.
    const CGFloat height = std::max<CGFloat>(keyboard.origin.y - prompt->frame().origin.y, 0);
    // The curve's number belongs in the option bits from 16 up, so shifting it lets the prompt
    // move in step with the keyboard: curve 7 becomes 458752.
    UIView::animateWithDuration(duration, 0, static_cast<UIViewAnimationOptions>(curve) << 16, [prompt, height] {
        CGRect frame = prompt->frame();
        frame.size.height = height;
        prompt->setFrame(frame);
    }, nullptr);
}

void MerchantHomeViewController_iPhone::keyboardWillHideFromRect(CGRect /*fromRect*/, CGRect /*toRect*/, double duration,
                                                                 NSInteger curve) {
    const auto prompt = searchPromptView_;
    // Back down to the bottom of the view: a view 504 high with the prompt's top at 0 gives 504
    // again.
    const CGFloat height = std::max<CGFloat>(view()->bounds().size.height - prompt->frame().origin.y, 0);
    UIView::animateWithDuration(duration, 0, static_cast<UIViewAnimationOptions>(curve) << 16, [prompt, height] {
        CGRect frame = prompt->frame();
        frame.size.height = height;
        prompt->setFrame(frame);
    }, nullptr);
}
