/*
 * Shows a web page or an HTML text and lets the page shape the screen around it. viewDidLoad()
 * starts the load; once it finishes, the page's script variables give the title, the share data
 * and the places of the cart, share, search, scan and home actions. loadNavigationItems() turns
 * those places into bar buttons, a menu and the cart bar, and loadSearchItems() swaps them for the
 * search field until editing ends. A share remembers its target in shareIndex_, so that share()
 * can run again after a login.
 */
#include "common/WebViewController_iPhone.h"

#include <algorithm>

#include "KZLibraries/Additions/NSString+KZLibraries.h"
#include "KZLibraries/Additions/UIImage+KZLibraries.h"
#include "account/SessionRecord.h"
#include "app/AppDelegate.h"
#include "app/PageManager.h"
#include "common/BadgeButton.h"
#include "common/GoodsListScreen.h"
#include "common/PopoverView.h"
#include "common/ProgressHUD_iPhone.h"
#include "common/QuickDeliveryCartBar.h"
#include "common/ShareContentView_iPhone.h"
#include "common/ShareMessages.h"
#include "common/StoreHomeScreen.h"
#include "common/StoredTencentSession.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "common/UIBarButtonItem+Addition.h"
#include "common/UIButton+Addition.h"
#include "common/UIImage+Addition.h"
#include "goods/SearchHistoryDao.h"
#include "goods/SearchHistoryEntity.h"
#include "goods/SearchPromptView_iPhone.h"
#include "platform/clients/APIResponse.h"
#include "platform/clients/AnalyticsClient.h"
#include "platform/clients/QQApiNewsObject.h"
#include "platform/clients/TencentOAuth.h"
#include "platform/clients/WBAuthorizeRequest.h"
#include "platform/clients/WBHttpRequest.h"
#include "platform/clients/WBImageObject.h"
#include "platform/clients/WBMessageObject.h"
#include "platform/clients/WBSendMessageToWeiboRequest.h"
#include "platform/clients/WeiboSDK.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURLConnection.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/Settings.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UIPinchGestureRecognizer.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWebView.h"
#include "platform/uikit/UIWindow.h"
#include "service/BaseModel.h"

namespace {

// Runs at program start and makes the class available by its name; the value itself is never read.
[[maybe_unused]] const bool registered =
    Class::registerClass<WebViewController_iPhone>("WebViewController_iPhone");

const std::string kSinaRequestDidFinishNotificationName = "sinaRequestDidFinishNotificationName";
const std::string kShoppingCartDidChangeNotificationName = "userShoppingCartDidChangeNotificationName";

// The two values of goodsSourceType() told apart here: in mall mode the cart is a button with a
// badge or a menu row, in quick-delivery mode it is the bar at the bottom.
constexpr NSInteger kMallMode = 1;
constexpr NSInteger kQuickDeliveryMode = 2;
// Where the page wants an action: none, a row of the "more" menu, a bar button.
constexpr NSInteger kPositionMenu = 1;
constexpr NSInteger kPositionBar = 2;
constexpr CGFloat kBadgeInset = 7;
constexpr CGFloat kBadgeTop = -8;
constexpr CGFloat kBadgeSide = 16;
constexpr CGSize kShareThumbnailSize{100, 100};
constexpr double kThumbnailQuality = 0.3;
constexpr double kPreviewQuality = 0.5;
constexpr double kSharePictureTimeout = 45;

// Without an application delegate this is 0, which matches neither mode, so no form of the cart is
// shown.
NSInteger goodsSourceType() {
    const auto delegate = AppDelegate::sharedAppDelegate();
    return delegate ? delegate->goodsSourceType() : 0;
}

// nullptr when the delegate or the window is missing, or when the root is some other kind of
// controller; callers need a fallback.
std::shared_ptr<UITabBarController> tabBarShell() {
    const auto delegate = AppDelegate::sharedAppDelegate();
    const auto window = delegate ? delegate->window() : nullptr;
    return window ? std::dynamic_pointer_cast<UITabBarController>(window->rootViewController()) : nullptr;
}

std::shared_ptr<UIWindow> applicationWindow() {
    if (const auto delegate = AppDelegate::sharedAppDelegate(); delegate && delegate->window()) return delegate->window();
    return UIApplication::sharedApplication()->keyWindow();
}

bool isWebAddress(const std::optional<NSURL>& url) {
    if (!url) return false;
    // Schemes are case-insensitive, so "HTTPS" has to pass as well as "https".
    const std::string scheme = NSString::lowercaseString(url->scheme());
    return scheme == "http" || scheme == "https";
}

// Grows the view to the right with its origin kept; on a button this enlarges the area that takes
// touches.
void widen(UIView& view, CGFloat by) {
    CGRect frame = view.frame();
    frame.size.width += by;
    view.setFrame(frame);
}

std::string withoutSlashes(std::string text) {
    // Removes slashes everywhere, not just at the ends: "a/b/" becomes "ab".
    text.erase(std::remove(text.begin(), text.end(), '/'), text.end());
    return text;
}

// Milliseconds since 1970 as the search history writes them.
std::string millisecondsNow() {
    // "%f" writes six decimals, so 1.5 seconds after 1970 is "1500.000000".
    return NSString::stringWithFormat("%f", NSDate::date().timeIntervalSince1970 * 1000);
}

}  // namespace

WebViewController_iPhone::~WebViewController_iPhone() {
    // The notification blocks hold a plain `this`, so they must be gone before the object is.
    // shared_from_this() cannot be used in a destructor, hence the raw pointer to the base.
    // observing_ is set only at the end of viewDidLoad(), so a screen that never loaded its view
    // has nothing to remove.
    if (observing_) NSNotificationCenter::defaultCenter().removeObserver(static_cast<UIResponder*>(this));
    if (webView_) {
        // The view may outlive the screen in a snapshot or a pending turn of the run loop: it tells
        // nobody about the load it drops.
        webView_->setDelegate({});
        webView_->stopLoading();
    }
    if (searchTextField_) searchTextField_->setDelegate({});
    if (searchPromptView_) searchPromptView_->setDelegate({});
}

