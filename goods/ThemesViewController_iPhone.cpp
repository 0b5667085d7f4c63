#include "goods/ThemesViewController_iPhone.h"

#include <algorithm>
#include <cmath>

#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "KZLibraries/KZBannerInfo.h"
#include "KZLibraries/KZBannerView.h"
#include "KZLibraries/KZRequestOperation.h"
#include "app/AppDelegate.h"
#include "app/PageManager.h"
#include "common/BadgeButton.h"
#include "common/PopoverView.h"
#include "common/PullDownRefreshView_iPhone.h"
#include "common/QuickDeliveryCartBar.h"
#include "common/StyleGuide_iPhone.h"
#include "common/UIBarButtonItem+Addition.h"
#include "common/UIImage+Addition.h"
#include "goods/GoodsBlockInfoView_iPhone.h"
#include "goods/GoodsTileActions.h"
#include "goods/ThemesInfoTableViewCell_iPhone.h"
#include "home/HomeApi.h"
#include "orders/ShoppingCartNotifications.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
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
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIWindow.h"

namespace {

[[maybe_unused]] const bool registered = Class::registerClass<ThemesViewController_iPhone>("ThemesViewController_iPhone");

const std::string kCellIdentifier = "themesCellIdentifier";
constexpr CGFloat kSortButtonWidth = 60;
constexpr CGFloat kCartBarHeight = 50;
constexpr NSInteger kRowShoppingCart = 0;

std::string localized(const std::string& key) { return NSBundle::mainBundle()->localizedStringForKey(key, std::string()); }

std::string textOf(const Value& value) {
    return value.isString() ? value.stringValue() : value.isNumber() ? value.description() : std::string();
}

std::shared_ptr<UIView> emptyView(CGFloat height) {
    auto view = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 1, height));
    view->setBackgroundColor(UIColor::clearColor());
    return view;
}

std::string sortKey(NSInteger status) {
    static const char* const kKeys[] = {"sort_time_desc", "sort_time_asc",        "sort_price_desc",
                                        "sort_price_asc", "sort_totalsales_desc", "sort_totalsales_asc"};
    return status >= 0 && status <= 5 ? kKeys[status] : kKeys[4];
}

NSInteger applicationSourceType() {
    const auto delegate = AppDelegate::sharedAppDelegate();
    return delegate ? delegate->goodsSourceType() : 1;
}

}  // namespace

ThemesViewController_iPhone::~ThemesViewController_iPhone() {
    if (observing_) NSNotificationCenter::defaultCenter().removeObserver(this);
    dropRequest();
    if (tableView_) {
        tableView_->setDelegate({});
        tableView_->setDataSource({});
    }
    if (bannerView_) {
        bannerView_->setAutoScroll(false);
        bannerView_->setDelegate({});
    }
}

