/*
 * Shows a brand's goods two to a row under a header with the brand's logo, name and introduction
 * web page. refreshData() loads that page and the first page of goods; paging_ decides when
 * further pages are due and calls back into loadData(), whose replies end in handleReply() or
 * handleFailure(). goodsList_, the state of paging_ and the choice of table header decide together
 * what the table draws, so they are changed before it reloads. The navigation bar switches between
 * its normal items and a search field, and the end of editing brings the normal ones back. Views,
 * sort bar and paging callbacks are set up in loadView(), which has to run before the other
 * methods use them.
 */
#include "goods/BrandGoodsListViewController_iPhone.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "KZLibraries/KZImageView.h"
#include "app/AppDelegate.h"
#include "common/BadgeButton.h"
#include "common/PullDownRefreshView_iPhone.h"
#include "common/StyleGuide_iPhone.h"
#include "common/UIBarButtonItem+Addition.h"
#include "common/UIImage+Addition.h"
#include "common/WebViewController_iPhone.h"
#include "goods/GoodsListCart.h"
#include "common/ListStateView.h"
#include "goods/GoodsSearchField.h"
#include "goods/GoodsTileActions.h"
#include "goods/GoodsTileRow.h"
#include "goods/GoodsInfoTableViewCell_iPhone.h"
#include "goods/SearchPromptView_iPhone.h"
#include "home/HomeApi.h"
#include "orders/ShoppingCartNotifications.h"
#include "platform/clients/AnalyticsClient.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Settings.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWebView.h"
#include "platform/uikit/UIWindow.h"

namespace {

[[maybe_unused]] const bool registered =
    Class::registerClass<BrandGoodsListViewController_iPhone>("BrandGoodsListViewController_iPhone");

const std::string kCellIdentifier = "brandGoodCellIdentifier";
constexpr CGFloat kLogoSize = 50;
constexpr CGFloat kBarButtonWidening = 6;
// The goodsSourceType() at which the screen shows a shopping cart button and keeps its badge up to
// date.
constexpr NSInteger kMallMode = 1;
// The "more" menu's own rows.
constexpr NSInteger kSearchMenuRow = 0;
constexpr NSInteger kScanMenuRow = 1;
constexpr NSInteger kHomeMenuRow = 2;

// Lets a field arrive as text or as a number; null, arrays and dictionaries give an empty text
// instead of a printed structure.
std::string textOf(const Value& value) {
    return value.isString() ? value.stringValue() : value.isNumber() ? value.description() : std::string();
}

std::shared_ptr<UIView> emptyView(CGFloat height) {
    auto view = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 1, height));
    view->setBackgroundColor(UIColor::clearColor());
    return view;
}

// Asked afresh at each use instead of being stored. Without an app delegate it is 0, which is not
// the mall mode, so no cart appears.
NSInteger shoppingMode() {
    const auto delegate = AppDelegate::sharedAppDelegate();
    return delegate ? delegate->goodsSourceType() : 0;
}

std::shared_ptr<UIWindow> applicationWindow() {
    const auto delegate = AppDelegate::sharedAppDelegate();
    return delegate ? delegate->window() : nullptr;
}

// A size the page's script reports; what is not a finite, non-negative number counts as 0, so a page
// cannot stretch or fold the header with NaN, infinity or a negative height.
CGFloat pageDimension(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtod reads the leading number and ignores the rest: "320px" gives 320. A text without a
    // number leaves end at begin and gives 0, and so do "nan", "inf" and "-5", which do parse but
    // fail the tests below.
    const double value = std::strtod(begin, &end);
    if (end == begin || !std::isfinite(value) || value < 0) return 0;
    return static_cast<CGFloat>(value);
}

// Schemes are compared in lower case, so "HTTPS" counts as well. A missing URL and schemes such as
// about: or data: do not.
bool isWebAddress(const std::optional<NSURL>& url) {
    if (!url) return false;
    const std::string scheme = NSString::lowercaseString(url->scheme());
    return scheme == "http" || scheme == "https";
}

void widen(UIView& view, CGFloat by) {
    CGRect frame = view.frame();
    frame.size.width += by;
    view.setFrame(frame);
}

}  // namespace

// Takes back what loadView() and viewDidLoad() handed out. observing_ is set in viewDidLoad(), so
// a screen whose view never loaded has no notification observer to remove. The web view loses its
// delegate before stopLoading(), so that the interrupted load has nobody here to report to.
BrandGoodsListViewController_iPhone::~BrandGoodsListViewController_iPhone() {
    if (observing_) NSNotificationCenter::defaultCenter().removeObserver(this);
    paging_.dropRequest();
    if (webView_) {
        webView_->scrollView()->removeObserver(this);
        webView_->setDelegate({});
        webView_->stopLoading();
        webView_->removeFromSuperview();
    }
    if (tableView_) {
        tableView_->setDelegate({});
        tableView_->setDataSource({});
    }
    if (searchTextField_) searchTextField_->setDelegate({});
    if (searchPromptView_) searchPromptView_->setDelegate({});
}