void WebViewController_iPhone::init() {
    BaseViewController_iPhone::init();
    // Swiping back is allowed unless someone turns it off; gestureRecognizerShouldBegin() reads
    // this.
    canSwipeToBack_ = true;
}

void WebViewController_iPhone::loadView() {
    BaseViewController_iPhone::loadView();
    const CGRect b = view()->bounds();
    // Held weakly in the field's action: the screen owns the field and the field keeps the action,
    // so a strong pointer there would keep both alive for good.
    const std::weak_ptr<WebViewController_iPhone> weakSelf = sharedAs<WebViewController_iPhone>();

    // Made here but not added to the view: loadSearchItems() puts this container into the
    // navigation bar as its title view when a search begins.
    searchContainer_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, b.size.width, kSearchContainerHeight));
    searchContainer_->setBackgroundColor(UIColor::clearColor());
    searchTextField_ = make<UITextField>(
        &UITextField::initWithFrame,
        CGRectMake(kSearchFieldInset, 0, b.size.width - 2 * kSearchFieldInset, kSearchContainerHeight));
    searchTextField_->setBackgroundColor(UIColor::whiteColor());
    searchTextField_->setBackground(Addition::resizeableImageNamed("eidt_bg"));
    searchTextField_->layer()->setCornerRadius(2);
    searchTextField_->setPlaceholder(NSLocalizedString("SearchPlaceholder"));
    searchTextField_->setFont(StyleGuide_iPhone::normalFontStyle());
    searchTextField_->setContentVerticalAlignment(UIControlContentVerticalAlignment::Center);
    searchTextField_->setDelegate(std::weak_ptr<UITextFieldDelegate>(sharedAs<WebViewController_iPhone>()));
    searchTextField_->setAutocapitalizationType(UITextAutocapitalizationType::None);
    searchTextField_->setAutocorrectionType(UITextAutocorrectionType::No);
    searchTextField_->setClearButtonMode(UITextFieldViewMode::WhileEditing);
    searchTextField_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    searchTextField_->setLeftView(make<UIImageView>(&UIImageView::initWithImage, UIImage::imageNamed("icon_nav_search")));
    searchTextField_->setLeftViewMode(UITextFieldViewMode::Always);
    searchTextField_->setReturnKeyType(UIReturnKeyType::Search);
    searchTextField_->addTarget(
        weakSelf, [weakSelf](UIControl& sender) {
            if (auto self = weakSelf.lock()) self->searchTextDidChanged(sender);
        },
        UIControlEventEditingChanged);
    searchContainer_->addSubview(searchTextField_);

    // Also made ahead and left out of the view; textFieldShouldBeginEditing() adds it and
    // removeSearchPrompt() takes it away.
    searchPromptView_ = make<SearchPromptView_iPhone>(&SearchPromptView_iPhone::initWithFrame, b);
    searchPromptView_->setGoodsSourceType(goodsSourceType());
    searchPromptView_->setDelegate(std::weak_ptr<SearchPromptView_iPhoneDelegate>(sharedAs<WebViewController_iPhone>()));

    webView_ = make<UIWebView>(&UIWebView::initWithFrame, b);
    webView_->setBackgroundColor(UIColor::clearColor());
    webView_->scrollView()->setScrollsToTop(true);
    webView_->setDelegate(std::weak_ptr<UIWebViewDelegate>(sharedAs<WebViewController_iPhone>()));
    webView_->setScalesPageToFit(true);
    webView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    view()->addSubview(webView_);
}

NSURLRequest WebViewController_iPhone::pageRequest(const std::string& url) const {
    // The local cache is bypassed, so opening the screen fetches the page anew.
    NSURLRequest request(NSURL::URLWithString(url), NSURLRequestReloadIgnoringLocalCacheData, kRequestTimeout);
    // The common headers and the registered agent carry the session: they go to the service's own
    // pages only.
    if (BaseModel::isServiceURL(url)) {
        request.setAllHTTPHeaderFields(BaseModel::commonHeaderFields());
    } else {
        // An agent named on the request takes the place of the registered one, which the web view
        // would send otherwise.
        request.setValue(UIWebView::defaultUserAgent(), "User-Agent");
    }
    return request;
}

void WebViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    // Shown before the load starts; webViewDidFinishLoad() and didFailLoadWithError() take it
    // down.
    showLoading();
    // An address wins over HTML text when both are set.
    if (!linkUrl_.empty()) {
        webView_->loadRequest(pageRequest(linkUrl_));
    } else if (!loadHTMLContent_.empty()) {
        // No base address is given, so relative links in the text have nothing to resolve against.
        webView_->loadHTMLString(loadHTMLContent_, std::nullopt);
    }
    setKeyboardEventListenersEnabled(true);

    auto& center = NSNotificationCenter::defaultCenter();
    // These blocks use `this` without holding the screen, which is why the destructor has to
    // remove the observer.
    center.addObserver(shared_from_this(), kSinaRequestDidFinishNotificationName, nullptr,
                       [this](const NSNotification& notification) { sinaRequestDidFinish(notification); });
    center.addObserver(shared_from_this(), kShoppingCartDidChangeNotificationName, nullptr,
                       [this](const NSNotification& notification) { shoppingCartDidChange(notification); });
    observing_ = true;
}

void WebViewController_iPhone::viewWillAppear(bool animated) { BaseViewController_iPhone::viewWillAppear(animated); }

void WebViewController_iPhone::viewDidAppear(bool animated) {
    BaseViewController_iPhone::viewDidAppear(animated);
    if (goodsSourceType() == kMallMode) updateShoppingCartQuantity();
    // Needed on every appearance and not just the first: viewWillDisappear() has hidden the cart
    // bar, and this call brings it back where the page wants it.
    loadNavigationItems();
}

void WebViewController_iPhone::viewWillDisappear(bool animated) {
    BaseViewController_iPhone::viewWillDisappear(animated);
    // The cart bar is reached through a static accessor and is not a subview made by this screen,
    // so it has to be hidden on leaving or it would stay over the next screen.
    hideCartBar();
}