void ThemesViewController_iPhone::loadView() {
    BaseViewController_iPhone::loadView();
    const CGRect b = view()->bounds();
    const auto self = sharedAs<ThemesViewController_iPhone>();
    const std::weak_ptr<ThemesViewController_iPhone> weakSelf = self;

    tableView_ = make<UITableView>(&UITableView::initWithFrameStyle, b, UITableViewStyle::Plain);
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    tableView_->setBackgroundColor(UIColor::clearColor());
    tableView_->setAllowsSelection(false);
    tableView_->setDataSource(std::weak_ptr<UITableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<UITableViewDelegate>(self));
    tableView_->registerClass<ThemesInfoTableViewCell_iPhone>(kCellIdentifier);
    KZLibraries::setRefreshClass(*tableView_, PullDownRefreshView_iPhone::kClassName);
    KZLibraries::setNetworkRequiredToRefresh(*tableView_, true);
    KZLibraries::setPullDownRefreshEnabled(*tableView_, true);
    view()->addSubview(tableView_);

    bannerView_ = make<KZBannerView>(&UIView::initWithFrame, CGRectMake(0, 0, b.size.width, std::round(b.size.width * 0.4)));
    bannerView_->setPageIndicatorImageName("icon_banner_default");
    bannerView_->setPageIndicatorHighlightedImageName("icon_banner_selected");
    bannerView_->setLoadFailedImageName("no_picture");
    bannerView_->setLoadFailedContentMode(UIViewContentMode::Center);
    bannerView_->setPageControlEnabled(false);
    bannerView_->setDelegate(std::weak_ptr<KZBannerViewDelegate>(self));
    tableView_->setTableHeaderView(bannerView_);

    sortBar_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, b.size.width, kSortBarHeight));
    sortBar_->setBackgroundColor(StyleGuide_iPhone::themeBackgroundColor());
    sortBar_->layer()->setBorderWidth(0.5);
    sortBar_->layer()->setBorderColor(StyleGuide_iPhone::highlightBackgroundColor());
    const CGFloat gap = std::ceil((b.size.width - 180) / 4);
    CGFloat x = gap;
    const std::pair<const char*, NSInteger> titles[] = {{"Sales", kSalesButtonTag}, {"Newest", kNewestButtonTag}, {"Price", kPriceButtonTag}};
    for (const auto& [title, tag] : titles) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setTag(tag);
        button->setFrame(CGRectMake(x, 0, kSortButtonWidth, kSortBarHeight));
        button->setTitle(localized(title), UIControlStateNormal);
        button->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
        button->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
        button->setTitleColor(StyleGuide_iPhone::highlightedDarkTextColor(), UIControlStateHighlighted);
        button->setTitleColor(StyleGuide_iPhone::redTextColor(), UIControlStateSelected);
        button->setExclusiveTouch(true);
        button->addTarget(weakSelf, [weakSelf](UIControl& sender) {
            if (const auto screen = weakSelf.lock()) screen->sortButtonAction(sender);
        }, UIControlEventTouchUpInside);
        sortBar_->addSubview(button);
        x += kSortButtonWidth + gap;
        (tag == kSalesButtonTag ? salesButton_ : tag == kNewestButtonTag ? newestButton_ : priceButton_) = button;
    }
    priceButton_->setImage(UIImage::imageNamed("icon_triangle_default"), UIControlStateNormal);
    priceButton_->setTitleEdgeInsets(UIEdgeInsets{0, -10, 0, 10});
    priceButton_->setImageEdgeInsets(UIEdgeInsets{0, 35, 0, -35});
}

void ThemesViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    const auto self = sharedAs<ThemesViewController_iPhone>();
    const std::weak_ptr<ThemesViewController_iPhone> weakSelf = self;
    const auto item = navigationItem();
    item->setTitle(title().empty() ? localized("Themes") : title());
    auto back = Addition::backButtonWithTarget(weakSelf, [weakSelf](UIControl& sender) {
        if (const auto screen = weakSelf.lock()) screen->backButtonAction(&sender);
    });
    item->setLeftBarButtonItems(back ? std::vector<std::shared_ptr<UIBarButtonItem>>{back}
                                     : std::vector<std::shared_ptr<UIBarButtonItem>>{});
    if (applicationSourceType() == 1) {
        if (const auto image = UIImage::imageNamed("icon_nav_shopcar")) {
            auto cart = make<BadgeButton>(&BadgeButton::initWithFrame, CGRectMake(0, 0, image->size().width, image->size().height));
            cart->setImage(image, UIControlStateNormal);
            cart->setExclusiveTouch(true);
            cart->setBadgeRect(CGRectMake(cart->frame().size.width - 4, -8, 14, 14));
            cart->addTarget(weakSelf, [weakSelf](UIControl& sender) {
                if (const auto screen = weakSelf.lock()) screen->cartButtonAction(sender);
            }, UIControlEventTouchUpInside);
            item->setRightBarButtonItems({Addition::barButtonItemWithCustomView(cart)}, false);
            updateCartBadge();
        }
    }
    sortStatus_ = 4;
    salesButton_->setSelected(true);
    showLoading();
    refreshData();
    setViewForScrollingToTop(tableView_);
    NSNotificationCenter::defaultCenter().addObserver(self, userShoppingCartDidChangeNotificationName, nullptr,
                                                      [weakSelf](const NSNotification&) {
                                                          if (const auto screen = weakSelf.lock()) screen->updateCartBadge();
                                                      });
    observing_ = true;
}

void ThemesViewController_iPhone::viewDidAppear(bool animated) {
    BaseViewController_iPhone::viewDidAppear(animated);
    if (applicationSourceType() != 2) {
        updateCartBadge();
        return;
    }
    if (const auto bar = QuickDeliveryCartBar::shareShoppingCart()) {
        const std::weak_ptr<ThemesViewController_iPhone> weakSelf = sharedAs<ThemesViewController_iPhone>();
        bar->showWithAnimationBlock([weakSelf] {
            const auto screen = weakSelf.lock();
            if (!screen) return;
            CGRect frame = screen->view()->bounds();
            frame.size.height -= kCartBarHeight;
            screen->tableView_->setFrame(frame);
        });
    }
}

