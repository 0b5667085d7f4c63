/*
 * Builds and fills the goods screen from two layers: a table of the goods under a picture banner,
 * and a details layer that starts where the table ends and holds the graphics page and the
 * parameters page. loadView makes the views; viewDidLoad attaches the observers and starts the
 * first load. refreshData then shows a record handed over in goodsInfo_ or asks GoodsApi for one,
 * and a usable record from either source reaches the views through refreshView, by way of
 * goodsDict_. load_ keeps requests from overlapping and tells endLoading when the goods must be
 * fetched again.
 */
#include "goods/GoodsDetailViewController_iPhone.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "KZLibraries/Additions/UIColor+KZLibraries.h"
#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "KZLibraries/KZBannerInfo.h"
#include "KZLibraries/KZBannerView.h"
#include "app/AppDelegate.h"
#include "KZLibraries/KZRequestOperation.h"
#include "KZLibraries/KZView.h"
#include "account/SessionRecord.h"
#include "common/ListStateView.h"
#include "common/ProgressHUD_iPhone.h"
#include "common/QuickDeliveryCartBar.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "common/UIImage+Addition.h"
#include "coupons/TakeCouponListView_iPhone.h"
#include "goods/GoodsApi.h"
#include "goods/GoodsDetailModuleView_iPhone.h"
#include "goods/GoodsDetailViewController_iPhone+Helpers.h"
#include "goods/GoodsSearchField.h"
#include "goods/GoodsInfoModel.h"
#include "goods/PreviewImageView_iPhone.h"
#include "goods/SearchPromptView_iPhone.h"
#include "orders/ShoppingCartNotifications.h"
#include "platform/clients/AnalyticsClient.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWebView.h"
#include "platform/foundation/NSBundle.h"

using namespace GoodsDetailHelpers;

namespace {

// The variable exists for its initializer, which registers the class under its name during static
// initialization. Nothing here reads the value, hence maybe_unused.
[[maybe_unused]] const bool registered =
    Class::registerClass<GoodsDetailViewController_iPhone>("GoodsDetailViewController_iPhone");

const std::string kSinaRequestDidFinishNotificationName = "sinaRequestDidFinishNotificationName";

// Stocks of the SKUs that have any, added up without running over.
int64_t stockOf(const Value& goods) {
    const Value skus = goods["sku"];
    int64_t total = 0;
    // A "sku" that is not an array fails the condition at once, so the stock is 0.
    for (NSUInteger i = 0; i < skus.count() && skus.isArray(); ++i) {
        const int64_t number = skus[i]["sku_num"].longLongValue();
        // Skipping negative numbers does more than ignore bad stock: it keeps total at 0 or above,
        // so the subtraction below cannot overflow.
        if (number <= 0) continue;
        // The room left is compared before adding, as signed overflow is undefined. With a total
        // of 5 and a number equal to the maximum, only the maximum less 5 is left, so the total
        // stays at the maximum.
        total = number > std::numeric_limits<int64_t>::max() - total ? std::numeric_limits<int64_t>::max()
                                                                      : total + number;
    }
    return total;
}

// The first pictures of the SKUs, in order, each once.
std::vector<std::string> bannerPictures(const Value& goods, std::size_t limit) {
    std::vector<std::string> urls;
    const Value skus = goods["sku"];
    if (!skus.isArray()) return urls;
    // Both loops stop at the limit. With a limit of 3 and SKUs holding a, b and then b, c, d, the
    // result is a, b, c: the second b is skipped and d is never reached.
    for (NSUInteger i = 0; i < skus.count() && urls.size() < limit; ++i) {
        const Value images = skus[i]["images"];
        if (!images.isArray()) continue;
        for (NSUInteger j = 0; j < images.count() && urls.size() < limit; ++j) {
            const std::string url = images[j].stringValue();
            if (url.empty() || std::find(urls.begin(), urls.end(), url) != urls.end()) continue;
            urls.push_back(url);
        }
    }
    return urls;
}

}  // namespace