void WebViewController_iPhone::didReceiveMemoryWarning() { BaseViewController_iPhone::didReceiveMemoryWarning(); }

void WebViewController_iPhone::setTitleString(const std::string& titleString) {
    // A title stored here also keeps webViewDidFinishLoad() from replacing it with the document's
    // own.
    titleString_ = titleString;
    setTitle(titleString);
}

// Where the screen sits.

bool WebViewController_iPhone::isPresented() const {
    // Inside a navigation controller it is the whole stack that gets presented, so the question
    // goes to the stack and not to this screen.
    if (const auto navigation = navigationController()) return navigation->presentingViewController() != nullptr;
    return presentingViewController() != nullptr;
}

bool WebViewController_iPhone::isRootOfStack() const {
    const auto navigation = navigationController();
    // A screen with no stack counts as a root too. closeScreen() relies on that: it pops only when
    // this is false, and so only when there is a navigation controller.
    return !navigation || navigation->viewControllers().empty() ||
           navigation->viewControllers().front().get() == static_cast<const UIViewController*>(this);
}

// A presented screen goes with its whole stack, a pushed one is popped, and an unpresented root
// stays, as there is nothing to go back to.
void WebViewController_iPhone::closeScreen(bool animated) {
    if (isPresented()) {
        if (const auto navigation = navigationController()) {
            navigation->dismissViewControllerAnimated(animated);
        } else {
            dismissViewControllerAnimated(animated);
        }
    } else if (!isRootOfStack()) {
        navigationController()->popViewControllerAnimated(animated);
    }
}

// The quick-delivery cart bar.

void WebViewController_iPhone::showCartBar() {
    const auto bar = QuickDeliveryCartBar::shareShoppingCart();
    if (!bar) return;
    const std::weak_ptr<WebViewController_iPhone> weakSelf = sharedAs<WebViewController_iPhone>();
    // The web view gives up kCartBarHeight at the bottom inside the bar's own animation block, so
    // the page's end is not hidden behind the bar. The block holds the screen weakly, since the
    // bar can outlive it.
    bar->showWithAnimationBlock([weakSelf] {
        const auto self = weakSelf.lock();
        if (!self || !self->webView_) return;
        CGRect frame = self->view()->bounds();
        frame.size.height -= kCartBarHeight;
        self->webView_->setFrame(frame);
    });
}

void WebViewController_iPhone::hideCartBar() {
    const auto bar = QuickDeliveryCartBar::shareShoppingCart();
    if (!bar) return;
    const std::weak_ptr<WebViewController_iPhone> weakSelf = sharedAs<WebViewController_iPhone>();
    bar->hideWithAnimationBlock([weakSelf] {
        const auto self = weakSelf.lock();
        // Undoes what showCartBar() did by giving the web view the full bounds again. This does no
        // harm when the bar was not showing.
        if (self && self->webView_) self->webView_->setFrame(self->view()->bounds());
    });
}

// The navigation bar.

void WebViewController_iPhone::readPagePositions() {
    // A variable the page does not define evaluates to an empty string, which reads as 0 and so
    // means no place for that action.
    const auto read = [this](const char* name) { return NSString::integerValue(webView_->stringByEvaluatingJavaScriptFromString(name)); };
    cartPos_ = read("cartPos");
    sharePos_ = read("sharePos");
    searchPos_ = read("searchPos");
    scanPos_ = read("scanPos");
    homePos_ = read("homePos");
    // Film pages get the share button in the bar whatever their script says, so this has to come
    // after the reads.
    if (isFilmPages_) sharePos_ = kPositionBar;
}

// Maps a position in the menu to the kRow constant behind it; the row count, the row views and the
// selection all go through it and so agree. With sharePos_ 1, homePos_ 1 and the rest 0 the rows
// are share and home, and a tap on position 1 means kRowHome. Scan and home have no bar button, so
// any value but 0 puts them in the menu.
std::vector<NSInteger> WebViewController_iPhone::menuRows() const {
    std::vector<NSInteger> rows;
    if (cartPos_ == kPositionMenu && goodsSourceType() == kMallMode) rows.push_back(kRowShoppingCart);
    if (sharePos_ == kPositionMenu) rows.push_back(kRowShare);
    if (searchPos_ == kPositionMenu) rows.push_back(kRowSearch);
    if (scanPos_ != 0) rows.push_back(kRowScan);
    if (homePos_ != 0) rows.push_back(kRowHome);
    return rows;
}