void ThemesViewController_iPhone::viewWillDisappear(bool animated) {
    BaseViewController_iPhone::viewWillDisappear(animated);
    if (applicationSourceType() != 2) return;
    if (const auto bar = QuickDeliveryCartBar::shareShoppingCart()) {
        const std::weak_ptr<ThemesViewController_iPhone> weakSelf = sharedAs<ThemesViewController_iPhone>();
        bar->hideWithAnimationBlock([weakSelf] {
            if (const auto screen = weakSelf.lock()) screen->tableView_->setFrame(screen->view()->bounds());
        });
    }
}

void ThemesViewController_iPhone::updateCartBadge() {
    if (applicationSourceType() != 1 || !isViewLoaded()) return;
    const auto delegate = AppDelegate::sharedAppDelegate();
    const long count = delegate ? static_cast<long>(delegate->cartNumInfo()["cart_num_mall"].integerValue()) : 0;
    for (const auto& item : navigationItem()->rightBarButtonItems()) {
        if (auto badge = std::dynamic_pointer_cast<BadgeButton>(item->customView())) {
            badge->setBadgeValue(NSString::stringWithFormat("%ld", count));
            return;
        }
    }
}

void ThemesViewController_iPhone::cartButtonAction(UIControl& /*sender*/) {
    // The base acts on the row alone; a popover is needed only to say which menu asked.
    const auto popover = popoverView() ? popoverView() : make<PopoverView>(&PopoverView::initWithFrame, CGRectZero);
    BaseViewController_iPhone::didSelectRowAtIndex(*popover, kRowShoppingCart);
}

// Requests.

void ThemesViewController_iPhone::dropRequest() {
    if (!requestOperation_) return;
    requestOperation_->setDelegate({});
    if (requestOperation_->isExecuting()) requestOperation_->cancel();
    requestOperation_.reset();
}

void ThemesViewController_iPhone::refreshData() {
    pageIndex_ = 0;
    loadData();
}

void ThemesViewController_iPhone::loadData() {
    dropRequest();
    isLoading_ = true;
    const NSInteger page = pageIndex_;
    const std::weak_ptr<ThemesViewController_iPhone> weakSelf = sharedAs<ThemesViewController_iPhone>();
    auto api = std::make_shared<HomeApi>();
    requestOperation_ = api->themesWithPageIndex(
        page, themeId_, sortKey(sortStatus_),
        [weakSelf, api, page](const Value& reply) {
            if (const auto screen = weakSelf.lock()) screen->handleReply(page, reply);
        },
        [weakSelf, api, page](const NSError&) {
            if (const auto screen = weakSelf.lock()) screen->handleFailure(page);
        });
}

void ThemesViewController_iPhone::handleReply(NSInteger page, const Value& reply) {
    hideLoading();
    if (page == 0) KZLibraries::refreshCompleted(*tableView_);
    else KZLibraries::showMoreCompleted(*tableView_);
    if (reply["code"].integerValue() != 200) {
        pageIndex_ = std::max<NSInteger>(pageIndex_ - 1, 0);
        isLoading_ = false;
        updateFooter();
        return;
    }
    bannerList_.clear();
    const Value banners = reply["banners"];
    if (banners.isArray()) {
        for (const Value& banner : banners.allValues()) {
            if (!banner.isDictionary()) continue;
            auto info = std::make_shared<KZBannerInfo>();
            if (banner["title"]) info->setTitleString(textOf(banner["title"]));
            if (banner["cover_url"]) info->setImageUrl(textOf(banner["cover_url"]));
            info->setIdString(std::to_string(banner["banner_id"].longLongValue()));
            info->setUserInfo(banner);
            bannerList_.push_back(std::move(info));
        }
    }
    bannerView_->setDataSource(bannerList_);
    tableView_->setTableHeaderView(bannerList_.empty() ? emptyView(0.01) : std::static_pointer_cast<UIView>(bannerView_));
    if (!themesList_) themesList_ = Value::mutableArray();
    if (page == 0) themesList_.removeAllObjects();
    const Value goods = reply["goodses"];
    if (goods.isArray()) themesList_.addObjectsFromArray(goods);
    const Value pagination = reply["pagination"];
    if (pagination.isDictionary() && pagination["page_index"]) pageIndex_ = std::max<NSInteger>(pagination["page_index"].integerValue(), 0);
    const bool hasNext = pagination["has_next"].integerValue() != 0;
    tableView_->reloadData();
    tableView_->setTableFooterView(emptyView(0.01));
    // After the new rows: the show-more row goes under the content as it now stands.
    KZLibraries::setPullUpShowMoreEnabled(*tableView_, hasNext);
    if (!hasNext && hasGoods()) tableView_->setTableFooterView(noMoreView());
    if (!hasGoods()) updateFooter();
    isLoading_ = false;
}