GoodsDetailViewController_iPhone::~GoodsDetailViewController_iPhone() {
    // Cancels the delayed call that viewDidAppear sets up; both must name the same target, this.
    NSRunLoop::mainRunLoop().cancelPreviousPerformRequestsWithTarget(this);
    // observing_ goes up at the end of viewDidLoad, so a screen whose view was never loaded
    // removes nothing. The handlers hold a bare this and would be left dangling if they outlived
    // the screen. The cast picks the UIResponder base, whose address can differ from this in a
    // class with several bases.
    if (observing_) NSNotificationCenter::defaultCenter().removeObserver(static_cast<UIResponder*>(this));
    // The delegate is cleared before stopLoading, so that stopping a page cannot call back into a
    // screen being torn down. The pointers are null when loadView never ran.
    for (const auto& webView : {graphicsWebView_, parametersWebView_}) {
        if (!webView) continue;
        webView->setDelegate({});
        webView->stopLoading();
        webView->removeFromSuperview();
    }
    // The content size observer added in viewDidLoad also captures a bare this, so it has to go
    // before the members do.
    if (graphicsWebView_) graphicsWebView_->scrollView()->removeObserver(static_cast<UIResponder*>(this));
    cancelAreaRequest();
    if (bannerView_) {
        bannerView_->setDelegate({});
        bannerView_->setAutoScroll(false);
    }
    if (takeCouponListView_) takeCouponListView_->removeFromSuperview();
    if (previewImageView_) {
        previewImageView_->setDelegate({});
        previewImageView_->removeFromSuperview();
    }
    if (searchTextField_) searchTextField_->setDelegate({});
    if (searchPromptView_) searchPromptView_->setDelegate({});
    // Can be called without a check, because it acts only when progressShown_ says that the box is
    // this screen's.
    dismissProgress();
}

void GoodsDetailViewController_iPhone::init() { BaseViewController_iPhone::init(); }

// Loading the view: the goods layer, the details layer under it, the bottom bar and the search field.

void GoodsDetailViewController_iPhone::loadView() {
    BaseViewController_iPhone::loadView();
    const CGRect bounds = view()->bounds();
    buildGoodsLayer(bounds);
    buildDetailsLayer(bounds);

    // The bar is added last for a reason: the details layer begins at the same height, bounds less
    // kBottomBarHeight, and would cover the bar if it were added after it.
    toolBarView_ = make<KZView>(&KZView::initWithFrame,
                                CGRectMake(0, bounds.size.height - kBottomBarHeight, bounds.size.width, kBottomBarHeight));
    toolBarView_->setBackgroundColor(StyleGuide_iPhone::themeBackgroundColor());
    toolBarView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    view()->addSubview(toolBarView_);

    // The quick-delivery mode shows the shared cart bar where the bottom bar would be; the details
    // wait for the first scroll.
    if (shoppingMode() == kQuickDeliveryMode) {
        toolBarView_->setHidden(true);
        // The top of the details layer lies where the bar is. With the bar hidden nothing would
        // cover that strip, so the layer is hidden along with it.
        containerView_->setHidden(true);
    }

    // The views made here belong to the screen, and a strong pointer in their callbacks would form
    // a cycle that keeps the screen from being destroyed.
    const std::weak_ptr<GoodsDetailViewController_iPhone> weakSelf = sharedAs<GoodsDetailViewController_iPhone>();
    auto field = GoodsSearchField::makeField(bounds.size.width, std::weak_ptr<UITextFieldDelegate>(weakSelf.lock()), weakSelf,
                                             [weakSelf](UIControl& sender) {
                                                 if (auto self = weakSelf.lock()) self->searchTextDidChanged(sender);
                                             });
    searchContainer_ = std::move(field.container);
    searchTextField_ = std::move(field.textField);

    searchPromptView_ = make<SearchPromptView_iPhone>(&SearchPromptView_iPhone::initWithFrame, bounds);
    searchPromptView_->setDelegate(std::weak_ptr<SearchPromptView_iPhoneDelegate>(weakSelf.lock()));
}