void BrandGoodsListViewController_iPhone::loadView() {
    BaseViewController_iPhone::loadView();
    const CGRect b = view()->bounds();
    const auto self = sharedAs<BrandGoodsListViewController_iPhone>();
    const std::weak_ptr<BrandGoodsListViewController_iPhone> weakSelf = self;

    // The header: the brand's picture with its round logo and name, the introduction page under it.
    headerView_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, b.size.width, kPictureHeight + 1));
    // The header is one point taller than the picture, which is just the room of the hidden web
    // view that starts below it with a height of 1.
    headerView_->setBackgroundColor(UIColor::clearColor());
    auto picture = make<UIImageView>(&UIImageView::initWithImage, UIImage::imageNamed("image_brand_bg"));
    picture->setFrame(CGRectMake(0, 0, b.size.width, kPictureHeight));
    headerView_->addSubview(picture);
    // Centred across the width: on a 320 point screen x is (320 - 50) / 2 = 135. It reaches from
    // 16 to 66, so the name label below starts at 74.
    logoImageView_ = make<KZImageView>(&UIView::initWithFrame, CGRectMake((b.size.width - kLogoSize) / 2, 16, kLogoSize, kLogoSize));
    logoImageView_->setBackgroundColor(UIColor::whiteColor());
    logoImageView_->layer()->setBorderWidth(1);
    logoImageView_->layer()->setBorderColor(StyleGuide_iPhone::highlightBackgroundColor());
    // A radius of half the side, 25 of 50, turns the square into a circle; masksToBounds cuts the
    // picture to it.
    logoImageView_->layer()->setCornerRadius(kLogoSize / 2);
    logoImageView_->layer()->setMasksToBounds(true);
    logoImageView_->setContentMode(UIViewContentMode::ScaleAspectFit);
    logoImageView_->setImage(UIImage::imageNamed("image_user_head_default"));
    headerView_->addSubview(logoImageView_);
    brandNameLabel_ = make<UILabel>(&UIView::initWithFrame, CGRectMake(8, CGRectGetMaxY(logoImageView_->frame()) + 8, b.size.width - 16, 20));
    brandNameLabel_->setBackgroundColor(UIColor::clearColor());
    brandNameLabel_->setFont(StyleGuide_iPhone::normalFontStyle());
    brandNameLabel_->setTextColor(UIColor::whiteColor());
    brandNameLabel_->setTextAlignment(NSTextAlignment::Center);
    headerView_->addSubview(brandNameLabel_);
    webView_ = make<UIWebView>(&UIWebView::initWithFrame, CGRectMake(0, kPictureHeight, b.size.width, 1));
    webView_->setHidden(true);
    // As tall as its page, it scrolls up and down with the table; a page wider than the phone moves
    // sideways under the finger, while an upright drag, which it cannot take, goes on to the table.
    webView_->scrollView()->setScrollsToTop(false);
    // The screen owns the web view, the table and the search views, so they all get weak pointers
    // back to it.
    webView_->setDelegate(std::weak_ptr<UIWebViewDelegate>(self));
    headerView_->addSubview(webView_);

    tableView_ = GoodsListPaging::makeTableView(b, std::weak_ptr<UITableViewDataSource>(self), std::weak_ptr<UITableViewDelegate>(self));
    // Keeps an empty table out of sight during the first load. handleReply() shows it with a
    // landed page, handleFailure() so that the user can retry.
    tableView_->setHidden(true);
    tableView_->registerClass<GoodsInfoTableViewCell_iPhone>(kCellIdentifier);
    tableView_->setTableHeaderView(headerView_);
    view()->addSubview(tableView_);

    // Has to exist before the paging callbacks are used, because the one for the key reads
    // sortBar_ without a test.
    sortBar_ = std::make_shared<GoodsSortBar>(
        b.size.width, GoodsSortBar::Style{UIColor::whiteColor(), StyleGuide_iPhone::normalFontStyle()}, weakSelf,
        [weakSelf](UIControl& sender) {
            if (const auto screen = weakSelf.lock()) screen->sortButtonAction(sender);
        });
    // paging_ starts loads through this callback. It holds the screen weakly, as the other
    // callbacks here do: a strong capture kept by the screen's own member would keep the screen
    // alive for good.
    paging_.setLoadPage([weakSelf] {
        if (const auto screen = weakSelf.lock()) screen->loadData();
    });
    // Gives paging_ the sort key its pages belong to, and a way to empty the list and show the
    // loading sign, so that goods of one order do not mix with those of another.
    paging_.setKeyOfPages(
        tableView_,
        [weakSelf] {
            const auto screen = weakSelf.lock();
            return screen ? screen->sortBar_->sortKey() : std::string();
        },
        [weakSelf] {
            if (const auto screen = weakSelf.lock()) {
                screen->goodsList_.removeAllObjects();
                screen->showLoading();
            }
        });

    auto field = GoodsSearchField::makeField(b.size.width, std::weak_ptr<UITextFieldDelegate>(self), weakSelf, [weakSelf](UIControl& sender) {
        if (const auto screen = weakSelf.lock()) screen->searchTextDidChanged(sender);
    });
    // Kept in a member because the field is outside the view tree until loadSearchItems() makes it
    // the title view.
    searchContainer_ = std::move(field.container);
    searchTextField_ = std::move(field.textField);

    // Made here but not added to the view; textFieldShouldBeginEditing() shows it. Its source type
    // is taken once, at this point.
    searchPromptView_ = make<SearchPromptView_iPhone>(&SearchPromptView_iPhone::initWithFrame, b);
    searchPromptView_->setGoodsSourceType(shoppingMode());
    searchPromptView_->setDelegate(std::weak_ptr<SearchPromptView_iPhoneDelegate>(self));
}

void BrandGoodsListViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    const auto self = sharedAs<BrandGoodsListViewController_iPhone>();
    const std::weak_ptr<BrandGoodsListViewController_iPhone> weakSelf = self;
    // Needs the name label from loadView(). The label has no name yet, so handleReply() sets the
    // bar's title once the brand is known.
    loadNavigationItems();
    showLoading();
    refreshData();
    setViewForScrollingToTop(tableView_);
    // Follows a page that changes its size after loading, as when pictures arrive late. Fitting
    // the header resizes the web view, which may report its size again; equal sizes are ignored,
    // which ends that round.
    webView_->scrollView()->addContentSizeObserver(self, [weakSelf](CGSize oldSize, CGSize newSize) {
        const auto screen = weakSelf.lock();
        if (screen && (oldSize.width != newSize.width || oldSize.height != newSize.height)) screen->contentSizeDidChange();
    });
    NSNotificationCenter::defaultCenter().addObserver(self, userShoppingCartDidChangeNotificationName, nullptr,
                                                      [weakSelf](const NSNotification&) {
                                                          if (const auto screen = weakSelf.lock()) screen->updateShoppingCartQuantity();
                                                      });
    // Tells the destructor that there is an observer to remove.
    observing_ = true;
    setKeyboardEventListenersEnabled(true);
}

void BrandGoodsListViewController_iPhone::viewDidAppear(bool animated) {
    BaseViewController_iPhone::viewDidAppear(animated);
    // The badge is brought up to date on each return to the screen, besides the updates through
    // the notification.
    if (shoppingMode() == kMallMode) updateShoppingCartQuantity();
}

// The navigation bar.

void BrandGoodsListViewController_iPhone::loadNavigationItems() {
    // Rebuilds the normal bar from nothing, so it can follow any state: the first load, the end of
    // editing or a cancelled search. It undoes everything loadSearchItems() sets.
    const auto item = navigationItem();
    item->setTitleView(nullptr);
    // The brand's name, once a reply has given one.
    item->setTitle(brandNameLabel_->text());
    const std::weak_ptr<BrandGoodsListViewController_iPhone> weakSelf = sharedAs<BrandGoodsListViewController_iPhone>();
    const std::weak_ptr<void> target = weak_from_this();
    auto back = Addition::backButtonWithTarget(target, [weakSelf](UIControl& sender) {
        // The screen has no back way of its own: the back item goes back a screen.
        const auto screen = weakSelf.lock();
        if (!screen || screen->backButtonAction(&sender)) return;
        if (const auto navigation = screen->navigationController()) navigation->popViewControllerAnimated(true);
    });
    // A missing back button gives an empty list, since a null item must not get into the bar.
    item->setLeftBarButtonItems(back ? std::vector<std::shared_ptr<UIBarButtonItem>>{back}
                                     : std::vector<std::shared_ptr<UIBarButtonItem>>{});
    std::vector<std::shared_ptr<UIBarButtonItem>> right;
    if (auto more = moreBarButtonItem()) right.push_back(more);
    if (shoppingMode() == kMallMode) {
        // The button takes its size from the picture, so without the picture there is no button.
        if (const auto image = UIImage::imageNamed("icon_nav_shopcar")) {
            auto cart = make<BadgeButton>(&BadgeButton::initWithFrame, CGRectMake(0, 0, image->size().width, image->size().height));
            cart->setImage(image, UIControlStateNormal);
            cart->setExclusiveTouch(true);
            cart->addTarget(target, [weakSelf](UIControl& sender) {
                if (const auto screen = weakSelf.lock()) screen->cartButtonAction(sender);
            }, UIControlEventTouchUpInside);
            // Has to come before the badge is placed, which reads the new width. A picture 24 wide
            // gives a button of 30 and a badge at x = 23; being 16 wide, it sticks out 9 points to
            // the right and 8 above.
            widen(*cart, kBarButtonWidening);
            cart->setBadgeRect(CGRectMake(cart->frame().size.width - 7, -8, 16, 16));
            right.push_back(Addition::barButtonItemWithCustomView(cart));
        }
    }
    item->setRightBarButtonItems(right, false);
    // The cart button is new and carries no count yet. The badge is looked up through the
    // navigation item, so this has to follow setRightBarButtonItems().
    if (shoppingMode() == kMallMode) updateShoppingCartQuantity();
}