void ThemesViewController_iPhone::handleFailure(NSInteger page) {
    hideLoading();
    if (page == 0) KZLibraries::refreshCompleted(*tableView_);
    else KZLibraries::showMoreCompleted(*tableView_);
    pageIndex_ = std::max<NSInteger>(pageIndex_ - 1, 0);
    isLoading_ = false;
    updateFooter();
}

// The empty list offline offers to load again.
void ThemesViewController_iPhone::updateFooter() {
    if (hasGoods()) return;
    const auto delegate = AppDelegate::sharedAppDelegate();
    if (delegate && delegate->networkStatus() != 0) {
        tableView_->setTableFooterView(emptyView(0.01));
        return;
    }
    const CGFloat width = tableView_->bounds().size.width;
    const CGFloat height = tableView_->bounds().size.height;
    auto footer = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, width, height));
    footer->setBackgroundColor(UIColor::clearColor());
    auto picture = make<UIImageView>(&UIImageView::initWithImage, UIImage::imageNamed("image_noloading"));
    picture->setCenter(CGPointMake(width / 2, height / 2 - 80));
    footer->addSubview(picture);
    auto label = make<UILabel>(&UILabel::initWithFrame, CGRectMake(0, 0, picture->frame().size.width + 140, 34));
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(StyleGuide_iPhone::normalFontStyle());
    label->setTextColor(StyleGuide_iPhone::darkTextColor());
    label->setTextAlignment(NSTextAlignment::Center);
    label->setText(localized("NoNetworkTip"));
    label->setCenter(CGPointMake(width / 2, CGRectGetMaxY(picture->frame()) + 27));
    footer->addSubview(label);
    auto reload = UIButton::buttonWithType(UIButtonType::Custom);
    reload->setFrame(CGRectMake((width - 160) / 2, CGRectGetMaxY(label->frame()) + 10, 160, 26));
    reload->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
    reload->setTitle(localized("Reload"), UIControlStateNormal);
    reload->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
    reload->setTitleColor(StyleGuide_iPhone::highlightedDarkTextColor(), UIControlStateHighlighted);
    reload->setBackgroundImage(Addition::resizeableImageNamed("bt_grey_default"), UIControlStateNormal);
    reload->setBackgroundImage(Addition::resizeableImageNamed("bt_grey_pressed"), UIControlStateHighlighted);
    const std::weak_ptr<ThemesViewController_iPhone> weakSelf = sharedAs<ThemesViewController_iPhone>();
    reload->addTarget(weakSelf, [weakSelf](UIControl&) {
        if (const auto screen = weakSelf.lock()) screen->refreshData();
    }, UIControlEventTouchUpInside);
    footer->addSubview(reload);
    tableView_->setTableFooterView(footer);
}

// Sorting, goods and banners.

void ThemesViewController_iPhone::sortButtonAction(UIControl& sender) {
    for (const auto& button : {salesButton_, newestButton_, priceButton_}) button->setSelected(button.get() == &sender);
    switch (sender.tag()) {
    case kNewestButtonTag:
        if (sortStatus_ == 0) return;
        priceSortStatus_ = 0;
        sortStatus_ = 0;
        break;
    case kSalesButtonTag:
        if (sortStatus_ == 4) return;
        priceSortStatus_ = 0;
        sortStatus_ = 4;
        break;
    case kPriceButtonTag:
        priceSortStatus_ = priceSortStatus_ == 1 ? 2 : 1;
        sortStatus_ = priceSortStatus_ == 1 ? 3 : 2;
        break;
    default: return;
    }
    static const char* const kTriangles[] = {"icon_triangle_default", "icon_triangle_selected_up", "icon_triangle_selected_down"};
    priceButton_->setImage(UIImage::imageNamed(kTriangles[priceSortStatus_]), UIControlStateNormal);
    refreshData();
}