void GoodsDetailViewController_iPhone::buildGoodsLayer(CGRect bounds) {
    const CGFloat width = bounds.size.width;
    const auto self = sharedAs<GoodsDetailViewController_iPhone>();
    goodsTableView_ = make<UITableView>(&UITableView::initWithFrameStyle,
                                        CGRectMake(0, 0, width, bounds.size.height - kBottomBarHeight),
                                        UITableViewStyle::Plain);
    goodsTableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    goodsTableView_->setHidden(true);
    goodsTableView_->setShowsVerticalScrollIndicator(false);
    goodsTableView_->setDelegate(std::weak_ptr<UITableViewDelegate>(self));
    goodsTableView_->setDataSource(std::weak_ptr<UITableViewDataSource>(self));
    goodsTableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    KZLibraries::setShowMoreClass(*goodsTableView_, "PullUpToViewGraphicsView_iPhone");

    // Header and banner are squares as wide as the screen. The frame matters before
    // setTableHeaderView is called, as a table takes the height of its header from it.
    tableHeaderView_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, width, width));
    tableHeaderView_->setBackgroundColor(UIColor::clearColor());
    bannerView_ = make<KZBannerView>(&KZBannerView::initWithFrame, CGRectMake(0, 0, width, width));
    bannerView_->setBackgroundColor(UIColor::clearColor());
    bannerView_->setDelegate(std::weak_ptr<KZBannerViewDelegate>(self));
    bannerView_->setPageControlEnabled(false);
    bannerView_->setPageIndicatorImageName("icon_banner_default");
    bannerView_->setPageIndicatorHighlightedImageName("icon_banner_selected");
    bannerView_->setLoadFailedImageName("no_picture");
    bannerView_->setLoadFailedContentMode(UIViewContentMode::Center);
    tableHeaderView_->addSubview(bannerView_);
    // Half a point high, on the bottom edge of the square: at a width of 320 it covers 319.5 to
    // 320. It is added after the banner so that it is drawn over the pictures.
    auto line = make<UIView>(&UIView::initWithFrame, CGRectMake(0, width - 0.5, width, 0.5));
    line->setBackgroundColor(StyleGuide_iPhone::highlightBackgroundColor());
    tableHeaderView_->addSubview(line);
    goodsTableView_->setTableHeaderView(tableHeaderView_);
    view()->addSubview(goodsTableView_);
}