// Rebuilds both sides of the navigation bar and the cart bar from the current state, so it can be
// called again at any time after loadView(). The left side depends on how the screen was opened
// and on the web history, the right side on the page's variables.
void WebViewController_iPhone::loadNavigationItems() {
    const auto item = navigationItem();
    const std::weak_ptr<void> target = weak_from_this();
    const std::weak_ptr<WebViewController_iPhone> weakSelf = sharedAs<WebViewController_iPhone>();

    std::vector<std::shared_ptr<UIBarButtonItem>> left;
    const auto closeItem = [&] {
        return Addition::barButtonItemWithImageNamed("icon_nav_close", target, [weakSelf](UIControl& sender) {
            if (auto self = weakSelf.lock()) self->closeButtonAction(&sender);
        });
    };
    const auto backItem = [&] {
        return Addition::backButtonWithTarget(target, [weakSelf](UIControl& sender) {
            if (auto self = weakSelf.lock()) self->backButtonAction(&sender);
        });
    };
    // Presented screens can only be closed. A root shows a back button just while the page history
    // has something to go back to. A pushed screen has back at all times and adds close once there
    // is history, because back then steps through pages and close is the direct way out.
    if (isPresented()) {
        if (auto close = closeItem()) left.push_back(close);
    } else if (isRootOfStack()) {
        if (webView_->canGoBack()) {
            if (auto back = backItem()) left.push_back(back);
        }
    } else {
        if (auto back = backItem()) left.push_back(back);
        if (webView_->canGoBack()) {
            if (auto close = closeItem()) {
                if (close->customView()) widen(*close->customView(), kCloseButtonWidening);
                left.push_back(close);
            }
        }
    }
    item->setLeftBarButtonItems(left);
    // Takes the search field out of the bar again if loadSearchItems() had put it there.
    item->setTitleView(nullptr);

    readPagePositions();
    if (cartPos_ == 0 && sharePos_ == 0 && searchPos_ == 0 && scanPos_ == 0 && homePos_ == 0) {
        item->setRightBarButtonItems({}, false);
    } else {
        std::vector<std::shared_ptr<UIBarButtonItem>> right;
        if (cartPos_ == kPositionMenu || sharePos_ == kPositionMenu || searchPos_ == kPositionMenu || scanPos_ != 0 ||
            homePos_ != 0) {
            // Pushed first because the platform lays right items out from the outer edge inwards,
            // so the menu button ends up in the corner.
            if (auto more = moreBarButtonItem()) right.push_back(more);
        }
        bool hasCart = false;
        if (cartPos_ == kPositionBar && goodsSourceType() == kMallMode) {
            if (const auto image = UIImage::imageNamed("icon_nav_shopcar")) {
                auto cart = make<BadgeButton>(&BadgeButton::initWithFrame,
                                              CGRectMake(0, 0, image->size().width, image->size().height));
                cart->setImage(image, UIControlStateNormal);
                cart->setExclusiveTouch(true);
                cart->addTarget(
                    target, [weakSelf](UIControl& sender) {
                        if (auto self = weakSelf.lock()) self->cartButtonAction(sender);
                    },
                    UIControlEventTouchUpInside);
                widen(*cart, kBarButtonWidening);
                const CGFloat width = cart->frame().size.width;
                // Measured after the widening, so the badge sits at the final right edge: for a
                // button 40 wide it covers x 33 to 49 and y -8 to 8, overlapping the top right
                // corner.
                cart->setBadgeRect(CGRectMake(width - kBadgeInset, kBadgeTop, kBadgeSide, kBadgeSide));
                right.push_back(Addition::barButtonItemWithCustomView(cart));
                hasCart = true;
            }
        }
        const auto imageItem = [&](const std::string& name, std::function<void(WebViewController_iPhone&)> action) {
            auto button = Addition::buttonWithImageNamed(name, target, [weakSelf, action](UIControl&) {
                if (auto self = weakSelf.lock()) action(*self);
            });
            // Without the image the action gets no button at all, rather than a blank one.
            if (!button) return;
            widen(*button, kBarButtonWidening);
            right.push_back(Addition::barButtonItemWithCustomView(button));
        };
        if (sharePos_ == kPositionBar) imageItem("icon_nav_share", [](WebViewController_iPhone& self) { self.shareButtonAction(nullptr); });
        if (searchPos_ == kPositionBar) imageItem("icon_search", [](WebViewController_iPhone& self) { self.searchButtonAction(nullptr); });
        item->setRightBarButtonItems(right, false);
        // The badge button was just made and carries no count. The update searches the items of
        // the navigation bar, so it works only after they have been set above.
        if (hasCart) updateShoppingCartQuantity();
    }

    // The cart bar is left alone for a screen outside a navigation controller.
    if (!navigationController()) return;
    // In quick-delivery mode the bar stands in for both the button and the menu row, so any place
    // but 0 shows it.
    if (cartPos_ != 0 && goodsSourceType() == kQuickDeliveryMode) {
        showCartBar();
    } else {
        UIView::performWithoutAnimation([this] { hideCartBar(); });
    }
}

void WebViewController_iPhone::loadSearchItems() {
    const auto item = navigationItem();
    item->setLeftBarButtonItems({});
    // The container got its width when the view was loaded; the view may have another width by
    // now.
    CGRect frame = searchContainer_->frame();
    frame.size.width = view()->bounds().size.width;
    searchContainer_->setFrame(frame);
    item->setTitleView(searchContainer_);
    const std::weak_ptr<WebViewController_iPhone> weakSelf = sharedAs<WebViewController_iPhone>();
    auto cancel = Addition::barButtonItemWithTitle(NSLocalizedString("Cancel"), weak_from_this(), [weakSelf](UIControl& sender) {
        if (auto self = weakSelf.lock()) self->cancelButtonAction(sender);
    });
    item->setRightBarButtonItems(cancel ? std::vector<std::shared_ptr<UIBarButtonItem>>{cancel}
                                        : std::vector<std::shared_ptr<UIBarButtonItem>>{});
    // Search uses the whole height, so the cart bar goes without an animation;
    // loadNavigationItems() decides about it again when the search ends.
    UIView::performWithoutAnimation([this] { hideCartBar(); });
}

void WebViewController_iPhone::updateShoppingCartQuantity() {
    const auto delegate = AppDelegate::sharedAppDelegate();
    const long count = delegate ? static_cast<long>(delegate->cartNumInfo()["cart_num_mall"].integerValue()) : 0;
    // Finds the cart by its button type, since no pointer to it is kept. While the search field is
    // up the only right item is "Cancel", so nothing matches and nothing changes.
    for (const auto& item : navigationItem()->rightBarButtonItems()) {
        if (auto badge = std::dynamic_pointer_cast<BadgeButton>(item->customView())) {
            badge->setBadgeValue(NSString::stringWithFormat("%ld", count));
            return;
        }
    }
}

// Navigation buttons.

bool WebViewController_iPhone::backButtonAction(UIControl* sender) {
    view()->endEditing(true);
    if (sender && !isPresented() && webView_->canGoBack()) {
        // A load still under way is stopped first, so that it cannot replace the page being
        // returned to.
        webView_->stopLoading();
        webView_->goBack();
        // The step back can change canGoBack(), on which the left buttons depend.
        loadNavigationItems();
        return true;
    }
    closeScreen(sender != nullptr);
    return true;
}

void WebViewController_iPhone::closeButtonAction(UIControl* sender) {
    view()->endEditing(true);
    closeScreen(sender != nullptr);
}