void ThemesViewController_iPhone::didSelectGoodsWithData(ThemesInfoTableViewCell_iPhone& /*cell*/, const Value& goodsData) {
    GoodsTileActions::openGoodsDetail(*this, goodsData);
}

void ThemesViewController_iPhone::addToCartButtonAction(UIControl& sender) {
    GoodsTileActions::showAddToCartSheet(*this, themesList_, sender.tag());
}

void ThemesViewController_iPhone::didSelectBannerAtIndex(KZBannerView& bannerView, NSInteger index) {
    const auto& banners = bannerView.dataSource();
    if (index < 0 || static_cast<size_t>(index) >= banners.size() || !banners[static_cast<size_t>(index)]) return;
    Value link = banners[static_cast<size_t>(index)]->userInfo().mutableCopy();
    if (!link.isDictionary()) return;
    const std::string type = textOf(link["type"]);
    if (type == "theme") link.setObject(Value(link["content"].longLongValue()), "theme_id");
    if (type == "category") link.setObject(Value(link["content"].longLongValue()), "category_id");
    PageManager::sharedManager()->processSpecialLinkWithInfo(link);
}

// Table.

NSInteger ThemesViewController_iPhone::numberOfRowsInSection(UITableView&, NSInteger) {
    return themesList_ ? static_cast<NSInteger>((themesList_.count() + 1) / 2) : 0;
}

std::shared_ptr<UITableViewCell> ThemesViewController_iPhone::cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<ThemesInfoTableViewCell_iPhone>(tableView.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) return cell;
    cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    cell->setDelegate(std::weak_ptr<ThemesInfoTableViewCell_iPhoneDelegate>(sharedAs<ThemesViewController_iPhone>()));
    const std::weak_ptr<ThemesViewController_iPhone> weakSelf = sharedAs<ThemesViewController_iPhone>();
    const NSUInteger first = static_cast<NSUInteger>(std::max<NSInteger>(indexPath.row(), 0)) * 2;
    const std::shared_ptr<GoodsBlockInfoView_iPhone> tiles[] = {cell->leftGoodsView(), cell->rightGoodsView()};
    for (NSUInteger i = 0; i < 2; ++i) {
        const auto& tile = tiles[i];
        if (!tile) continue;
        const Value goods = themesList_[first + i];
        tile->setHidden(goods.isNil());
        if (goods.isNil()) continue;
        tile->setGoodsData(goods);
        if (const auto& add = tile->operationButton()) {
            add->setTag(static_cast<NSInteger>(first + i));
            if (add->allTargets().empty()) {
                add->addTarget(weakSelf, [weakSelf](UIControl& sender) {
                    if (const auto screen = weakSelf.lock()) screen->addToCartButtonAction(sender);
                }, UIControlEventTouchUpInside);
            }
        }
    }
    return cell;
}

std::optional<CGFloat> ThemesViewController_iPhone::heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath&) {
    return (tableView.bounds().size.width - 24) / 2 + 85 + 8;
}

std::optional<CGFloat> ThemesViewController_iPhone::heightForHeaderInSection(UITableView&, NSInteger) {
    return hasGoods() ? kSortBarHeight : 0.01;
}

std::shared_ptr<UIView> ThemesViewController_iPhone::viewForHeaderInSection(UITableView&, NSInteger) {
    return hasGoods() ? sortBar_ : emptyView(0.01);
}

// Scrolling.

void ThemesViewController_iPhone::scrollViewDidScroll(UIScrollView& scrollView) {
    KZLibraries::detectScrolling(scrollView);
    const CGFloat height = scrollView.bounds().size.height;
    if (!isLoading_ && KZLibraries::pullUpShowMoreEnabled(scrollView) &&
        scrollView.contentOffset().y >= scrollView.contentSize().height - 4 * height) {
        ++pageIndex_;
        loadData();
    }
}

void ThemesViewController_iPhone::scrollViewDidEndDragging(UIScrollView& scrollView, bool) { KZLibraries::detectDragging(scrollView); }

void ThemesViewController_iPhone::scrollViewDidRefresh(UIScrollView&) { refreshData(); }

void ThemesViewController_iPhone::scrollViewDidShowMore(UIScrollView&) {
    if (isLoading_) return;
    ++pageIndex_;
    loadData();
}