void GoodsDetailViewController_iPhone::buildDetailsLayer(CGRect bounds) {
    const CGFloat width = bounds.size.width;
    const CGFloat height = bounds.size.height - kBottomBarHeight;
    const auto self = sharedAs<GoodsDetailViewController_iPhone>();
    const std::weak_ptr<GoodsDetailViewController_iPhone> weakSelf = self;

    // Top and height are the same number, which puts the layer exactly one table height down. With
    // bounds 568 high and a bar of 50, say, the table covers 0 to 518 and the layer 518 to 1036,
    // out of sight until it is moved up.
    containerView_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, height, width, height));
    containerView_->setBackgroundColor(UIColor::clearColor());
    containerView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);

    menuBarView_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, width, kMenuBarHeight));
    menuBarView_->setBackgroundColor(UIColor::whiteColor());
    menuBarView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    for (const NSInteger tag : {kGraphicsMenuTag, kParametersMenuTag}) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        // The place of a button comes from its tag, so the two tags must be consecutive. At a
        // width of 320, index 0 starts at 0 and index 1 at 160.
        const NSInteger index = tag - kGraphicsMenuTag;
        button->setFrame(CGRectMake(width / 2 * static_cast<CGFloat>(index), 0, width / 2, kMenuBarHeight));
        button->setTag(tag);
        button->setTitle(NSLocalizedString(tag == kGraphicsMenuTag ? "GraphicDetails" : "ProductParameters"), UIControlStateNormal);
        button->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
        button->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
        button->setTitleColor(StyleGuide_iPhone::highlightedDarkTextColor(), UIControlStateHighlighted);
        button->setTitleColor(KZLibraries::colorWithHex(0xFD847C), UIControlStateSelected);
        // The graphics button starts out selected, which matches the parameters page being hidden
        // below.
        button->setSelected(tag == kGraphicsMenuTag);
        // Keeps both buttons from being pressed at the same time with two fingers.
        button->setExclusiveTouch(true);
        // The left half gives way on its right and the right half on its left, so the buttons keep
        // sharing the bar when its width changes.
        button->setAutoresizingMask(index == 0 ? UIViewAutoresizingFlexibleRightMargin | UIViewAutoresizingFlexibleWidth
                                               : UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleWidth);
        button->addTarget(
            weakSelf, [weakSelf](UIControl& sender) {
                if (auto screen = weakSelf.lock()) screen->menuButtonAction(sender);
            },
            UIControlEventTouchUpInside);
        menuBarView_->addSubview(button);
    }
    containerView_->addSubview(menuBarView_);

    const CGRect inner = CGRectMake(0, kMenuBarHeight, width, height - kMenuBarHeight);
    parametersWebView_ = make<UIWebView>(&UIWebView::initWithFrame, inner);
    parametersWebView_->setBackgroundColor(UIColor::clearColor());
    parametersWebView_->setHidden(true);
    parametersWebView_->setDelegate(std::weak_ptr<UIWebViewDelegate>(self));
    parametersWebView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    const auto& parametersScroll = parametersWebView_->scrollView();
    // A tap on the status bar scrolls to the top only when a single scroll view on screen accepts
    // it. The scroll views of this layer decline, which leaves the tap to the goods table.
    parametersScroll->setScrollsToTop(false);
    parametersScroll->setShowsVerticalScrollIndicator(false);
    // A short page must still be pulled down to leave the details.
    parametersScroll->setAlwaysBounceVertical(true);
    parametersScroll->setDelegate(std::weak_ptr<UIScrollViewDelegate>(self));
    KZLibraries::setRefreshClass(*parametersScroll, "PullDownGoodsDetails_iPhone");
    KZLibraries::setPullDownRefreshEnabled(*parametersScroll, true);
    containerView_->addSubview(parametersWebView_);

    detailsTableView_ = make<UITableView>(&UITableView::initWithFrameStyle, inner, UITableViewStyle::Plain);
    detailsTableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    detailsTableView_->setDelegate(std::weak_ptr<UITableViewDelegate>(self));
    detailsTableView_->setDataSource(std::weak_ptr<UITableViewDataSource>(self));
    detailsTableView_->setBackgroundColor(UIColor::clearColor());
    detailsTableView_->setTableFooterView(make<UIView>(&UIView::initWithFrame, CGRectZero));
    detailsTableView_->setShowsVerticalScrollIndicator(false);
    detailsTableView_->setScrollsToTop(false);
    detailsTableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    KZLibraries::setRefreshClass(*detailsTableView_, "PullDownGoodsDetails_iPhone");
    KZLibraries::setPullDownRefreshEnabled(*detailsTableView_, true);

    // The page height is unknown until it has loaded, so header and web view begin one point high.
    // The observer added in viewDidLoad measures the page and passes its height to
    // resizeGraphicsHeader.
    graphicsHeaderView_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, width, 1));
    graphicsHeaderView_->setBackgroundColor(UIColor::clearColor());
    graphicsWebView_ = make<UIWebView>(&UIWebView::initWithFrame, CGRectMake(0, 0, width, 1));
    graphicsWebView_->setBackgroundColor(UIColor::clearColor());
    graphicsWebView_->setDelegate(std::weak_ptr<UIWebViewDelegate>(self));
    // As tall as its page, it scrolls up and down with the table; a page wider than the phone moves
    // sideways under the finger, while an upright drag, which it cannot take, goes on to the table.
    graphicsWebView_->scrollView()->setScrollsToTop(false);
    graphicsWebView_->setHidden(true);
    graphicsHeaderView_->addSubview(graphicsWebView_);
    detailsTableView_->setTableHeaderView(graphicsHeaderView_);
    containerView_->addSubview(detailsTableView_);

    view()->addSubview(containerView_);
}

void GoodsDetailViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    setTitle(NSLocalizedString("GoodsDetail"));
    loadNavigationItems();
    setKeyboardEventListenersEnabled(true);
    setDistanceForScrollingToTop(-1000);

    // Runs whenever the content size of the page changes, as when a late picture arrives. The new
    // sizes are ignored and the height of the body is asked of the page itself; an answer that is
    // not a number reads as 0. The flag shuts out calls made during a resize, since a new frame
    // can change the content size again.
    graphicsWebView_->scrollView()->addContentSizeObserver(shared_from_this(), [this](CGSize, CGSize) {
        if (isResizingGraphics_ || !graphicsWebView_) return;
        resizeGraphicsHeader(NSString::doubleValue(graphicsWebView_->stringByEvaluatingJavaScriptFromString(
            "document.body.offsetHeight")));
    });

    // Must exist before refreshData: with a handed-over record, refreshData goes straight through
    // refreshView, which uses the model without a check.
    if (!infoModel_) infoModel_ = make<GoodsInfoModel>();
    showLoading();
    refreshData();

    auto& center = NSNotificationCenter::defaultCenter();
    center.addObserver(shared_from_this(), userShoppingCartDidChangeNotificationName, nullptr,
                       [this](const NSNotification& notification) { shoppingCartDidChange(notification); });
    center.addObserver(shared_from_this(), kSinaRequestDidFinishNotificationName, nullptr,
                       [this](const NSNotification& notification) { sinaRequestDidFinish(notification); });
    // The goods comes with what it is to the member (a favourite or not): a login asked for by this
    // screen's own buttons comes back to goods shown as to nobody, so it is asked for again; a scan's
    // record is never asked for and shows itself again.
    center.addObserver(shared_from_this(), applicationLoginStateDidChangeNotificationName, nullptr,
                       [this](const NSNotification&) {
                           // Told first, because refreshData returns at once while a load is
                           // running. The change is then remembered in load_, and endLoading asks
                           // again when that load is over.
                           load_.changed();
                           refreshData();
                       });
    observing_ = true;
}

void GoodsDetailViewController_iPhone::viewDidAppear(bool animated) {
    BaseViewController_iPhone::viewDidAppear(animated);
    if (goodsSourceType_ == kStoreGoods) {
        if (const auto bar = QuickDeliveryCartBar::shareShoppingCart()) bar->showWithAnimationBlock(nullptr);
        const std::weak_ptr<GoodsDetailViewController_iPhone> weakSelf = sharedAs<GoodsDetailViewController_iPhone>();
        // Moves the details layer a tenth of a second after the cart bar has been told to show.
        // The call is filed under this, so the destructor can cancel it, and it holds the screen
        // weakly besides.
        NSRunLoop::mainRunLoop().performAfterDelay(this, 0.1, [weakSelf] {
            if (const auto self = weakSelf.lock()) self->updateContainerViewTop(0);
        });
    } else {
        updateShoppingCartQuantity();
    }
    AnalyticsClient::event("EVENT_LOOK_GOOD_DETAIL");
}

void GoodsDetailViewController_iPhone::viewWillDisappear(bool animated) {
    BaseViewController_iPhone::viewWillDisappear(animated);
    if (goodsSourceType_ == kStoreGoods) {
        // This lambda may hold a bare this because it is run before the method returns, directly
        // or inside performWithoutAnimation. The block it gives to the bar can run later, so that
        // one holds the screen weakly.
        const auto hide = [this] {
            const auto bar = QuickDeliveryCartBar::shareShoppingCart();
            if (!bar) return;
            const std::weak_ptr<GoodsDetailViewController_iPhone> weakSelf = sharedAs<GoodsDetailViewController_iPhone>();
            bar->hideWithAnimationBlock([weakSelf] {
                if (const auto self = weakSelf.lock()) self->updateContainerViewTop(kBottomBarHeight);
            });
        };
        if (animated) {
            hide();
        } else {
            // Takes the same steps as the animated way, but the bar and the layer jump to their
            // places.
            UIView::performWithoutAnimation(hide);
        }
    }
    if (takeCouponListView_ && !takeCouponListView_->isHidden()) takeCouponListView_->dismiss();
}