// Puts the search field and a cancel button in place of the normal items. A touch on the search
// menu row runs it twice, once directly and once as editing begins; the second run sets the same
// things again. The width is taken from the view each time, so it fits the current bounds.
void BrandGoodsListViewController_iPhone::loadSearchItems() {
    const auto item = navigationItem();
    CGRect frame = searchContainer_->frame();
    frame.size.width = view()->bounds().size.width;
    searchContainer_->setFrame(frame);
    item->setLeftBarButtonItems({});
    item->setTitleView(searchContainer_);
    const std::weak_ptr<BrandGoodsListViewController_iPhone> weakSelf = sharedAs<BrandGoodsListViewController_iPhone>();
    auto cancel = Addition::barButtonItemWithTitle(NSLocalizedString("Cancel"), weak_from_this(), [weakSelf](UIControl& sender) {
        if (const auto screen = weakSelf.lock()) screen->cancelButtonAction(sender);
    });
    item->setRightBarButtonItems(cancel ? std::vector<std::shared_ptr<UIBarButtonItem>>{cancel}
                                        : std::vector<std::shared_ptr<UIBarButtonItem>>{},
                                 false);
}

void BrandGoodsListViewController_iPhone::updateShoppingCartQuantity() {
    if (isViewLoaded()) GoodsListCart::updateCartBadge(*navigationItem());
}

void BrandGoodsListViewController_iPhone::cartButtonAction(UIControl& /*sender*/) { GoodsListCart::openShoppingCart(*this); }

// Matches the three menu row constants at the top; a new row also needs its case in the two
// methods below.
NSInteger BrandGoodsListViewController_iPhone::numberOfRowsInPopoverView(PopoverView& /*popoverView*/) { return 3; }

// This menu has its own order, so its rows are translated to the base class's numbers before the
// base class draws them.
std::shared_ptr<UIView> BrandGoodsListViewController_iPhone::viewForRowAtIndex(PopoverView& popoverView, NSInteger row) {
    const NSInteger baseRow = row == kSearchMenuRow ? kRowSearch : row == kScanMenuRow ? kRowScan : kRowHome;
    return BaseViewController_iPhone::viewForRowAtIndex(popoverView, baseRow);
}

// Search is handled here. Scan and home go to the base class under its own row numbers, as the
// popover's numbers count for this menu alone.
void BrandGoodsListViewController_iPhone::didSelectRowAtIndex(PopoverView& popoverView, NSInteger row) {
    switch (row) {
        case kSearchMenuRow: searchButtonAction(nullptr); break;
        case kScanMenuRow: BaseViewController_iPhone::didSelectRowAtIndex(popoverView, kRowScan); break;
        case kHomeMenuRow: BaseViewController_iPhone::didSelectRowAtIndex(popoverView, kRowHome); break;
        default: break;
    }
}

bool BrandGoodsListViewController_iPhone::gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) {
    // While the search field is being edited, a pan such as a swipe back does not begin. Other
    // gestures are not held up.
    if (dynamic_cast<UIPanGestureRecognizer*>(&recognizer)) return !searchTextField_->isFirstResponder();
    return true;
}

// Requests.

void BrandGoodsListViewController_iPhone::refreshData() {
    // The page has to be reset before loadData() asks paging_ for it. goodsList_ is left alone
    // here: handleReply() empties it when page 0 lands, so a pull-down keeps the old goods on
    // screen in the meantime.
    paging_.resetPage();
    loadWebView();
    loadData();
}

