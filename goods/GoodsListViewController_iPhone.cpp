#include "goods/GoodsListViewController_iPhone.h"

#include <algorithm>
#include <cmath>

#include "KZLibraries/Additions/UIScrollView+KZLibraries.h"
#include "KZLibraries/KZRequestOperation.h"
#include "app/AppDelegate.h"
#include "common/BadgeButton.h"
#include "common/PopoverView.h"
#include "common/PullDownRefreshView_iPhone.h"
#include "common/QuickDeliveryCartBar.h"
#include "common/StyleGuide_iPhone.h"
#include "common/TipsHUD_iPhone.h"
#include "common/UIBarButtonItem+Addition.h"
#include "common/UIImage+Addition.h"
#include "goods/FilterView_iPhone.h"
#include "goods/GoodsApi.h"
#include "goods/GoodsBlockInfoView_iPhone.h"
#include "goods/GoodsTileActions.h"
#include "goods/GoodsInfoTableViewCell_iPhone.h"
#include "goods/GoodsTileRow.h"
#include "orders/ShoppingCartNotifications.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIApplication.h"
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

[[maybe_unused]] const bool registered =
    Class::registerClass<GoodsListViewController_iPhone>("GoodsListViewController_iPhone");

const std::string kCellIdentifier = "goodsListIdentifier";
constexpr CGFloat kSortButtonWidth = 60;
constexpr CGFloat kTileTextHeight = 85;
constexpr CGFloat kRowGap = 8;
constexpr CGFloat kCartBarHeight = 50;
constexpr NSInteger kRowShoppingCart = 0;

std::string localized(const std::string& key) { return NSBundle::mainBundle()->localizedStringForKey(key, std::string()); }

std::string textOf(const Value& value) { return value.isString() ? value.stringValue() : value.isNumber() ? value.description() : std::string(); }

std::shared_ptr<UIView> emptyView(CGFloat height) {
    auto view = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 1, height));
    view->setBackgroundColor(UIColor::clearColor());
    return view;
}

std::shared_ptr<UIButton> barButton(const std::string& title, NSInteger tag) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setTag(tag);
    button->setTitle(localized(title), UIControlStateNormal);
    button->titleLabel()->setFont(StyleGuide_iPhone::summaryFontStyle());
    button->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
    button->setTitleColor(StyleGuide_iPhone::highlightedDarkTextColor(), UIControlStateHighlighted);
    button->setTitleColor(StyleGuide_iPhone::redTextColor(), UIControlStateSelected);
    button->setExclusiveTouch(true);
    return button;
}

std::shared_ptr<UIWindow> applicationWindow() {
    if (const auto delegate = AppDelegate::sharedAppDelegate(); delegate && delegate->window()) return delegate->window();
    return UIApplication::sharedApplication()->keyWindow();
}

NSInteger applicationSourceType() {
    const auto delegate = AppDelegate::sharedAppDelegate();
    return delegate ? delegate->goodsSourceType() : 1;
}


// The arrow right of the Filter title: 30 points in, as for the two-character title it was drawn
// for, or just clear of a longer title, which it would otherwise cover.
CGFloat filterArrowInset(const UIButton& button) {
    const auto image = button.imageForState(UIControlStateNormal);
    const CGFloat arrow = image ? image->size().width : 0;
    const CGFloat title = sizeWithFont(button.titleForState(UIControlStateNormal).value_or(""), button.titleLabel()->font()).width;
    return std::max<CGFloat>(30, std::ceil(arrow + title - 5 + 1));
}
}  // namespace

GoodsListViewController_iPhone::~GoodsListViewController_iPhone() {
    if (observing_) NSNotificationCenter::defaultCenter().removeObserver(this);
    dropRequest();
    if (tableView_) {
        tableView_->setDelegate({});
        tableView_->setDataSource({});
    }
    if (filterView_) {
        filterView_->setDelegate({});
        filterView_->removeFromSuperview();
    }
}

std::string GoodsListViewController_iPhone::sortKey(NSInteger sortState) {
    static const char* const kKeys[] = {"sort_time_desc",  "sort_time_asc",        "sort_price_desc",
                                        "sort_price_asc",  "sort_totalsales_desc", "sort_totalsales_asc"};
    return sortState >= 0 && sortState <= 5 ? kKeys[sortState] : kKeys[4];
}