void GoodsDetailViewController_iPhone::viewDidDisappear(bool animated) {
    BaseViewController_iPhone::viewDidDisappear(animated);
    // Popped: the preview lives on the shell's view and must not stay there without its screen.
    const auto navigation = navigationController();
    // A screen covered by a pushed one is still in the stack and keeps its preview; one that was
    // popped is not. Having no navigation controller counts as popped.
    const bool onStack = navigation && std::any_of(navigation->viewControllers().begin(), navigation->viewControllers().end(),
                                                   [this](const auto& screen) { return screen.get() == this; });
    if (!onStack && previewImageView_) previewImageView_->removeFromSuperview();
}

// Opening and loading.

std::pair<int64_t, std::string> GoodsDetailViewController_iPhone::member() {
    const auto delegate = AppDelegate::sharedAppDelegate();
    if (!delegate || !delegate->checkIsLoginAndShowLogin(false)) return {0, std::string()};
    return {SessionRecord::userId(), SessionRecord::accessToken()};
}

// Entry point for the first load, the retry button, a login change and endLoading. A record in
// goodsInfo_ always wins and is shown without a request. It is copied, so that changes made to
// goodsDict_ leave the record as it was handed over.
void GoodsDetailViewController_iPhone::refreshData() {
    if (load_.isRunning()) return;
    if (goodsInfo_) {
        goodsDict_ = goodsInfo_.mutableCopy();
        storeDict_ = storeInfo_ ? storeInfo_.mutableCopy() : Value();
        goodsId_ = goodsDict_["goods_id"].longLongValue();
        hideLoading();
        refreshView();
        return;
    }
    // The goods can be named by its own id or by source id, source and merchant together. With
    // goodsId_ 0, a source id of 7, a source and merchant 3 the request goes out; with merchant 0
    // it does not.
    if (goodsId_ < 1 && !(sourceId_ > 0 && !source_.empty() && merchantId_ > 0)) return;
    loadData();
}

void GoodsDetailViewController_iPhone::loadData() {
    // A begin() that succeeds must be matched by endLoading in both callbacks. If one left it out,
    // isRunning would stay true and refreshData would do nothing from then on.
    if (!load_.begin()) return;
    const auto [userId, accessToken] = member();
    const std::weak_ptr<GoodsDetailViewController_iPhone> weakSelf = sharedAs<GoodsDetailViewController_iPhone>();
    std::make_shared<GoodsApi>()->goodsDetail(
        userId, accessToken, goodsId_, sourceId_, source_.empty() ? std::nullopt : std::optional<std::string>(source_),
        merchantId_,
        [weakSelf](const Value& reply) {
            const auto self = weakSelf.lock();
            if (!self) return;
            // The goods as it is to nobody, come after a sign-in, is asked for again for the member.
            if (self->load_.isForSignedInMember()) self->showRecord(reply);
            self->endLoading();
        },
        [weakSelf](const NSError&) {
            const auto self = weakSelf.lock();
            if (!self) return;
            self->hideLoading();
            const auto delegate = AppDelegate::sharedAppDelegate();
            // The view with the retry button is for a phone without a network. Other failures only
            // take the loading sign away.
            if (delegate && delegate->networkStatus() == 0) self->showNoNetworkView();
            // Comes last because it may start the next load right away, after this failure has
            // been dealt with.
            self->endLoading();
        });
}

// end() has to come before refreshData, which refuses to work while the load counts as running.
void GoodsDetailViewController_iPhone::endLoading() {
    // A login that found the load running, or a load whose member has left, asks for the goods anew.
    if (load_.end()) refreshData();
}

void GoodsDetailViewController_iPhone::showRecord(const Value& reply) {
    if (reply["code"].integerValue() == 200) {
        const Value goods = reply["goods"];
        const Value store = reply["store_info"];
        // Anything but a dictionary becomes a null value. Its count is 0, so refreshView hides the
        // loading sign and stops before touching the views.
        goodsDict_ = goods.isDictionary() ? goods.mutableCopy() : Value();
        storeDict_ = store.isDictionary() ? store.mutableCopy() : Value();
        goodsId_ = goodsDict_["goods_id"].longLongValue();
        refreshView();
    } else {
        TipsHUD_iPhone::showWithTips(reply["message"].stringValue(), TipsHUD_iPhone::kTipsTypeError);
        hideLoading();
    }
    // Done for an error code as well: the service has answered, so the network is there.
    removeNoNetworkView();
}