void WebViewController_iPhone::cancelButtonAction(UIControl& /*sender*/) {
    // Giving up focus ends editing, and textFieldDidEndEditing() then restores the bar and fades
    // the prompt out. The call to loadNavigationItems() below also covers a field that had no
    // focus.
    searchTextField_->resignFirstResponder();
    searchTextField_->setText("");
    loadNavigationItems();
}

void WebViewController_iPhone::cartButtonAction(UIControl& /*sender*/) { runBaseMenuRow(kRowShoppingCart); }

void WebViewController_iPhone::runBaseMenuRow(NSInteger row) {
    // The base acts on the row alone; a popover is needed only to say which menu asked.
    const auto popover = popoverView() ? popoverView() : make<PopoverView>(&PopoverView::initWithFrame, CGRectZero);
    // Calls the base by name on purpose: this class's own override takes a menu position, while
    // `row` here is already a kRow constant.
    BaseViewController_iPhone::didSelectRowAtIndex(*popover, row);
}

void WebViewController_iPhone::searchButtonAction(UIControl* /*sender*/) {
    // The field has to be in the navigation bar before it can take focus, so the items are swapped
    // first.
    loadSearchItems();
    searchTextField_->becomeFirstResponder();
}

bool WebViewController_iPhone::gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) {
    // No swiping back while a search is being typed, or while it is turned off; gestures other
    // than pans are let through.
    if (dynamic_cast<UIPanGestureRecognizer*>(&recognizer))
        return !searchTextField_->isFirstResponder() && canSwipeToBack_;
    return true;
}

// The "more" menu.

NSInteger WebViewController_iPhone::numberOfRowsInPopoverView(PopoverView& /*popoverView*/) {
    return static_cast<NSInteger>(menuRows().size());
}

CGFloat WebViewController_iPhone::heightForRowAtIndex(PopoverView& /*popoverView*/, NSInteger /*row*/) {
    return kPopoverRowHeight;
}

std::shared_ptr<UIView> WebViewController_iPhone::viewForRowAtIndex(PopoverView& popoverView, NSInteger row) {
    const auto rows = menuRows();
    if (row >= 0 && static_cast<size_t>(row) < rows.size())
        return BaseViewController_iPhone::viewForRowAtIndex(popoverView, rows[static_cast<size_t>(row)]);
    // A position beyond the list still needs a view, so it gets a blank button of the usual row
    // height.
    auto empty = UIButton::buttonWithType(UIButtonType::Custom);
    empty->setFrame(CGRectMake(0, 0, popoverView.contentSize().width, kPopoverRowHeight));
    return empty;
}

void WebViewController_iPhone::popoverViewDidDismiss(PopoverView& /*popoverView*/) {}

void WebViewController_iPhone::didSelectRowAtIndex(PopoverView& popoverView, NSInteger row) {
    const auto rows = menuRows();
    if (row < 0 || static_cast<size_t>(row) >= rows.size()) return;
    switch (rows[static_cast<size_t>(row)]) {
        // Share and search are handled by this screen; the other rows go to the base with their
        // kRow constant in place of the menu position.
        case kRowShare: shareButtonAction(nullptr); break;
        case kRowSearch: searchButtonAction(nullptr); break;
        default: BaseViewController_iPhone::didSelectRowAtIndex(popoverView, rows[static_cast<size_t>(row)]); break;
    }
}

// The web view.

bool WebViewController_iPhone::shouldStartLoadWithRequest(const NSURLRequest& request) {
    const auto& router = PageManager::sharedManager();
    // The router recognises links that stand for something in the application. Such a link is
    // carried out there and the web view does not load it; without info the load goes on.
    const Value info = router->specialLinkInfoWithLink(request.URL());
    if (!info) return true;
    router->processSpecialLinkWithInfo(info);
    return false;
}

std::optional<bool> WebViewController_iPhone::shouldStartLoadWithRequest(UIWebView& webView, const NSURLRequest& request,
                                                                        UIWebViewNavigationType /*navigationType*/) {
    // The router is asked first, then the delegate. Only a definite false from the delegate stops
    // the load; no answer counts as consent.
    if (!shouldStartLoadWithRequest(request)) return false;
    if (const auto d = delegate()) {
        const std::string url = request.URL() ? request.URL()->absoluteString() : std::string();
        if (const auto answer = d->shouldStartLoadWithUrl(*this, url); answer && !*answer) return false;
    }
    // A page reached from a page keeps the registered agent, token and all, and one the service's
    // page redirects to keeps the service's headers: one off the service's hosts goes out again
    // without the session, with the plain agent.
    if (isWebAddress(request.URL()) && !BaseModel::isServiceURL(request.URL()->absoluteString())) {
        NSURLRequest plain = request;
        // A request that names no agent differs from the plain one too and counts as carrying the
        // session, because the web view would fill in the registered agent.
        bool carriesSession = request.valueForHTTPHeaderField("User-Agent") != UIWebView::defaultUserAgent();
        for (const std::string& field : request.allHTTPHeaderFields().allKeys()) {
            if (!NSString::hasPrefix(NSString::lowercaseString(field), "x-http-")) continue;
            // Removed from the copy while the loop walks the original's fields, so the keys do not
            // change underneath it.
            plain.setValue(std::nullopt, field);
            carriesSession = true;
        }
        // The request sent again comes through this method once more. By then it has the plain
        // agent and no "x-http-" field, so this test fails and the load goes on; without that, it
        // would be restarted endlessly.
        if (carriesSession) {
            plain.setValue(UIWebView::defaultUserAgent(), "User-Agent");
            webView.loadRequest(plain);
            return false;
        }
    }
    return true;
}

void WebViewController_iPhone::webViewDidStartLoad(UIWebView& /*webView*/) {}