void GoodsListViewController_iPhone::init() {
    BaseViewController_iPhone::init();
    goodsSourceType_ = applicationSourceType();
}

bool GoodsListViewController_iPhone::isMallMode() const { return applicationSourceType() == 1; }

void GoodsListViewController_iPhone::loadView() {
    BaseViewController_iPhone::loadView();
    const CGRect b = view()->bounds();
    const auto self = sharedAs<GoodsListViewController_iPhone>();
    const std::weak_ptr<GoodsListViewController_iPhone> weakSelf = self;

    tableView_ = make<UITableView>(&UITableView::initWithFrameStyle, b, UITableViewStyle::Plain);
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    tableView_->setBackgroundColor(UIColor::clearColor());
    tableView_->setAllowsSelection(false);
    tableView_->setHidden(true);
    tableView_->setDataSource(std::weak_ptr<UITableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<UITableViewDelegate>(self));
    tableView_->registerClass<GoodsInfoTableViewCell_iPhone>(kCellIdentifier);
    KZLibraries::setRefreshClass(*tableView_, PullDownRefreshView_iPhone::kClassName);
    KZLibraries::setNetworkRequiredToRefresh(*tableView_, true);
    KZLibraries::setPullDownRefreshEnabled(*tableView_, true);
    view()->addSubview(tableView_);

    const CGFloat width = b.size.width;
    sortBar_ = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, width, kSortBarHeight));
    sortBar_->setBackgroundColor(StyleGuide_iPhone::themeBackgroundColor());
    salesButton_ = barButton("Sales", kSalesButtonTag);
    newestButton_ = barButton("Newest", kNewestButtonTag);
    priceButton_ = barButton("Price", kPriceButtonTag);
    priceButton_->setImage(UIImage::imageNamed("icon_triangle_default"), UIControlStateNormal);
    priceButton_->setTitleEdgeInsets(UIEdgeInsets{0, -10, 0, 10});
    priceButton_->setImageEdgeInsets(UIEdgeInsets{0, 35, 0, -35});
    for (const auto& button : {salesButton_, newestButton_, priceButton_}) {
        button->addTarget(weakSelf, [weakSelf](UIControl& sender) {
            if (const auto screen = weakSelf.lock()) screen->sortButtonAction(sender);
        }, UIControlEventTouchUpInside);
        sortBar_->addSubview(button);
    }
    filterButton_ = barButton("Filter", 0);
    filterButton_->setImage(UIImage::imageNamed("icon_arrow_down_default"), UIControlStateNormal);
    filterButton_->setTitleEdgeInsets(UIEdgeInsets{0, -5, 0, 5});
    const CGFloat arrowInset = filterArrowInset(*filterButton_);
    filterButton_->setImageEdgeInsets(UIEdgeInsets{0, arrowInset, 0, -arrowInset});
    filterButton_->addTarget(weakSelf, [weakSelf](UIControl& sender) {
        if (const auto screen = weakSelf.lock()) screen->filterButtonAction(sender);
    }, UIControlEventTouchUpInside);
    filterDivider_ = make<UIView>(&UIView::initWithFrame, CGRectZero);
    filterDivider_->setBackgroundColor(StyleGuide_iPhone::highlightBackgroundColor());
    filterDivider_->setUserInteractionEnabled(false);
    filterButton_->addSubview(filterDivider_);
    sortBar_->addSubview(filterButton_);
    layoutSortButtons(true);
}

void GoodsListViewController_iPhone::layoutSortButtons(bool withFilter) {
    const CGFloat width = sortBar_->bounds().size.width;
    const std::shared_ptr<UIButton> sorts[] = {salesButton_, newestButton_, priceButton_};
    if (withFilter) {
        const CGFloat gap = std::ceil((width - 240) / 5);
        CGFloat x = gap;
        for (const auto& button : sorts) {
            button->setFrame(CGRectMake(x, 0, kSortButtonWidth, kSortBarHeight));
            x += kSortButtonWidth + gap;
        }
        filterButton_->setFrame(CGRectMake(x, 0, kSortButtonWidth + gap, kSortBarHeight));
        filterDivider_->setFrame(CGRectMake(0, 5, 0.5, kSortBarHeight - 10));
        return;
    }
    filterButton_->setHidden(true);
    const CGFloat gap = std::ceil((width - 180) / 4);
    CGFloat x = gap;
    for (const auto& button : sorts) {
        button->setFrame(CGRectMake(x, 0, kSortButtonWidth, kSortBarHeight));
        button->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
        x += kSortButtonWidth + gap;
    }
}