void BrandGoodsListViewController_iPhone::loadData() {
    // The page number is fixed now and travels with the handlers, so a reply is treated as the
    // page it was asked for even if paging_ has moved on.
    const NSInteger page = paging_.beginLoading();
    const std::weak_ptr<BrandGoodsListViewController_iPhone> weakSelf = sharedAs<BrandGoodsListViewController_iPhone>();
    // Captured by both handlers, which keeps the HomeApi alive as long as they are.
    auto api = std::make_shared<HomeApi>();
    paging_.setRequest(api->brandGoodsList(
        brandId_, page, sortBar_->sortKey(),
        [weakSelf, api, page](const Value& reply) {
            if (const auto screen = weakSelf.lock()) screen->handleReply(page, reply);
        },
        [weakSelf, api, page](const NSError&) {
            if (const auto screen = weakSelf.lock()) screen->handleFailure(page);
        }));
}

void BrandGoodsListViewController_iPhone::handleReply(NSInteger page, const Value& reply) {
    paging_.forgetRequest();
    hideLoading();
    // A refusal keeps the goods already shown. The failure is noted before the reload, because the
    // section header asks paging_ for its state, and completeLoading() then ends the table's
    // loading sign for that page.
    if (reply["code"].integerValue() != 200) {
        paging_.pageDidFail();
        tableView_->reloadData();
        GoodsListPaging::completeLoading(*tableView_, page);
        return;
    }
    // The header gone for the no-network state comes back with the goods.
    if (tableView_->tableHeaderView() != headerView_) tableView_->setTableHeaderView(headerView_);
    // A reply without brand data leaves the logo and name of an earlier one in place.
    const Value info = reply["brandinfo"];
    if (info.isDictionary() && info.count() > 0) {
        const auto logo = KZLibraries::utf8StringEncoding(textOf(info["brand_logo"]));
        logoImageView_->setImageWithURL(NSURL::URLWithString(logo.value_or(std::string())),
                                        UIImage::imageNamed("image_user_head_default"));
        brandNameLabel_->setText(textOf(info["brand_name"]));
        // The screen's own title is set only while it is empty, so one given by the opener stays.
        if (title().empty()) setTitle(textOf(info["brand_name"]));
        // During a search the bar belongs to the search field; loadNavigationItems() takes the
        // name from the label when editing ends.
        if (!searchTextField_->isFirstResponder()) navigationItem()->setTitle(brandNameLabel_->text());
    }
    // The first page replaces the goods, later ones add to them.
    if (page == 0) goodsList_.removeAllObjects();
    const Value goods = reply["goodses"];
    if (goods.isArray()) {
        // Only records can be shown and looked up.
        for (const Value& record : goods.allValues()) {
            if (record.isDictionary()) goodsList_.addObject(record);
        }
    }
    // Noted before the reload for the same reason as a failure: the section header depends on it.
    paging_.pageLanded(page);
    tableView_->reloadData();
    GoodsListPaging::completeLoading(*tableView_, page);
    const Value pagination = reply["pagination"];
    paging_.takePageIndex(pagination);
    // Without a pagination record the list counts as complete.
    const bool hasNext = pagination.isDictionary() && pagination["has_next"].integerValue() != 0;
    GoodsListPaging::setHasNextPage(*tableView_, hasNext);
    // An empty list gets no "no more" footer.
    if (!hasNext && hasGoods()) tableView_->setTableFooterView(noMoreView());
    // Ends the loading state after the rows, the page index and the next-page flag are in place,
    // so it covers the whole update.
    paging_.endLoading();
    tableView_->setHidden(false);
}

void BrandGoodsListViewController_iPhone::handleFailure(NSInteger page) {
    paging_.forgetRequest();
    hideLoading();
    // Before the reload, which draws the section header and footer from this state.
    paging_.pageDidFail();
    tableView_->reloadData();
    // Offline with nothing to show: the no-network state takes the whole page.
    if (isOffline() && !hasGoods()) tableView_->setTableHeaderView(emptyView(0.01));
    GoodsListPaging::completeLoading(*tableView_, page);
    // A first load that failed would otherwise leave a blank page: the table carries the way to retry.
    tableView_->setHidden(false);
}

// A missing app delegate counts as offline too.
bool BrandGoodsListViewController_iPhone::isOffline() const {
    const auto delegate = AppDelegate::sharedAppDelegate();
    return !delegate || delegate->networkStatus() == 0;
}

// The introduction page.