void WebViewController_iPhone::webViewDidFinishLoad(UIWebView& webView) {
    hideLoading();
    // The platform reports the end of each frame's load, so the pinch is removed only once nothing
    // is loading any more.
    if (!webView.isLoading() && !zoomingEnabled_) {
        const auto& scrollView = webView.scrollView();
        for (const auto& recognizer : scrollView->gestureRecognizers()) {
            if (std::dynamic_pointer_cast<UIPinchGestureRecognizer>(recognizer)) {
                scrollView->removeGestureRecognizer(recognizer);
                // Stops right after the removal, which may have changed the list being walked.
                break;
            }
        }
    }
    if (titleString_.empty()) setTitle(webView.stringByEvaluatingJavaScriptFromString("document.title"));
    // Variables the page leaves out come back empty: sharePicture() then uses the built-in icon,
    // and the share goes out without a description.
    shareImageUrl_ = webView.stringByEvaluatingJavaScriptFromString("shareImageUrl");
    shareDescription_ = webView.stringByEvaluatingJavaScriptFromString("shareImageDesc");
    // The places of the buttons are script variables too, so they can be read only now that the
    // page has run; the delegate hears of the load after the bar is up to date.
    loadNavigationItems();
    if (const auto d = delegate()) d->webViewControllerDidLoadSuccess(*this);
}

void WebViewController_iPhone::didFailLoadWithError(UIWebView& /*webView*/, const NSError& error) {
    hideLoading();
    if (const auto d = delegate()) d->didFailLoadWithError(*this, error);
}

// Search.

std::string WebViewController_iPhone::trimmedSearchText() const { return KZLibraries::trim(searchTextField_->text()); }

bool WebViewController_iPhone::textFieldShouldBeginEditing(UITextField& /*textField*/) {
    loadSearchItems();
    searchPromptView_->refreshData();
    searchPromptView_->setKeyword(trimmedSearchText());
    // Made transparent before it is added, so that it fades in. The animation block sets the alpha
    // to 1 at once, and the end of an earlier fade-out checks just that before removing the view.
    searchPromptView_->setAlpha(0);
    view()->addSubview(searchPromptView_);
    const auto prompt = searchPromptView_;
    UIView::animateWithDuration(kSearchPromptFadeDuration, 0, UIViewAnimationOptionCurveEaseOut,
                                [prompt] { prompt->setAlpha(1); }, nullptr);
    return true;
}

void WebViewController_iPhone::searchTextDidChanged(UIControl& /*sender*/) {
    // Marked text is still being composed, as in pinyin input, and is no keyword yet; another
    // change follows once the characters are chosen.
    if (searchTextField_->markedTextRange()) return;
    if (searchPromptView_->superview()) searchPromptView_->setKeyword(trimmedSearchText());
}

bool WebViewController_iPhone::textFieldShouldClear(UITextField& /*textField*/) {
    // The field still holds its old text at this moment, so the empty keyword is passed directly.
    searchPromptView_->setKeyword("");
    return true;
}

bool WebViewController_iPhone::textFieldShouldReturn(UITextField& textField) {
    if (&textField != searchTextField_.get()) return false;
    // A keyword of slashes and blanks alone is no keyword.
    const std::string keyword = KZLibraries::trim(withoutSlashes(searchTextField_->text()));
    if (!keyword.empty()) {
        searchTextField_->resignFirstResponder();
        searchWithKeyword(keyword);
        AnalyticsClient::event("EVENT_SEARCH_GOODS");
    }
    return false;
}

void WebViewController_iPhone::textFieldDidEndEditing(UITextField& /*textField*/) {
    // Every way out of the search comes through here: "Cancel", the return key, a choice in the
    // prompt, or the view ending its editing.
    loadNavigationItems();
    removeSearchPrompt();
}

void WebViewController_iPhone::removeSearchPrompt() {
    const auto prompt = searchPromptView_;
    if (!prompt->superview()) return;
    const std::weak_ptr<SearchPromptView_iPhone> weakPrompt = prompt;
    UIView::animateWithDuration(
        kSearchPromptFadeDuration, 0, UIViewAnimationOptionCurveEaseIn, [prompt] { prompt->setAlpha(0); },
        [weakPrompt](bool) {
            // Unless editing began again meanwhile and brought it back.
            if (auto fading = weakPrompt.lock(); fading && fading->alpha() == 0) fading->removeFromSuperview();
        });
}

void WebViewController_iPhone::searchPromptViewDidSelect(SearchPromptView_iPhone& searchPromptView) {
    // The prompt's own keyword is used and not the field's text, since the chosen entry may differ
    // from what was typed.
    const std::string keyword = withoutSlashes(searchPromptView.keyword());
    searchWithKeyword(keyword);
    searchTextField_->resignFirstResponder();
}

// Stores the keyword in the search history, then pushes the goods list for it. The history entry
// is written even when no list can be opened.
void WebViewController_iPhone::searchWithKeyword(const std::string& keyword) {
    auto entry = std::make_shared<SearchHistoryEntity>();
    entry->setUserId(SessionRecord::userId());
    entry->setContent(keyword);
    entry->setDate(millisecondsNow());
    SearchHistoryDao::dao()->insertSearchHistory(entry);

    std::string storeCode;
    const auto navigation = navigationController();
    // Only quick delivery searches within one store. Its code comes from the first store home
    // found from the bottom of the stack; in mall mode, or without such a screen, it stays empty.
    if (goodsSourceType() == kQuickDeliveryMode && navigation) {
        for (const auto& screen : navigation->viewControllers()) {
            if (!screen->isKindOfClass("TavioViewController_iPhone")) continue;
            if (const auto* home = dynamic_cast<const StoreHomeScreen*>(screen.get())) storeCode = home->storeCode();
            break;
        }
    }
    // The list is made by class name and filled through the GoodsListScreen interface, so this
    // code does not depend on the concrete class. If the name is not registered, nothing is
    // pushed.
    const auto listClass = NSClassFromString("GoodsListViewController_iPhone");
    const auto list = listClass ? listClass->makeAs<UIViewController>() : nullptr;
    if (list && navigation) {
        if (auto* screen = dynamic_cast<GoodsListScreen*>(list.get())) {
            screen->setKeyword(keyword);
            screen->setStoreCode(storeCode);
            screen->setGoodsSourceType(goodsSourceType());
        }
        // Takes effect only when set before the push.
        list->setHidesBottomBarWhenPushed(true);
        navigation->pushViewController(list, true);
    }
    searchTextField_->setText("");
}