void GoodsListViewController_iPhone::viewDidLoad() {
    BaseViewController_iPhone::viewDidLoad();
    const auto self = sharedAs<GoodsListViewController_iPhone>();
    const std::weak_ptr<GoodsListViewController_iPhone> weakSelf = self;
    const auto item = navigationItem();
    item->setTitle(keyword_.empty() ? localized("GoodsList") : keyword_);
    auto back = Addition::backButtonWithTarget(weakSelf, [weakSelf](UIControl& sender) {
        if (const auto screen = weakSelf.lock()) screen->backButtonAction(&sender);
    });
    item->setLeftBarButtonItems(back ? std::vector<std::shared_ptr<UIBarButtonItem>>{back}
                                     : std::vector<std::shared_ptr<UIBarButtonItem>>{});
    if (isMallMode()) {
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
    sortState_ = 4;
    priceSortState_ = 0;
    salesButton_->setSelected(true);
    categoryIndex_ = 0;
    showLoading();
    refreshData();
    setViewForScrollingToTop(tableView_);
    NSNotificationCenter::defaultCenter().addObserver(self, userShoppingCartDidChangeNotificationName, nullptr,
                                                      [weakSelf](const NSNotification&) {
                                                          if (const auto screen = weakSelf.lock()) screen->updateCartBadge();
                                                      });
    observing_ = true;
}

void GoodsListViewController_iPhone::viewWillAppear(bool animated) {
    BaseViewController_iPhone::viewWillAppear(animated);
    if (const auto navigation = navigationController()) navigation->setNavigationBarHidden(false, animated);
}

void GoodsListViewController_iPhone::viewDidAppear(bool animated) {
    BaseViewController_iPhone::viewDidAppear(animated);
    if (applicationSourceType() == 2) {
        if (const auto bar = QuickDeliveryCartBar::shareShoppingCart()) {
            const std::weak_ptr<GoodsListViewController_iPhone> weakSelf = sharedAs<GoodsListViewController_iPhone>();
            bar->showWithAnimationBlock([weakSelf] {
                const auto screen = weakSelf.lock();
                if (!screen) return;
                CGRect frame = screen->view()->bounds();
                frame.size.height -= kCartBarHeight;
                screen->tableView_->setFrame(frame);
            });
        }
        return;
    }
    updateCartBadge();
}

void GoodsListViewController_iPhone::viewWillDisappear(bool animated) {
    BaseViewController_iPhone::viewWillDisappear(animated);
    if (applicationSourceType() == 2) {
        if (const auto bar = QuickDeliveryCartBar::shareShoppingCart()) {
            const std::weak_ptr<GoodsListViewController_iPhone> weakSelf = sharedAs<GoodsListViewController_iPhone>();
            bar->hideWithAnimationBlock([weakSelf] {
                if (const auto screen = weakSelf.lock()) screen->tableView_->setFrame(screen->view()->bounds());
            });
        }
    }
    if (filterView_ && !filterView_->isHidden()) filterView_->dismiss();
}

void GoodsListViewController_iPhone::updateCartBadge() {
    if (!isMallMode() || !isViewLoaded()) return;
    const auto delegate = AppDelegate::sharedAppDelegate();
    const long count = delegate ? static_cast<long>(delegate->cartNumInfo()["cart_num_mall"].integerValue()) : 0;
    for (const auto& item : navigationItem()->rightBarButtonItems()) {
        if (auto badge = std::dynamic_pointer_cast<BadgeButton>(item->customView())) {
            badge->setBadgeValue(NSString::stringWithFormat("%ld", count));
            return;
        }
    }
}

void GoodsListViewController_iPhone::cartButtonAction(UIControl& /*sender*/) {
    // The base acts on the row alone; a popover is needed only to say which menu asked.
    const auto popover = popoverView() ? popoverView() : make<PopoverView>(&PopoverView::initWithFrame, CGRectZero);
    BaseViewController_iPhone::didSelectRowAtIndex(*popover, kRowShoppingCart);
}

// Requests.

void GoodsListViewController_iPhone::dropRequest() {
    if (!operation_) return;
    operation_->setDelegate({});
    if (operation_->isExecuting()) operation_->cancel();
    operation_.reset();
}

void GoodsListViewController_iPhone::refreshData() {
    pageIndex_ = 0;
    loadData();
}

void GoodsListViewController_iPhone::loadData() {
    dropRequest();
    isLoading_ = true;
    std::string category;
    if (categoryIndex_ >= 0 && static_cast<NSUInteger>(categoryIndex_) < categoryList_.count())
        category = textOf(categoryList_[static_cast<NSUInteger>(categoryIndex_)]["key"]);
    const NSInteger page = pageIndex_;
    const std::weak_ptr<GoodsListViewController_iPhone> weakSelf = sharedAs<GoodsListViewController_iPhone>();
    auto api = std::make_shared<GoodsApi>();
    operation_ = api->seachGoods(
        keyword_, static_cast<NSInteger>(goodsSourceType_), category, storeCode_, sortKey(sortState_), page, kPageSize,
        [weakSelf, api, page](const Value& reply) {
            if (const auto screen = weakSelf.lock()) screen->handleReply(page, reply);
        },
        [weakSelf, api, page](const NSError&) {
            if (const auto screen = weakSelf.lock()) screen->handleFailure(page);
        });
}

void GoodsListViewController_iPhone::completeLoading(NSInteger page) {
    if (page == 0) {
        KZLibraries::refreshCompleted(*tableView_);
    } else {
        KZLibraries::showMoreCompleted(*tableView_);
    }
}

void GoodsListViewController_iPhone::handleReply(NSInteger page, const Value& reply) {
    hideLoading();
    if (reply["code"].integerValue() == 200) {
        categoryList_.removeAllObjects();
        const Value filter = reply["filter"];
        const bool hasFilter = filter.isArray() && filter.count() > 0;
        if (hasFilter) {
            categoryList_.addObjectsFromArray(filter);
        } else if (!filterButton_->isHidden()) {
            layoutSortButtons(false);
        }
        if (!goodsList_) goodsList_ = Value::mutableArray();
        if (page == 0) goodsList_.removeAllObjects();
        const Value matches = reply["matches"];
        if (matches.isArray()) goodsList_.addObjectsFromArray(matches);
        tableView_->reloadData();
        completeLoading(page);
        tableView_->setTableFooterView(emptyView(0.01));
        const long long total = reply["total"].longLongValue();
        if (static_cast<long long>(page) * kPageSize + kPageSize < total) {
            KZLibraries::setPullUpShowMoreEnabled(*tableView_, true);
        } else {
            KZLibraries::setPullUpShowMoreEnabled(*tableView_, false);
            if (goodsList_.count() > 0) tableView_->setTableFooterView(noMoreView());
        }
    } else {
        TipsHUD_iPhone::showWithTips(textOf(reply["message"]), TipsHUD_iPhone::kTipsTypeError);
        completeLoading(page);
        pageIndex_ = std::max<NSInteger>(pageIndex_ - 1, 0);
    }
    tableView_->setHidden(false);
    isLoading_ = false;
}

void GoodsListViewController_iPhone::handleFailure(NSInteger page) {
    hideLoading();
    completeLoading(page);
    pageIndex_ = std::max<NSInteger>(pageIndex_ - 1, 0);
    tableView_->reloadData();
    tableView_->setHidden(false);
    isLoading_ = false;
}

// Sorting and the filter.

void GoodsListViewController_iPhone::sortButtonAction(UIControl& sender) {
    for (const auto& button : {salesButton_, newestButton_, priceButton_})
        button->setSelected(button.get() == &sender);
    switch (sender.tag()) {
    case kNewestButtonTag:
        if (sortState_ == 0) return;
        priceSortState_ = 0;
        sortState_ = 0;
        break;
    case kSalesButtonTag:
        if (sortState_ == 4) return;
        priceSortState_ = 0;
        sortState_ = 4;
        break;
    case kPriceButtonTag:
        if (priceSortState_ == 0 || priceSortState_ == 2) {
            priceSortState_ = 1;
            sortState_ = 3;
        } else {
            priceSortState_ = 2;
            sortState_ = 2;
        }
        break;
    default: return;
    }
    static const char* const kTriangles[] = {"icon_triangle_default", "icon_triangle_selected_up", "icon_triangle_selected_down"};
    priceButton_->setImage(UIImage::imageNamed(kTriangles[priceSortState_]), UIControlStateNormal);
    refreshData();
}

void GoodsListViewController_iPhone::filterButtonAction(UIControl& sender) {
    const auto window = applicationWindow();
    if (!window) return;
    const CGFloat pointY = std::round(sender.convertPointToView(CGPointMake(0, CGRectGetMaxY(sender.bounds())), window).y);
    if (!filterView_) {
        filterView_ = make<FilterView_iPhone>(&FilterView_iPhone::initWithFrame, window->bounds());
        filterView_->setDelegate(std::weak_ptr<FilterViewDelegate_iPhone>(sharedAs<GoodsListViewController_iPhone>()));
        filterView_->setCellHeight(44);
        std::vector<std::string> names;
        for (const Value& entry : categoryList_.allValues()) names.push_back(textOf(entry["val"]));
        filterView_->setCategoryList(names);
        filterView_->setHidden(true);
        window->addSubview(filterView_);
    }
    filterView_->setTouchPointY(pointY);
    if (filterView_->isHidden()) {
        filterView_->show();
        filterButton_->setImage(UIImage::imageNamed("icon_arrow_up_default"), UIControlStateNormal);
    } else {
        filterView_->dismiss();
        filterButton_->setImage(UIImage::imageNamed("icon_arrow_down_default"), UIControlStateNormal);
    }
}

void GoodsListViewController_iPhone::didSelectWithCategoryIndex(FilterView_iPhone& filterView, NSInteger categoryIndex,
                                                                NSInteger /*filterIndex*/) {
    categoryIndex_ = categoryIndex;
    const auto& names = filterView.categoryList();
    const std::string title =
        categoryIndex >= 0 && static_cast<size_t>(categoryIndex) < names.size() ? names[static_cast<size_t>(categoryIndex)] : std::string();
    filterButton_->setTitle(title, UIControlStateNormal);
    filterButton_->setImage(UIImage::imageNamed("icon_arrow_down_default"), UIControlStateNormal);
    const CGFloat titleWidth = sizeWithFont(title, filterButton_->titleLabel()->font()).width;
    filterButton_->setTitleEdgeInsets(UIEdgeInsets{0, -10, 0, 10});
    filterButton_->setImageEdgeInsets(UIEdgeInsets{0, titleWidth + 5, 0, -(titleWidth + 5)});
    refreshData();
}

void GoodsListViewController_iPhone::filterViewDidDismiss(FilterView_iPhone& /*filterView*/) {
    filterButton_->setImage(UIImage::imageNamed("icon_arrow_down_default"), UIControlStateNormal);
}

// Goods.

void GoodsListViewController_iPhone::didSelectGoodsWithData(GoodsInfoTableViewCell_iPhone& /*cell*/, const Value& goodsData) {
    GoodsTileActions::openGoodsDetail(*this, goodsData);
}

void GoodsListViewController_iPhone::addToCartButtonAction(UIControl& sender) {
    GoodsTileActions::showAddToCartSheet(*this, goodsList_, sender.tag());
}

// Table.

NSInteger GoodsListViewController_iPhone::numberOfRowsInSection(UITableView& /*tableView*/, NSInteger /*section*/) {
    return goodsList_ ? static_cast<NSInteger>((goodsList_.count() + 1) / 2) : 0;
}

std::shared_ptr<UITableViewCell> GoodsListViewController_iPhone::cellForRowAtIndexPath(UITableView& tableView,
                                                                                      const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<GoodsInfoTableViewCell_iPhone>(tableView.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) return cell;
    cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    cell->setDelegate(std::weak_ptr<GoodsInfoTableViewCell_iPhoneDelegate>(sharedAs<GoodsListViewController_iPhone>()));
    const std::weak_ptr<GoodsListViewController_iPhone> weakSelf = sharedAs<GoodsListViewController_iPhone>();
    const NSUInteger first = static_cast<NSUInteger>(std::max<NSInteger>(indexPath.row(), 0)) * 2;
    const std::shared_ptr<GoodsBlockInfoView_iPhone> tiles[] = {cell->leftGoodsView(), cell->rightGoodsView()};
    for (NSUInteger i = 0; i < 2; ++i) {
        const auto& tile = tiles[i];
        if (!tile) continue;
        const Value goods = goodsList_[first + i];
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

std::optional<CGFloat> GoodsListViewController_iPhone::heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& /*indexPath*/) {
    return (tableView.bounds().size.width - 24) / 2 + kTileTextHeight + kRowGap;
}

std::optional<CGFloat> GoodsListViewController_iPhone::heightForHeaderInSection(UITableView&, NSInteger) { return kSortBarHeight; }

std::shared_ptr<UIView> GoodsListViewController_iPhone::viewForHeaderInSection(UITableView&, NSInteger) { return sortBar_; }

std::optional<CGFloat> GoodsListViewController_iPhone::heightForFooterInSection(UITableView& tableView, NSInteger) {
    if (goodsList_ && goodsList_.count() > 0) return 0.01;
    return tableView.bounds().size.height - kSortBarHeight;
}

std::shared_ptr<UIView> GoodsListViewController_iPhone::viewForFooterInSection(UITableView& tableView, NSInteger) {
    if (goodsList_ && goodsList_.count() > 0) return emptyView(0.01);
    return emptyStateView(tableView.bounds().size.height - kSortBarHeight);
}

std::shared_ptr<UIView> GoodsListViewController_iPhone::emptyStateView(CGFloat height) {
    const CGFloat width = tableView_->bounds().size.width;
    auto view = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, width, height));
    view->setBackgroundColor(UIColor::clearColor());
    const auto delegate = AppDelegate::sharedAppDelegate();
    const bool reachable = delegate && delegate->networkStatus() != 0;
    const auto picture = UIImage::imageNamed(reachable ? "icon_nosearch" : "image_noloading");
    auto pictureView = make<UIImageView>(&UIImageView::initWithImage, picture);
    pictureView->setCenter(CGPointMake(width / 2, height / 2 - (reachable ? 60 : 80)));
    view->addSubview(pictureView);
    const CGFloat pictureWidth = pictureView->frame().size.width;
    auto label = make<UILabel>(&UILabel::initWithFrame, CGRectMake(0, 0, pictureWidth + (reachable ? 150 : 140), 34));
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(StyleGuide_iPhone::normalFontStyle());
    label->setTextColor(StyleGuide_iPhone::darkTextColor());
    label->setTextAlignment(NSTextAlignment::Center);
    label->setText(localized(reachable ? "NoResultSearched" : "NoNetworkTip"));
    label->setCenter(CGPointMake(width / 2, CGRectGetMaxY(pictureView->frame()) + 27));
    view->addSubview(label);
    if (reachable) return view;
    auto reload = UIButton::buttonWithType(UIButtonType::Custom);
    reload->setFrame(CGRectMake((width - 160) / 2, CGRectGetMaxY(label->frame()) + 10, 160, 26));
    reload->titleLabel()->setFont(StyleGuide_iPhone::normalFontStyle());
    reload->setTitle(localized("Reload"), UIControlStateNormal);
    reload->setTitleColor(StyleGuide_iPhone::darkTextColor(), UIControlStateNormal);
    reload->setTitleColor(StyleGuide_iPhone::highlightedDarkTextColor(), UIControlStateHighlighted);
    reload->setBackgroundImage(Addition::resizeableImageNamed("bt_grey_default"), UIControlStateNormal);
    reload->setBackgroundImage(Addition::resizeableImageNamed("bt_grey_pressed"), UIControlStateHighlighted);
    const std::weak_ptr<GoodsListViewController_iPhone> weakSelf = sharedAs<GoodsListViewController_iPhone>();
    reload->addTarget(weakSelf, [weakSelf](UIControl&) {
        if (const auto screen = weakSelf.lock()) screen->refreshData();
    }, UIControlEventTouchUpInside);
    view->addSubview(reload);
    return view;
}

// Scrolling.

void GoodsListViewController_iPhone::scrollViewDidScroll(UIScrollView& scrollView) {
    KZLibraries::detectScrolling(scrollView);
    const CGFloat height = scrollView.bounds().size.height;
    if (!isLoading_ && KZLibraries::pullUpShowMoreEnabled(scrollView) &&
        scrollView.contentOffset().y >= scrollView.contentSize().height - height - 2.5 * height) {
        ++pageIndex_;
        loadData();
    }
}

void GoodsListViewController_iPhone::scrollViewDidEndDragging(UIScrollView& scrollView, bool /*willDecelerate*/) {
    KZLibraries::detectDragging(scrollView);
}

void GoodsListViewController_iPhone::scrollViewDidRefresh(UIScrollView& /*scrollView*/) { refreshData(); }

void GoodsListViewController_iPhone::scrollViewDidShowMore(UIScrollView& /*scrollView*/) {
    if (isLoading_) return;
    ++pageIndex_;
    loadData();
}