void BrandGoodsListViewController_iPhone::loadWebView() {
    // Ends a load still under way, so a refresh does not leave two loads of the page competing.
    if (webView_->isLoading()) webView_->stopLoading();
    // The store's id goes into the query: for 42 the address ends in storeId=42. The cast makes
    // the argument fit %lld whatever integer type the id has.
    const std::string url = Settings::shared().string("web_site_base_url") +
                            NSString::stringWithFormat("/bbc/app.html?storeId=%lld", static_cast<long long>(storeId_));
    NSURLRequest request(NSURL::URLWithString(url), NSURLRequestUseProtocolCachePolicy, kRequestTimeout);
    // The common headers and the registered agent carry the session: only the service's own hosts get them.
    if (BaseModel::isServiceURL(url)) request.setAllHTTPHeaderFields(BaseModel::commonHeaderFields());
    else request.setValue(UIWebView::defaultUserAgent(), "User-Agent");
    webView_->loadRequest(request);
}

std::optional<bool> BrandGoodsListViewController_iPhone::shouldStartLoadWithRequest(UIWebView& webView, const NSURLRequest& request,
                                                                                   UIWebViewNavigationType /*navigationType*/) {
    // The app's common rules for web pages come first; what they refuse is not loaded, whatever
    // its host.
    if (!WebViewController_iPhone::shouldStartLoadWithRequest(request)) return false;
    // A page reached from the page would go out with the registered agent, token and all: one off the
    // service's hosts goes out again with the plain agent.
    if (isWebAddress(request.URL()) && !request.valueForHTTPHeaderField("User-Agent") &&
        !BaseModel::isServiceURL(request.URL()->absoluteString())) {
        // Loading the copy brings it through this method again. It then carries a User-Agent
        // header, fails the test above and is let through, so there is no endless round. Returning
        // false drops the original request.
        NSURLRequest plain = request;
        plain.setValue(UIWebView::defaultUserAgent(), "User-Agent");
        webView.loadRequest(plain);
        return false;
    }
    return true;
}

void BrandGoodsListViewController_iPhone::webViewDidFinishLoad(UIWebView& webView) {
    // A page with frames can report several finishes; only the one after which nothing is loading
    // is measured.
    if (webView.isLoading()) return;
    const CGFloat width = pageDimension(webView.stringByEvaluatingJavaScriptFromString("document.body.scrollWidth "));
    const CGFloat height = pageDimension(webView.stringByEvaluatingJavaScriptFromString("document.body.scrollHeight "));
    // Setting the size can itself run contentSizeDidChange() through the observer. The fit below
    // comes afterwards, so the height measured here has the last word.
    webView.scrollView()->setContentSize(CGSizeMake(width, height));
    // A height of 1 may be no more than the web view's own starting height, so it counts as no
    // page.
    fitHeaderToPage(height, height > 1);
    tableView_->reloadData();
    webView_->setHidden(false);
}

void BrandGoodsListViewController_iPhone::contentSizeDidChange() {
    // Measures the body's own box, where webViewDidFinishLoad() takes the scroll height; here any
    // height above 0 counts as a page.
    const CGFloat height = pageDimension(webView_->stringByEvaluatingJavaScriptFromString("document.body.offsetHeight"));
    fitHeaderToPage(height, height > 0);
}

void BrandGoodsListViewController_iPhone::fitHeaderToPage(CGFloat pageHeight, bool hasHeight) {
    // The header has gone for the no-network state: nothing to fit.
    if (tableView_->tableHeaderView() != headerView_) return;
    CGRect frame = webView_->frame();
    frame.size.height = pageHeight;
    webView_->setFrame(frame);
    CGRect header = headerView_->frame();
    // The header ends 8 points below a page and 1 point below an empty one. A page of 300 gives
    // the picture's height + 308; a page of 0 gives the picture's height + 1, the size the header
    // started with.
    header.size.height = CGRectGetMaxY(frame) + (hasHeight ? 8 : 1);
    headerView_->setFrame(header);
    // A table takes the height of its header when the header is assigned. Changing the frame alone
    // would leave the rows where they were, so the same view is set again.
    tableView_->setTableHeaderView(headerView_);
}

// Sorting and goods.

void BrandGoodsListViewController_iPhone::sortButtonAction(UIControl& sender) {
    // The sort bar tells whether the touch calls for a new load; that load starts over at the
    // first page with the new key.
    if (sortBar_->sortButtonTouched(sender)) refreshData();
}

void BrandGoodsListViewController_iPhone::changePriceSortButtonStatus() { sortBar_->changePriceSortButtonStatus(); }

void BrandGoodsListViewController_iPhone::didSelectGoodsWithData(GoodsInfoTableViewCell_iPhone& /*cell*/, const Value& goodsData) {
    GoodsTileActions::openGoodsDetail(*this, goodsData);
}