void WebViewController_iPhone::keyboardWillShowFromRect(CGRect /*fromRect*/, CGRect toRect, double duration,
                                                        NSInteger curve) {
    // The keyboard's rectangle is converted from the window to this view, since the prompt's frame
    // is in the view's coordinates.
    const CGRect keyboard = view()->convertRectFromView(toRect, applicationWindow());
    const auto prompt = searchPromptView_;
    // The prompt ends where the keyboard begins: with its top at 0 and the keyboard's at 300 it
    // gets 300. A keyboard above the prompt's top gives 0 and not a negative height.
    const CGFloat height = std::max<CGFloat>(keyboard.origin.y - prompt->frame().origin.y, 0);
    // The animation options keep the curve from bit 16 up, so curve 1 becomes 65536; with the same
    // curve and duration the prompt moves in step with the keyboard.
    UIView::animateWithDuration(duration, 0, static_cast<UIViewAnimationOptions>(curve) << 16, [prompt, height] {
        CGRect frame = prompt->frame();
        frame.size.height = height;
        prompt->setFrame(frame);
    }, nullptr);
}

void WebViewController_iPhone::keyboardWillHideFromRect(CGRect /*fromRect*/, CGRect /*toRect*/, double duration,
                                                        NSInteger curve) {
    const auto prompt = searchPromptView_;
    // With the keyboard gone the prompt reaches down to the bottom of the view again.
    const CGFloat height = std::max<CGFloat>(view()->bounds().size.height - prompt->frame().origin.y, 0);
    UIView::animateWithDuration(duration, 0, static_cast<UIViewAnimationOptions>(curve) << 16, [prompt, height] {
        CGRect frame = prompt->frame();
        frame.size.height = height;
        prompt->setFrame(frame);
    }, nullptr);
}

// Cart.

void WebViewController_iPhone::shoppingCartDidChange(const NSNotification& /*notification*/) {
    updateShoppingCartQuantity();
}

// Sharing.

void WebViewController_iPhone::shareButtonAction(UIControl* /*sender*/) {
    const auto shell = tabBarShell();
    // Shown over the tab bar controller's view when there is one, so that the sheet covers the
    // bars as well as the page.
    const auto host = shell ? shell->view() : applicationWindow();
    if (host) ShareContentView_iPhone::showOver(*host, std::weak_ptr<ShareContentView_iPhoneDelegate>(sharedAs<WebViewController_iPhone>()));
}

void WebViewController_iPhone::didSelectItemWithIndex(ShareContentView_iPhone& shareContentView, NSInteger index) {
    // Kept in a member because share() may run a second time from tencentDidLogin(), without a new
    // choice.
    shareIndex_ = index;
    shareContentView.dismiss();
    share();
}

void WebViewController_iPhone::makeTencentAuthIfNeeded() {
    // One client serves all shares of this screen; it also has to stay alive to report its login.
    if (tencentAuth_) return;
    tencentAuth_ = StoredTencentSession::makeClient(sharedAs<WebViewController_iPhone>());
}

std::shared_ptr<UIImage> WebViewController_iPhone::sharePicture() const {
    // The address is the page's: only web addresses are fetched, never a file of the phone.
    const auto address = KZLibraries::utf8StringEncoding(shareImageUrl_);
    const auto url = address ? NSURL::URLWithString(*address) : std::nullopt;
    std::shared_ptr<UIImage> picture;
    if (isWebAddress(url)) {
        const NSURLRequest request(url, NSURLRequestUseProtocolCachePolicy, kSharePictureTimeout);
        // The request is synchronous, so the caller goes on only when the picture has arrived or
        // the fetch has given up. A bad address, a failed fetch or data that is no image all end
        // at the built-in icon below.
        if (const auto data = NSURLConnection::sendSynchronousRequest(request, nullptr, nullptr))
            picture = UIImage::imageWithData(*data);
    }
    return picture ? picture : UIImage::imageNamed("share_icon");
}

void WebViewController_iPhone::share() {
    // A screen showing plain HTML text has no address to share.
    if (linkUrl_.empty()) return;
    if (shareIndex_ == ShareContentView_iPhone::QQFriends || shareIndex_ == ShareContentView_iPhone::TencentWeibo ||
        shareIndex_ == ShareContentView_iPhone::QZone)
        makeTencentAuthIfNeeded();

    const std::string title = this->title();
    const std::string text = shareDescription_;
    const auto picture = sharePicture();
    // Kept as a function so that only the targets that send a small picture pay for scaling and
    // compressing it.
    const auto thumbnail = [&] { return UIImageJPEGRepresentation(KZLibraries::imageFitInSize(picture, kShareThumbnailSize), kThumbnailQuality); };

    switch (shareIndex_) {
        case ShareContentView_iPhone::WechatFriends:
        case ShareContentView_iPhone::WechatFriendsCircle: {
            const bool friends = shareIndex_ == ShareContentView_iPhone::WechatFriends;
            ShareMessages::sendWechatPage(linkUrl_, title, text, thumbnail(), friends);
            AnalyticsClient::event(friends ? "EVENT_SHARE_LINKS_TO_WECHAT_FRIENDS"
                                           : "EVENT_SHARE_LINKS_TO_WECHAT_FRIENDS_CIRCLE");
            break;
        }
        case ShareContentView_iPhone::QQFriends:
        case ShareContentView_iPhone::QZone: {
            const bool friends = shareIndex_ == ShareContentView_iPhone::QQFriends;
            ShareMessages::sendQQNews(QQApiNewsObject::objectWithURL(linkUrl_, title, text, UIImageJPEGRepresentation(picture, kPreviewQuality)),
                                      friends);
            AnalyticsClient::event(friends ? "EVENT_SHARE_LINKS_TO_QQ_FRIENDS" : "EVENT_SHARE_LINKS_TO_QZONE");
            break;
        }
        case ShareContentView_iPhone::SinaWeibo: {
            // The address follows the description with nothing between them; only the title has
            // its own line.
            const std::string status = NSString::stringWithFormat("%@\n%@%@", title, text, linkUrl_);
            if (WeiboSDK::isWeiboAppInstalled()) {
                auto message = WBMessageObject::message();
                message->setText(status);
                auto image = WBImageObject::object();
                image->setImageData(thumbnail());
                message->setImageObject(image);
                WeiboSDK::sendRequest(WBSendMessageToWeiboRequest::requestWithMessage(message));
                // Marks this screen as the one waiting, so that sinaRequestDidFinish() takes the
                // answer.
                isSharing_ = true;
            } else {
                // Without the Weibo application the post goes over the web interface. Its content
                // is stored, because an authorisation may have to come first and is answered later
                // by notification.
                sinaShareInfo_ = Value::mutableDictionary({{"content", Value(status)}});
                if (!shareImageUrl_.empty()) sinaShareInfo_.setObject(Value(shareImageUrl_), "image");
                // No stored account yet: ask for authorisation and leave. sinaRequestDidFinish()
                // stores the token and posts what was kept above.
                if (!NSUserDefaults::standardUserDefaults()->persistentDomainForName("sina")) {
                    auto authorize = WBAuthorizeRequest::request();
                    authorize->setRedirectURI(Settings::shared().string("weibo_redirect_uri"));
                    authorize->setScope("all");
                    WeiboSDK::sendRequest(authorize);
                    isSharing_ = true;
                    return;
                }
                shareToSinaFromWBAPI();
            }
            AnalyticsClient::event("EVENT_SHARE_LINKS_TO_SINA_WEIBO");
            break;
        }
        default: break;
    }
}