// Fills the whole screen from goodsDict_ and can run repeatedly, for instance after a login. It
// needs the views from loadView and infoModel_ from viewDidLoad.
void GoodsDetailViewController_iPhone::refreshView() {
    hasMerchant_ = goodsDict_["merchant_info"].count() > 0;
    if (goodsDict_.count() == 0) {
        hideLoading();
        return;
    }
    // reloadData makes the table ask its data source anew, so the model takes in the goods first.
    infoModel_->packagingGoodsInfo(goodsDict_);
    goodsTableView_->reloadData();
    // Content shorter than the table, such as 400 points in 500, gets its footer adjusted. The
    // check needs the size that follows from the reload above.
    if (goodsTableView_->contentSize().height < goodsTableView_->bounds().size.height) updateTableViewFootView();

    stock_ = stockOf(goodsDict_);
    // These URLs feed the banner and are also what sharePicture searches, in the same order.
    bannerImageUrls_ = bannerPictures(goodsDict_, kMaximumBannerPictures);
    showBannerPictures();

    loadBottomItemsWithType(GoodsDetailModuleView_iPhone::goodsSource(goodsDict_["source"]));
    refreshButtonsStateForAreaInfo(Value());
    refreshFavoritesButtonStatus(goodsDict_["is_favorited"].boolValue());

    // On a repeated refresh the earlier page may still be loading, so it is stopped before the new
    // one is given. No base URL is passed, so relative links in the page do not resolve.
    graphicsWebView_->stopLoading();
    const Value detail = goodsDict_["detail"];
    if (detail.isString()) graphicsWebView_->loadHTMLString(detail.stringValue(), std::nullopt);
}

void GoodsDetailViewController_iPhone::showBannerPictures() {
    std::vector<std::shared_ptr<KZBannerInfo>> infos;
    for (const auto& url : bannerImageUrls_) {
        auto info = std::make_shared<KZBannerInfo>();
        info->setImageUrl(url);
        infos.push_back(std::move(info));
    }
    bannerView_->setDataSource(std::move(infos));
}

void GoodsDetailViewController_iPhone::showNoNetworkView() {
    // A second failure in a row finds the view by its tag and adds no other. removeNoNetworkView
    // looks for the same tag and takes away a single view, so there must not be two.
    if (view()->viewWithTag(kNoNetworkViewTag)) return;
    const std::weak_ptr<GoodsDetailViewController_iPhone> weakSelf = sharedAs<GoodsDetailViewController_iPhone>();
    auto noNetwork = ListStateView::noNetworkView(view()->bounds().size, weakSelf, [weakSelf](UIControl&) {
        if (const auto self = weakSelf.lock()) self->refreshData();
    });
    noNetwork->setTag(kNoNetworkViewTag);
    noNetwork->setBackgroundColor(StyleGuide_iPhone::themeBackgroundColor());
    noNetwork->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    view()->addSubview(noNetwork);
}

void GoodsDetailViewController_iPhone::removeNoNetworkView() {
    if (const auto noNetwork = view()->viewWithTag(kNoNetworkViewTag)) noNetwork->removeFromSuperview();
}

// The progress box is shared by the whole application: the screen takes down only the one it put up.

void GoodsDetailViewController_iPhone::showProgress() {
    ProgressHUD_iPhone::showWithTips(NSLocalizedString("OperatingPleaseWait"));
    progressShown_ = true;
}

// The flag is lowered on the way out, so a second call does nothing and cannot close a box that
// another screen has put up since.
void GoodsDetailViewController_iPhone::dismissProgress() {
    if (!progressShown_) return;
    progressShown_ = false;
    ProgressHUD_iPhone::dismissSharedHUD();
}