void BrandGoodsListViewController_iPhone::addToCartButtonAction(UIControl& sender) {
    // The sheet gets the whole list and the button's tag, so the goods are found by tag and not
    // through the cell.
    GoodsTileActions::showAddToCartSheet(*this, goodsList_, sender.tag());
}

// Search.

void BrandGoodsListViewController_iPhone::searchButtonAction(UIControl* /*sender*/) {
    // The field has to be in the bar first: a view outside a window cannot become first responder.
    loadSearchItems();
    searchTextField_->becomeFirstResponder();
}

// Giving up the focus ends editing, which already restores the bar and removes the prompt. The
// items are loaded once more for the case that the field was not being edited.
void BrandGoodsListViewController_iPhone::cancelButtonAction(UIControl& /*sender*/) {
    searchTextField_->resignFirstResponder();
    searchTextField_->setText("");
    loadNavigationItems();
}

std::string BrandGoodsListViewController_iPhone::trimmedSearchText() const { return KZLibraries::trim(searchTextField_->text()); }

bool BrandGoodsListViewController_iPhone::textFieldShouldBeginEditing(UITextField& /*textField*/) {
    loadSearchItems();
    // The prompt opens with what the field holds, so text left there gets its suggestions at once.
    GoodsSearchField::showPrompt(*view(), searchPromptView_, trimmedSearchText());
    return true;
}

void BrandGoodsListViewController_iPhone::searchTextDidChanged(UIControl& /*sender*/) {
    // An input method is still composing, as with "ni" typed before a character is picked. Such
    // half-finished text is not passed on as a keyword.
    if (searchTextField_->markedTextRange()) return;
    if (searchPromptView_->superview()) searchPromptView_->setKeyword(trimmedSearchText());
}

bool BrandGoodsListViewController_iPhone::textFieldShouldClear(UITextField& /*textField*/) {
    // The clear button empties the field after this returns, so the prompt is told about the empty
    // keyword directly.
    searchPromptView_->setKeyword("");
    return true;
}

bool BrandGoodsListViewController_iPhone::textFieldShouldReturn(UITextField& textField) {
    if (&textField != searchTextField_.get()) return false;
    // Trimmed again below, because taking out slashes can leave blanks: "/ /" becomes a single
    // blank and starts no search.
    const std::string keyword = GoodsSearchField::withoutSlashes(trimmedSearchText());
    // Slashes and blanks alone are no keyword.
    if (!KZLibraries::trim(keyword).empty()) {
        // Ends editing first, so the normal bar is back and the prompt is gone before the search
        // opens.
        searchTextField_->resignFirstResponder();
        searchWithKeyword(keyword);
        AnalyticsClient::event("EVENT_SEARCH_GOODS");
    }
    return false;
}

// Editing can end by return, cancel or a chosen suggestion; the clean-up sits here so that all of
// them pass through it.
void BrandGoodsListViewController_iPhone::textFieldDidEndEditing(UITextField& /*textField*/) {
    loadNavigationItems();
    removeSearchPrompt();
}

void BrandGoodsListViewController_iPhone::removeSearchPrompt() { GoodsSearchField::dismissPrompt(searchPromptView_); }

void BrandGoodsListViewController_iPhone::searchPromptViewDidSelect(SearchPromptView_iPhone& searchPromptView) {
    const std::string keyword = GoodsSearchField::withoutSlashes(searchPromptView.keyword());
    // A word of slashes alone is no keyword.
    if (!KZLibraries::trim(keyword).empty()) searchWithKeyword(keyword);
    // Runs for a rejected word too, so a touch on a suggestion closes the keyboard either way.
    searchTextField_->resignFirstResponder();
}

void BrandGoodsListViewController_iPhone::searchWithKeyword(const std::string& keyword) {
    GoodsSearchField::searchWithKeyword(*this, keyword, std::nullopt, shoppingMode());
    // Cleared after the search has its keyword, so the field is empty when the user comes back.
    searchTextField_->setText("");
}

// Serves showing and hiding alike. Both pass the keyboard's final frame, so the prompt shrinks
// above the keyboard and grows back with the same timing and curve.
void BrandGoodsListViewController_iPhone::resizeSearchPrompt(CGRect keyboardFrame, double duration, NSInteger curve) {
    GoodsSearchField::fitPromptAboveKeyboard(*view(), searchPromptView_, keyboardFrame, applicationWindow(), duration, curve);
}

void BrandGoodsListViewController_iPhone::keyboardWillShowFromRect(CGRect /*fromRect*/, CGRect toRect, double duration, NSInteger curve) {
    resizeSearchPrompt(toRect, duration, curve);
}