void WebViewController_iPhone::shareToSinaFromWBAPI() {
    ProgressHUD_iPhone::showWithTips(NSLocalizedString("OperatingPleaseWait"));
    // Read from the defaults on each call, so a caller with a new token has to store it there
    // first.
    const Value sina = NSUserDefaults::standardUserDefaults()->persistentDomainForName("sina");
    const Value params = Value::mutableDictionary({
        {"source", Value(Settings::shared().string("weibo_app_key"))},
        {"access_token", Value(sina["access_token"].stringValue())},
        {"status", Value(sinaShareInfo_["content"].stringValue())},
        {"url", Value(sinaShareInfo_["image"].stringValue())},
        {"visible", Value("0")},
    });
    WBHttpRequest::requestWithURL(Settings::shared().string("weibo_open_api_base_url") + "/2/statuses/upload_url_text.json",
                                  "POST", params, DispatchQueue::main(),
                                  [](WBHttpRequest&, const Value&, const std::optional<NSError>& error) {
                                      ProgressHUD_iPhone::dismissSharedHUD();
                                      if (error) {
                                          TipsHUD_iPhone::showWithTips(NSLocalizedString("ShareFailed"), TipsHUD_iPhone::kTipsTypeError);
                                      } else {
                                          TipsHUD_iPhone::showWithTips(NSLocalizedString("ShareSucceed"), TipsHUD_iPhone::kTipsTypeSuccess);
                                      }
                                  });
    // The values are already in `params`. Emptying the store keeps a later authorisation answer
    // from posting the same content again.
    sinaShareInfo_ = Value();
}

void WebViewController_iPhone::sinaRequestDidFinish(const NSNotification& notification) {
    // Every loaded web screen observes this notification; the flag picks the one that asked, and
    // clearing it means one answer is taken for each request.
    if (!isSharing_) return;
    isSharing_ = false;
    const Value& result = notification.userInfo;
    const std::string method = result["method"].stringValue();
    const NSInteger code = result["code"].integerValue();
    if (method == "auth") {
        // Code 1 is success here. Any other code ends the authorisation without a tip, and with no
        // stored content there is nothing to post.
        if (code != 1 || !sinaShareInfo_) return;
        const auto defaults = NSUserDefaults::standardUserDefaults();
        // Stored before the post, because shareToSinaFromWBAPI() reads the token from this domain
        // and share() takes its presence as being authorised.
        defaults->setPersistentDomain(Value::dictionary({{"access_token", Value(result["access_token"].stringValue())},
                                                         {"open_id", Value(result["user_id"].stringValue())}}),
                                      "sina");
        defaults->synchronize();
        shareToSinaFromWBAPI();
    } else if (method == "send") {
        if (code == 1) {
            TipsHUD_iPhone::showWithTips(NSLocalizedString("ShareSucceed"), TipsHUD_iPhone::kTipsTypeSuccess);
        } else {
            TipsHUD_iPhone::showWithTips(NSLocalizedString("ShareFailed"), TipsHUD_iPhone::kTipsTypeError);
        }
    }
}

void WebViewController_iPhone::tencentDidLogin() {
    if (!isSharing_ || !tencentAuth_) return;
    // Cleared before share() runs again, so that a repeated login report does not repeat the
    // share.
    isSharing_ = false;
    const auto& auth = *tencentAuth_;
    // Without an expiry date 0 is used, stored as "0.000000".
    const double expiration = auth.expirationDate() ? auth.expirationDate()->timeIntervalSince1970 : 0;
    const auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setPersistentDomain(Value::dictionary({
                                      {"access_token", Value(auth.accessToken())},
                                      {"open_id", Value(auth.openId())},
                                      {"expiration_date", Value(NSString::stringWithFormat("%f", expiration))},
                                      {"local_app_id", Value(auth.localAppId())},
                                      {"redirect_uri", Value(auth.redirectURI())},
                                  }),
                                  "tencent");
    defaults->synchronize();
    // Starts the share over with the target still held in shareIndex_.
    share();
}

void WebViewController_iPhone::didResponse(NSInteger requestSequence, const APIResponse& response) {
    // The second argument is true just for an answer to the request numbered kRepeatShareSequence.
    ShareMessages::showQQAnswer(response, requestSequence == kRepeatShareSequence);
}