void BrandGoodsListViewController_iPhone::keyboardWillHideFromRect(CGRect /*fromRect*/, CGRect toRect, double duration, NSInteger curve) {
    resizeSearchPrompt(toRect, duration, curve);
}

// Table.

NSInteger BrandGoodsListViewController_iPhone::numberOfRowsInSection(UITableView&, NSInteger) {
    // Two goods share a row and an odd last one gets its own: 5 goods make (5 + 1) / 2 = 3 rows,
    // none make 0.
    return static_cast<NSInteger>((goodsList_.count() + 1) / 2);
}

std::shared_ptr<UITableViewCell> BrandGoodsListViewController_iPhone::cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    // loadView() registered the cell class under this identifier, so there is no branch here that
    // makes a cell by hand.
    auto cell = std::dynamic_pointer_cast<GoodsInfoTableViewCell_iPhone>(tableView.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) return cell;
    const auto self = sharedAs<BrandGoodsListViewController_iPhone>();
    const std::weak_ptr<BrandGoodsListViewController_iPhone> weakSelf = self;
    cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    cell->setDelegate(std::weak_ptr<GoodsInfoTableViewCell_iPhoneDelegate>(self));
    // The row's first goods sit at twice its number: row 2 shows records 4 and 5. A negative row
    // is raised to 0 before the cast, which would otherwise turn it into a huge index.
    GoodsTileRow::showGoods({cell->leftGoodsView(), cell->rightGoodsView()}, goodsList_,
                            static_cast<NSUInteger>(std::max<NSInteger>(indexPath.row(), 0)) * 2, weakSelf, [weakSelf](UIControl& sender) {
                                if (const auto screen = weakSelf.lock()) screen->addToCartButtonAction(sender);
                            });
    return cell;
}

std::optional<CGFloat> BrandGoodsListViewController_iPhone::heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath&) {
    // At a width of 320 this is (320 - 24) / 2 + 85 + 8 = 148 + 93 = 241; the first part grows
    // with the screen, the rest is fixed.
    return (tableView.bounds().size.width - 24) / 2 + 85 + 8;
}

// The sort bar heads the goods, and stays while another sort is asked and after its first page failed,
// to choose by again; the empty list offline offers to load again once that page has failed.
std::optional<CGFloat> BrandGoodsListViewController_iPhone::heightForHeaderInSection(UITableView&, NSInteger) {
    // The same condition picks the view below. Changed in one place only, the sort bar would lose
    // its room or leave a gap.
    return hasGoods() || paging_.isKeyChosenWithoutRows() ? kSortBarHeight : 0.01;
}

std::shared_ptr<UIView> BrandGoodsListViewController_iPhone::viewForHeaderInSection(UITableView&, NSInteger) {
    return hasGoods() || paging_.isKeyChosenWithoutRows() ? sortBar_->view() : emptyView(0.01);
}

std::optional<CGFloat> BrandGoodsListViewController_iPhone::heightForFooterInSection(UITableView&, NSInteger) {
    // The no-network view fills a whole screen and pairs with the view chosen below in the same
    // way.
    return showsNoNetwork() ? view()->bounds().size.height : 0.01;
}

std::shared_ptr<UIView> BrandGoodsListViewController_iPhone::viewForFooterInSection(UITableView&, NSInteger) {
    return showsNoNetwork() ? noNetworkView() : emptyView(0.01);
}

// The empty list offline offers to load again.
std::shared_ptr<UIView> BrandGoodsListViewController_iPhone::noNetworkView() {
    const std::weak_ptr<BrandGoodsListViewController_iPhone> weakSelf = sharedAs<BrandGoodsListViewController_iPhone>();
    return ListStateView::noNetworkView(view()->bounds().size, weakSelf, [weakSelf](UIControl&) {
        // Retrying runs the full refresh, so the introduction page is loaded again along with the
        // goods.
        if (const auto screen = weakSelf.lock()) screen->refreshData();
    });
}

// Scrolling.

void BrandGoodsListViewController_iPhone::scrollViewDidScroll(UIScrollView& scrollView) { paging_.scrollViewDidScroll(scrollView); }

void BrandGoodsListViewController_iPhone::scrollViewDidEndDragging(UIScrollView& scrollView, bool) { KZLibraries::detectDragging(scrollView); }

void BrandGoodsListViewController_iPhone::scrollViewDidRefresh(UIScrollView&) { refreshData(); }

// paging_ comes back through the callback set in loadView() to load the page.
void BrandGoodsListViewController_iPhone::scrollViewDidShowMore(UIScrollView&) { paging_.showMore(); }
